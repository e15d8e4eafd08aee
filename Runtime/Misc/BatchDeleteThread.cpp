#include "Runtime/Misc/BatchDeleteThread.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"

namespace
{
// A batch command is at most 8 + 256 x 8 bytes; devices with little memory get a smaller stream.
uint32_t StreamSize()
{
    return GetPhysicalMemoryMB() < 2048 ? 262144u : 1048576u;
}

struct BatchDeleteThreadState
{
    Thread thread;
    ThreadedStreamBuffer stream{ThreadedStreamBuffer::kModeThreaded, StreamSize(), kMemGarbageCollector};
};

BatchDeleteThreadState* s_State = nullptr;

void* BatchDeleteMain(void* userData)
{
    ThreadedStreamBuffer& stream = static_cast<BatchDeleteThreadState*>(userData)->stream;
    for (;;)
    {
        const uint32_t count = stream.ReadValueType<uint32_t>();
        if (count == 0)
        {
            stream.ReadReleaseData();
            return nullptr;
        }
        Object* const* objects = static_cast<Object* const*>(stream.GetReadDataPointer(count * sizeof(Object*), alignof(Object*)));
        for (uint32_t i = 0; objects != nullptr && i < count; ++i)
            if (objects[i] != nullptr)
                Object::DestroyUnregisteredObject(objects[i]);
        stream.ReadReleaseData();
    }
}
} // namespace

void StartBatchDeleteThread()
{
    if (s_State != nullptr)
        return;
    s_State = DAVOR_NEW(BatchDeleteThreadState, kMemGarbageCollector)();
    s_State->thread.SetName("BatchDeleteObjects");
    s_State->thread.SetPriority(1);
    s_State->thread.Run(&BatchDeleteMain, s_State);
}

void StopBatchDeleteThread()
{
    if (s_State == nullptr)
        return;
    s_State->stream.WriteValueType<uint32_t>(0);
    s_State->stream.WriteSubmitData();
    s_State->stream.SignalReader();
    s_State->thread.WaitForExit(true);
    DAVOR_DELETE(s_State, kMemGarbageCollector);
    s_State = nullptr;
}

bool IsBatchDeleteThreadRunning()
{
    return s_State != nullptr;
}

DeleteBatch CreateDeleteBatch(uint32_t wanted)
{
    DeleteBatch batch{0, 0, nullptr};
    if (s_State == nullptr || wanted == 0)
        return batch;
    batch.capacity = std::min(wanted, DeleteBatch::kMaxCount);
    s_State->stream.WriteValueType<uint32_t>(batch.capacity);
    batch.objects = static_cast<Object**>(s_State->stream.GetWriteDataPointer(batch.capacity * sizeof(Object*), alignof(Object*)));
    return batch;
}

void SubmitDeleteBatch(DeleteBatch& batch)
{
    if (s_State == nullptr || batch.objects == nullptr)
        return;
    {
        ObjectRegistryLock lock;
        for (uint32_t i = 0; i < batch.count; ++i)
            if (batch.objects[i] != nullptr)
                Object::RemoveFromRegistry(batch.objects[i]);
    }
    for (uint32_t i = batch.count; i < batch.capacity; ++i)
        batch.objects[i] = nullptr;
    s_State->stream.WriteSubmitData();
}

void DeleteObjectsInBatches(const InstanceID* ids, size_t count)
{
    for (size_t at = 0; at < count;)
    {
        const uint32_t wanted = static_cast<uint32_t>(std::min<size_t>(count - at, DeleteBatch::kMaxCount));
        if (s_State != nullptr)
        {
            DeleteBatch batch = CreateDeleteBatch(wanted);
            for (uint32_t i = 0; i < batch.capacity; ++i)
                batch.objects[i] = Object::FindRegisteredObject(ids[at + i]);
            batch.count = batch.capacity;
            SubmitDeleteBatch(batch);
            at += batch.capacity;
            continue;
        }
        BatchDelete* batch = BatchDelete::Open(wanted);
        for (uint32_t i = 0; i < wanted; ++i)
            batch->Add(Object::FindRegisteredObject(ids[at + i]));
        BatchDelete::HandOver(batch);
        at += wanted;
    }
}
