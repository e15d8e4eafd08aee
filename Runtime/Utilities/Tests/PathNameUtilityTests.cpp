#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

namespace
{
struct PathCase
{
    const char* in;
    const char* out;
};

TEST(PathNameUtility, AppendPathName)
{
    struct Case
    {
        const char* a;
        const char* b;
        const char* expect;
    };
    const Case cases[] = {{"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"", "b", "b"}, {"a", "", "a"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"}, {"/", "b", "/b"}};
    for (const Case& c : cases)
        EXPECT_EQ(AppendPathName(c.a, c.b), c.expect) << c.a << " + " << c.b;
    EXPECT_EQ(AppendPathNameExtension("a/b", "png"), "a/b.png");
    EXPECT_EQ(AppendPathNameExtension("a/b", ""), "a/b");
}

TEST(PathNameUtility, DeleteLastPathNameComponent)
{
    const PathCase cases[] = {{"a/b/c/", "a/b"}, {"/abc", "/"}, {"abc", ""},  {"a//b", "a"},
                              {"///", ""},       {"", ""},      {"/a/b", "/a"}, {"//abc", "/"}};
    for (const PathCase& c : cases)
        EXPECT_EQ(DeleteLastPathNameComponent(c.in), c.out) << c.in;
}

TEST(PathNameUtility, Extensions)
{
    const PathCase extensions[] = {{"a.b/c", ""}, {"a/b.txt", "txt"}, {"a/b.tar.gz", "gz"}, {"noext", ""}, {"a/.hidden", "hidden"}};
    for (const PathCase& c : extensions)
        EXPECT_EQ(GetPathNameExtension(c.in), c.out) << c.in;
    const PathCase deleted[] = {{"a.b/c", "a.b/c"}, {"a/b.txt", "a/b"}, {"a/b.tar.gz", "a/b.tar"}, {"noext", "noext"}};
    for (const PathCase& c : deleted)
        EXPECT_EQ(DeletePathNameExtension(c.in), c.out) << c.in;
}

TEST(PathNameUtility, Components)
{
    const PathCase last[] = {{"a/b/c", "c"}, {"abc", "abc"}, {"a/", ""}};
    for (const PathCase& c : last)
        EXPECT_EQ(GetLastPathNameComponent(c.in), c.out) << c.in;
    const PathCase afterFirst[] = {{"Assets/Scenes/Main.scene", "Scenes/Main.scene"}, {"abc", ""}, {"/x", "x"}};
    for (const PathCase& c : afterFirst)
        EXPECT_EQ(GetTextAfterFirstSlash(c.in), c.out) << c.in;
    const PathCase strip[] = {{"/a", "a"}, {"/", "/"}, {"//a", "//a"}, {"a", "a"}};
    for (const PathCase& c : strip)
        EXPECT_EQ(StripLeadingSlash(c.in), c.out) << c.in;
}

TEST(PathNameUtility, SkipPrefixAndRebase)
{
    EXPECT_EQ(SkipPathPrefix("root//a/b", "root", kSkipPathPrefixExact), "a/b");
    EXPECT_EQ(SkipPathPrefix("x/root/a", "root", kSkipPathPrefixExact), "x/root/a");
    EXPECT_EQ(SkipPathPrefix("x/root/a", "root", kSkipPathPrefixSearch), "a");
    EXPECT_EQ(SkipPathPrefix("/a", "zzz", kSkipPathPrefixSearch), "a");
    EXPECT_EQ(RebasePath("C:\\old\\dir\\file", "C:/old", "/new"), "/new/dir/file");
    EXPECT_EQ(RebasePath("ab", "abcdef", "/new"), "/new");
}
} // namespace
