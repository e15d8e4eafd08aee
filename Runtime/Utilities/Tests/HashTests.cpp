#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/HexConversion.h"
#include "Runtime/Utilities/SHA1.h"
#include "Runtime/Utilities/SpookyHash.h"

namespace
{
std::vector<uint8_t> CountingBytes(size_t n)
{
    // The buffer of the published SpookyHash test: byte i is i + 128.
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(i + 128);
    return bytes;
}

std::string Str(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}
} // namespace

TEST(SpookyHash, MatchesPublishedShortFormVectors)
{
    // Low 32 bits of the first half for seeds (0, 0) over lengths 0..7 of the published test buffer.
    const uint32_t expected[] = {0x6bf50919, 0x70de1d26, 0xa2b37298, 0x35bc5fbf, 0x8223b279, 0x5bcb315e, 0x53fe88a1, 0xf9f1a233};
    const std::vector<uint8_t> bytes = CountingBytes(8);
    for (size_t n = 0; n < 8; ++n)
    {
        uint64_t a = 0, b = 0;
        SpookyHash::Hash128(bytes.data(), n, a, b);
        EXPECT_EQ(static_cast<uint32_t>(a), expected[n]) << "length " << n;
    }
}

TEST(SpookyHash, EveryLengthAndSeedChangesTheResult)
{
    // Lengths straddle the 16/32-byte short-form steps and the 192-byte switch to the long form,
    // where a missed tail byte or a wrong block count would make two lengths collide.
    const std::vector<uint8_t> bytes = CountingBytes(700);
    std::vector<std::pair<uint64_t, uint64_t>> seen;
    for (size_t n : {0, 1, 11, 12, 15, 16, 17, 31, 32, 33, 95, 96, 97, 191, 192, 193, 287, 288, 289, 383, 384, 385, 699})
    {
        uint64_t a = 0, b = 0;
        SpookyHash::Hash128(bytes.data(), n, a, b);
        for (const auto& s : seen)
            EXPECT_FALSE(s.first == a && s.second == b) << "collision at length " << n;
        seen.push_back({a, b});

        uint64_t c = 1, d = 0;
        SpookyHash::Hash128(bytes.data(), n, c, d);
        EXPECT_FALSE(a == c && b == d) << "seed ignored at length " << n;
    }
}

TEST(SpookyHash, LongFormDependsOnEveryByteAndNotOnAlignment)
{
    std::vector<uint8_t> storage(1024 + 8);
    for (size_t i = 0; i < storage.size(); ++i)
        storage[i] = static_cast<uint8_t>(i * 7 + 3);
    for (size_t n : {192, 250, 1000})
    {
        uint64_t a = 5, b = 6;
        SpookyHash::Hash128(storage.data(), n, a, b);
        // The same bytes at an odd address hash the same.
        std::vector<uint8_t> shifted(n + 3);
        memcpy(shifted.data() + 3, storage.data(), n);
        uint64_t c = 5, d = 6;
        SpookyHash::Hash128(shifted.data() + 3, n, c, d);
        EXPECT_EQ(a, c);
        EXPECT_EQ(b, d);
        for (size_t flip : {size_t(0), n / 2, n - 1})
        {
            storage[flip] ^= 1;
            uint64_t e = 5, f = 6;
            SpookyHash::Hash128(storage.data(), n, e, f);
            storage[flip] ^= 1;
            EXPECT_FALSE(e == a && f == b) << "length " << n << " byte " << flip;
        }
    }
}

TEST(CityHash64, EmptyInputIsTheFirstConstantAndLengthClassesDiffer)
{
    EXPECT_EQ(CityHash64("", 0), 0x9ae16a3b2f90404fULL);
    const std::vector<uint8_t> bytes = CountingBytes(300);
    std::vector<uint64_t> seen;
    for (size_t n : {1, 2, 3, 4, 7, 8, 16, 17, 32, 33, 64, 65, 128, 129, 300})
    {
        const uint64_t h = CityHash64(bytes.data(), n);
        for (uint64_t s : seen)
            EXPECT_NE(s, h) << "length " << n;
        seen.push_back(h);
    }
}

TEST(CRC32, StandardCheckValueInEveryForm)
{
    const char* text = "123456789";
    EXPECT_EQ(ComputeCRC32(text, 9), 0xCBF43926u);

    // Split updates give the same value as one pass.
    uint32_t state = kCRC32Start;
    CRC32::Update(state, text, 4);
    CRC32::Update(state, text + 4, 5);
    EXPECT_EQ(CRC32Finish(state), 0xCBF43926u);

    const uint16_t units[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    uint32_t wide = kCRC32Start;
    CRC32::UpdateUTF16(wide, units, 9);
    EXPECT_EQ(CRC32Finish(wide), 0xCBF43926u);

    EXPECT_EQ(ComputeCRC32("", 0), 0u);
}

TEST(CRC32, PropertyNameHash)
{
    struct Case
    {
        std::u16string name;
        std::string utf8;
    };
    const Case cases[] = {
        {u"_MainTex", "_MainTex"},
        {u"", ""},
        {u"caf\u00e9", "caf\xc3\xa9"},
        {u"\u6728\u7acb", "\xe6\x9c\xa8\xe7\xab\x8b"},
        {u"a\U0001F600", "a\xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases)
    {
        const uint32_t h = ComputePropertyNameHash(reinterpret_cast<const uint16_t*>(c.name.data()), c.name.size());
        EXPECT_EQ(h, ComputeCRC32(c.utf8.data(), c.utf8.size())) << c.utf8;
    }
    // Non-ASCII text must not be hashed over the low bytes only.
    const std::u16string accented = u"caf\u00e9";
    uint32_t lowBytes = kCRC32Start;
    CRC32::UpdateUTF16(lowBytes, reinterpret_cast<const uint16_t*>(accented.data()), accented.size());
    EXPECT_NE(ComputePropertyNameHash(reinterpret_cast<const uint16_t*>(accented.data()), accented.size()), CRC32Finish(lowBytes));
}

TEST(SHA1, PublishedVectors)
{
    struct Case
    {
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases)
    {
        const core::string text = ComputeSHA1HexString(c.input.data(), c.input.size());
        EXPECT_EQ(text.size(), 40u);
        EXPECT_EQ(Str(text), c.digest) << c.input.substr(0, 20);
    }
}

TEST(SHA1, PaddingBoundaryLengths)
{
    // 55/56/63/64 bytes move the length field into a second padding block; each must differ
    // from its neighbour and be 40 digits.
    const std::string base(130, 'x');
    std::string previous;
    for (size_t n : {54, 55, 56, 57, 63, 64, 65, 119, 120, 128})
    {
        const std::string digest = Str(ComputeSHA1HexString(base.data(), n));
        EXPECT_EQ(digest.size(), 40u);
        EXPECT_NE(digest, previous);
        previous = digest;
    }
}

TEST(Hash128, TextRoundTripAndFolds)
{
    EXPECT_EQ(Str(Hash128ToString(Hash128())), std::string(32, '0'));
    EXPECT_FALSE(Hash128().IsValid());

    Hash128 h;
    for (int i = 0; i < 16; ++i)
        h.hashData.bytes[i] = static_cast<uint8_t>(i * 17 + 1);
    const core::string text = Hash128ToString(h);
    EXPECT_EQ(Str(text), "0112233445566778899aabbccddeef00");
    EXPECT_EQ(StringToHash128(text.c_str(), text.size()), h);

    EXPECT_EQ(h.PackToUInt64(), h.hashData.u64[0] ^ h.hashData.u64[1]);
    EXPECT_EQ(h.PackToUInt32(), h.hashData.u32[0] ^ h.hashData.u32[1] ^ h.hashData.u32[2] ^ h.hashData.u32[3]);
}

TEST(Hash128, ParsingEdgeCases)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"", std::string(32, '0')},
        {"0", std::string(32, '0')},
        {"f", std::string(32, '0')},
        {"AB", "ab" + std::string(30, '0')},
        {"abc", "ab" + std::string(30, '0')},            // an odd last character is ignored
        {"zz12", "0012" + std::string(28, '0')},         // non-digits count as 0
        {"0112233445566778899aabbccddeeff0ff", "0112233445566778899aabbccddeeff0"}, // 34 digits: first 32
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(Hash128ToString(StringToHash128(c.text.data(), c.text.size()))), c.expected) << c.text;
}

TEST(HexConversion, BothDirections)
{
    const uint8_t bytes[] = {0x00, 0x01, 0x7f, 0x80, 0xab, 0xff};
    char text[12];
    BytesToHexString(bytes, sizeof(bytes), text);
    EXPECT_EQ(std::string(text, 12), "00017f80abff");

    uint8_t back[6] = {};
    HexStringToBytes("00017F80ABff", 6, back);
    EXPECT_EQ(memcmp(back, bytes, 6), 0);
}

TEST(GUID, RandomGUIDsAreVersion4AndTextIsLowNibbleFirst)
{
    GUID a, b;
    ASSERT_TRUE(GenerateRandomGUID(a));
    ASSERT_TRUE(GenerateRandomGUID(b));
    EXPECT_NE(a, b);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(a.data);
    EXPECT_EQ(bytes[6] >> 4, 4);
    EXPECT_EQ(bytes[8] >> 6, 2);

    GUID fixed;
    uint8_t raw[16] = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    memcpy(fixed.data, raw, 16);
    EXPECT_EQ(Str(GUIDToString(fixed)), "21436587a9cbed0f1032547698badcfe");
}
