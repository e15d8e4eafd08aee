#include "Runtime/Utilities/Format.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(Format, FormatStringCutsAt10239Bytes)
{
    EXPECT_EQ(FormatString("%d-%s", 5, "x"), "5-x");
    std::string longText(20000, 'z');
    core::string cut = FormatString("%s", longText.c_str());
    EXPECT_EQ(cut.size(), 10239u);
    EXPECT_EQ(cut.get_memory_label(), kMemString);
}

TEST(Format, BoundedFormatAlwaysTerminates)
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(FormatBuffer(buffer, sizeof(buffer), "%s", "abc"), 3u);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[7], 0);
    EXPECT_EQ(FormatBuffer(buffer, sizeof(buffer), "%s", "0123456789"), 8u);
    EXPECT_STREQ(buffer, "0123456");
}

TEST(Format, Positional)
{
    struct Case
    {
        const char* format;
        std::vector<const char*> args;
        const char* expect;
    };
    const Case cases[] = {
        {"{0}.{1} {2}", {"Job", "Worker", "3"}, "Job.Worker 3"},
        {"{{0}}", {"x"}, "{0}"},
        {"{5}", {"a", "b"}, "{5}"},
        {"{5", {"a"}, "{5}"},       // an unknown placeholder is closed even at the end
        {"{0", {"a"}, "a"},         // a known one ends at the end of the text
        {"a{x}b", {"a"}, "ab"},     // no digit: dropped up to the '}'
        {"a{xb", {"a"}, "a"},
        {"}x}}", {"a"}, "}x}"},
        {"{1}{0}{1}", {"a", "b"}, "bab"},
        {"{0}{1}", {"a", nullptr, "c"}, "a{1}"}, // the list ends at a null
        {"{0} {{ }}", {}, "{0} {{ }}"},          // without arguments nothing changes
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatPositionalArgs(c.format, c.args.data(), c.args.size()), c.expect) << c.format;
}

TEST(Format, PositionalWithValues)
{
    core::string name = FormatPositional("{0}.{1} {2}", "Job", core::string("Worker"), 3u);
    EXPECT_EQ(name, "Job.Worker 3");
    EXPECT_EQ(name.get_memory_label(), kMemTempAlloc);
    EXPECT_EQ(FormatPositional("{0} {1}", -7, 2.5), "-7 2.5");
    EXPECT_EQ(FormatPositional("Sprite {0} matches more than one atlases ({1}). Default to first atlas.", "s", "a, b"),
              "Sprite s matches more than one atlases (a, b). Default to first atlas.");
}
} // namespace
