#include "Runtime/Threads/AtomicContainers.h"

#include "Runtime/Allocator/MemoryMacros.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
AtomicQueueNode* NewQueueNode(MemLabelId label, uintptr_t payload)
{
    AtomicQueueNode* node = static_cast<AtomicQueueNode*>(DAVOR_MALLOC(label, sizeof(AtomicQueueNode)));
    node->_next = nullptr;
    node->_data[0] = reinterpret_cast<void*>(payload);
    node->_data[1] = reinterpret_cast<void*>(payload + 1);
    node->_data[2] = reinterpret_cast<void*>(payload + 2);
    return node;
}

uintptr_t Payload(const AtomicQueueNode* node)
{
    return reinterpret_cast<uintptr_t>(node->GetData(0));
}
}

TEST(AtomicStackTests, LastInFirstOutWithChainsAndTakeAll)
{
    AtomicStack* stack = CreateAtomicStack();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stack) % 64, 0u);
    AtomicNode nodes[5];
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->Pop(), nullptr);
    stack->Push(&nodes[0]);
    nodes[1]._next = &nodes[2];
    nodes[2]._next = &nodes[3];
    stack->PushAll(&nodes[1], &nodes[3]);
    stack->Push(&nodes[4]);
    const int expectedOrder[] = {4, 1, 2, 3, 0};
    for (int index : expectedOrder)
        EXPECT_EQ(stack->Pop(), &nodes[index]);
    EXPECT_TRUE(stack->IsEmpty());

    stack->Push(&nodes[0]);
    stack->Push(&nodes[1]);
    AtomicNode* all = stack->PopAll();
    EXPECT_EQ(all, &nodes[1]);
    EXPECT_EQ(all->Next(), &nodes[0]);
    EXPECT_EQ(nodes[0].Next(), nullptr);
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->PopAll(), nullptr);
    DestroyAtomicStack(stack);
}

TEST(AtomicStackTests, ConcurrentPushAndPopNeverLoseOrDuplicateANode)
{
    constexpr int kThreads = 6;
    constexpr int kNodes = 64;
    constexpr int kRounds = 4000;
    AtomicStack* stack = CreateAtomicStack();
    std::vector<AtomicNode> nodes(kNodes);
    for (AtomicNode& node : nodes)
        stack->Push(&node);
    std::vector<std::atomic<int>> owners(kNodes);
    std::atomic<int> duplicates{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            AtomicNode* held[4];
            for (int round = 0; round < kRounds; ++round)
            {
                int count = 0;
                for (; count < 4; ++count)
                {
                    held[count] = stack->Pop();
                    if (held[count] == nullptr)
                        break;
                    if (owners[held[count] - nodes.data()].fetch_add(1) != 0)
                        ++duplicates;
                }
                for (int i = 0; i < count; ++i)
                {
                    owners[held[i] - nodes.data()].fetch_sub(1);
                    stack->Push(held[i]);
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(duplicates.load(), 0);
    int remaining = 0;
    while (stack->Pop() != nullptr)
        ++remaining;
    EXPECT_EQ(remaining, kNodes);
    DestroyAtomicStack(stack);
}

TEST(AtomicQueueTests, DequeueHandsBackTheFormerHeadCarryingTheNextPayload)
{
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(queue) % 64, 0u);
    EXPECT_TRUE(queue->IsEmpty());
    AtomicQueueNode* a = NewQueueNode(kMemThread, 100);
    AtomicQueueNode* b = NewQueueNode(kMemThread, 200);
    queue->Enqueue(a);
    queue->Enqueue(b);
    EXPECT_FALSE(queue->IsEmpty());

    AtomicQueueNode* first = queue->Dequeue();
    EXPECT_NE(first, a);
    EXPECT_NE(first, b);
    EXPECT_EQ(Payload(first), 100u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first->GetData(2)), 102u);
    AtomicQueueNode* second = queue->Dequeue();
    EXPECT_EQ(second, a);
    EXPECT_EQ(Payload(second), 200u);
    EXPECT_EQ(queue->Dequeue(), nullptr);
    EXPECT_TRUE(queue->IsEmpty());
    DAVOR_FREE(kMemThread, first);
    DAVOR_FREE(kMemThread, second);
    // b is the queue's dummy now and goes with it.
    DestroyAtomicQueue(queue);
}

TEST(AtomicQueueTests, ChainEnqueueKeepsOrder)
{
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    AtomicQueueNode* nodes[3];
    for (int i = 0; i < 3; ++i)
        nodes[i] = NewQueueNode(kMemThread, 10 * (i + 1));
    nodes[0]->_next = nodes[1];
    nodes[1]->_next = nodes[2];
    queue->EnqueueAll(nodes[0], nodes[2]);
    std::vector<AtomicQueueNode*> taken;
    for (uintptr_t expected : {10u, 20u, 30u})
    {
        AtomicQueueNode* node = queue->Dequeue();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Payload(node), expected);
        taken.push_back(node);
    }
    EXPECT_EQ(queue->Dequeue(), nullptr);
    for (AtomicQueueNode* node : taken)
        DAVOR_FREE(kMemThread, node);
    DestroyAtomicQueue(queue);
}

TEST(AtomicQueueTests, ManyProducersAndConsumersDeliverEachPayloadOnceInProducerOrder)
{
    constexpr int kProducers = 3;
    constexpr int kConsumers = 3;
    constexpr int kPerProducer = 5000;
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    std::vector<std::atomic<int>> seen(kProducers * kPerProducer);
    std::atomic<int> consumed{0};
    std::atomic<int> outOfOrder{0};
    // A node handed out may still be read by a dequeuer that lost the race for it, so nodes are
    // only freed once every thread is done.
    std::vector<std::vector<AtomicQueueNode*>> taken(kConsumers);
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i)
                queue->Enqueue(NewQueueNode(kMemThread, static_cast<uintptr_t>(p * kPerProducer + i)));
        });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back([&, c] {
            std::vector<int> lastFromProducer(kProducers, -1);
            while (consumed.load() < kProducers * kPerProducer)
            {
                AtomicQueueNode* node = queue->Dequeue();
                if (node == nullptr)
                {
                    std::this_thread::yield();
                    continue;
                }
                int value = static_cast<int>(Payload(node));
                seen[value].fetch_add(1);
                int producer = value / kPerProducer;
                if (value <= lastFromProducer[producer])
                    ++outOfOrder;
                lastFromProducer[producer] = value;
                ++consumed;
                taken[c].push_back(node);
            }
        });
    for (std::thread& t : threads)
        t.join();
    int wrong = 0;
    for (std::atomic<int>& count : seen)
        wrong += count.load() != 1;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(outOfOrder.load(), 0);
    EXPECT_TRUE(queue->IsEmpty());
    for (std::vector<AtomicQueueNode*>& nodes : taken)
        for (AtomicQueueNode* node : nodes)
            DAVOR_FREE(kMemThread, node);
    DestroyAtomicQueue(queue);
}

TEST(AtomicListTests, OperationsActOnThePairTogether)
{
    AtomicList list;
    AtomicNode a{}, b{}, c{};
    list.Clear();
    EXPECT_EQ(list.Head(), nullptr);
    EXPECT_EQ(list.Tag(), 0u);

    // Claim only against the exact pair.
    list.Store(&a, 4);
    EXPECT_EQ(list.Claim(&a, 3), nullptr);
    EXPECT_EQ(list.Claim(&b, 4), nullptr);
    EXPECT_EQ(list.Head(), &a);
    EXPECT_EQ(list.Claim(&a, 4), &a);
    uint64_t tag = 0;
    EXPECT_EQ(list.Load(tag), nullptr);
    EXPECT_EQ(tag, 5u);

    // Add prepends while the counter matches, and refuses otherwise.
    EXPECT_TRUE(list.Add(&a, &a, 5));
    b._next = &c;
    EXPECT_TRUE(list.Add(&b, &c, 5));
    EXPECT_EQ(list.Head(), &b);
    EXPECT_EQ(c.Next(), &a);
    EXPECT_FALSE(list.Add(&a, &a, 6));
    EXPECT_EQ(list.Head(), &b);

    EXPECT_EQ(list.Exchange(6), &b);
    EXPECT_EQ(list.Load(tag), nullptr);
    EXPECT_EQ(tag, 6u);
    EXPECT_FALSE(list.Add(&a, &a, 5));
}

TEST(AtomicListTests, ConcurrentAddsBeforeAnExchangeAreAllReturned)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    AtomicList list;
    list.Store(nullptr, 1);
    std::vector<AtomicNode> nodes(kThreads * kPerThread);
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                AtomicNode* node = &nodes[t * kPerThread + i];
                if (!list.Add(node, node, 1))
                    ++refused;
            }
        });
    std::this_thread::yield();
    AtomicNode* taken = list.Exchange(2);
    for (std::thread& t : threads)
        t.join();
    int count = 0;
    for (AtomicNode* node = taken; node != nullptr; node = node->Next())
        ++count;
    EXPECT_EQ(count + refused.load(), kThreads * kPerThread);
    EXPECT_EQ(list.Head(), nullptr);
}
