#include "Runtime/Core/Containers/CommonStringSet.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/ConstantString.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Serialize/CommonStrings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{
class ConstantStringTest : public ::testing::Test
{
protected:
    void SetUp() override { StaticInitRegistry::InitializeAll(); }
    void TearDown() override { StaticInitRegistry::CleanupAll(); }
};

TEST(CommonStrings, TableLayout)
{
    struct Case
    {
        const char* text;
        uint32_t offset;
    };
    const Case cases[] = {{"AABB", 0},          {"Array", 49},         {"Base", 55},           {"data", 106},
                          {"int", 222},         {"m_Name", 427},       {"size", 795},          {"SInt32", 807},
                          {"string", 840},      {"TypelessData", 894}, {"UInt32", 914},        {"UInt8", 928},
                          {"unsigned int", 934}, {"vector", 981},      {"m_PrefabAsset", 1138}, {"", 1152}};
    for (const Case& c : cases)
        EXPECT_STREQ(CommonStringBuffer + c.offset, c.text);
    uint32_t count = 0;
    for (const char* p = CommonStringBuffer; p < CommonStringBuffer + kCommonStringEmptyOffset; p += std::strlen(p) + 1)
        ++count;
    EXPECT_EQ(count, kCommonStringCount);
}

TEST_F(ConstantStringTest, CommonSetFindsEveryTableText)
{
    const char* end = CommonStringBuffer + kCommonStringBufferSize;
    for (const char* p = CommonStringBuffer; p < end; p += std::strlen(p) + 1)
    {
        std::string copy(p);
        EXPECT_EQ(CommonStringSet::Find(copy.c_str()), p) << copy;
    }
    EXPECT_EQ(CommonStringSet::Find("NotACommonString"), nullptr);
    EXPECT_EQ(CommonStringSet::Find("Transfor"), nullptr);
    EXPECT_EQ(CommonStringSet::Find(nullptr), nullptr);
    EXPECT_EQ(CommonStringSet::Find(CommonStringBuffer + 2), CommonStringBuffer + 2);
}

uint32_t LiveBlocks(MemLabelId label)
{
    return MemoryManagerInstance().GetAllocator(label)->GetNumberOfAllocations();
}

TEST_F(ConstantStringTest, OnlyTextsOutsideTheTableAllocateAndTheLastReleaseFrees)
{
    uint32_t before = LiveBlocks(kMemUtility);
    ConstantString common("Transform", kMemUtility);
    EXPECT_EQ(LiveBlocks(kMemUtility), before);
    {
        ConstantString own("not in the table", kMemUtility);
        EXPECT_EQ(LiveBlocks(kMemUtility), before + 1);
        ConstantString copy(own);
        EXPECT_EQ(LiveBlocks(kMemUtility), before + 1);
        own.clear();
        EXPECT_EQ(LiveBlocks(kMemUtility), before + 1);
    }
    EXPECT_EQ(LiveBlocks(kMemUtility), before);
}

TEST_F(ConstantStringTest, CommonTextPointsIntoTable)
{
    std::string text = "Transform";
    ConstantString s(text.c_str(), kMemUtility);
    EXPECT_TRUE(IsCommonStringPointer(s.c_str()));
    EXPECT_FALSE(s.owns_memory());
    EXPECT_EQ(s, "Transform");
    ConstantString empty;
    EXPECT_EQ(empty.c_str(), CommonStringBuffer + kCommonStringEmptyOffset);
    s.clear();
    EXPECT_EQ(s.c_str(), empty.c_str());
}

TEST_F(ConstantStringTest, OtherTextsShareOneCountedBlock)
{
    ConstantString a("my own text", kMemUtility);
    EXPECT_TRUE(a.owns_memory());
    EXPECT_EQ(a, "my own text");
    const char* block = a.c_str();
    int32_t label;
    std::memcpy(&label, block - 4, 4);
    EXPECT_EQ(label, kMemUtility.identifier);
    {
        ConstantString b(a);
        ConstantString c;
        c = b;
        EXPECT_EQ(b.c_str(), block);
        EXPECT_EQ(c.c_str(), block);
        int32_t count;
        std::memcpy(&count, block - 8, 4);
        EXPECT_EQ(count, 3);
    }
    int32_t count;
    std::memcpy(&count, block - 8, 4);
    EXPECT_EQ(count, 1);
    a = a; // self-assignment keeps the block alive
    EXPECT_EQ(a, "my own text");
    a.assign(a.c_str() + 3, kMemUtility); // a piece of its own text
    EXPECT_EQ(a, "own text");
}

TEST_F(ConstantStringTest, CopiesReleasedOnManyThreads)
{
    ConstantString source("shared between threads", kMemString);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&source] {
            for (int k = 0; k < 1000; ++k)
            {
                ConstantString copy(source);
                ASSERT_EQ(copy, "shared between threads");
            }
        });
    for (std::thread& t : threads)
        t.join();
    int32_t count;
    std::memcpy(&count, source.c_str() - 8, 4);
    EXPECT_EQ(count, 1);
}
} // namespace
