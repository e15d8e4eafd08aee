#include "Runtime/Utilities/Word.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(Word, FormatBytes)
{
    struct Case
    {
        int64_t bytes;
        const char* text;
    };
    const Case cases[] = {{-1, "Unknown"},       {0, "0 B"},           {511, "511 B"},
                          {512, "0.5 KB"},       {524287, "512.0 KB"}, {524288, "0.5 MB"},
                          {536870911, "512.0 MB"}, {536870912, "0.50 GB"}, {3LL << 30, "3.00 GB"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatBytes(c.bytes), c.text) << c.bytes;
}

TEST(Word, NumbersToText)
{
    EXPECT_EQ(IntToString(-12), "-12");
    EXPECT_EQ(UnsignedIntToString(4000000000u), "4000000000");
    EXPECT_EQ(Int64ToString(-9000000000LL), "-9000000000");
    EXPECT_EQ(UnsignedInt64ToString(18446744073709551615ULL), "18446744073709551615");
    EXPECT_EQ(DoubleToString(1.5), "1.500000");
}

TEST(Word, TextToIntegers)
{
    struct Case
    {
        const char* text;
        int64_t asInt;
        uint64_t asUInt;
    };
    const Case cases[] = {
        {"  -42abc", -42, 0}, {"-42", -42, 0},     {"   ", 0, 0},      {"", 0, 0},
        {"+17", 17, 17},      {"\t\n12", 12, 12}, {"abc", 0, 0},     {"--1", 0, 0},
        {"9000000000", 9000000000LL, 9000000000ULL},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(StringToInt64(c.text), c.asInt) << c.text;
        EXPECT_EQ(StringToInt(c.text), static_cast<int32_t>(c.asInt)) << c.text;
        EXPECT_EQ(StringToUInt(c.text), c.asUInt) << c.text;
    }
    // Views need not be terminated.
    EXPECT_EQ(StringToInt(core::string_ref("123456", 3)), 123);
}

TEST(Word, TextToFloat)
{
    struct Case
    {
        const char* text;
        float value;
        int count;
    };
    const Case cases[] = {{"1.5e3", 1.5f, 3}, {"-0.25", -0.25f, 5}, {"42", 42.0f, 2}, {".5x", 0.5f, 2}, {"abc", 0.0f, 0}, {"-", 0.0f, 0}};
    for (const Case& c : cases)
    {
        int count = -1;
        EXPECT_FLOAT_EQ(StringToFloat(c.text, &count), c.value) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
    }
}

TEST(Word, IsStringNumber)
{
    for (const char* yes : {"1", "-1", "+1.5", "1,5", "007"})
        EXPECT_TRUE(IsStringNumber(yes)) << yes;
    for (const char* no : {"", "-", ".", "1.5.5", "1,5.5", "1-", "1e5", "1 2", "--1"})
        EXPECT_FALSE(IsStringNumber(no)) << no;
}

TEST(Word, Comparisons)
{
    EXPECT_EQ(StrCmp("abc", "abc"), 0);
    EXPECT_LT(StrCmp("abc", "abd"), 0);
    EXPECT_GT(StrCmp("\xC3", "a"), 0); // bytes compare unsigned
    EXPECT_EQ(StrICmp("TRUE", "true"), 0);
    EXPECT_NE(StrICmp("\xC3\x89", "\xC3\xA9"), 0); // only ASCII folds
    EXPECT_EQ(StrNCmp("abcX", "abcY", 3), 0);
    EXPECT_EQ(StrNCmp("ab", "ab", 10), 0); // stops at the zero byte
    EXPECT_EQ(StrNICmp("ABCx", "abcy", 3), 0);
    EXPECT_TRUE(BeginsWith("prefix.rest", "prefix"));
    EXPECT_FALSE(BeginsWith("Prefix", "prefix"));
    EXPECT_TRUE(BeginsWithCaseInsensitive("Prefix", "pREfix"));
    EXPECT_TRUE(EndsWith("file.PNG", ".png"));
    EXPECT_FALSE(EndsWithCaseSensitive("file.PNG", ".png"));
    EXPECT_FALSE(EndsWith("g", ".png"));
}

TEST(Word, Searches)
{
    const char* text = "hello world";
    EXPECT_EQ(StrNStr(text, 11, "world"), text + 6);
    EXPECT_EQ(StrNStr(text, 10, "world"), nullptr);
    EXPECT_EQ(StrNStr(text, 0, ""), text);
    EXPECT_EQ(StrStr(text, "lo"), text + 3);
    struct Case
    {
        const char* text;
        bool url;
    };
    const Case cases[] = {{"file:///x", true}, {"http://a", true}, {"c:/x", false}, {"://x", false}, {"ht tp://x", false}, {"abc", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsURL(c.text), c.url) << c.text;
}

std::vector<std::string> SplitToStd(const char* text, char sep, int maxCount)
{
    dynamic_array<core::string> pieces;
    Split(text, sep, pieces, maxCount);
    std::vector<std::string> out;
    for (const core::string& p : pieces)
        out.emplace_back(p.c_str());
    return out;
}

TEST(Word, Split)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitToStd(",a,,b,", ',', 0), (V{"a", "b"}));
    EXPECT_EQ(SplitToStd("a,b,c", ',', 2), (V{"a", "b,c"}));
    EXPECT_EQ(SplitToStd("a,b,c", ',', 1), (V{"a,b,c"}));
    EXPECT_EQ(SplitToStd("a,b,c", ',', 5), (V{"a", "b", "c"}));
    EXPECT_EQ(SplitToStd("", ',', 0), V{});
    dynamic_array<core::string_ref> views;
    Split(core::string_ref("x y"), ' ', views);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[1], "y");
    dynamic_array<core::string> fromPair;
    Split("a/b/cdef", 5, '/', fromPair);
    ASSERT_EQ(fromPair.size(), 3u);
    EXPECT_EQ(fromPair[2], "c");
}

TEST(Word, ReplaceAll)
{
    struct Case
    {
        const char* text;
        const char* find;
        const char* with;
        size_t start;
        const char* expect;
    };
    const Case cases[] = {
        {"a.b.c", ".", "/", 0, "a/b/c"},
        {"a.b.c", ".", "/", 2, "a.b/c"},
        {"aaa", "a", "bb", 0, "bbbbbb"},
        {"one two one", "one", "1", 0, "1 two 1"},
        {"one two one", "one", "1", 1, "one two 1"},
        {"abc", "", "x", 0, "abc"},
        {"abc", "abc", "", 0, ""},
        {"abc", "b", "b", 9, "abc"},
    };
    for (const Case& c : cases)
    {
        core::string s(c.text);
        ReplaceAll(s, c.find, c.with, c.start);
        EXPECT_EQ(s, c.expect) << c.text << " " << c.find;
    }
}

TEST(Word, TrimAndOthers)
{
    EXPECT_EQ(Trim("  x y \t"), "x y");
    EXPECT_EQ(Trim("xxyxx", "x"), "y");
    EXPECT_EQ(Trim("    "), "");
    char buffer[4];
    strcpy_truncate(buffer, "abcdef", sizeof(buffer));
    EXPECT_STREQ(buffer, "abc");
    strcpy_truncate(buffer, "abcdef", sizeof(buffer), 1);
    EXPECT_STREQ(buffer, "a");
    char path[] = "a\\b\\c";
    ConvertSeparatorsToForwardSlash(path);
    EXPECT_STREQ(path, "a/b/c");
    EXPECT_EQ(Concat("ab", "cd"), "abcd");
    EXPECT_EQ(Concat(core::string("ab"), "cd"), "abcd");
    EXPECT_EQ(Join("a", ", ", "b"), "a, b");
    EXPECT_EQ(Join("", ", ", "b"), "b");
    EXPECT_EQ(Join("a", ", ", ""), "a");
    EXPECT_EQ(ToLower("AbC1"), "abc1");
    EXPECT_EQ(ToUpper("AbC1"), "ABC1");
}
} // namespace
