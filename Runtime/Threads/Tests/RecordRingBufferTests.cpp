#include "Runtime/Threads/RecordRingBuffer.h"

#include "Runtime/Threads/Tests/CapturedLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

TEST(RecordRingBufferTests, ReservationsStopBeforeReachingTheReadOffset)
{
    RecordRingBuffer ring(64);
    ASSERT_TRUE(ring.IsValid());
    void* first = ring.Reserve(20); // 24 bytes with its length
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ring.Reserve(36), nullptr); // would end exactly at the read offset
    EXPECT_EQ(ring.Reserve(35), nullptr); // padded to the same size
    void* second = ring.Reserve(32);      // ends at 60
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(ring.Reserve(0), nullptr); // a bare length word would reach the read offset
    EXPECT_EQ(ring.Reserve(1000), nullptr);
}

TEST(RecordRingBufferTests, RecordsRoundTripAndWrapAroundTheEnd)
{
    RecordRingBuffer ring(64);
    std::vector<uint8_t> out(64);
    for (int round = 0; round < 20; ++round)
    {
        uint8_t payload[22];
        for (int i = 0; i < 22; ++i)
            payload[i] = static_cast<uint8_t>(round * 31 + i);
        void* record = ring.Reserve(22);
        ASSERT_NE(record, nullptr) << round;
        EXPECT_EQ(ring.Peek(), 0u); // not committed yet
        ring.Write(record, 10, payload + 10, 12);
        ring.Commit(record, payload, 10);
        EXPECT_EQ(ring.Peek(), 22u);
        out.assign(64, 0xEE);
        EXPECT_TRUE(ring.Read(out.data()));
        EXPECT_EQ(memcmp(out.data(), payload, 22), 0) << round;
        EXPECT_EQ(out[22], 0xEE) << "wrote past the payload";
        EXPECT_FALSE(ring.Read(out.data()));
        EXPECT_EQ(ring.Peek(), 0u);
    }
}

TEST(RecordRingBufferTests, WritesPastTheReservedRecordAreRefused)
{
    RecordRingBuffer ring(64);
    void* before = ring.Reserve(8);
    void* record = ring.Reserve(8);
    void* after = ring.Reserve(8);
    ASSERT_NE(after, nullptr);
    uint8_t big[200];
    memset(big, 0xAB, sizeof(big));
    struct Case
    {
        uint32_t offset;
        uint32_t count;
    };
    const Case refused[] = {{0, 9}, {4, 5}, {9, 0}, {0, 200}, {0xFFFFFFF0u, 0x20}};
    CapturedLog log;
    for (const Case& c : refused)
        ring.Write(record, c.offset, big, c.count);
    EXPECT_EQ(log.Entries().size(), sizeof(refused) / sizeof(refused[0]));
    // The neighbours' length words are untouched.
    uint32_t length = 0;
    memcpy(&length, after, 4);
    EXPECT_EQ(length, 8u);
    ring.Write(record, 4, big, 4);
    EXPECT_EQ(log.Entries().size(), sizeof(refused) / sizeof(refused[0]));
    ring.Commit(before);
    ring.Commit(record);
    ring.Commit(after);
    uint8_t out[8];
    EXPECT_TRUE(ring.Read(out));
    EXPECT_TRUE(ring.Read(out));
    EXPECT_EQ(out[4], 0xAB);
}

TEST(RecordRingBufferTests, SizesThatAreNotPowersOfTwoAreRefused)
{
    for (uint32_t size : {0u, 4u, 48u, 100u})
    {
        RecordRingBuffer ring(size);
        EXPECT_FALSE(ring.IsValid()) << size;
        EXPECT_EQ(ring.Reserve(1), nullptr);
        EXPECT_EQ(ring.Peek(), 0u);
    }
}

TEST(RecordRingBufferTests, ManyProducersOneConsumerReceiveEveryRecordWhole)
{
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 2000;
    RecordRingBuffer ring(256);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i)
            {
                uint32_t words[3] = {static_cast<uint32_t>(p), static_cast<uint32_t>(i), static_cast<uint32_t>(p * 7919 + i)};
                uint32_t length = 4 + 4 * static_cast<uint32_t>(i % 3);
                void* record;
                while ((record = ring.Reserve(length)) == nullptr)
                    std::this_thread::yield();
                ring.Commit(record, words, length);
            }
        });
    std::vector<int> lastFrom(kProducers, -1);
    int received = 0, bad = 0;
    while (received < kProducers * kPerProducer)
    {
        uint32_t words[3] = {};
        uint32_t length = ring.Peek();
        if (length == 0)
        {
            std::this_thread::yield();
            continue;
        }
        ASSERT_TRUE(ring.Read(words));
        uint32_t p = words[0];
        if (p >= kProducers)
        {
            ++bad;
            break;
        }
        // Records of one producer arrive in its order.
        if (length >= 8 && static_cast<int>(words[1]) <= lastFrom[p])
            ++bad;
        if (length == 12 && words[2] != p * 7919 + words[1])
            ++bad;
        if (length >= 8)
            lastFrom[p] = static_cast<int>(words[1]);
        ++received;
    }
    for (std::thread& t : producers)
        t.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(received, kProducers * kPerProducer);
}
