// Deleting many objects in one go: the objects of a batch leave the object registry together
// under one hold of the registry lock, so instance-ID lookups fail for all of them before any
// destructor runs; their destructors and memory release follow after the lock is released.
#pragma once

#include <cstdint>

class Object;

struct BatchDelete
{
    static constexpr uint32_t kMaxBatchSize = 256;

    // A batch for at most capacity objects (clamped to 1..256).
    static BatchDelete* Open(uint32_t capacity);
    // Removes every object of the batch from the registry, then destroys them and frees the batch.
    static void HandOver(BatchDelete* batch);

    // False when the batch is full (the object is not taken).
    bool Add(Object* object);
    bool IsFull() const { return m_Count == m_Capacity; }
    uint32_t GetCount() const { return m_Count; }

    uint32_t m_Capacity;
    uint32_t m_Count;
    Object* m_Objects[1];
};
