#include "Runtime/Allocator/MemoryLabels.h"

#include <gtest/gtest.h>
#include <string>

TEST(MemoryLabels, NamesAreTheReportTexts)
{
    struct Case
    {
        int label;
        const char* name;
    };
    const Case cases[] = {
        {0, "TempLabels"}, {1, "TempAlloc"},  {6, "Default"},      {52, "BaseObject"},
        {69, "String"},    {135, "Bootstrap"}, {149, "CachingManager"}, {150, "Custom"}, {4000, "Custom"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(GetMemLabelName(MemLabelId(c.label))), c.name) << c.label;
}

TEST(MemoryLabels, TemporaryAndCustomRanges)
{
    EXPECT_TRUE(kMemTempAlloc.IsTemp());
    EXPECT_TRUE(kMemTempBackgroundJobAlloc.IsTemp());
    EXPECT_FALSE(kMemTempLabels.IsTemp());
    EXPECT_FALSE(kMemRegularLabels.IsTemp());
    EXPECT_FALSE(kMemCachingManager.IsCustom());
    EXPECT_TRUE(MemLabelId(150).IsCustom());
}
