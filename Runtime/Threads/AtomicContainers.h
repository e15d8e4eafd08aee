// Lock-free containers over caller-owned intrusive nodes: a last-in first-out stack, a
// first-in first-out queue and a list head swapped together with a version counter. None of
// them allocates per operation and none blocks. Heads sit on their own cache line.
#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/AtomicOps.h"

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
#endif

// The link word every container uses: a node's first word is its next pointer. A node may be
// read by a thread that lost a race for it, so the link is always accessed atomically.
struct AtomicNode
{
    AtomicNode* _next;

    AtomicNode* Next() const { return __atomic_load_n(&_next, __ATOMIC_ACQUIRE); }
    void Link(AtomicNode* next) { __atomic_store_n(&_next, next, __ATOMIC_RELEASE); }
};

// A queue node: the link and three payload words (32 bytes).
struct AtomicQueueNode : AtomicNode
{
    void* _data[3];

    void* GetData(int i) const { return __atomic_load_n(&_data[i], __ATOMIC_RELAXED); }
    void SetData(int i, void* value) { __atomic_store_n(&_data[i], value, __ATOMIC_RELAXED); }
};

class alignas(64) AtomicStack
{
public:
    AtomicStack() : m_Top{nullptr, 0} {}
    AtomicStack(const AtomicStack&) = delete;
    AtomicStack& operator=(const AtomicStack&) = delete;

    bool IsEmpty() const { return __atomic_load_n(&m_Top.lo, __ATOMIC_ACQUIRE) == nullptr; }
    void Push(AtomicNode* node) { PushAll(node, node); }
    // Pushes the chain first..last (linked through their next pointers) in one step.
    void PushAll(AtomicNode* first, AtomicNode* last);
    // Null when empty.
    AtomicNode* Pop();
    // Takes the whole chain and leaves the stack empty.
    AtomicNode* PopAll();

    // Only while no other thread can touch the stack.
    AtomicNode* UnsafeTop() const { return static_cast<AtomicNode*>(m_Top.lo); }
    void UnsafeSetTop(AtomicNode* node) { m_Top.lo = node; }
    void UnsafeClear() { m_Top.lo = nullptr; }

private:
    // The pointer and a version raised by every change, so that a pop cannot succeed against a
    // head that was popped and pushed again in between.
    atomic_word2 m_Top;
};

AtomicStack* CreateAtomicStack();
void DestroyAtomicStack(AtomicStack* stack);

// Many producers, many consumers. The queue always holds one dummy node at its head; a dequeue
// hands back the former head node carrying the payload of the first element, and that
// element's node becomes the new dummy. Nodes therefore change owners: every node enqueued
// must be allocated under the queue's label, since the dummy left at the end is freed with it.
// A node handed out may still be read by a dequeuer that lost the race for it: free nodes only
// when no other thread can be dequeuing (pool them meanwhile).
class alignas(64) AtomicQueue
{
public:
    bool IsEmpty() const;
    void Enqueue(AtomicQueueNode* node) { EnqueueAll(node, node); }
    // Enqueues the chain first..last (linked through their next pointers) in one step.
    void EnqueueAll(AtomicQueueNode* first, AtomicQueueNode* last);
    // Null when empty.
    AtomicQueueNode* Dequeue();

private:
    friend AtomicQueue* CreateAtomicQueue(MemLabelId label);
    friend void DestroyAtomicQueue(AtomicQueue* queue);

    atomic_word2 m_Head; // (dummy node, version)
    AtomicQueueNode* m_Tail;
    MemLabelId m_Label;
};

AtomicQueue* CreateAtomicQueue(MemLabelId label);
void DestroyAtomicQueue(AtomicQueue* queue);

// A list head and a 64-bit counter changed only together. Callers give the counter its
// meaning; an append or claim succeeds only while the counter still has the expected value.
class alignas(16) AtomicList
{
public:
    AtomicList() : m_Top{nullptr, 0} {}

    void Clear() { Store(nullptr, 0); }
    AtomicNode* Head() const { return static_cast<AtomicNode*>(__atomic_load_n(&m_Top.lo, __ATOMIC_ACQUIRE)); }
    uint64_t Tag() const
    {
        uint64_t tag = __atomic_load_n(&m_Top.hi, __ATOMIC_ACQUIRE);
#if defined(__SANITIZE_THREAD__)
        // The pair changes by 16-byte operations at its start; the sanitizer keys ordering by
        // address and would not pair this 8-byte read of the upper half with them.
        __tsan_acquire(const_cast<atomic_word2*>(&m_Top));
#endif
        return tag;
    }
    // Both words at once.
    AtomicNode* Load(uint64_t& tag) const;
    void Store(AtomicNode* head, uint64_t tag);
    // Prepends first..last while the counter equals `tag`; false as soon as it differs.
    bool Add(AtomicNode* first, AtomicNode* last, uint64_t tag);
    // When the pair is (head, tag), replaces it with (null, tag + 1) and returns head;
    // otherwise null and nothing changes.
    AtomicNode* Claim(AtomicNode* head, uint64_t tag);
    // Replaces the pair with (null, tag) and returns the old pointer.
    AtomicNode* Exchange(uint64_t tag);

private:
    atomic_word2 m_Top;
};
