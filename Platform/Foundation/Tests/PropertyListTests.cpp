#include "Platform/Foundation/PropertyList.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
bool Parse(const char* text, PropertyListValue& root)
{
    return ParsePropertyList(text, strlen(text), root);
}

TEST(PropertyList, ReadsNestedValues)
{
    const char* text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist PUBLIC \"-//x//DTD PLIST 1.0//EN\" \"x.dtd\">\n"
                       "<plist version=\"1.0\"><dict>\n"
                       "  <!-- a comment -->\n"
                       "  <key>CFBundleIdentifier</key><string>com.example.a&amp;b &#x263A;</string>\n"
                       "  <key>Count</key><integer>42</integer>\n"
                       "  <key>On</key><true/>\n"
                       "  <key>List</key><array><string/><real>1.5</real><dict/></array>\n"
                       "</dict></plist>\n";
    PropertyListValue root;
    ASSERT_TRUE(Parse(text, root));
    ASSERT_EQ(PropertyListValue::kDictionary, root.type);
    ASSERT_NE(nullptr, root.Find("CFBundleIdentifier"));
    EXPECT_EQ("com.example.a&b \xE2\x98\xBA", root.Find("CFBundleIdentifier")->text);
    EXPECT_EQ("42", root.Find("Count")->text);
    EXPECT_TRUE(root.Find("On")->IsTrue());
    const PropertyListValue* list = root.Find("List");
    ASSERT_EQ(3u, list->items.size());
    EXPECT_EQ(PropertyListValue::kString, list->items[0].type);
    EXPECT_EQ(PropertyListValue::kDictionary, list->items[2].type);
    EXPECT_EQ(nullptr, root.Find("Missing"));
    EXPECT_EQ(nullptr, list->Find("x"));
}

TEST(PropertyList, MalformedInputIsRefused)
{
    const char* const cases[] = {
        "", "<plist><dict></plist>", "<plist><dict><string>a</string></dict></plist>", "<plist><string>a</plist>",
        "<plist><string>&bogus;</string></plist>", "<plist><integer>1</integer></plist> trailing", "<plist/>",
        "<plist><dict><key>a</key></dict></plist>",
    };
    for (const char* text : cases)
    {
        PropertyListValue root;
        EXPECT_FALSE(Parse(text, root)) << text;
    }
    std::string deep;
    for (int i = 0; i < 1000; ++i)
        deep += "<array>";
    PropertyListValue root;
    EXPECT_FALSE(ParsePropertyList(deep.data(), deep.size(), root));
    EXPECT_FALSE(ReadPropertyListFile("/nonexistent/Info.plist", root));
}
}
