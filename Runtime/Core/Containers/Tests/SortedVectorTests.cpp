#include "Runtime/Core/Containers/SortedVector.h"
#include "Runtime/Core/Containers/STLAllocator.h"

#include <gtest/gtest.h>

namespace
{
TEST(SortedVector, InsertOneKeepsOrderAndRefusesDuplicates)
{
    std::vector<int> v;
    for (int x : {5, 1, 3, 5, 1, 9})
        sorted_vector<int>::insert_one(v, x);
    EXPECT_EQ(v, (std::vector<int>{1, 3, 5, 9}));
    auto [it, inserted] = sorted_vector<int>::insert_one(v, 3);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(it - v.begin(), 1);
    auto [it2, inserted2] = sorted_vector<int>::insert_one(v, 4);
    EXPECT_TRUE(inserted2);
    EXPECT_EQ(*it2, 4);
}

TEST(StlAllocator, StandardVectorAllocatesWithTheLabelAlignment)
{
    std::vector<int, stl_allocator<int, kMemAnimationId, 64>> v;
    for (int i = 0; i < 100; ++i)
        v.push_back(i);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()) % 64, 0u);
    EXPECT_EQ(v[99], 99);
    EXPECT_EQ((stl_allocator<int, kMemAnimationId, 64>::label()), kMemAnimation);
}
} // namespace
