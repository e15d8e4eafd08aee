#include "Platform/ScriptRuntime/ScriptBuiltins.h"

#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptList.h"

namespace ScriptRuntime
{
namespace
{
constexpr const char* kCorlib = "mscorlib.dll";

template<typename T>
void Primitive(const char* name, ScriptTypeKind kind)
{
    ClassBuilder<T>(kCorlib, "System", name).Kind(kind).PointerFree().Register();
}

// Exception classes that add nothing to their base's layout.
template<typename Layout>
ScriptClass* DerivedException(const char* name, ScriptClass* parent)
{
    return ClassBuilder<Layout>(kCorlib, "System", name).Parent(parent).RegisterUnbound();
}
} // namespace

void RegisterBuiltinClasses()
{
    if (ClassOf<Object>() != nullptr)
        return;
    ClassBuilder<Object>(kCorlib, "System", "Object").Kind(kTypeObject).Register();
    ScriptClass* voidClass = Detail::NewClassRecord();
    voidClass->image = kCorlib;
    voidClass->nameSpace = "System";
    voidClass->name = "Void";
    voidClass->flags = kClassValueType | kClassSealed | kClassPointerFree;
    voidClass->kind = kTypeVoid;
    ClassSlot<void>::s_Class = RegisterClass(voidClass);

    Primitive<bool>("Boolean", kTypeBoolean);
    Primitive<char16_t>("Char", kTypeChar);
    Primitive<int8_t>("SByte", kTypeI1);
    Primitive<uint8_t>("Byte", kTypeU1);
    Primitive<int16_t>("Int16", kTypeI2);
    Primitive<uint16_t>("UInt16", kTypeU2);
    Primitive<int32_t>("Int32", kTypeI4);
    Primitive<uint32_t>("UInt32", kTypeU4);
    Primitive<int64_t>("Int64", kTypeI8);
    Primitive<uint64_t>("UInt64", kTypeU8);
    Primitive<float>("Single", kTypeR4);
    Primitive<double>("Double", kTypeR8);
    ClassBuilder<uintptr_t>(kCorlib, "System", "IntPtr").Kind(kTypeIntPtr).PointerFree().RegisterUnbound();

    ClassBuilder<String>(kCorlib, "System", "String").Base<Object>().Kind(kTypeString).Flags(kClassSealed | kClassPointerFree).Register();
    ClassBuilder<Array>(kCorlib, "System", "Array").Base<Object>().Flags(kClassAbstract).Register();
    ClassBuilder<TypeObject>(kCorlib, "System", "Type").Base<Object>().Register();

    ScriptClass* exception = ClassBuilder<Exception>(kCorlib, "System", "Exception")
        .Base<Object>()
        .Field("_message", &Exception::m_Message, kFieldPrivate)
        .Field("_innerException", &Exception::m_InnerException, kFieldPrivate)
        .Register();
    ScriptClass* system = DerivedException<Exception>("SystemException", exception);
    ScriptClass* argument = ClassBuilder<ArgumentException>(kCorlib, "System", "ArgumentException")
        .Parent(system)
        .Field("_paramName", &ArgumentException::m_ParamName, kFieldPrivate)
        .Register();
    DerivedException<ArgumentException>("ArgumentNullException", argument);
    DerivedException<ArgumentException>("ArgumentOutOfRangeException", argument);
    for (const char* name : {"NullReferenceException", "IndexOutOfRangeException", "InvalidCastException", "InvalidOperationException",
             "NotSupportedException", "ArrayTypeMismatchException", "OutOfMemoryException", "ArithmeticException"})
        DerivedException<Exception>(name, system);
    DerivedException<Exception>("OverflowException", FindClass(GetCorlibImage(), "System", "ArithmeticException"));
    ScriptClass* memberAccess = DerivedException<Exception>("MemberAccessException", system);
    ScriptClass* missingMember = DerivedException<Exception>("MissingMemberException", memberAccess);
    DerivedException<Exception>("MissingMethodException", missingMember);
    ClassBuilder<Exception>(kCorlib, "System.Threading", "SynchronizationLockException").Parent(system).RegisterUnbound();

    ScriptClass* enumeratorInterface = Detail::NewClassRecord();
    enumeratorInterface->image = kCorlib;
    enumeratorInterface->nameSpace = "System.Collections";
    enumeratorInterface->name = "IEnumerator";
    enumeratorInterface->flags = kClassInterface | kClassAbstract;
    ClassSlot<Coroutine>::s_Class = RegisterClass(enumeratorInterface);
    ClassBuilder<Enumerator>(kCorlib, "System.Collections", "CoroutineEnumerator")
        .Base<Object>()
        .Interface(enumeratorInterface)
        .Flags(kClassSealed)
        .Method("MoveNext", &Enumerator::MoveNext)
        .Method("get_Current", &Enumerator::GetCurrent)
        .Register();

    ScriptClass* list = Detail::NewClassRecord();
    list->image = kCorlib;
    list->nameSpace = "System.Collections.Generic";
    list->name = "List`1";
    list->flags = kClassGeneric | kClassAbstract;
    RegisterClass(list);
}

ScriptClass* RegisterListClass(ScriptClass* elementClass, ScriptConstructor construct, size_t instanceSize)
{
    ScriptClass* klass = Detail::NewClassRecord();
    klass->image = kCorlib;
    klass->nameSpace = "System.Collections.Generic";
    klass->name = "List`1";
    klass->parent = ClassOf<Object>();
    klass->flags = kClassGenericInstance;
    klass->elementClass = elementClass;
    klass->kind = kTypeGenericInst;
    klass->construct = construct;
    klass->instanceSize = instanceSize;
    return RegisterClass(klass);
}

void RaiseArgumentOutOfRange(const char* parameterName)
{
    auto* exception = static_cast<ArgumentException*>(NewException(GetCorlibImage(), "System", "ArgumentOutOfRangeException",
        "Index was out of range. Must be non-negative and less than the size of the collection."));
    if (exception != nullptr)
        exception->m_ParamName = NewString(parameterName);
    Raise(exception);
}
} // namespace ScriptRuntime
