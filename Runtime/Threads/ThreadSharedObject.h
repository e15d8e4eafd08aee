// Reference-counted base for objects shared between threads (asynchronous operations and other
// work handed to workers). The count starts at 1 for the creator; whichever thread drops it to 0
// destroys the object and frees it under the memory label it was allocated with.
#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/AtomicOps.h"

// The policy of the last release: run the destructor (which does not free), then free the
// object's memory under its label.
struct SharedObjectDeleteReleaseOp
{
    template <class T>
    static void Release(T* object, MemLabelId label)
    {
        // The allocation starts at the most-derived object.
        void* memory = dynamic_cast<void*>(object);
        object->~T();
        DAVOR_FREE(label, memory);
    }
};

// Create with DAVOR_NEW(Derived, label)(label, ...) and hand the same label to the constructor.
template <class T, class ReleaseOp = SharedObjectDeleteReleaseOp>
class ThreadSharedObject
{
public:
    explicit ThreadSharedObject(MemLabelId label) : m_MemLabel(label), m_RefCount(1) {}

    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void Retain() { AtomicIncrement(&m_RefCount); }

    void Release()
    {
        if (AtomicDecrement(&m_RefCount) == 0)
        {
            MemLabelId label = m_MemLabel;
            ReleaseOp::Release(static_cast<T*>(this), label);
        }
    }

    int32_t GetRefCount() const { return AtomicLoad(&m_RefCount); }
    MemLabelId GetMemoryLabel() const { return m_MemLabel; }

protected:
    virtual ~ThreadSharedObject() = default;

private:
    MemLabelId m_MemLabel;
    int32_t m_RefCount;
};
