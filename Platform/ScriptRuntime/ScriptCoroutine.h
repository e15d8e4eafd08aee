// Script coroutines: a C++20 coroutine returning `Coroutine` is an iterator script code can resume
// step by step. Its frame is allocated on the collected heap and scanned, so locals holding script
// objects survive collections; the enumerator object keeps the frame alive and the frame is
// reclaimed with it (locals' destructors are not run for an abandoned coroutine).
#pragma once

#include <coroutine>
#include <type_traits>

#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace ScriptRuntime
{
class Enumerator : public Object
{
public:
    // Runs the coroutine to its next yield; false once it has finished. A script exception in the
    // body ends the coroutine and propagates to the caller.
    bool MoveNext();
    Object* GetCurrent() const { return m_Current.GetRaw(); }
    bool IsFinished() const { return m_Finished; }

    Ref<Object> m_Current;
    void* m_Frame = nullptr;
    bool m_Finished = false;
};

class Coroutine
{
public:
    struct promise_type
    {
        Enumerator* enumerator = nullptr;

        static void* operator new(size_t size) { return AllocateGCMemory(size, false); }
        static void operator delete(void*) {}

        Coroutine get_return_object()
        {
            enumerator = New<Enumerator>();
            enumerator->m_Frame = std::coroutine_handle<promise_type>::from_promise(*this).address();
            return Coroutine(enumerator);
        }
        // Nothing runs until the first MoveNext, as with script iterators.
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { throw; }

        std::suspend_always yield_value(std::nullptr_t)
        {
            enumerator->m_Current = nullptr;
            return {};
        }
        template<typename V>
        std::suspend_always yield_value(V value)
        {
            using Plain = std::remove_cvref_t<V>;
            if constexpr (std::is_pointer_v<Plain>)
                enumerator->m_Current = static_cast<Object*>(value);
            else if constexpr (requires { value.GetRaw(); })
                enumerator->m_Current = static_cast<Object*>(value.GetRaw());
            else
                enumerator->m_Current = Box(ClassOf<Plain>(), &value);
            return {};
        }
    };

    explicit Coroutine(Enumerator* enumerator) : m_Enumerator(enumerator) {}
    Enumerator* Get() const { return m_Enumerator; }
    Object* ToObject() const { return m_Enumerator; }
    operator Enumerator*() const { return m_Enumerator; }

private:
    Enumerator* m_Enumerator;
};

inline bool Enumerator::MoveNext()
{
    if (m_Finished || m_Frame == nullptr)
        return false;
    std::coroutine_handle<> frame = std::coroutine_handle<>::from_address(m_Frame);
    try
    {
        frame.resume();
    }
    catch (...)
    {
        m_Finished = true;
        m_Current = nullptr;
        throw;
    }
    if (frame.done())
    {
        m_Finished = true;
        m_Current = nullptr;
        return false;
    }
    return true;
}
} // namespace ScriptRuntime
