#include "Runtime/Scripting/ManagedAttributeManager.h"

#include <gtest/gtest.h>

#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/Tests/ScriptingBridgeFixture.h"

namespace AttributeTests
{
namespace S = BridgeTestScripts;
using ScriptRuntime::Array;
using ScriptRuntime::Object;

int s_ParentCalls = 0;
int s_RequiredCalls = 0;
int s_OrderCalls = 0;

class Unique : public S::Behaviour
{
};
class Needy : public Unique
{
};
class Broken : public S::Behaviour
{
};

// Stands in for the script side's attribute helper: Needy requires Component (and a null entry),
// Unique and its subclasses disallow a second one, Broken's order query raises.
class AttributeHelperEngine : public Object
{
public:
    static ScriptRuntime::ScriptClass* ClassOfType(Object* type) { return ScriptRuntime::GetClassOfTypeObject(type); }
    static Object* GetParentTypeDisallowingMultipleInclusion(Object* type)
    {
        ++s_ParentCalls;
        return ScriptRuntime::IsSubclassOf(ClassOfType(type), ScriptRuntime::ClassOf<Unique>(), false)
                   ? ScriptRuntime::GetTypeObject(ScriptRuntime::ClassOf<Unique>())
                   : nullptr;
    }
    static Array* GetRequiredComponents(Object* type)
    {
        ++s_RequiredCalls;
        if (ClassOfType(type) != ScriptRuntime::ClassOf<Needy>())
            return nullptr;
        Array* types = ScriptRuntime::NewArray(
            reinterpret_cast<ScriptRuntime::ScriptClass*>(GetCommonScriptingClasses().systemType), 2);
        types->Elements<Object*>()[0] = ScriptRuntime::GetTypeObject(ScriptRuntime::ClassOf<S::Component>());
        return types;
    }
    static int32_t GetDefaultExecutionOrderFor(Object* type)
    {
        ++s_OrderCalls;
        if (ClassOfType(type) == ScriptRuntime::ClassOf<Broken>())
            ScriptRuntime::RaiseException("System", "InvalidOperationException", "no order");
        return 42;
    }
};

class ManagedAttributeManagerTest : public ScriptingBridgeFixture
{
protected:
    void RegisterScriptClasses() override
    {
        using namespace ScriptRuntime;
        if (ClassOf<AttributeHelperEngine>() != nullptr)
            return;
        ClassBuilder<AttributeHelperEngine>("DavorEngine.CoreModule.dll", "DavorEngine", "AttributeHelperEngine")
            .Base<Object>()
            .Method("GetParentTypeDisallowingMultipleInclusion", &AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion)
            .Method("GetRequiredComponents", &AttributeHelperEngine::GetRequiredComponents)
            .Method("GetDefaultExecutionOrderFor", &AttributeHelperEngine::GetDefaultExecutionOrderFor)
            .Register();
        ClassBuilder<Unique>("DavorGame.dll", "DavorGame", "Unique").Base<S::Behaviour>().Register();
        ClassBuilder<Needy>("DavorGame.dll", "DavorGame", "Needy").Base<Unique>().Register();
        ClassBuilder<Broken>("DavorGame.dll", "DavorGame", "Broken").Base<S::Behaviour>().Register();
    }
    void SetUp() override
    {
        s_ParentCalls = s_RequiredCalls = s_OrderCalls = 0;
        ScriptingBridgeFixture::SetUp();
        CreateManagedAttributeManager();
    }
    void TearDown() override
    {
        DestroyManagedAttributeManager();
        ScriptingBridgeFixture::TearDown();
    }
};

TEST_F(ManagedAttributeManagerTest, EachQuestionIsAskedOncePerClassEmptyAnswersIncluded)
{
    ManagedAttributeManager& manager = *GetManagedAttributeManager();
    ScriptingClassPtr needy = S::ClassPtr<Needy>();
    ScriptingClassPtr broken = S::ClassPtr<Broken>();
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ(manager.GetParentTypeDisallowingMultipleInclusion(needy), S::ClassPtr<Unique>());
        EXPECT_EQ(manager.GetParentTypeDisallowingMultipleInclusion(broken), nullptr);
        dynamic_array<ScriptingClassPtr> required;
        required.push_back(broken); // cleared first
        manager.GetRequiredComponents(needy, required);
        ASSERT_EQ(required.size(), 1u); // the null entry is skipped
        EXPECT_EQ(required[0], S::ClassPtr<S::Component>());
        manager.GetRequiredComponents(broken, required);
        EXPECT_TRUE(required.empty());
        EXPECT_EQ(manager.GetDefaultExecutionOrder(needy), 42);
    }
    EXPECT_EQ(s_ParentCalls, 2);
    EXPECT_EQ(s_RequiredCalls, 2);
    EXPECT_EQ(s_OrderCalls, 1);

    // A raising order query is logged once and answers 0 from then on.
    LogRecorder log;
    EXPECT_EQ(manager.GetDefaultExecutionOrder(broken), 0);
    EXPECT_EQ(manager.GetDefaultExecutionOrder(broken), 0);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "no order");

    // The caches go with the domain.
    m_Manager->OnDomainUnloading();
    m_Manager->OnDomainLoaded();
    EXPECT_EQ(manager.GetDefaultExecutionOrder(needy), 42);
    EXPECT_EQ(s_OrderCalls, 3);
}
} // namespace AttributeTests
