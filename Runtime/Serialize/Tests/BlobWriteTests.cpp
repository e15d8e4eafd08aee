#include "Runtime/Serialize/BlobWrite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
struct FloatArrayHolder
{
    uint32_t m_Count = 0;
    OffsetPtr<float> m_Values;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Count);
        transfer.TransferOffsetPtr(m_Values, m_Count);
    }
};

struct TwoArrays
{
    uint32_t m_Count = 0;
    OffsetPtr<float> m_First;
    OffsetPtr<float> m_Second;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Count);
        transfer.TransferOffsetPtr(m_First, m_Count);
        transfer.TransferOffsetPtr(m_Second, m_Count);
    }
};

struct Outer
{
    float m_Weight = 0;
    OffsetPtr<FloatArrayHolder> m_Inner;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Weight);
        transfer.TransferOffsetPtr(m_Inner);
    }
};

template <class T>
dynamic_array<uint8_t> Write(T& root, int32_t platform = BlobWriteTransfer::kRunningPlatform, bool share = false)
{
    dynamic_array<uint8_t> block(kMemTest);
    BlobWriteTransfer transfer(block, 0, platform);
    transfer.SetShareIdenticalData(share);
    transfer.TransferStructure(root);
    return block;
}

// The block moved to fresh memory, as its owner does before using it in place.
struct MovedBlock
{
    explicit MovedBlock(const dynamic_array<uint8_t>& block) : bytes((block.size() + 15) / 16 + 1)
    {
        std::memcpy(bytes.data(), block.data(), block.size());
    }
    template <class T>
    const T& As() const
    {
        return *reinterpret_cast<const T*>(bytes.data());
    }
    struct alignas(16) Chunk
    {
        uint8_t data[16];
    };
    std::vector<Chunk> bytes;
};

template <class T>
T ReadAt(const dynamic_array<uint8_t>& block, size_t position)
{
    T value;
    std::memcpy(&value, block.data() + position, sizeof(T));
    return value;
}

TEST(BlobWriteTransfer, ArrayPointerHoldsTheDistanceToTheFirstElement)
{
    float values[3] = {1.5f, -2.0f, 8.25f};
    FloatArrayHolder holder;
    holder.m_Count = 3;
    holder.m_Values.Set(values);

    dynamic_array<uint8_t> block = Write(holder);
    // 16-byte root (count, padding, 8-byte offset), then the floats.
    ASSERT_EQ(block.size(), 16u + 12u);
    EXPECT_EQ(ReadAt<int64_t>(block, 8), 16 - 8);

    MovedBlock moved(block);
    const FloatArrayHolder& copy = moved.As<FloatArrayHolder>();
    ASSERT_EQ(copy.m_Count, 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(copy.m_Values[i], values[i]);
}

TEST(BlobWriteTransfer, NullPointerStoresZeroAndAddsNothing)
{
    FloatArrayHolder holder;
    dynamic_array<uint8_t> block = Write(holder);
    EXPECT_EQ(block.size(), 16u);
    EXPECT_EQ(ReadAt<int64_t>(block, 8), 0);
    MovedBlock moved(block);
    EXPECT_TRUE(moved.As<FloatArrayHolder>().m_Values.IsNull());
}

TEST(BlobWriteTransfer, OffsetWidthFollowsTheTargetPlatform)
{
    const struct
    {
        int32_t platform;
        size_t offsetBytes;
    } kCases[] = {{-2, 8}, {19, 8}, {24, 8}, {25, 8}, {9, 4}, {0, 4}, {-1, 4}};
    float values[2] = {3.0f, 4.0f};
    for (const auto& c : kCases)
    {
        FloatArrayHolder holder;
        holder.m_Count = 2;
        holder.m_Values.Set(values);
        dynamic_array<uint8_t> block = Write(holder, c.platform);
        EXPECT_EQ(BlobWriteTransfer::UsesWideOffsets(c.platform), c.offsetBytes == 8) << c.platform;
        ASSERT_EQ(block.size(), 16u + 8u) << c.platform;
        int64_t offset = c.offsetBytes == 8 ? ReadAt<int64_t>(block, 8) : ReadAt<int32_t>(block, 8);
        EXPECT_EQ(offset, 8) << c.platform;
        EXPECT_EQ(ReadAt<float>(block, 8 + static_cast<size_t>(offset)), 3.0f) << c.platform;
    }
}

TEST(BlobWriteTransfer, SharingKeepsOneCopyOfEqualArrays)
{
    float first[2] = {1.0f, 2.0f};
    float second[2] = {1.0f, 2.0f};
    TwoArrays root;
    root.m_Count = 2;
    root.m_First.Set(first);
    root.m_Second.Set(second);

    dynamic_array<uint8_t> unshared = Write(root);
    dynamic_array<uint8_t> shared = Write(root, BlobWriteTransfer::kRunningPlatform, true);
    // Root 32 bytes (count, two offsets at 8 and 16), then the arrays.
    EXPECT_EQ(unshared.size(), 32u + 8u + 8u);
    EXPECT_EQ(shared.size(), 32u + 8u);

    MovedBlock moved(shared);
    const TwoArrays& copy = moved.As<TwoArrays>();
    EXPECT_EQ(copy.m_First.Get(), copy.m_Second.Get());
    EXPECT_EQ(copy.m_Second[1], 2.0f);
}

TEST(BlobWriteTransfer, SharingLeavesDifferentArraysApart)
{
    float first[2] = {1.0f, 2.0f};
    float second[2] = {1.0f, 3.0f};
    TwoArrays root;
    root.m_Count = 2;
    root.m_First.Set(first);
    root.m_Second.Set(second);
    dynamic_array<uint8_t> shared = Write(root, BlobWriteTransfer::kRunningPlatform, true);
    MovedBlock moved(shared);
    const TwoArrays& copy = moved.As<TwoArrays>();
    EXPECT_NE(copy.m_First.Get(), copy.m_Second.Get());
    EXPECT_EQ(copy.m_Second[1], 3.0f);
}

TEST(BlobWriteTransfer, PointedStructuresGetTheirOwnAlignedBlocks)
{
    float values[2] = {5.0f, 6.0f};
    FloatArrayHolder inner;
    inner.m_Count = 2;
    inner.m_Values.Set(values);
    Outer outer;
    outer.m_Weight = 0.5f;
    outer.m_Inner.Set(&inner);

    dynamic_array<uint8_t> block = Write(outer);
    // Outer (16), inner at 16 (16), the floats at 32.
    EXPECT_EQ(block.size(), 16u + 16u + 8u);
    MovedBlock moved(block);
    const Outer& copy = moved.As<Outer>();
    EXPECT_EQ(copy.m_Weight, 0.5f);
    ASSERT_FALSE(copy.m_Inner.IsNull());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy.m_Inner.Get()) % 16, 0u);
    EXPECT_EQ(copy.m_Inner->m_Count, 2u);
    EXPECT_EQ(copy.m_Inner->m_Values[0], 5.0f);
    EXPECT_EQ(copy.m_Inner->m_Values[1], 6.0f);
}

TEST(BlobWriteTransfer, SizeOfAStructureIsAWholeNumberOfSixteenByteUnits)
{
    EXPECT_EQ(BlobSizeTransfer::SizeOf<FloatArrayHolder>(true), 16u);
    EXPECT_EQ(BlobSizeTransfer::SizeOf<TwoArrays>(true), 32u);
    EXPECT_EQ(BlobSizeTransfer::SizeOf<TwoArrays>(false), 32u); // narrow offsets still start on 8 bytes
}
} // namespace
