#include "Runtime/Utilities/GrowableBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
TEST(GrowableBuffer, GrowthRule)
{
    struct Case
    {
        size_t initial, minimum;
        GrowableBuffer::GrowMode mode;
        size_t from, to, expect;
    };
    const Case cases[] = {
        {256, 8192, GrowableBuffer::kLinearGrow, 250, 300, 256 + 8192},
        {256, 8, GrowableBuffer::kLinearGrow, 250, 300, 256 + 50},
        {256, 8, GrowableBuffer::kDoubleGrow, 250, 300, (256 + 50) * 2},
    };
    for (const Case& c : cases)
    {
        GrowableBuffer b(kMemUtility, c.initial, c.minimum, c.mode);
        b.EnlargeBuffer(c.from, c.to);
        EXPECT_EQ(b.GetCapacity(), c.expect);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.GetData()) % 64, 0u);
    }
}

TEST(GrowableBuffer, AlignedWritesPastTheCapacityKeepData)
{
    // The aligned position lies beyond the capacity: the buffer must still cover the write.
    GrowableBuffer b(kMemUtility, 10, 0, GrowableBuffer::kLinearGrow);
    for (uint8_t i = 0; i < 10; ++i)
        b.WriteValue(i);
    size_t at = b.Write("0123456789abcdef", 16, 16);
    EXPECT_EQ(at, 16u);
    EXPECT_GE(b.GetCapacity(), 32u);
    EXPECT_EQ(b.GetUsed(), 32u);
    EXPECT_EQ(std::memcmp(b.GetData() + 16, "0123456789abcdef", 16), 0);
    for (uint8_t i = 0; i < 10; ++i)
        EXPECT_EQ(b.GetData()[i], i);

    GrowableBuffer copy(b);
    EXPECT_EQ(copy.GetCapacity(), b.GetCapacity());
    EXPECT_EQ(copy.GetUsed(), 32u);
    EXPECT_EQ(std::memcmp(copy.GetData(), b.GetData(), 32), 0);
}
} // namespace
