// ClassBuilder<T>: registers a C++ class as a script class once, with its image, namespace, name,
// base, fields (offsets taken from the members) and methods (callable through the runtime's
// invocation with its argument convention). Value types (not derived from Object) box on demand.
#pragma once

#include <cstring>
#include <type_traits>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace ScriptRuntime
{
namespace Detail
{
template<typename T>
ScriptType TypeOf()
{
    using Plain = std::remove_cvref_t<T>;
    ScriptType type;
    type.klass = &ClassSlot<Plain>::s_Class;
    type.byRef = std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>;
    return type;
}

template<typename T> struct IsRef : std::false_type {};
template<typename T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };

// One argument from the runtime's convention: references are the object itself, values come by
// address (by-reference parameters bind to that address).
template<typename A>
decltype(auto) Argument(void* arg)
{
    using Plain = std::remove_cvref_t<A>;
    if constexpr (std::is_pointer_v<Plain> && std::is_base_of_v<Object, std::remove_pointer_t<Plain>>)
        return static_cast<Plain>(static_cast<Object*>(arg));
    else if constexpr (IsRef<Plain>::value)
        return Plain(static_cast<typename IsRef<Plain>::Target*>(static_cast<Object*>(arg)));
    else if constexpr (std::is_lvalue_reference_v<A>)
        return static_cast<A>(*static_cast<Plain*>(arg));
    else
        return Plain(*static_cast<Plain*>(arg));
}

template<typename R>
Object* Result(R&& result)
{
    using Plain = std::remove_cvref_t<R>;
    if constexpr (std::is_pointer_v<Plain>)
        return static_cast<Object*>(result);
    else if constexpr (IsRef<Plain>::value)
        return result.GetRaw();
    else if constexpr (requires { result.ToObject(); })
        return result.ToObject();
    else
        return Box(ClassOf<Plain>(), &result);
}

template<typename C>
C* Target(void* target)
{
    if (target == nullptr)
        RaiseNullReferenceException();
    if constexpr (std::is_base_of_v<Object, C>)
        return static_cast<C*>(static_cast<Object*>(target));
    else
        return static_cast<C*>(target);
}

template<typename R, typename F>
Object* CallAndBox(F&& call)
{
    if constexpr (std::is_void_v<R>)
    {
        call();
        return nullptr;
    }
    else
        return Result(call());
}

template<typename M> struct Invoker;
template<typename R, typename... A> struct Invoker<R (*)(A...)>
{
    static constexpr size_t kCount = sizeof...(A);
    static void Parameters(ScriptMethod& method) { (method.parameters.push_back(TypeOf<A>()), ...); }
    static Object* Invoke(const ScriptMethod& method, void*, void** args)
    {
        return Call(method, args, std::index_sequence_for<A...>());
    }
    template<size_t... I>
    static Object* Call(const ScriptMethod& method, void** args, std::index_sequence<I...>)
    {
        R (*fn)(A...);
        std::memcpy(&fn, method.function, sizeof(fn));
        return CallAndBox<R>([&]() -> decltype(auto) { return fn(Argument<A>(args[I])...); });
    }
};
template<typename C, typename R, typename M, typename... A> struct MemberInvoker
{
    static constexpr size_t kCount = sizeof...(A);
    static void Parameters(ScriptMethod& method) { (method.parameters.push_back(TypeOf<A>()), ...); }
    static Object* Invoke(const ScriptMethod& method, void* target, void** args)
    {
        return Call(method, target, args, std::index_sequence_for<A...>());
    }
    template<size_t... I>
    static Object* Call(const ScriptMethod& method, void* target, void** args, std::index_sequence<I...>)
    {
        M fn;
        std::memcpy(&fn, method.function, sizeof(fn));
        C* self = Target<C>(target);
        return CallAndBox<R>([&]() -> decltype(auto) { return (self->*fn)(Argument<A>(args[I])...); });
    }
};
template<typename C, typename R, typename... A> struct Invoker<R (C::*)(A...)> : MemberInvoker<C, R, R (C::*)(A...), A...> {};
template<typename C, typename R, typename... A> struct Invoker<R (C::*)(A...) const> : MemberInvoker<C, R, R (C::*)(A...) const, A...> {};

template<typename M> struct ReturnOf;
template<typename R, typename... A> struct ReturnOf<R (*)(A...)> { using Type = R; static constexpr bool kStatic = true; };
template<typename C, typename R, typename... A> struct ReturnOf<R (C::*)(A...)> { using Type = R; static constexpr bool kStatic = false; };
template<typename C, typename R, typename... A> struct ReturnOf<R (C::*)(A...) const> { using Type = R; static constexpr bool kStatic = false; };

ScriptClass* NewClassRecord();
} // namespace Detail

template<typename T>
class ClassBuilder
{
public:
    ClassBuilder(const char* image, const char* nameSpace, const char* name)
    {
        m_Class = Detail::NewClassRecord();
        m_Class->image = image;
        m_Class->nameSpace = nameSpace;
        m_Class->name = name;
        m_Class->instanceSize = sizeof(T);
        if constexpr (std::is_base_of_v<Object, T>)
        {
            if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
                m_Class->construct = [](void* memory) -> Object* { return new (memory) T(); };
            else
                m_Class->flags |= kClassAbstract;
            if constexpr (std::is_base_of_v<NativeWrapper, T>)
                m_Class->flags |= kClassEngineWrapper;
        }
        else
        {
            m_Class->flags |= kClassValueType | kClassSealed;
            m_Class->kind = kTypeValueType;
            if constexpr (std::is_enum_v<T> || std::is_arithmetic_v<T>)
                m_Class->flags |= kClassPointerFree;
            if constexpr (std::is_enum_v<T>)
                m_Class->flags |= kClassEnum;
            m_Class->construct = [](void* memory) -> Object* { return new (memory) Boxed(); };
        }
    }

    template<typename B>
    ClassBuilder& Base()
    {
        static_assert(std::is_base_of_v<B, T>);
        m_Class->parent = ClassOf<B>();
        return *this;
    }
    // A base known only by its record (classes sharing one C++ layout).
    ClassBuilder& Parent(ScriptClass* parent)
    {
        m_Class->parent = parent;
        return *this;
    }
    ClassBuilder& Kind(ScriptTypeKind kind)
    {
        m_Class->kind = kind;
        return *this;
    }
    ClassBuilder& Interface(ScriptClass* interfaceClass)
    {
        m_Class->interfaces.push_back(interfaceClass);
        return *this;
    }
    ClassBuilder& Flags(uint32_t flags)
    {
        m_Class->flags |= flags;
        return *this;
    }
    // Instances hold no script references: the collector need not look inside them.
    ClassBuilder& PointerFree() { return Flags(kClassPointerFree); }
    ClassBuilder& Attribute(ScriptClass* attributeClass)
    {
        m_Class->attributes.push_back(ScriptAttribute{attributeClass});
        return *this;
    }
    // An attribute of the method or field declared last (a call before any is ignored).
    ClassBuilder& MethodAttribute(ScriptClass* attributeClass)
    {
        if (m_LastMethod != nullptr)
            m_LastMethod->customAttributes.push_back(ScriptAttribute{attributeClass});
        return *this;
    }
    ClassBuilder& FieldAttribute(ScriptClass* attributeClass)
    {
        if (m_LastField != nullptr)
            m_LastField->customAttributes.push_back(ScriptAttribute{attributeClass});
        return *this;
    }
    ClassBuilder& NestedIn(ScriptClass* declaringClass)
    {
        m_Class->declaringClass = declaringClass;
        return *this;
    }

    template<typename F, typename Owner>
    ClassBuilder& Field(const char* name, F Owner::*member, uint32_t attributes = kFieldPublic | kFieldSerialized)
    {
        ScriptField* field = NewField(name, Detail::TypeOf<F>(), attributes);
        alignas(T) unsigned char storage[sizeof(T)];
        T* probe = reinterpret_cast<T*>(storage);
        field->offset = static_cast<size_t>(reinterpret_cast<unsigned char*>(&(probe->*member)) - storage);
        // Value types: offsets inside the value, as in an array element or unboxed data.
        return *this;
    }
    template<typename F>
    ClassBuilder& StaticField(const char* name, F* address, uint32_t attributes = kFieldPublic)
    {
        ScriptField* field = NewField(name, Detail::TypeOf<F>(), attributes | kFieldStatic);
        field->staticAddress = address;
        return *this;
    }

    // A member function (instance method) or a free/static function (static method).
    template<typename M>
    ClassBuilder& Method(const char* name, M function)
    {
        static_assert(sizeof(M) <= sizeof(ScriptMethod::function));
        ScriptMethod* method = DAVOR_NEW(ScriptMethod, kMemScriptingNativeRuntime)();
        method->name = name;
        method->declaringClass = m_Class;
        method->isStatic = Detail::ReturnOf<M>::kStatic;
        method->returnType = Detail::TypeOf<typename Detail::ReturnOf<M>::Type>();
        Detail::Invoker<M>::Parameters(*method);
        method->invoker = &Detail::Invoker<M>::Invoke;
        std::memcpy(method->function, &function, sizeof(M));
        method->customAttributes.set_memory_label(kMemScriptingNativeRuntime);
        m_Class->methods.push_back(method);
        m_LastMethod = method;
        return *this;
    }

    // Adds the class; a class registered twice keeps its first record.
    ScriptClass* Register()
    {
        ScriptClass* registered = RegisterClass(m_Class);
        if (registered != nullptr)
            ClassSlot<T>::s_Class = registered;
        return registered;
    }
    // Adds the class without making it the class of T (another class with T's layout).
    ScriptClass* RegisterUnbound() { return RegisterClass(m_Class); }

private:
    ScriptField* NewField(const char* name, ScriptType type, uint32_t attributes)
    {
        ScriptField* field = DAVOR_NEW(ScriptField, kMemScriptingNativeRuntime)();
        field->name = name;
        field->type = type;
        field->attributes = attributes;
        field->owner = m_Class;
        field->customAttributes.set_memory_label(kMemScriptingNativeRuntime);
        m_Class->fields.push_back(field);
        m_LastField = field;
        return field;
    }

    ScriptClass* m_Class;
    ScriptMethod* m_LastMethod = nullptr;
    ScriptField* m_LastField = nullptr;
};
} // namespace ScriptRuntime
