#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Utilities/Tests/ErrorRecorder.h"

namespace
{
struct Item48
{
    uint32_t words[12];
};

Item48 MakeItem(uint32_t seed)
{
    Item48 item;
    for (uint32_t i = 0; i < 12; ++i)
        item.words[i] = seed * 100 + i;
    return item;
}

std::atomic<int> g_WriterBlocks{0};
std::atomic<int> g_WriterWakes{0};

void CountWriterNotice(bool blocking)
{
    (blocking ? g_WriterBlocks : g_WriterWakes).fetch_add(1);
}
} // namespace

TEST(ThreadedStreamBuffer, RingWrapsTheThirdItemAndWaitsForTheReader)
{
    g_WriterBlocks = 0;
    g_WriterWakes = 0;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 128, kMemThread);
    EXPECT_EQ(stream.GetMaxInPlaceSize(), 64u);
    stream.SetWriterBlockingNotice(CountWriterNotice);

    std::atomic<intptr_t> thirdOffset{-1};
    std::thread writer([&] {
        for (uint32_t i = 0; i < 3; ++i)
        {
            void* p = stream.GetWriteDataPointer(sizeof(Item48), 4);
            if (i == 2)
                thirdOffset = static_cast<char*>(p) - stream.GetBuffer();
            const Item48 item = MakeItem(i + 1);
            memcpy(p, &item, sizeof(item));
            stream.WriteSubmitData();
        }
    });

    // The third item cannot be placed until 48 bytes were handed back: the writer blocks.
    while (g_WriterBlocks.load() == 0)
        std::this_thread::yield();
    EXPECT_EQ(thirdOffset.load(), -1);

    const Item48* first = static_cast<const Item48*>(stream.GetReadDataPointer(sizeof(Item48), 4));
    EXPECT_EQ(first->words[0], 100u);
    stream.ReadReleaseData();
    writer.join();
    EXPECT_EQ(thirdOffset.load(), 0);
    EXPECT_GE(g_WriterWakes.load(), 1);

    const Item48* second = static_cast<const Item48*>(stream.GetReadDataPointer(sizeof(Item48), 4));
    EXPECT_EQ(reinterpret_cast<const char*>(second) - stream.GetBuffer(), 48);
    EXPECT_EQ(second->words[0], 200u);
    const Item48* third = static_cast<const Item48*>(stream.GetReadDataPointer(sizeof(Item48), 4));
    EXPECT_EQ(reinterpret_cast<const char*>(third), stream.GetBuffer());
    EXPECT_EQ(third->words[11], 311u);
    stream.ReadReleaseData();
}

TEST(ThreadedStreamBuffer, GrowableBufferGrowthSteps)
{
    struct Case
    {
        uint32_t initial;
        uint32_t needed;
        uint32_t grown;
    };
    const Case cases[] = {{0, 4, 4096}, {5000, 12000, 12000}, {8192, 9000, 16384}};
    for (const Case& c : cases)
    {
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, c.initial, kMemThread);
        EXPECT_EQ(stream.GetMaxInPlaceSize(), ThreadedStreamBuffer::kMaxInPlaceUnbounded);
        char* p = static_cast<char*>(stream.GetWriteDataPointer(c.needed, 4));
        ASSERT_NE(p, nullptr);
        memset(p, 0x5A, c.needed);
        stream.WriteSubmitData();
        EXPECT_EQ(stream.GetCurrentSize(), c.needed);
        // The reader sees the grown buffer and the written bytes.
        const char* r = static_cast<const char*>(stream.GetReadDataPointer(c.needed, 4));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r[c.needed - 1], 0x5A);
        // One more byte than the growth shows the capacity reached.
        ThreadedStreamBuffer probe(ThreadedStreamBuffer::kModeGrowable, c.initial, kMemThread);
        probe.GetWriteDataPointer(c.needed, 4);
        const char* before = probe.GetBuffer();
        probe.GetWriteDataPointer(c.grown - c.needed, 1);
        EXPECT_EQ(probe.GetBuffer(), before) << "grew past " << c.grown;
    }
}

TEST(ThreadedStreamBuffer, GrowableKeepsContentsAndRewinds)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
    for (uint32_t i = 0; i < 3000; ++i)
        stream.WriteValueType<uint32_t>(i);
    stream.WriteSubmitData();
    EXPECT_EQ(stream.GetCurrentSize(), 12000u);
    for (uint32_t i = 0; i < 3000; ++i)
        ASSERT_EQ(stream.ReadValueType<uint32_t>(), i);

    stream.Rewind();
    EXPECT_EQ(stream.GetCurrentSize(), 0u);
}

TEST(ThreadedStreamBuffer, ReadOnlyBlockAndReadingPastItsEnd)
{
    const uint32_t words[] = {7, 8, 9};
    ThreadedStreamBuffer stream(words, sizeof(words));
    EXPECT_EQ(stream.GetMode(), ThreadedStreamBuffer::kModeReadOnly);
    EXPECT_EQ(stream.GetCurrentSize(), 12u);
    EXPECT_EQ(stream.ReadValueType<uint32_t>(), 7u);
    EXPECT_EQ(stream.ReadValueType<uint32_t>(), 8u);
    EXPECT_EQ(stream.ReadValueType<uint32_t>(), 9u);
    // No writer will ever add more: an error and no data, never a wait or a read outside the block.
    ErrorRecorder recorder;
    EXPECT_EQ(stream.GetReadDataPointer(4, 4), nullptr);
    EXPECT_TRUE(recorder.Contains("read past the end"));
}

TEST(ThreadedStreamBuffer, ItemLargerThanTheRingIsRefused)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 64, kMemThread);
    ErrorRecorder recorder;
    EXPECT_EQ(stream.GetWriteDataPointer(65, 4), nullptr);
    EXPECT_EQ(stream.GetReadDataPointer(65, 4), nullptr);
    EXPECT_EQ(recorder.errors.size(), 2u);
    // The stream stays usable.
    stream.WriteValueType<uint32_t>(42);
    stream.WriteSubmitData();
    EXPECT_EQ(stream.ReadValueType<uint32_t>(), 42u);
}

TEST(ThreadedStreamBuffer, ChunkedLayoutAndSkipping)
{
    std::vector<uint8_t> source(10000);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 31);

    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
    stream.WriteChunked(source.data(), 10000, 4, 4096);
    stream.WriteValueType<uint32_t>(0xC0FFEE);
    stream.WriteSubmitData();
    // Header, then chunks of 4096, 4096 and 1808 bytes back to back.
    EXPECT_EQ(stream.GetCurrentSize(), 4u + 10000u + 4u);
    uint32_t header;
    memcpy(&header, stream.GetBuffer(), 4);
    EXPECT_EQ(header, 10000u);
    EXPECT_EQ(memcmp(stream.GetBuffer() + 4, source.data(), 10000), 0);

    // Skipping with a null destination lands exactly on the next value.
    stream.ReadChunked(nullptr, 10000, 4, 4096);
    EXPECT_EQ(stream.ReadValueType<uint32_t>(), 0xC0FFEEu);
}

TEST(ThreadedStreamBuffer, ChunkedPadsToTheAlignment)
{
    const uint8_t source[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
    stream.WriteChunked(source, 20, 16, 8);
    stream.WriteSubmitData();
    // Header at 0, chunks at 16, 32, 48, each padded to 16 bytes.
    EXPECT_EQ(stream.GetCurrentSize(), 64u);
    EXPECT_EQ(stream.GetBuffer()[16], 1);
    EXPECT_EQ(stream.GetBuffer()[32], 9);
    EXPECT_EQ(stream.GetBuffer()[48], 17);

    uint8_t back[20] = {};
    stream.ReadChunked(back, 20, 16, 8);
    EXPECT_EQ(memcmp(back, source, 20), 0);
}

namespace
{
ThreadedStreamBuffer* g_LostWakeStream = nullptr;
int g_CallbackCalls = 0;
bool g_FlagStillSetWhenBlocking = false;
int g_ReaderBlocks = 0;

// Acts as the writer from inside the reader's wait: on the reader's last spin before it blocks
// the data arrives, i.e. after its last look at the write position but before it announces the wait.
void PublishOnLastSpin(ThreadedStreamBuffer* stream)
{
    if (++g_CallbackCalls == ThreadedStreamBuffer::kSpinTriesBeforeBlocking + 1)
    {
        stream->WriteValueType<uint32_t>(77);
        stream->WriteSubmitData();
    }
}

void CheckBeforeBlocking(bool blocking)
{
    if (!blocking)
        return;
    ++g_ReaderBlocks;
    // The reader must have seen the publish itself, cleared its flag and signalled its own
    // semaphore. If not, it would sleep forever here (no other thread exists): record the fault
    // and wake it so that the test ends.
    g_FlagStillSetWhenBlocking = g_LostWakeStream->IsReaderWaiting();
    if (g_FlagStillSetWhenBlocking)
        g_LostWakeStream->SignalReader();
}
} // namespace

TEST(ThreadedStreamBuffer, ReaderThatMissesAPublishWakesItself)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 256, kMemThread);
    g_LostWakeStream = &stream;
    g_CallbackCalls = 0;
    g_ReaderBlocks = 0;
    stream.SetReaderCallback(PublishOnLastSpin);
    stream.SetReaderBlockingNotice(CheckBeforeBlocking);

    EXPECT_EQ(stream.ReadValueType<uint32_t>(), 77u);
    EXPECT_EQ(g_ReaderBlocks, 1);
    EXPECT_FALSE(g_FlagStillSetWhenBlocking);
}

namespace
{
// One record of the stress stream: its kind decides what follows it.
enum StressKind : uint32_t
{
    kStressValue = 0,   // a 32-bit value
    kStressBlock = 1,   // an in-place block of bytes, 8- or 16-aligned
    kStressChunked = 2, // a block larger than the in-place limit, sent in chunks
};

uint8_t StressByte(uint32_t record, uint32_t i)
{
    return static_cast<uint8_t>(record * 131 + i * 7);
}
} // namespace

TEST(ThreadedStreamBuffer, StressOneWriterOneReaderThroughASmallRing)
{
    // A ring far smaller than the traffic forces wraps, blocking on both sides and chunked
    // transfers; the reader checks every byte in order.
    const uint32_t kRecords = 6000;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 512, kMemThread);
    const uint32_t maxInPlace = stream.GetMaxInPlaceSize();

    std::thread writer([&] {
        std::mt19937 rng(12345);
        std::vector<uint8_t> scratch(4000);
        for (uint32_t r = 0; r < kRecords; ++r)
        {
            const uint32_t kind = rng() % 3;
            stream.WriteValueType<uint32_t>(kind);
            if (kind == kStressValue)
            {
                stream.WriteValueType<uint32_t>(r ^ 0xA5A5A5A5u);
            }
            else
            {
                const uint32_t size = kind == kStressBlock ? 1 + rng() % (maxInPlace - 16) : maxInPlace + rng() % 3000;
                const uint32_t align = (rng() & 1) ? 8 : 16;
                stream.WriteValueType<uint32_t>(size);
                stream.WriteValueType<uint32_t>(align);
                for (uint32_t i = 0; i < size; ++i)
                    scratch[i] = StressByte(r, i);
                if (kind == kStressBlock)
                {
                    void* p = stream.GetWriteDataPointer(size, align);
                    memcpy(p, scratch.data(), size);
                }
                else
                {
                    stream.WriteSubmitData();
                    stream.WriteChunked(scratch.data(), size, align, 96);
                }
            }
            if (rng() % 4 == 0)
                stream.WriteSubmitData();
        }
        stream.WriteSubmitData();
    });

    std::vector<uint8_t> received(4000);
    uint32_t failures = 0;
    for (uint32_t r = 0; r < kRecords && failures < 5; ++r)
    {
        const uint32_t kind = stream.ReadValueType<uint32_t>();
        if (kind == kStressValue)
        {
            if (stream.ReadValueType<uint32_t>() != (r ^ 0xA5A5A5A5u))
                ++failures;
        }
        else
        {
            const uint32_t size = stream.ReadValueType<uint32_t>();
            const uint32_t align = stream.ReadValueType<uint32_t>();
            if (size > received.size())
            {
                ADD_FAILURE() << "record " << r << " has size " << size;
                break;
            }
            if (kind == kStressBlock)
            {
                const void* p = stream.GetReadDataPointer(size, align);
                if (reinterpret_cast<uintptr_t>(p) % align != 0)
                    ++failures;
                memcpy(received.data(), p, size);
            }
            else
            {
                stream.ReadChunked(received.data(), size, align, 96);
            }
            for (uint32_t i = 0; i < size; ++i)
            {
                if (received[i] != StressByte(r, i))
                {
                    ++failures;
                    break;
                }
            }
        }
        stream.ReadReleaseData();
    }
    writer.join();
    EXPECT_EQ(failures, 0u);
}
