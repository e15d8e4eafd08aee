// Ref<T>: the checked reference script objects hold to other script objects. It is one pointer, so
// inside a collected object the collector sees it; a reference to an engine object whose native
// object was destroyed reads and compares as null, and using a null reference raises the
// null-reference exception.
#pragma once

#include <cstddef>
#include <type_traits>

#include "Platform/ScriptRuntime/ScriptObject.h"

namespace ScriptRuntime
{
[[noreturn]] void RaiseNullReferenceException();

// Wrapper objects of engine objects keep the native pointer right after the header.
class NativeWrapper : public Object
{
public:
    void* m_CachedPtr = nullptr;
};

// Null, or a wrapper whose engine object is gone.
inline bool IsNullObject(const Object* object)
{
    if (object == nullptr)
        return true;
    const ScriptClass* klass = object->GetClass();
    if (klass == nullptr || (klass->flags & kClassEngineWrapper) == 0)
        return false;
    return *reinterpret_cast<void* const*>(reinterpret_cast<const char*>(object) + kObjectHeaderSize) == nullptr;
}

template<typename T>
class Ref
{
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : m_Ptr(object) {}
    template<typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : m_Ptr(other.GetRaw()) {}

    // Null for a destroyed engine object.
    T* Get() const { return IsNullObject(m_Ptr) ? nullptr : m_Ptr; }
    // The stored pointer, even when its engine object is gone.
    T* GetRaw() const { return m_Ptr; }

    T* operator->() const
    {
        if (IsNullObject(m_Ptr))
            RaiseNullReferenceException();
        return m_Ptr;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return !IsNullObject(m_Ptr); }

    friend bool operator==(const Ref& ref, std::nullptr_t) { return IsNullObject(ref.m_Ptr); }
    template<typename U>
    friend bool operator==(const Ref& a, const Ref<U>& b)
    {
        const bool aNull = IsNullObject(a.m_Ptr);
        const bool bNull = IsNullObject(b.GetRaw());
        if (aNull || bNull)
            return aNull == bNull;
        return static_cast<const Object*>(a.m_Ptr) == static_cast<const Object*>(b.GetRaw());
    }

private:
    T* m_Ptr = nullptr;
};
} // namespace ScriptRuntime
