#include "PlatformDependent/iPhonePlayer/EnginePlayerEntries.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST(EnginePlayerEntries, RenderingAPIsFromTheBuildsRendererList)
{
    const struct
    {
        std::vector<int32_t> renderers;
        std::vector<int32_t> apis;
    } cases[] = {
        {{}, {2}},
        {{1, 5, 21}, {2}},
        {{16, 11, 8}, {4, 3, 2}},
        {{11, 16}, {3, 4}},
        {{8, 8, 11, 16}, {2, 2, 3}},  // cut to the first three entries
        {{7, 16, 99}, {4}},
    };
    for (const auto& c : cases)
    {
        int32_t out[3] = {-1, -1, -1};
        int32_t count = EngineGetRenderingAPIs(c.renderers.data(), c.renderers.size(), 3, out);
        EXPECT_EQ(c.apis, std::vector<int32_t>(out, out + count)) << c.renderers.size();
    }
}

int s_ExtentReads = 0;
void Extent(void* display, uint32_t& width, uint32_t& height)
{
    ++s_ExtentReads;
    width = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(display));
    height = 2 * width;
}

void* Handle(uintptr_t n)
{
    return reinterpret_cast<void*>(n);
}

TEST(EnginePlayerEntries, DisplayTableKeepsSlotsAndReadsSizesOnce)
{
    ResetEnginePlayerEntries();
    SetDisplayRenderingExtentProvider(&Extent);
    void* first[] = {Handle(10), Handle(20), Handle(30)};
    EngineUpdateDisplayList(first, 3);
    EXPECT_EQ(3u, EngineGetDisplayCount());
    EXPECT_EQ(nullptr, GetDisplayRenderingInfo(-1));
    EXPECT_EQ(nullptr, GetDisplayRenderingInfo(3));
    EXPECT_EQ(nullptr, GetDisplayRenderingInfo(8));

    DisplayRenderingInfo* info = GetDisplayRenderingInfo(1);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(20u, info->renderingWidth);
    EXPECT_EQ(40u, info->renderingHeight);
    GetDisplayRenderingInfo(1);
    EXPECT_EQ(1, s_ExtentReads) << "the size is read once until the list changes";

    // The middle display leaves: its slot is free; a new one takes it; the others stay.
    void* second[] = {Handle(10), Handle(30), Handle(40)};
    EngineUpdateDisplayList(second, 3);
    EXPECT_EQ(3u, EngineGetDisplayCount());
    EXPECT_EQ(Handle(10), GetDisplayRenderingInfo(0)->display);
    EXPECT_EQ(Handle(40), GetDisplayRenderingInfo(1)->display);
    EXPECT_EQ(Handle(30), GetDisplayRenderingInfo(2)->display);

    // The same handles again keep their entries and only forget the sizes.
    s_ExtentReads = 0;
    EngineUpdateDisplayList(second, 3);
    EXPECT_EQ(Handle(40), GetDisplayRenderingInfo(1)->display);
    EXPECT_EQ(1, s_ExtentReads);
    EngineInvalidateDisplaySize(Handle(40));
    GetDisplayRenderingInfo(1);
    EXPECT_EQ(2, s_ExtentReads);
    ResetEnginePlayerEntries();
}

TEST(EnginePlayerEntries, DisplaysBeyondEightAreDropped)
{
    ResetEnginePlayerEntries();
    std::vector<void*> many;
    for (uintptr_t i = 1; i <= 11; ++i)
        many.push_back(Handle(i));
    EngineUpdateDisplayList(many.data(), static_cast<uint32_t>(many.size()));
    EXPECT_EQ(8u, EngineGetDisplayCount());
    EXPECT_EQ(Handle(8), GetDisplayRenderingInfo(7)->display);
    EXPECT_TRUE(EngineDisplayIsMain(0));
    EXPECT_FALSE(EngineDisplayIsMain(1));
    ResetEnginePlayerEntries();
}
} // namespace
