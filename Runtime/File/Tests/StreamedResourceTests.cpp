#include "Runtime/File/StreamedResource.h"

#include <gtest/gtest.h>

#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"

namespace
{
StreamedResource ReadBack(const dynamic_array<uint8_t>& bytes)
{
    StreamedResource value;
    MemoryCacheReader cache(bytes);
    BinaryReadTransfer transfer(0, kMemTempAlloc);
    transfer.GetCachedReader().Start(cache, 0, bytes.size());
    transfer.Transfer(value, "Base");
    transfer.GetCachedReader().Finish();
    return value;
}
}

TEST(StreamedResource, StoredAsAlignedStringThenTwoUInt64)
{
    StreamedResource resource;
    resource.m_Source = "a.resS";
    resource.m_Offset = 0x0102030405060708ull;
    resource.m_Size = 9;
    dynamic_array<uint8_t> bytes = WriteBinary(resource);
    // 4 length + 6 characters + 2 padding, then 8 + 8.
    ASSERT_EQ(28u, bytes.size());
    EXPECT_EQ(6, bytes[0]);
    EXPECT_EQ('a', bytes[4]);
    EXPECT_EQ(0, bytes[10]);
    EXPECT_EQ(0x08, bytes[12]);
    EXPECT_TRUE(ReadBack(bytes) == resource);
}
