#include "Runtime/Threads/AtomicContainers.h"

#include "Runtime/Allocator/MemoryMacros.h"

#include <new>

namespace
{
// Reads the pair as two words; a torn read only makes the following compare-and-swap fail and
// hand back the true pair.
inline atomic_word2 ReadPair(const atomic_word2& pair)
{
    atomic_word2 result;
    result.hi = __atomic_load_n(&pair.hi, __ATOMIC_ACQUIRE);
    result.lo = __atomic_load_n(&pair.lo, __ATOMIC_ACQUIRE);
    return result;
}
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    atomic_word2 current = ReadPair(m_Top);
    for (;;)
    {
        last->Link(static_cast<AtomicNode*>(current.lo));
        atomic_word2 desired{first, current.hi + 1};
        if (AtomicCompareExchange(&m_Top, &current, desired))
            return;
    }
}

AtomicNode* AtomicStack::Pop()
{
    atomic_word2 current = ReadPair(m_Top);
    for (;;)
    {
        AtomicNode* head = static_cast<AtomicNode*>(current.lo);
        if (head == nullptr)
            return nullptr;
        atomic_word2 desired{head->Next(), current.hi + 1};
        if (AtomicCompareExchange(&m_Top, &current, desired))
            return head;
    }
}

AtomicNode* AtomicStack::PopAll()
{
    atomic_word2 current = ReadPair(m_Top);
    for (;;)
    {
        if (current.lo == nullptr)
            return nullptr;
        atomic_word2 desired{nullptr, current.hi + 1};
        if (AtomicCompareExchange(&m_Top, &current, desired))
            return static_cast<AtomicNode*>(current.lo);
    }
}

AtomicStack* CreateAtomicStack()
{
    void* memory = DAVOR_MALLOC_ALIGNED(kMemThread, sizeof(AtomicStack), 64);
    return new (memory) AtomicStack();
}

void DestroyAtomicStack(AtomicStack* stack)
{
    if (stack == nullptr)
        return;
    stack->~AtomicStack();
    DAVOR_FREE(kMemThread, stack);
}

bool AtomicQueue::IsEmpty() const
{
    AtomicNode* head = static_cast<AtomicNode*>(__atomic_load_n(&m_Head.lo, __ATOMIC_ACQUIRE));
    return head->Next() == nullptr;
}

void AtomicQueue::EnqueueAll(AtomicQueueNode* first, AtomicQueueNode* last)
{
    last->Link(nullptr);
    AtomicQueueNode* previous = __atomic_exchange_n(&m_Tail, last, __ATOMIC_ACQ_REL);
    previous->Link(first);
}

AtomicQueueNode* AtomicQueue::Dequeue()
{
    atomic_word2 current = ReadPair(m_Head);
    for (;;)
    {
        AtomicQueueNode* head = static_cast<AtomicQueueNode*>(current.lo);
        AtomicQueueNode* next = static_cast<AtomicQueueNode*>(head->Next());
        if (next == nullptr)
        {
            // Empty only if the head did not move while we looked: a stale head may be a node
            // that was already handed out and enqueued again at the tail.
            atomic_word2 again = ReadPair(m_Head);
            if (again.lo == current.lo && again.hi == current.hi)
                return nullptr;
            current = again;
            continue;
        }
        void* data0 = next->GetData(0);
        void* data1 = next->GetData(1);
        void* data2 = next->GetData(2);
        atomic_word2 desired{next, current.hi + 1};
        if (AtomicCompareExchange(&m_Head, &current, desired))
        {
            head->SetData(0, data0);
            head->SetData(1, data1);
            head->SetData(2, data2);
            return head;
        }
    }
}

AtomicQueue* CreateAtomicQueue(MemLabelId label)
{
    void* memory = DAVOR_MALLOC_ALIGNED(label, sizeof(AtomicQueue), 64);
    AtomicQueue* queue = new (memory) AtomicQueue();
    AtomicQueueNode* dummy = static_cast<AtomicQueueNode*>(DAVOR_MALLOC_ALIGNED(label, sizeof(AtomicQueueNode), 16));
    dummy->_next = nullptr;
    dummy->_data[0] = dummy->_data[1] = dummy->_data[2] = nullptr;
    queue->m_Head = atomic_word2{dummy, 0};
    queue->m_Tail = dummy;
    queue->m_Label = label;
    return queue;
}

void DestroyAtomicQueue(AtomicQueue* queue)
{
    if (queue == nullptr)
        return;
    MemLabelId label = queue->m_Label;
    DAVOR_FREE(label, queue->m_Head.lo);
    queue->~AtomicQueue();
    DAVOR_FREE(label, queue);
}

AtomicNode* AtomicList::Load(uint64_t& tag) const
{
    atomic_word2 pair = AtomicLoad(&m_Top);
    tag = pair.hi;
    return static_cast<AtomicNode*>(pair.lo);
}

void AtomicList::Store(AtomicNode* head, uint64_t tag)
{
    AtomicStore(&m_Top, atomic_word2{head, tag});
}

bool AtomicList::Add(AtomicNode* first, AtomicNode* last, uint64_t tag)
{
    atomic_word2 current = ReadPair(m_Top);
    for (;;)
    {
        if (current.hi != tag)
            return false;
        last->Link(static_cast<AtomicNode*>(current.lo));
        if (AtomicCompareExchange(&m_Top, &current, atomic_word2{first, tag}))
            return true;
    }
}

AtomicNode* AtomicList::Claim(AtomicNode* head, uint64_t tag)
{
    atomic_word2 expected{head, tag};
    if (AtomicCompareExchange(&m_Top, &expected, atomic_word2{nullptr, tag + 1}))
        return head;
    return nullptr;
}

AtomicNode* AtomicList::Exchange(uint64_t tag)
{
    atomic_word2 old = AtomicExchange(&m_Top, atomic_word2{nullptr, tag});
    return static_cast<AtomicNode*>(old.lo);
}
