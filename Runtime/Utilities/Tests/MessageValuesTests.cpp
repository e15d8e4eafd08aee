#include "Runtime/Utilities/MessageValues.h"

#include <gtest/gtest.h>

namespace
{
TEST(MessageValues, TextCopiesAndMeasures)
{
    struct Case
    {
        const char* text;
        int32_t length;
        int32_t expectLength;
        const char* expect;
        bool buffer;
    };
    const Case cases[] = {
        {"hello", -1, 5, "hello", true},
        {"hello", 3, 3, "hel", true},
        {"a\0b", -1, 1, "a", true}, // measured with strlen: cut at the zero
        {nullptr, 5, 0, "", false},
        {"", -1, 0, "", false},
    };
    for (const Case& c : cases)
    {
        MessageText t(c.text, c.length);
        EXPECT_EQ(t.GetLength(), c.expectLength);
        EXPECT_STREQ(t.c_str(), c.expect);
        EXPECT_EQ(t.HasBuffer(), c.buffer);
        MessageText copy(t);
        EXPECT_STREQ(copy.c_str(), c.expect);
        if (c.buffer)
        {
            EXPECT_NE(copy.c_str(), t.c_str());
        }
    }
}

TEST(MessageValues, NestedListsCopyDeeply)
{
    MessageArgument root;
    EXPECT_EQ(root.kind, kMessageArgumentNone);
    root.kind = kMessageArgumentList;
    root.list.Resize(2);
    root.list[0].kind = kMessageArgumentText;
    root.list[0].text = MessageText("first");
    root.list[1].kind = kMessageArgumentList;
    root.list[1].list.Resize(1);
    root.list[1].list[0].kind = kMessageArgumentInt;
    root.list[1].list[0].intValue = 42;

    MessageArgument copy = root;
    root.list[1].list[0].intValue = 0;
    root.list[0].text = MessageText("changed");
    ASSERT_EQ(copy.list.GetCount(), 2);
    EXPECT_STREQ(copy.list[0].text.c_str(), "first");
    EXPECT_EQ(copy.list[1].list[0].intValue, 42);
    EXPECT_EQ(copy.list[1].list[0].kind, kMessageArgumentInt);
}
} // namespace
