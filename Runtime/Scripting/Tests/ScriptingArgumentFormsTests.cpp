#include "Runtime/Scripting/ScriptingInvocation.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace ArgumentFormTests
{
struct Vec3
{
    float x, y, z;
};
enum class Mode : int32_t
{
    kOff = 0,
    kOn = 7,
};
struct StringSlot
{
    ScriptRuntime::String* value;
};

struct Seen
{
    bool flag = false;
    int32_t number = 0;
    float single = 0;
    double real = 0;
    std::string text;
    ScriptRuntime::Object* object = nullptr;
    Vec3 vector{};
    int32_t arrayLength = -1;
    Mode mode = Mode::kOff;
    int64_t wide = 0;
    intptr_t address = 0;
    void* pointer = nullptr;
} s_Seen;

class Receiver : public ScriptRuntime::Object
{
public:
    void Values(bool flag, int32_t number, float single, double real, ScriptRuntime::String* text, ScriptRuntime::Object* object,
                const Vec3& vector)
    {
        s_Seen.flag = flag;
        s_Seen.number = number;
        s_Seen.single = single;
        s_Seen.real = real;
        s_Seen.text = ScriptRuntime::ToUTF8(text).c_str();
        s_Seen.object = object;
        s_Seen.vector = vector;
    }
    int64_t More(ScriptRuntime::Array* array, Mode mode, int64_t wide, intptr_t address, void* pointer, StringSlot& out)
    {
        s_Seen.arrayLength = array != nullptr ? array->GetLength() : -1;
        s_Seen.mode = mode;
        s_Seen.wide = wide;
        s_Seen.address = address;
        s_Seen.pointer = pointer;
        out.value = ScriptRuntime::NewString("written back");
        return wide * 2;
    }
};

ScriptingMethodPtr Method(const char* name)
{
    static ScriptRuntime::ScriptClass* s_Class = [] {
        ScriptRuntime::EnsureInitialized();
        return ScriptRuntime::ClassBuilder<Receiver>("DavorGame.dll", "DavorGame", "Receiver")
            .Base<ScriptRuntime::Object>()
            .Method("Values", &Receiver::Values)
            .Method("More", &Receiver::More)
            .Register();
    }();
    return reinterpret_cast<ScriptingMethodPtr>(ScriptRuntime::FindMethod(s_Class, name, -1));
}

TEST(ScriptingArgumentForms, EveryArgumentFormReachesTheScriptMethod)
{
    ASSERT_NE(Method("Values"), nullptr); // registers the class
    ScriptingObjectPtr receiver = reinterpret_cast<ScriptingObjectPtr>(ScriptRuntime::New<Receiver>());
    ScriptingObjectPtr object = reinterpret_cast<ScriptingObjectPtr>(ScriptRuntime::New<Receiver>());
    Vec3 vector{1.5f, -2.0f, 3.25f};

    ScriptingInvocation values(receiver, Method("Values"));
    values.AddBoolean(true);
    values.AddInt(-42);
    values.AddFloat(0.5f);
    values.AddDouble(1e300);
    values.AddString("h\xc3\xa9llo");
    values.AddObject(object);
    values.AddStruct(&vector);
    // A copy points its values at its own slots.
    ScriptingInvocation copy(values);
    values.Clear();
    ScriptingExceptionPtr exception = nullptr;
    copy.Invoke(&exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_TRUE(s_Seen.flag);
    EXPECT_EQ(s_Seen.number, -42);
    EXPECT_EQ(s_Seen.single, 0.5f);
    EXPECT_EQ(s_Seen.real, 1e300);
    EXPECT_EQ(s_Seen.text, "h\xc3\xa9llo");
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(s_Seen.object), object);
    EXPECT_EQ(s_Seen.vector.z, 3.25f);

    int marker = 0;
    ScriptingObjectPtr out = nullptr;
    ScriptingInvocation more(receiver, Method("More"));
    more.AddArray(ScriptingArrayNew(ScriptingObjectGetClass(object), sizeof(void*), 3));
    more.AddEnum(static_cast<int32_t>(Mode::kOn));
    more.AddInt64(int64_t(1) << 40);
    more.AddIntPtr(-7);
    more.AddPointer(&marker);
    more.AddOutArgument(&out);
    ScriptingObjectPtr result = more.Invoke(&exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(s_Seen.arrayLength, 3);
    EXPECT_EQ(s_Seen.mode, Mode::kOn);
    EXPECT_EQ(s_Seen.wide, int64_t(1) << 40);
    EXPECT_EQ(s_Seen.address, -7);
    EXPECT_EQ(s_Seen.pointer, &marker);
    EXPECT_EQ(std::string(ScriptingStringToCoreString(out).c_str()), "written back");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<const int64_t*>(ScriptingObjectUnbox(result)), int64_t(1) << 41);

    // One argument short: the checked call refuses without calling.
    ScriptingInvocation shortCall(receiver, Method("More"));
    shortCall.AddInt(1);
    s_Seen.arrayLength = -2;
    EXPECT_EQ(shortCall.InvokeChecked(nullptr), nullptr);
    EXPECT_EQ(s_Seen.arrayLength, -2);
}
} // namespace ArgumentFormTests
