#include "Runtime/Utilities/UTF8.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<uint16_t> ToUTF16(const std::string& bytes, bool* ok)
{
    std::vector<uint16_t> out(bytes.size() + 1);
    size_t count = 99;
    *ok = ConvertUTF8toUTF16(bytes.data(), bytes.size(), out.data(), count);
    out.resize(count);
    return out;
}

TEST(UTF8, DecodesValidSequences)
{
    struct Case
    {
        std::string bytes;
        std::vector<uint16_t> units;
    };
    const Case cases[] = {
        {"", {}},
        {"Az", {0x41, 0x7A}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xEF\xBF\xBF", {0xFFFF}},
        // Supplementary planes become surrogate pairs rather than a replacement character.
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"\xF0\x90\x80\x80", {0xD800, 0xDC00}},
        {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        // A sequence cut short at the end stops the conversion.
        {"ab\xE2\x82", {0x61, 0x62}},
    };
    for (const Case& c : cases)
    {
        bool ok = false;
        EXPECT_EQ(ToUTF16(c.bytes, &ok), c.units);
        EXPECT_TRUE(ok);
    }
}

TEST(UTF8, RefusesInvalidSequences)
{
    const char* cases[] = {
        "\xC0\x80",         // lead byte below C2
        "\xC1\xBF",         // lead byte below C2
        "\x80",             // continuation byte as lead
        "\xC3\x41",         // continuation byte out of range
        "\xE0\x80\x80",     // overlong 3-byte form
        "\xED\xA0\x80",     // surrogate
        "\xF0\x80\x80\x80", // overlong 4-byte form
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xF5\x80\x80\x80", // lead byte above F4
        "\xFF",
    };
    for (const char* c : cases)
    {
        bool ok = true;
        std::string bytes = std::string("x") + c;
        EXPECT_TRUE(ToUTF16(bytes, &ok).empty()) << bytes;
        EXPECT_FALSE(ok);
    }
}

TEST(UTF8, EncodesUTF16)
{
    struct Case
    {
        std::vector<uint16_t> units;
        std::string bytes;
    };
    const Case cases[] = {
        {{0x41}, "A"},
        {{0xE9}, "\xC3\xA9"},
        {{0x20AC}, "\xE2\x82\xAC"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0xD83D}, "\xED\xA0\xBD"},         // lone high surrogate
        {{0xDE00, 0x41}, "\xED\xB8\x80" "A"}, // lone low surrogate
    };
    for (const Case& c : cases)
    {
        std::vector<char> out(c.units.size() * 4);
        size_t length = 0;
        EXPECT_TRUE(ConvertUTF16toUTF8(c.units.data(), c.units.size(), out.data(), length));
        EXPECT_EQ(std::string(out.data(), length), c.bytes);
    }
}

TEST(UTF8, RoundTripThroughEngineContainers)
{
    core::string text("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
    dynamic_array<uint16_t> units;
    ASSERT_TRUE(ConvertUTF8toUTF16(text, units));
    EXPECT_EQ(units.size(), 6u);
    core::string back;
    ASSERT_TRUE(ConvertUTF16toUTF8(units.data(), units.size(), back));
    EXPECT_EQ(back, text);
}
} // namespace
