#include "Runtime/Jobs/BackgroundJobQueue.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/Thread.h"

namespace
{
BackgroundJobQueue* s_BackgroundJobQueue = nullptr;

AtomicQueueNode* NewNode()
{
    AtomicQueueNode* node = static_cast<AtomicQueueNode*>(DAVOR_MALLOC(kMemThread, sizeof(AtomicQueueNode)));
    node->_next = nullptr;
    node->_data[0] = node->_data[1] = node->_data[2] = nullptr;
    return node;
}
}

BackgroundJobQueue::BackgroundJobQueue()
{
    m_Queue = DAVOR_NEW(JobQueue, kMemThread)(16, 32768, -1, 3, "Background Job", "Worker");
    m_Queue->SetThreadPriority(kLowestPriority);
    m_MainThreadJobs = CreateAtomicQueue(kMemThread);
    m_NodePool = CreateAtomicStack();
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    m_Queue->Shutdown(2);
    DAVOR_DELETE(m_Queue, kMemThread);
    // Callbacks still queued are dropped without being called.
    while (AtomicQueueNode* node = m_MainThreadJobs->Dequeue())
        DAVOR_FREE(kMemThread, node);
    while (AtomicNode* node = m_NodePool->Pop())
        DAVOR_FREE(kMemThread, node);
    DestroyAtomicQueue(m_MainThreadJobs);
    DestroyAtomicStack(m_NodePool);
}

JobFence BackgroundJobQueue::ScheduleJob(JobFunc* function, void* userData, JobFence dependency, int kickMode)
{
    return m_Queue->ScheduleJob(function, userData, dependency, kickMode);
}

bool BackgroundJobQueue::IsFenceDone(const JobFence& fence) const
{
    return m_Queue->IsGroupDone(fence.group, fence.version);
}

void BackgroundJobQueue::ScheduleMainThreadJob(JobFunc* function, void* userData)
{
    AtomicQueueNode* node = static_cast<AtomicQueueNode*>(m_NodePool->Pop());
    if (node == nullptr)
        node = NewNode();
    node->SetData(0, reinterpret_cast<void*>(function));
    node->SetData(1, userData);
    m_MainThreadJobs->Enqueue(node);
}

void BackgroundJobQueue::ExecuteMainThreadJobs()
{
    while (AtomicQueueNode* node = m_MainThreadJobs->Dequeue())
    {
        JobFunc* function = reinterpret_cast<JobFunc*>(node->GetData(0));
        void* userData = node->GetData(1);
        m_NodePool->Push(node);
        function(userData);
    }
}

BackgroundJobQueue* GetBackgroundJobQueue()
{
    return s_BackgroundJobQueue;
}

void CreateBackgroundJobQueue()
{
    if (s_BackgroundJobQueue == nullptr)
        s_BackgroundJobQueue = DAVOR_NEW(BackgroundJobQueue, kMemThread)();
}

void DestroyBackgroundJobQueue()
{
    BackgroundJobQueue* queue = s_BackgroundJobQueue;
    s_BackgroundJobQueue = nullptr;
    DAVOR_DELETE(queue, kMemThread);
}
