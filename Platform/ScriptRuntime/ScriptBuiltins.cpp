#include "Platform/ScriptRuntime/ScriptBuiltins.h"

#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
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

// A class known by name only: nothing of it is built here, so it cannot be instantiated.
ScriptClass* NamedClass(const char* nameSpace, const char* name, ScriptClass* parent, uint32_t flags)
{
    ScriptClass* klass = Detail::NewClassRecord();
    klass->image = kCorlib;
    klass->nameSpace = nameSpace;
    klass->name = name;
    klass->parent = parent;
    klass->flags = flags | kClassAbstract;
    return RegisterClass(klass);
}

ScriptClass* InterfaceClass(const char* nameSpace, const char* name)
{
    return NamedClass(nameSpace, name, nullptr, kClassInterface);
}

// An interface method called on an object runs the object's own method of that signature.
Object* CallImplementation(const ScriptMethod& method, void* target, void** args)
{
    Object* self = static_cast<Object*>(target);
    if (self == nullptr)
        RaiseNullReferenceException();
    const ScriptMethod* implementation = GetImplementation(self, const_cast<ScriptMethod*>(&method));
    if (implementation == &method || implementation->invoker == nullptr)
        RaiseMissingMethodException(method.name);
    return implementation->invoker(*implementation, target, args);
}

template<typename R, typename... A>
void InterfaceMethod(ScriptClass* interfaceClass, const char* name)
{
    ScriptMethod* method = DAVOR_NEW(ScriptMethod, kMemScriptingNativeRuntime)();
    method->name = name;
    method->declaringClass = interfaceClass;
    method->returnType = Detail::TypeOf<R>();
    method->parameters.set_memory_label(kMemScriptingNativeRuntime);
    (method->parameters.push_back(Detail::TypeOf<A>()), ...);
    method->customAttributes.set_memory_label(kMemScriptingNativeRuntime);
    method->invoker = &CallImplementation;
    interfaceClass->methods.push_back(method);
}

struct DateTimeValue
{
    uint64_t ticks;
};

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

    ScriptClass* enumeratorInterface = InterfaceClass("System.Collections", "IEnumerator");
    InterfaceMethod<bool>(enumeratorInterface, "MoveNext");
    InterfaceMethod<Object*>(enumeratorInterface, "get_Current");
    InterfaceMethod<void>(enumeratorInterface, "Reset");
    ClassSlot<Coroutine>::s_Class = enumeratorInterface;
    ClassBuilder<Enumerator>(kCorlib, "System.Collections", "CoroutineEnumerator")
        .Base<Object>()
        .Interface(enumeratorInterface)
        .Flags(kClassSealed)
        .Method("MoveNext", &Enumerator::MoveNext)
        .Method("get_Current", &Enumerator::GetCurrent)
        .Register();

    ScriptClass* disposable = InterfaceClass("System", "IDisposable");
    InterfaceMethod<void>(disposable, "Dispose");
    ScriptClass* collection = InterfaceClass("System.Collections", "ICollection");
    InterfaceMethod<int32_t>(collection, "get_Count");
    ScriptClass* listInterface = InterfaceClass("System.Collections", "IList");
    listInterface->interfaces.push_back(collection);
    InterfaceMethod<Object*, int32_t>(listInterface, "get_Item");
    InterfaceMethod<void, int32_t, Object*>(listInterface, "set_Item");
    InterfaceMethod<int32_t, Object*>(listInterface, "Add");
    InterfaceMethod<void>(listInterface, "Clear");
    ScriptClass* dictionary = InterfaceClass("System.Collections", "IDictionary");
    dictionary->interfaces.push_back(collection);
    InterfaceMethod<Object*, Object*>(dictionary, "get_Item");
    InterfaceMethod<void, Object*, Object*>(dictionary, "set_Item");
    InterfaceMethod<bool, Object*>(dictionary, "Contains");
    InterfaceMethod<void, Object*>(dictionary, "Remove");
    InterfaceMethod<void>(dictionary, "Clear");
    // The engine only names these (to recognise them); no script here builds one.
    NamedClass("System.Collections", "Hashtable", ClassOf<Object>(), 0)->interfaces.push_back(dictionary);
    NamedClass("System.Collections", "ArrayList", ClassOf<Object>(), 0)->interfaces.push_back(listInterface);

    ScriptClass* valueType = NamedClass("System", "ValueType", ClassOf<Object>(), 0);
    NamedClass("System", "Enum", valueType, 0);
    ClassBuilder<DateTimeValue>(kCorlib, "System", "DateTime").PointerFree().RegisterUnbound();
    ScriptClass* attribute = NamedClass("System", "Attribute", ClassOf<Object>(), 0);
    NamedClass("System", "AttributeUsageAttribute", attribute, kClassSealed);
    NamedClass("System.Runtime.CompilerServices", "FixedBufferAttribute", attribute, kClassSealed);
    NamedClass("System", "MulticastDelegate", DelegateClass(), 0);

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
