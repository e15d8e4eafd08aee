#include "Runtime/Scripting/ScriptingObjects.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/ScriptRuntime/Ref.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectClassRegistration.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"

namespace DavorObjectsTests
{
class EngineThing : public ScriptRuntime::NativeWrapper
{
};

ScriptingClassPtr ThingClass()
{
    static ScriptRuntime::ScriptClass* s_Class =
        ScriptRuntime::ClassBuilder<EngineThing>("Objects.dll", "Objects", "EngineThing").Base<ScriptRuntime::Object>().Register();
    return reinterpret_cast<ScriptingClassPtr>(s_Class);
}

class ScriptingObjectsTest : public ObjectModelFixture
{
protected:
    void RegisterTestClasses() override { ASSERT_TRUE(RegisterGameObjectClasses()); }
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        ScriptRuntime::EnsureInitialized();
    }
};

TEST_F(ScriptingObjectsTest, AWrapperWhoseEngineObjectIsGoneComparesEqualToNull)
{
    ScriptingObjectPtr wrapper = ScriptingObjectNew(ThingClass());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_TRUE(IsScriptingObjectNull(wrapper)); // never bound
    Object* engineObject = Object::CreateByType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic());
    SetCachedPtrOnScriptingWrapper(wrapper, engineObject);
    EXPECT_FALSE(IsScriptingObjectNull(wrapper));
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(wrapper), engineObject);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(wrapper), static_cast<int32_t>(engineObject->GetInstanceID()));
    // Destruction cuts the link: the wrapper reads as null and names no object.
    SetCachedPtrOnScriptingWrapper(wrapper, nullptr);
    DeleteObjectImmediately(engineObject);
    EXPECT_TRUE(IsScriptingObjectNull(wrapper));
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(wrapper), 0);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(nullptr), 0);
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(nullptr), nullptr);
    // Ordinary script objects are never null-like.
    EXPECT_FALSE(IsScriptingObjectNull(ScriptingStringNew("x")));
}

TEST_F(ScriptingObjectsTest, StringsConvertLenientlyWhateverTheirLength)
{
    const struct
    {
        std::u16string units;
        std::string utf8;
    } cases[] = {
        {u"", ""},
        {u"plain", "plain"},
        {u"\u00e9\u4e2d", "\xc3\xa9\xe4\xb8\xad"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},
        {std::u16string(1, char16_t(0xD800)), "\xed\xa0\x80"},        // lone high surrogate
        {std::u16string{char16_t(0xDC00), u'a'}, "\xed\xb0\x80" "a"}, // lone low surrogate
    };
    for (const auto& c : cases)
    {
        ScriptingObjectPtr text = reinterpret_cast<ScriptingObjectPtr>(
            ScriptRuntime::NewStringUTF16(c.units.data(), static_cast<int32_t>(c.units.size())));
        EXPECT_EQ(std::string(ScriptingStringToCoreString(text).c_str()), c.utf8);
    }
    EXPECT_TRUE(ScriptingStringToCoreString(nullptr).empty());

    // Either side of the stack-buffer limit gives the same text.
    for (size_t length : {size_t(499), size_t(500), size_t(2000)})
    {
        const std::string expected(length, 'q');
        ScriptingObjectPtr text = ScriptingStringNewWithLength(expected.data(), expected.size());
        EXPECT_EQ(ScriptingStringGetLength(text), static_cast<int32_t>(length));
        EXPECT_EQ(std::string(ScriptingStringToCoreString(text).c_str()), expected) << length;
    }
}

TEST_F(ScriptingObjectsTest, ArraysHoldReferencesAtTheirElements)
{
    ScriptingClassPtr objectClass = reinterpret_cast<ScriptingClassPtr>(
        ScriptRuntime::FindClass(ScriptRuntime::GetCorlibImage(), "System", "Object"));
    ScriptingObjectPtr array = ScriptingArrayNew(objectClass, sizeof(void*), 3);
    EXPECT_EQ(ScriptingArrayLength(array), 3);
    EXPECT_EQ(ScriptingArrayLength(nullptr), 0);
    ScriptingObjectPtr text = ScriptingStringNew("held");
    ScriptingArraySetRef(array, 2, text);
    EXPECT_EQ(ScriptingArrayGetRef(array, 2), text);
    EXPECT_EQ(ScriptingArrayGetRef(array, 0), nullptr);
}
} // namespace DavorObjectsTests
