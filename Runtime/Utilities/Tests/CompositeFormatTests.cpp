#include "Runtime/Utilities/CompositeFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string FormatInts(const char* format, std::initializer_list<int32_t> values)
{
    std::vector<int32_t> storage(values);
    std::vector<core::FormatArgumentFormatter> formatters(storage.size(), &FormatIntegerArgument);
    std::vector<const void*> pointers;
    for (const int32_t& value : storage)
        pointers.push_back(&value);
    core::FormatArgumentKinds kinds = {static_cast<uint32_t>(storage.size()), 0, formatters.data()};
    core::FormatArgumentList list = {&kinds, pointers.data()};
    return core::Format(format, list).c_str();
}
} // namespace

TEST(CompositeFormatTest, IntegerPlaceholdersFollowTheirSpecifiersAndAlignment)
{
    struct Case
    {
        const char* format;
        int32_t value;
        const char* expected;
    } cases[] = {
        {"{0,4}", 7, "   7"},
        {"{0,-4}|", 7, "7   |"},
        {"{0,2}", 12345, "12345"},
        {"{0:D5}", 42, "00042"},
        {"{0:D}", -42, "-42"},
        {"{0:x}", 10, "0a"},
        {"{0:X}", 4660, "1234"},
        {"{0:x6}", 10, "00000a"},
        {"{0:F2}", 3, "3.00"},
        {"{0:E2}", 12345, "1.23E+004"},
        {"{0:e0}", 5, "5e+000"},
        {"{0:G3}", 12345, "1.235E+04"},
        {"{0}", 2000000000, "2000000000"},
        {"{0:E1}", 9960, "1.0E+004"},
        {"{0}", -2147483647 - 1, "-2147483648"},
        {"{{0}}", 1, "{0}"},
        {"{5}", 1, "{5}"},
        {"{0", 1, "{0"},
        {"a}b", 1, "a}b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FormatInts(c.format, {c.value})) << c.format;
}

TEST(CompositeFormatTest, TextsAndNamedArgumentsFillTheirPlaceholders)
{
    const char* job = "Job";
    int32_t index = 3;
    const char* worker = "Worker";
    core::NamedFormatArgument named = {"thread", "Loader"};
    core::FormatArgumentFormatter formatters[] = {&FormatCStringArgument, &FormatIntegerArgument, &FormatCStringArgument, &FormatCStringArgument};
    const void* values[] = {job, &index, worker, &named};
    core::FormatArgumentKinds kinds = {4, 1u << 3, formatters};
    core::FormatArgumentList list = {&kinds, values};
    EXPECT_STREQ("Job.3 Worker", core::Format("{0}.{1} {2}", list).c_str());
    EXPECT_STREQ("[Loader] [Loader]", core::Format("[{thread}] [{3}]", list).c_str());
    EXPECT_STREQ("{other}", core::Format("{other}", list).c_str());
}
