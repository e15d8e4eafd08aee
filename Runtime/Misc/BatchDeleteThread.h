// The thread "BatchDeleteObjects": objects leave the registry on the main thread in batches of at
// most 256, and their destructors and memory release run on this thread, in submission order.
// The batches are written straight into the thread's command stream. Without the thread (before
// StartBatchDeleteThread, after StopBatchDeleteThread) deletions run on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/ObjectDefines.h"

class Object;

struct DeleteBatch
{
    static constexpr uint32_t kMaxCount = 256;
    uint32_t capacity;
    uint32_t count;
    Object** objects; // slots inside the command stream
};

// Once during engine start-up / shutdown.
void StartBatchDeleteThread();
void StopBatchDeleteThread();
bool IsBatchDeleteThreadRunning();

// A batch for min(wanted, 256) objects; needs the thread.
DeleteBatch CreateDeleteBatch(uint32_t wanted);
// Under the registry lock removes the first count objects (null slots skipped) from the registry,
// nulls the unused slots, then hands the batch to the thread.
void SubmitDeleteBatch(DeleteBatch& batch);
// The registered objects of the IDs (absent ones skipped), deleted in batches.
void DeleteObjectsInBatches(const InstanceID* ids, size_t count);
