#include "Platform/ScriptRuntime/Tests/ScriptTestClasses.h"

namespace DavorTests
{
int32_t Dog::s_Count = 0;

Coroutine Dog::Walk(int32_t steps)
{
    Ref<String> label = NewString("step");
    for (int32_t i = 0; i < steps; ++i)
    {
        m_Legs += 1;
        co_yield i;
    }
    co_yield label;
}

ScriptClass* RegisterTestClasses()
{
    EnsureInitialized();
    if (ClassOf<Dog>() != nullptr)
        return ClassOf<Dog>();
    const char* image = "DavorGame.dll";
    ClassBuilder<Vector3>(image, "DavorTests", "Vector3")
        .PointerFree()
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .Method("Length2", &Vector3::Length2)
        .Register();
    ClassBuilder<Animal>(image, "DavorTests", "Animal")
        .Base<Object>()
        .Field("m_Legs", &Animal::m_Legs)
        .Field("m_Name", &Animal::m_Name)
        .Method("Speak", &Animal::Speak)
        .Method("AddLegs", static_cast<int32_t (Animal::*)(int32_t)>(&Animal::AddLegs))
        .Method("AddLegs", static_cast<int32_t (Animal::*)(int32_t, int32_t)>(&Animal::AddLegs))
        .Register();
    ClassBuilder<Dog>(image, "DavorTests", "Dog")
        .Base<Animal>()
        .Field("m_Friend", &Dog::m_Friend)
        .Field("m_Speed", &Dog::m_Speed)
        .StaticField("s_Count", &Dog::s_Count)
        .Method("Speak", &Dog::Speak)
        .Method("Fail", &Dog::Fail)
        .Method("Walk", &Dog::Walk)
        .Register();
    ClassBuilder<Wrapper>(image, "DavorTests", "Wrapper").Base<Object>().Register();
    ClassBuilder<Forms>(image, "DavorTests", "Forms")
        .Method("Int", &Forms::Int)
        .Method("Float", &Forms::Float)
        .Method("Bool", &Forms::Bool)
        .Method("Long", &Forms::Long)
        .Method("Struct", &Forms::Struct)
        .Method("StructRef", &Forms::StructRef)
        .Method("IntOut", &Forms::IntOut)
        .Method("StructResult", &Forms::StructResult)
        .Method("Text", &Forms::Text)
        .Method("Object", &Forms::Object)
        .Method("Legs", &Forms::Legs)
        .Register();
    return ClassOf<Dog>();
}
} // namespace DavorTests
