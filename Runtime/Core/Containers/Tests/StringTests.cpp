#include "Runtime/Core/Containers/String.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

namespace
{
uint32_t LiveStringBlocks()
{
    return MemoryManagerInstance().GetAllocator(kMemString)->GetNumberOfAllocations();
}

TEST(CoreString, ShortTextsAndBorrowedTextsNeverAllocate)
{
    uint32_t before = LiveStringBlocks();
    {
        core::string s("0123456789abcde");
        core::string copy(s);
        core::string borrowed;
        borrowed.assign_external("a borrowed text well past the inline size", 41);
        core::string borrowedCopy(borrowed);
        EXPECT_EQ(LiveStringBlocks(), before);
        core::string heap("0123456789abcdef");
        EXPECT_EQ(LiveStringBlocks(), before + 1);
    }
    EXPECT_EQ(LiveStringBlocks(), before);
}

TEST(CoreString, InlineUpTo15BytesHeapFrom16)
{
    core::string s;
    s.assign("0123456789abcde", 15);
    EXPECT_TRUE(s.is_inline());
    EXPECT_EQ(s.capacity(), 15u);
    s.assign("0123456789abcdef", 16);
    EXPECT_TRUE(s.owns_heap());
    EXPECT_EQ(s.capacity(), 16u);
    EXPECT_EQ(s, "0123456789abcdef");
    EXPECT_EQ(s.c_str()[16], '\0');
}

TEST(CoreString, DefaultLabelIsStringAndCopiesKeepTheirLabel)
{
    core::string s("abc");
    EXPECT_EQ(s.get_memory_label(), kMemString);
    core::string withLabel("abc", kMemUtility);
    core::string copy(withLabel);
    EXPECT_EQ(copy.get_memory_label(), kMemUtility);
    core::string relabelled(withLabel, kMemManager);
    EXPECT_EQ(relabelled.get_memory_label(), kMemManager);
    core::string fromRef(core::string_ref("xy"), kMemManager);
    EXPECT_EQ(fromRef.get_memory_label(), kMemManager);
    EXPECT_EQ(fromRef, "xy");
}

TEST(CoreString, AssigningASuffixOfItselfKeepsTheBytes)
{
    for (const char* text : {"hello world", "a much longer text that lives on the heap"})
    {
        core::string s(text);
        std::string expect = std::string(text).substr(6);
        s.assign(s.c_str() + 6, s.size() - 6);
        EXPECT_EQ(std::string(s.c_str()), expect);
        EXPECT_EQ(s.size(), expect.size());
        s.assign(s.c_str(), 3); // already at the front
        EXPECT_EQ(std::string(s.c_str()), expect.substr(0, 3));
    }
}

TEST(CoreString, CopyOfBorrowedStringBorrowsUntilWritten)
{
    static const char kText[] = "borrowed text of some length";
    core::string a;
    a.assign_external(kText, sizeof(kText) - 1);
    EXPECT_TRUE(a.is_borrowed());
    EXPECT_EQ(a.data(), kText);

    core::string b(a);
    EXPECT_TRUE(b.is_borrowed());
    EXPECT_EQ(b.data(), kText);

    b.begin()[0] = 'B';
    EXPECT_FALSE(b.is_borrowed());
    EXPECT_EQ(b, "Borrowed text of some length");
    EXPECT_EQ(a.data(), kText);
    EXPECT_EQ(a, "borrowed text of some length");
}

TEST(CoreString, BorrowedTextIsNeverWritten)
{
    char text[] = "abcdefghijklmnopqrstuvwxyz";
    core::string s;
    s.assign_external(text, 26);
    s.resize_uninitialized(3);
    EXPECT_EQ(s, "abc");
    EXPECT_STREQ(text, "abcdefghijklmnopqrstuvwxyz");
    s.assign_external(text, 26);
    s.assign(s.c_str() + 20, 6);
    EXPECT_EQ(s, "uvwxyz");
    EXPECT_STREQ(text, "abcdefghijklmnopqrstuvwxyz");
    s.assign_external(text, 26);
    s.append("!");
    EXPECT_EQ(s, "abcdefghijklmnopqrstuvwxyz!");
    EXPECT_STREQ(text, "abcdefghijklmnopqrstuvwxyz");
    s.assign_external(text, 26);
    s.clear();
    EXPECT_TRUE(s.empty());
    EXPECT_STREQ(text, "abcdefghijklmnopqrstuvwxyz");
}

TEST(CoreString, AppendingByteByByteDoublesTheCapacity)
{
    core::string s;
    size_t expected = 15;
    for (int i = 0; i < 200; ++i)
    {
        s.push_back(static_cast<char>('a' + i % 26));
        if (s.size() <= 15)
        {
            EXPECT_TRUE(s.is_inline());
        }
        else if (s.size() > expected)
        {
            expected *= 2;
        }
        ASSERT_EQ(s.capacity(), expected) << "at size " << s.size();
    }
    EXPECT_EQ(expected, 240u);
}

TEST(CoreString, AppendOfOwnTextSurvivesReallocation)
{
    core::string s("0123456789");
    s.append(s.c_str(), s.size());
    s.append(s.c_str() + 5, 10);
    EXPECT_EQ(s, "012345678901234567895678901234");
    core::string t("abc");
    t += t;
    EXPECT_EQ(t, "abcabc");
}

TEST(CoreString, EditingOperations)
{
    struct Case
    {
        const char* start;
        int op;
        const char* expect;
    };
    const Case cases[] = {
        {"hello", 0, "he--llo"},       // insert
        {"hello", 1, "ho"},            // erase middle
        {"hello", 2, "hello world"},   // append
        {"hello", 3, "heLLo"},         // replace same length
        {"hello", 4, "hxo"},           // replace shorter
        {"hello", 5, "hello"},         // erase past end does nothing
        {"hello", 6, "hellohello"},    // insert own text
        {"a long text to be edited", 0, "a --long text to be edited"},
    };
    for (const Case& c : cases)
    {
        core::string s(c.start);
        switch (c.op)
        {
            case 0: s.insert(2, "--"); break;
            case 1: s.erase(1, 3); break;
            case 2: s += " world"; break;
            case 3: s.replace(2, 2, "LL"); break;
            case 4: s.replace(1, 3, "x"); break;
            case 5: s.erase(10, 3); break;
            case 6: s.insert(0, s); break;
        }
        EXPECT_EQ(s, c.expect) << c.start << " op " << c.op;
    }
}

TEST(CoreString, SearchCompareAndConcatenate)
{
    core::string s("path/to/file.txt");
    EXPECT_EQ(s.find('/'), 4u);
    EXPECT_EQ(s.rfind('/'), 7u);
    EXPECT_EQ(s.find("file"), 8u);
    EXPECT_EQ(s.find("nope"), core::string::npos);
    EXPECT_EQ(s.substr(8), "file.txt");
    EXPECT_EQ(s.substr(100), "");
    EXPECT_TRUE(s.starts_with("path"));
    EXPECT_TRUE(s.ends_with(".txt"));
    EXPECT_LT(core::string("abc"), core::string("abd"));
    EXPECT_GT(s.compare("path"), 0);

    core::string label("x", kMemUtility);
    core::string joined = label + "/" + s;
    EXPECT_EQ(joined, "x/path/to/file.txt");
    EXPECT_EQ(joined.get_memory_label(), kMemUtility);
    EXPECT_EQ("<" + core::string("a") + '>', "<a>");
}

TEST(CoreString, MoveBetweenLabelsCopies)
{
    core::string a("a text long enough for the heap", kMemUtility);
    core::string b(kMemManager);
    b = std::move(a);
    EXPECT_EQ(b, "a text long enough for the heap");
    EXPECT_EQ(b.get_memory_label(), kMemManager);

    core::string c("another text long enough for the heap");
    const char* block = c.data();
    core::string d(std::move(c));
    EXPECT_EQ(d.data(), block);
    EXPECT_TRUE(c.empty());
}

TEST(CoreString, UsableAsHashKey)
{
    std::unordered_map<core::string, int> map;
    map["one"] = 1;
    map[core::string("two")] = 2;
    EXPECT_EQ(map.at("one"), 1);
    EXPECT_EQ(map.at("two"), 2);
    EXPECT_EQ(core::HashString("a"), 0xe40c292cu);
}

TEST(CoreString, ResizeFillsAndShrinks)
{
    core::string s("ab");
    s.resize(5, 'x');
    EXPECT_EQ(s, "abxxx");
    s.resize(1);
    EXPECT_EQ(s, "a");
    s.reserve(100);
    EXPECT_GE(s.capacity(), 100u);
    s.shrink_to_fit();
    EXPECT_TRUE(s.is_inline());
    EXPECT_EQ(s, "a");
}
} // namespace
