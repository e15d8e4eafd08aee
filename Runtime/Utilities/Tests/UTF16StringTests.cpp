#include "Runtime/Utilities/SystemTime.h"
#include "Runtime/Utilities/UTF16String.h"

#include <gtest/gtest.h>

namespace
{
TEST(UTF16String, OwnsConvertedAndCopiedUnits)
{
    UTF16String s("h\xC3\xA9");
    ASSERT_EQ(s.GetLength(), 2u);
    EXPECT_EQ(s.GetData()[1], 0xE9);
    EXPECT_TRUE(s.OwnsData());
    EXPECT_EQ(s.GetLabel(), kMemUTF16String);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.GetData()) % 16, 0u);
    UTF16String copy(s);
    EXPECT_NE(copy.GetData(), s.GetData());
    EXPECT_EQ(copy.ToUTF8(), "h\xC3\xA9");
}

TEST(UTF16String, InvalidBytesBecomeReplacementCharacters)
{
    UTF16String s("a\xC0\x80z");
    ASSERT_EQ(s.GetLength(), 4u);
    EXPECT_EQ(s.GetData()[0], 'a');
    EXPECT_EQ(s.GetData()[1], 0xFFFD);
    EXPECT_EQ(s.GetData()[2], 0xFFFD);
    EXPECT_EQ(s.GetData()[3], 'z');
}

TEST(UTF16String, BorrowedUnitsAreNotOwned)
{
    static const uint16_t kUnits[] = {'a', 'b'};
    UTF16String s;
    s.BorrowUnits(kUnits, 2);
    EXPECT_FALSE(s.OwnsData());
    EXPECT_EQ(s.GetData(), kUnits);
    UTF16String copy(s);
    EXPECT_TRUE(copy.OwnsData());
    EXPECT_EQ(copy.ToUTF8(), "ab");
}

TEST(SystemTime, TicksAndRandomBytes)
{
    EXPECT_EQ(SecondsSince1970ToTicks(0), 621355968000000000LL);
    EXPECT_EQ(SecondsSince1970ToTicks(1, 5), 621355968000000000LL + 10000000 + 50);
    EXPECT_GT(GetCurrentTimeInTicks(), SecondsSince1970ToTicks(1700000000));
    uint8_t bytes[64] = {};
    ASSERT_TRUE(ReadSystemRandomBytes(bytes, sizeof(bytes)));
    int nonZero = 0;
    for (uint8_t b : bytes)
        nonZero += b != 0;
    EXPECT_GT(nonZero, 0);
}
} // namespace
