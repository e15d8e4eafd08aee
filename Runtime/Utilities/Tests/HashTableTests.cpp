#include "Runtime/Utilities/HashTable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "Runtime/Core/Containers/String.h"

namespace
{
// Every key lands on the same start bucket, so lookups must follow the probe chain.
struct CollidingHash
{
    uint32_t operator()(int) const { return 0x12345678u; }
};

// Hashes equal to the empty and deleted marks once the stored form is taken.
struct MarkerHash
{
    uint32_t operator()(int key) const { return key % 2 == 0 ? 0xFFFFFFFFu : 0xFFFFFFFEu; }
};

struct Counted
{
    static inline int s_Live = 0;
    int value;
    explicit Counted(int v = 0) : value(v) { ++s_Live; }
    Counted(const Counted& other) : value(other.value) { ++s_Live; }
    Counted(Counted&& other) noexcept : value(other.value) { ++s_Live; }
    ~Counted() { --s_Live; }
};
} // namespace

TEST(HashTable, InsertFindEraseAgreeWithAReferenceMapUnderRandomOperations)
{
    core::hash_map<int, int> table;
    std::map<int, int> reference;
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step)
    {
        const int key = static_cast<int>(random() % 3000) - 1500;
        switch (random() % 3)
        {
            case 0:
            {
                const bool added = table.insert(key, step).second;
                EXPECT_EQ(added, reference.emplace(key, step).second);
                break;
            }
            case 1:
                EXPECT_EQ(table.erase(key), reference.erase(key));
                break;
            default:
            {
                auto found = table.find(key);
                auto expected = reference.find(key);
                ASSERT_EQ(found == table.end(), expected == reference.end()) << key;
                if (expected != reference.end())
                {
                    EXPECT_EQ(found->second, expected->second);
                }
            }
        }
        ASSERT_EQ(table.size(), reference.size());
    }
    std::map<int, int> iterated;
    for (auto entry : table)
        EXPECT_TRUE(iterated.emplace(entry.first, entry.second).second) << "visited twice: " << entry.first;
    EXPECT_EQ(iterated, reference);
}

TEST(HashTable, EmptyTableHasNoBucketsAndFirstInsertMakes64)
{
    core::hash_map<int, int> table;
    EXPECT_EQ(table.bucket_count(), 0u);
    EXPECT_TRUE(table.find(3) == table.end());
    EXPECT_EQ(table.erase(3), 0u);
    EXPECT_TRUE(table.begin() == table.end());
    table.insert(3, 4);
    EXPECT_EQ(table.bucket_count(), 64u);
    EXPECT_EQ(table.free_slot_budget(), 64u * 2 / 3 - 1);
}

TEST(HashTable, NeverMoreThanTwoThirdsFullAndDoublesWhenFull)
{
    core::hash_set<int> table;
    for (int i = 0; i < 42; ++i)
        table.insert(i);
    EXPECT_EQ(table.bucket_count(), 64u);
    EXPECT_EQ(table.free_slot_budget(), 0u);
    table.insert(42);
    EXPECT_EQ(table.bucket_count(), 128u);
    for (int i = 43; i < 5000; ++i)
    {
        table.insert(i);
        ASSERT_LE(table.size() * 3, table.bucket_count() * 2);
    }
}

TEST(HashTable, DeletionMarksUseTheBudgetAndARebuildAtTheSameSizeClearsThem)
{
    core::hash_set<int> table;
    for (int i = 0; i < 42; ++i)
        table.insert(i);
    for (int i = 0; i < 30; ++i)
        table.erase(i);
    EXPECT_EQ(table.free_slot_budget(), 0u);
    table.insert(1000); // 12 live entries fill no more than a third: same size
    EXPECT_EQ(table.bucket_count(), 64u);
    EXPECT_EQ(table.free_slot_budget(), 42u - 13u);
    for (int i = 30; i < 42; ++i)
        EXPECT_TRUE(table.contains(i));
    EXPECT_TRUE(table.contains(1000));
}

TEST(HashTable, ProbeChainsSurviveErasedEntriesInTheMiddle)
{
    core::hash_map<int, int, CollidingHash> table;
    for (int i = 0; i < 10; ++i)
        table.insert(i, i * 10);
    table.erase(3);
    table.erase(5);
    for (int i = 0; i < 10; ++i)
    {
        auto found = table.find(i);
        const bool erased = i == 3 || i == 5;
        EXPECT_EQ(found == table.end(), erased) << i;
    }
    EXPECT_TRUE(table.insert(3, 33).second);
    EXPECT_EQ(table.find(3)->second, 33);
    EXPECT_EQ(table.find(9)->second, 90);
}

TEST(HashTable, KeysWhoseHashEqualsTheMarkersAreStillFound)
{
    core::hash_set<int, MarkerHash> table;
    for (int i = 0; i < 6; ++i)
        table.insert(i);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(table.contains(i)) << i;
    EXPECT_FALSE(table.contains(6));
}

TEST(HashTable, EntriesAreConstructedAndDestroyedOnce)
{
    Counted::s_Live = 0;
    {
        core::hash_map<int, Counted> table;
        for (int i = 0; i < 200; ++i)
            table.emplace(i, i);
        EXPECT_EQ(Counted::s_Live, 200);
        for (int i = 0; i < 100; ++i)
            table.erase(i);
        EXPECT_EQ(Counted::s_Live, 100);
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(table.find(100 + i)->second.value, 100 + i);
        core::hash_map<int, Counted> moved(std::move(table));
        EXPECT_EQ(Counted::s_Live, 100);
        EXPECT_EQ(moved.size(), 100u);
        EXPECT_EQ(table.size(), 0u);
    }
    EXPECT_EQ(Counted::s_Live, 0);
}

TEST(HashTable, TextKeysCompareByContent)
{
    core::hash_map<core::string, int, core::StringHash> byString;
    byString[core::string("alpha")] = 1;
    byString[core::string("beta")] = 2;
    EXPECT_EQ(byString.find(core::string("alpha"))->second, 1);

    core::hash_map<const char*, int, core::CStringHash, core::CStringEqual> byPointer;
    char text[] = "Transform";
    byPointer.insert("Transform", 5);
    EXPECT_EQ(byPointer.find(text)->second, 5);
    EXPECT_TRUE(byPointer.find("transform") == byPointer.end());
}

TEST(HashTable, ClearReleasesBucketsAndTheTableIsUsableAgain)
{
    core::hash_set<void*, core::PointerHash> table(kMemHashMap);
    int values[3];
    for (int& v : values)
        table.insert(&v);
    table.clear();
    EXPECT_EQ(table.bucket_count(), 0u);
    EXPECT_FALSE(table.contains(&values[0]));
    table.insert(&values[1]);
    EXPECT_TRUE(table.contains(&values[1]));
}

TEST(HashTable, PresizedTableKeepsItsBucketCount)
{
    core::hash_map<int, int> table(65536, kMemHashMap);
    EXPECT_EQ(table.bucket_count(), 65536u);
    for (int i = 0; i < 43690; ++i)
        table.insert(-2 * i, i);
    EXPECT_EQ(table.bucket_count(), 65536u);
    table.insert(1, 1);
    EXPECT_EQ(table.bucket_count(), 131072u);
}
