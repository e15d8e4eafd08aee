#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Core/Containers/String.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
TEST(DynamicArray, PushBackDoublesTheCapacity)
{
    dynamic_array<int> a;
    EXPECT_EQ(a.get_memory_label(), kMemDynamicArray);
    size_t capacities[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i)
    {
        a.push_back(i);
        EXPECT_EQ(a.capacity(), capacities[i]);
    }
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a[i], i);
}

TEST(DynamicArray, ReserveRule)
{
    struct Case
    {
        size_t start, request;
        bool exact;
        size_t expect;
    };
    const Case cases[] = {{4, 5, false, 8}, {4, 5, true, 5}, {4, 9, false, 9}, {4, 3, false, 4}, {0, 3, false, 3}};
    for (const Case& c : cases)
    {
        dynamic_array<int> a;
        a.reserve(c.start);
        a.reserve(c.request, c.exact);
        EXPECT_EQ(a.capacity(), c.expect);
    }
}

TEST(DynamicArray, AlignmentParameterIsHonoured)
{
    dynamic_array<float, 64> a(kMemVertexData);
    for (int i = 0; i < 33; ++i)
    {
        a.push_back(float(i));
        ASSERT_EQ(reinterpret_cast<uintptr_t>(a.data()) % 64, 0u);
    }
}

TEST(DynamicArray, ExternalMemoryIsCopiedOnGrowthAndNeverFreed)
{
    int external[4] = {1, 2, 3, 4};
    {
        dynamic_array<int> a;
        a.assign_external(external, external + 4);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(a.capacity(), 4u);
        a.push_back(5);
        EXPECT_TRUE(a.owns_data());
        EXPECT_NE(a.data(), external);
        a[0] = 100;
        EXPECT_EQ(a.size(), 5u);
        EXPECT_EQ(a[4], 5);
        EXPECT_EQ(a[1], 2);
    }
    EXPECT_EQ(external[0], 1);
    {
        dynamic_array<int> b;
        b.assign_external(external, external + 4);
        b.shrink_to_fit(); // lent memory stays as it is
        EXPECT_EQ(b.data(), external);
    } // destroying frees nothing (the sanitizer build would catch a free of stack memory)
}

TEST(DynamicArray, HoldsStringsAcrossGrowth)
{
    dynamic_array<core::string> a;
    for (int i = 0; i < 50; ++i)
        a.push_back(core::string(std::to_string(i).c_str()) + (i % 2 ? " some longer heap text" : ""));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(a[i], core::string(std::to_string(i).c_str()) + (i % 2 ? " some longer heap text" : ""));
    a.push_back(a[3]); // an element of its own, across a reallocation
    EXPECT_EQ(a.back(), a[3]);
    a.erase(a.begin() + 1, a.begin() + 3);
    EXPECT_EQ(a[1], "3 some longer heap text");
    a.insert(a.begin(), core::string("front"));
    EXPECT_EQ(a[0], "front");
}

TEST(DynamicArray, NonRelocatableElementsMoveOneByOne)
{
    dynamic_array<std::string> a;
    for (int i = 0; i < 40; ++i)
        a.push_back(std::to_string(i));
    a.insert(a.begin() + 1, a.begin() + 5, a.begin() + 7);
    EXPECT_EQ(a[1], "5");
    EXPECT_EQ(a[2], "6");
    EXPECT_EQ(a[3], "1");
    dynamic_array<std::unique_ptr<int>> owners;
    for (int i = 0; i < 10; ++i)
        owners.emplace_back(new int(i));
    EXPECT_EQ(*owners[9], 9);
}

TEST(DynamicArray, ResizeWithOwnElementAcrossGrowth)
{
    dynamic_array<core::string> a;
    a.push_back(core::string("a text long enough for a heap block"));
    a.shrink_to_fit();
    a.resize_initialized(4, a[0]);
    for (const core::string& s : a)
        EXPECT_EQ(s, "a text long enough for a heap block");
}

TEST(DynamicArray, EditingOperations)
{
    dynamic_array<int> a{1, 2, 3, 4, 5};
    a.erase(a.begin() + 1);
    EXPECT_EQ(a, (dynamic_array<int>{1, 3, 4, 5}));
    a.insert(a.begin() + 2, 2, 9);
    EXPECT_EQ(a, (dynamic_array<int>{1, 3, 9, 9, 4, 5}));
    a.erase_swap_back(a.begin());
    EXPECT_EQ(a, (dynamic_array<int>{5, 3, 9, 9, 4}));
    a.assign(a.begin() + 2, a.end());
    EXPECT_EQ(a, (dynamic_array<int>{9, 9, 4}));
    a.resize_initialized(5);
    EXPECT_EQ(a, (dynamic_array<int>{9, 9, 4, 0, 0}));
    a.pop_back();
    a.shrink_to_fit();
    EXPECT_EQ(a.capacity(), 4u);
    dynamic_array<int> b(kMemManager);
    b.swap(a);
    EXPECT_EQ(b.get_memory_label(), kMemDynamicArray);
    EXPECT_EQ(a.get_memory_label(), kMemManager);
    EXPECT_TRUE(a.empty());
    dynamic_array<int> c(b);
    EXPECT_EQ(c, b);
    c.clear_dealloc();
    EXPECT_EQ(c.capacity(), 0u);
}
} // namespace
