// The hand-over of loaded objects from the preload thread (the only producer) to the main thread
// (the only consumer): an unbounded lock-free queue made of a chain of ring blocks, each new block
// twice the size of the last; elements are never copied when it grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/Allocator/MemoryMacros.h"

template <class T>
class IntegrationQueue
{
    static_assert(std::is_trivially_copyable_v<T>, "elements are handed over as plain bytes");

public:
    static constexpr size_t kFirstBlockCapacity = 1024;

    explicit IntegrationQueue(MemLabelId label = kMemSerialization) : m_Label(label)
    {
        m_Head = m_Tail = NewBlock(kFirstBlockCapacity);
        m_TotalCapacity = kFirstBlockCapacity;
    }
    ~IntegrationQueue()
    {
        while (m_Head != nullptr)
        {
            Block* next = m_Head->next;
            DAVOR_FREE(m_Label, m_Head);
            m_Head = next;
        }
    }
    IntegrationQueue(const IntegrationQueue&) = delete;
    IntegrationQueue& operator=(const IntegrationQueue&) = delete;

    // Producer.
    void Push(const T& value)
    {
        Block* tail = m_Tail;
        uint64_t write = tail->writeCount;
        if (write - __atomic_load_n(&tail->readCount, __ATOMIC_ACQUIRE) == tail->capacity)
        {
            Block* grown = NewBlock(tail->capacity * 2);
            m_TotalCapacity += grown->capacity;
            // The new block is complete before the consumer can reach it.
            grown->Slot(0) = value;
            __atomic_store_n(&grown->writeCount, 1, __ATOMIC_RELEASE);
            __atomic_store_n(&tail->next, grown, __ATOMIC_RELEASE);
            m_Tail = grown;
            return;
        }
        tail->Slot(write) = value;
        __atomic_store_n(&tail->writeCount, write + 1, __ATOMIC_RELEASE);
    }

    // Consumer: the oldest element, left in place until Pop; null when the queue is empty.
    T* Peek()
    {
        for (;;)
        {
            Block* head = m_Head;
            uint64_t read = head->readCount;
            if (read < __atomic_load_n(&head->writeCount, __ATOMIC_ACQUIRE))
                return &head->Slot(read);
            Block* next = __atomic_load_n(&head->next, __ATOMIC_ACQUIRE);
            if (next == nullptr)
                return nullptr;
            // The producer finished this block before it linked the next one; one more look
            // sees its last writes.
            if (read < __atomic_load_n(&head->writeCount, __ATOMIC_ACQUIRE))
                return &head->Slot(read);
            m_Head = next;
            DAVOR_FREE(m_Label, head);
        }
    }
    // Consumer: drops the element Peek returned.
    void Pop()
    {
        Block* head = m_Head;
        __atomic_store_n(&head->readCount, head->readCount + 1, __ATOMIC_RELEASE);
    }
    // Consumer.
    bool TryPop(T& out)
    {
        T* front = Peek();
        if (front == nullptr)
            return false;
        out = *front;
        Pop();
        return true;
    }
    // Consumer.
    bool IsEmpty() { return Peek() == nullptr; }

    // Producer side: the slots of every block allocated so far.
    size_t GetTotalCapacity() const { return m_TotalCapacity; }
    // Consumer side: blocks still held (consumed blocks are freed once a newer block exists).
    size_t GetBlockCount() const
    {
        size_t count = 0;
        for (Block* block = m_Head; block != nullptr; block = __atomic_load_n(&block->next, __ATOMIC_ACQUIRE))
            ++count;
        return count;
    }

private:
    struct alignas(64) Block
    {
        alignas(64) uint64_t readCount;
        alignas(64) uint64_t writeCount;
        alignas(64) Block* next;
        size_t capacity;

        T& Slot(uint64_t count) { return reinterpret_cast<T*>(this + 1)[count % capacity]; }
    };

    Block* NewBlock(size_t capacity)
    {
        size_t bytes = sizeof(Block) + capacity * sizeof(T);
        void* memory = DAVOR_MALLOC_ALIGNED(m_Label, bytes, 64);
        std::memset(memory, 0, bytes);
        Block* block = new (memory) Block();
        block->capacity = capacity;
        return block;
    }

    MemLabelId m_Label;
    Block* m_Head;
    Block* m_Tail;
    size_t m_TotalCapacity;
};
