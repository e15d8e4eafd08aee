// Small script classes the runtime's tests share, registered once per process.
#pragma once

#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptList.h"

namespace DavorTests
{
using namespace ScriptRuntime;

struct Vector3
{
    float x, y, z;
    float Length2() const { return x * x + y * y + z * z; }
};

class Animal : public Object
{
public:
    int32_t m_Legs = 4;
    Ref<String> m_Name;

    virtual int32_t Speak() { return 1; }
    int32_t AddLegs(int32_t count) { return m_Legs += count; }
    int32_t AddLegs(int32_t a, int32_t b) { return m_Legs += a + b; }
};

class Dog : public Animal
{
public:
    Ref<Animal> m_Friend;
    float m_Speed = 0.0f;
    static int32_t s_Count;

    int32_t Speak() override { return 2; }
    void Fail(String* message) { RaiseException("System", "InvalidOperationException", ToUTF8(message).c_str()); }
    Coroutine Walk(int32_t steps);
};

class Wrapper : public NativeWrapper
{
};

// Argument forms, one method each.
struct Forms
{
    static int32_t Int(int32_t a, int32_t b) { return a * 10 + b; }
    static float Float(float a, double b) { return a + static_cast<float>(b); }
    static bool Bool(bool a) { return !a; }
    static int64_t Long(int64_t a) { return a * 2; }
    static float Struct(Vector3 v) { return v.Length2(); }
    static void StructRef(Vector3& v) { v.x += 1.0f; }
    static void IntOut(int32_t& out) { out = 42; }
    static Vector3 StructResult(float a) { return Vector3{a, a, a}; }
    static String* Text(String* a) { return a; }
    static Animal* Object(Ref<Animal> a) { return a.Get(); }
    static int32_t Legs(Animal* a) { return a->m_Legs; }
};

ScriptClass* RegisterTestClasses();
} // namespace DavorTests
