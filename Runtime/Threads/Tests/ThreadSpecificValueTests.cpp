#include "Runtime/Threads/ThreadSpecificValue.h"

#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Threads/CurrentThread.h"

#include <gtest/gtest.h>

#include <thread>

TEST(ThreadSpecificValueTests, EachThreadSeesItsOwnValueAndReCreateResetsThem)
{
    ThreadSpecificValue value;
    int mine = 1, theirs = 2;
    EXPECT_EQ(value.GetValue(), nullptr);
    value = &mine;
    std::thread([&] {
        EXPECT_EQ(value.GetValue(), nullptr);
        value.SetValue(&theirs);
        EXPECT_EQ(value.GetValue(), &theirs);
    }).join();
    EXPECT_EQ(static_cast<void*>(value), &mine);
    value.ReCreate();
    EXPECT_EQ(value.GetValue(), nullptr);
}

TEST(ThreadSpecificValueTests, StaticValueIsResetByTheEngineShutdownOnly)
{
    static StaticThreadSpecificValue value;
    int mine = 1;
    value = &mine;
    StaticInitRegistry::InitializeAll();
    EXPECT_EQ(value.GetValue(), &mine);
    StaticInitRegistry::CleanupAll();
    EXPECT_EQ(value.GetValue(), nullptr);
}

TEST(CurrentThreadTests, MainThreadIsFalseUntilRecordedAndOnlyOnThatThread)
{
    ClearMainThreadID();
    EXPECT_FALSE(CurrentThreadIsMainThread());
    SetCurrentThreadAsMainThread();
    EXPECT_TRUE(CurrentThreadIsMainThread());
    bool otherIsMain = true;
    ThreadId otherId{};
    std::thread([&] {
        otherIsMain = CurrentThreadIsMainThread();
        otherId = CurrentThread::GetID();
    }).join();
    EXPECT_FALSE(otherIsMain);
    EXPECT_FALSE(CurrentThread::EqualsID(otherId));
    EXPECT_TRUE(CurrentThread::EqualsID(CurrentThread::GetID()));
}

TEST(AtomicOpsTests, WordPairSwapsOnlyWhenBothHalvesMatch)
{
    atomic_word2 pair{nullptr, 0};
    int node = 0;
    atomic_word2 expected{nullptr, 1};
    EXPECT_FALSE(AtomicCompareExchange(&pair, &expected, atomic_word2{&node, 2}));
    EXPECT_EQ(expected.lo, nullptr);
    EXPECT_EQ(expected.hi, 0u);
    EXPECT_TRUE(AtomicCompareExchange(&pair, &expected, atomic_word2{&node, 2}));
    atomic_word2 now = AtomicLoad(&pair);
    EXPECT_EQ(now.lo, &node);
    EXPECT_EQ(now.hi, 2u);
    atomic_word2 old = AtomicExchange(&pair, atomic_word2{nullptr, 7});
    EXPECT_EQ(old.lo, &node);
    EXPECT_EQ(AtomicLoad(&pair).hi, 7u);
}

TEST(AtomicOpsTests, ScalarHelpersReturnTheDocumentedValues)
{
    int32_t v = 5;
    EXPECT_EQ(AtomicIncrement(&v), 6);
    EXPECT_EQ(AtomicAdd(&v, 4), 10);
    EXPECT_EQ(AtomicSub(&v, 3), 7);
    EXPECT_EQ(AtomicExchange(&v, 1), 7);
    EXPECT_FALSE(AtomicCompareExchange(&v, 2, 3));
    EXPECT_TRUE(AtomicCompareExchange(&v, 1, 3));
    EXPECT_EQ(AtomicLoad(&v), 3);
}
