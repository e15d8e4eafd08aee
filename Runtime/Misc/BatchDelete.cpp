#include "Runtime/Misc/BatchDelete.h"

#include <cstddef>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Object.h"

BatchDelete* BatchDelete::Open(uint32_t capacity)
{
    if (capacity < 1)
        capacity = 1;
    if (capacity > kMaxBatchSize)
        capacity = kMaxBatchSize;
    const size_t bytes = offsetof(BatchDelete, m_Objects) + sizeof(Object*) * capacity;
    BatchDelete* batch = static_cast<BatchDelete*>(DAVOR_MALLOC(kMemBaseObject, bytes));
    batch->m_Capacity = capacity;
    batch->m_Count = 0;
    return batch;
}

bool BatchDelete::Add(Object* object)
{
    if (object == nullptr || IsFull())
        return false;
    m_Objects[m_Count++] = object;
    return true;
}

void BatchDelete::HandOver(BatchDelete* batch)
{
    if (batch == nullptr)
        return;
    {
        ObjectRegistryLock lock;
        for (uint32_t i = 0; i < batch->m_Count; ++i)
            Object::RemoveFromRegistry(batch->m_Objects[i]);
    }
    for (uint32_t i = 0; i < batch->m_Count; ++i)
        Object::DestroyUnregisteredObject(batch->m_Objects[i]);
    DAVOR_FREE(kMemBaseObject, batch);
}
