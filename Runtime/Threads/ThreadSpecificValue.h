// A pointer-sized value per thread held in a platform thread-local key. Re-creating the key
// resets every thread's value (the static registry does this at engine shutdown).
#pragma once

#include <pthread.h>

#include "Runtime/Misc/StaticInitRegistry.h"

class ThreadSpecificValue
{
public:
    ThreadSpecificValue() { pthread_key_create(&m_Key, nullptr); }
    ~ThreadSpecificValue() { pthread_key_delete(m_Key); }
    ThreadSpecificValue(const ThreadSpecificValue&) = delete;
    ThreadSpecificValue& operator=(const ThreadSpecificValue&) = delete;

    void* GetValue() const { return pthread_getspecific(m_Key); }
    void SetValue(void* value) { pthread_setspecific(m_Key, value); }

    operator void*() const { return GetValue(); }
    ThreadSpecificValue& operator=(void* value)
    {
        SetValue(value);
        return *this;
    }

    void ReCreate()
    {
        pthread_key_delete(m_Key);
        pthread_key_create(&m_Key, nullptr);
    }

private:
    pthread_key_t m_Key;
};

// Typed view over a ThreadSpecificValue for pointers.
template <typename T>
class ThreadSpecificPointer
{
public:
    T* Get() const { return static_cast<T*>(m_Value.GetValue()); }
    void Set(T* value) { m_Value.SetValue(value); }
    void ReCreate() { m_Value.ReCreate(); }

private:
    ThreadSpecificValue m_Value;
};

// A ThreadSpecificValue kept as a global: engine shutdown (the static registry's clean-up, run
// before other objects' at order -1000000) makes its key again, which resets every thread's value.
class StaticThreadSpecificValue : public ThreadSpecificValue
{
public:
    StaticThreadSpecificValue() : m_Registration(nullptr, &StaticThreadSpecificValue::Reset, -1000000, this) {}
    using ThreadSpecificValue::operator=;

private:
    static void Reset(void* self) { static_cast<StaticThreadSpecificValue*>(self)->ReCreate(); }

    StaticInitRegistration m_Registration;
};
