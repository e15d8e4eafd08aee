#include "Runtime/Misc/EndOfFrameCallbacks.h"

#include <atomic>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/EndOfFrameCallback.h"
#include "Runtime/Misc/RuntimeStatic.h"
#include "Runtime/Threads/AtomicContainers.h"

namespace
{
class EndOfFrameCallbackStore
{
public:
    EndOfFrameCallbackStore()
    {
        m_Queues[0] = CreateAtomicQueue(kMemThread);
        m_Queues[1] = CreateAtomicQueue(kMemThread);
    }
    ~EndOfFrameCallbackStore()
    {
        // Both queues: what was waiting for this frame and what was waiting for the next.
        Trigger();
        Trigger();
        DestroyAtomicQueue(m_Queues[0]);
        DestroyAtomicQueue(m_Queues[1]);
    }
    EndOfFrameCallbackStore(const EndOfFrameCallbackStore&) = delete;
    EndOfFrameCallbackStore& operator=(const EndOfFrameCallbackStore&) = delete;

    void Register(EndOfFrameCallback* callback, bool nextFrame)
    {
        // Allocated like the queue's own nodes: a dequeue may hand back any of them.
        AtomicQueueNode* node = static_cast<AtomicQueueNode*>(DAVOR_MALLOC_ALIGNED(kMemThread, sizeof(AtomicQueueNode), 16));
        node->SetData(0, callback);
        node->SetData(1, nullptr);
        node->SetData(2, nullptr);
        const int current = m_Current.load(std::memory_order_acquire);
        m_Queues[nextFrame ? 1 - current : current]->Enqueue(node);
    }

    void Trigger()
    {
        const int current = m_Current.load(std::memory_order_relaxed);
        AtomicQueue* queue = m_Queues[current];
        // A dequeue hands back the former head node carrying the first element's payload.
        while (AtomicQueueNode* node = queue->Dequeue())
        {
            EndOfFrameCallback* callback = static_cast<EndOfFrameCallback*>(node->GetData(0));
            // Only the main thread dequeues, so the node is no longer read by anyone.
            DAVOR_FREE(kMemThread, node);
            callback->Invoke();
        }
        m_Current.store(1 - current, std::memory_order_release);
    }

private:
    AtomicQueue* m_Queues[2];
    std::atomic<int> m_Current{0};
};

RuntimeStatic<EndOfFrameCallbackStore> s_Store(kMemDefault, alignof(EndOfFrameCallbackStore), "Misc", "EndOfFrameCallbacks");

EndOfFrameCallbackStore& GetStore()
{
    s_Store.Initialize();
    return *s_Store;
}
} // namespace

void RegisterEndOfFrameCallback(EndOfFrameCallback* callback, bool nextFrame)
{
    if (callback == nullptr)
        return;
    GetStore().Register(callback, nextFrame);
}

void TriggerEndOfFrameCallbacks()
{
    GetStore().Trigger();
}
