#include "Runtime/Scripting/ScriptingUtility.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/ScriptRuntime/ScriptList.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingRuntimeStart.h"
#include "Runtime/Scripting/Tests/ScriptingBridgeFixture.h"

namespace UtilityTests
{
namespace S = BridgeTestScripts;

class ScriptingUtilityTest : public ScriptingBridgeFixture
{
};

TEST_F(ScriptingUtilityTest, ClassQueriesAnswerFromTheRuntimesRecords)
{
    ScriptingClassPtr behaviour = S::ClassPtr<S::Behaviour>();
    ScriptingClassPtr component = S::ClassPtr<S::Component>();
    EXPECT_STREQ(ScriptingClassGetName(behaviour), "Behaviour");
    EXPECT_STREQ(ScriptingClassGetNamespace(behaviour), "DavorEngine");
    EXPECT_STREQ(ScriptingClassGetAssemblyName(behaviour), "DavorEngine.CoreModule.dll");
    EXPECT_EQ(ScriptingClassGetParent(behaviour), component);
    EXPECT_TRUE(ScriptingClassHasParent(behaviour, component));
    EXPECT_FALSE(ScriptingClassHasParent(component, behaviour));
    EXPECT_EQ(ScriptingClassFromSystemType(ScriptingClassGetSystemType(behaviour)), behaviour);
    EXPECT_EQ(ScriptingClassGetSystemType(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassFromName(ScriptingClassGetImage(behaviour), "DavorEngine", "Component"), component);
    EXPECT_EQ(ScriptingClassGetValueSize(behaviour), static_cast<int32_t>(sizeof(void*)));
    EXPECT_EQ(ScriptingClassGetValueSize(GetCommonScriptingClasses().doubleClass), 8);
    ScriptingClassPtr array = ScriptingArrayClassGet(GetCommonScriptingClasses().int16, 1);
    EXPECT_EQ(ScriptingClassGetElementType(array), GetCommonScriptingClasses().int16);
    EXPECT_EQ(ScriptingClassGetArrayElementSize(array), 2);
    EXPECT_EQ(ScriptingClassGetElementType(behaviour), nullptr);

    ScriptingFieldPtr cachedPtr = ScriptingClassGetFieldByName(behaviour, "m_CachedPtr"); // inherited
    ASSERT_NE(cachedPtr, nullptr);
    EXPECT_EQ(ScriptingFieldGetOffset(cachedPtr), 16);
    EXPECT_EQ(ScriptingFieldGetParentClass(cachedPtr), S::ClassPtr<S::Object>());

    ScriptingClassPtr list = reinterpret_cast<ScriptingClassPtr>(ScriptRuntime::List<int32_t>::GetListClass());
    EXPECT_TRUE(IsScriptingGenericList(list));
    EXPECT_FALSE(IsScriptingGenericList(behaviour));
}

class Marker : public ScriptRuntime::Object
{
};
class OtherMarker : public ScriptRuntime::Object
{
};
class Marked : public ScriptRuntime::Object
{
public:
    int32_t m_Plain = 0;
    int32_t m_Tagged = 0;
    void Plain() {}
    void Tagged() {}
};

class MemberAttributeTest : public ScriptingBridgeFixture
{
protected:
    void RegisterScriptClasses() override
    {
        using namespace ScriptRuntime;
        if (ClassOf<Marked>() != nullptr)
            return;
        ScriptClass* marker =
            ClassBuilder<Marker>("DavorGame.dll", "DavorGame", "Marker").Base<ScriptRuntime::Object>().Register();
        ScriptClass* other = ClassBuilder<OtherMarker>("DavorGame.dll", "DavorGame", "OtherMarker")
                                 .Base<ScriptRuntime::Object>()
                                 .Register();
        ClassBuilder<Marked>("DavorGame.dll", "DavorGame", "Marked")
            .Base<ScriptRuntime::Object>()
            .MethodAttribute(marker) // before any method: ignored
            .FieldAttribute(marker)  // before any field: ignored
            .Attribute(other)
            .Method("Plain", &Marked::Plain)
            .Field("m_Plain", &Marked::m_Plain)
            .Method("Tagged", &Marked::Tagged)
            .MethodAttribute(marker)
            .MethodAttribute(other)
            .Field("m_Tagged", &Marked::m_Tagged)
            .FieldAttribute(marker)
            .Register();
    }
};

TEST_F(MemberAttributeTest, MethodsAndFieldsAnswerOnlyForTheirOwnAttributes)
{
    ScriptingClassPtr marked = S::ClassPtr<Marked>();
    ScriptingClassPtr marker = S::ClassPtr<Marker>();
    ScriptingClassPtr other = S::ClassPtr<OtherMarker>();
    ASSERT_NE(nullptr, marked);

    dynamic_array<ScriptingMethodPtr> methods(kMemTempAlloc);
    ScriptingClassGetMethods(marked, methods);
    ASSERT_EQ(2u, methods.size());
    EXPECT_FALSE(ScriptingMethodHasAttribute(methods[0], marker));
    EXPECT_TRUE(ScriptingMethodHasAttribute(methods[1], marker));
    EXPECT_TRUE(ScriptingMethodHasAttribute(methods[1], other));
    EXPECT_FALSE(ScriptingMethodHasAttribute(methods[1], marked));
    EXPECT_FALSE(ScriptingMethodHasAttribute(nullptr, marker));

    ScriptingFieldPtr plain = ScriptingClassGetFieldByName(marked, "m_Plain");
    ScriptingFieldPtr tagged = ScriptingClassGetFieldByName(marked, "m_Tagged");
    EXPECT_FALSE(ScriptingFieldHasAttribute(plain, marker));
    EXPECT_TRUE(ScriptingFieldHasAttribute(tagged, marker));
    EXPECT_FALSE(ScriptingFieldHasAttribute(tagged, other));
    EXPECT_FALSE(ScriptingFieldHasAttribute(nullptr, marker));

    // Member attributes are not the class's, and the class's are not its members'.
    EXPECT_TRUE(ScriptingClassHasAttribute(marked, other));
    EXPECT_FALSE(ScriptingClassHasAttribute(marked, marker));
}

TEST_F(ScriptingUtilityTest, AssemblyNamesAreGivenOnlyForLoadedImages)
{
    m_Manager->AddAssembly("DavorEngine.CoreModule.dll");
    m_Manager->AddAssembly("Missing.dll");
    EXPECT_EQ(std::string(m_Manager->GetAssemblyName(0).c_str()), "DavorEngine.CoreModule.dll");
    EXPECT_TRUE(m_Manager->GetAssemblyName(1).empty());
    EXPECT_TRUE(m_Manager->GetAssemblyName(2).empty());
    EXPECT_EQ(m_Manager->FindClassInLoadedAssembly("DavorEngine.CoreModule.dll", "DavorEngine", "Object"),
              S::ClassPtr<S::Object>());
    EXPECT_EQ(m_Manager->FindClassInLoadedAssembly("mscorlib.dll", "System", "String"), GetCommonScriptingClasses().string);
    EXPECT_EQ(m_Manager->FindClassInLoadedAssembly("Missing.dll", "DavorEngine", "Object"), nullptr);
}
} // namespace UtilityTests

namespace UtilityTests
{
TEST(ScriptingRuntimeStart, TheProfilerStateRecordsDeepProfilingAndTheDebuggerHasNoOptions)
{
    const char* argv[] = {"player", "-deepProfiling"};
    SetupArgv(2, argv);
    EXPECT_EQ(GetScriptingProfilerState(), nullptr);
    CreateScriptingProfilerState();
    ScriptingProfilerState* state = GetScriptingProfilerState();
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->deepProfiling);
    EXPECT_TRUE(state->buffer.empty());
    CreateScriptingProfilerState();
    EXPECT_EQ(GetScriptingProfilerState(), state);
    DestroyScriptingProfilerState();
    EXPECT_EQ(GetScriptingProfilerState(), nullptr);
    EXPECT_TRUE(GetDebuggerAgentOptions().empty());
}
} // namespace UtilityTests
