#include "Runtime/GameCode/DelayedCallManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
double s_Now = 0.0;
double FakeClock()
{
    return s_Now;
}

std::vector<std::string> s_Log;

// User data is a label; the callbacks log "call <label>" and the clean-ups "clean <label>".
bool Call(Object*, void* userData)
{
    s_Log.push_back(std::string("call ") + static_cast<const char*>(userData));
    return true;
}
bool CallKeepsData(Object*, void* userData)
{
    s_Log.push_back(std::string("keep ") + static_cast<const char*>(userData));
    return false;
}
void Clean(void* userData)
{
    s_Log.push_back(std::string("clean ") + static_cast<const char*>(userData));
}
bool SameLabel(void* userData, void* matchData)
{
    return std::string(static_cast<const char*>(userData)) == static_cast<const char*>(matchData);
}

class DelayedCallManagerTest : public ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        s_Log.clear();
        s_Now = 10.0;
        TimeManager::SetTimeSource(&FakeClock);
        m_Time = static_cast<TimeManager*>(Object::CreateByType(TimeManager::GetTypeStatic(), TimeManager::GetTypeStatic()));
        m_Time->Reset();
        SetGlobalManager(kTimeManagerIndex, m_Time);
        m_Calls = static_cast<DelayedCallManager*>(
            Object::CreateByType(DelayedCallManager::GetTypeStatic(), DelayedCallManager::GetTypeStatic()));
        ASSERT_NE(m_Calls, nullptr);
        SetGlobalManager(kDelayedCallManagerIndex, m_Calls);
        // Past the frames that follow a reset: from here the frame clock follows the fake clock.
        Frame(0.0);
        Frame(0.02);
        Frame(0.02);
        m_Object = m_Time->GetInstanceID();
    }
    void TearDown() override
    {
        DeleteObjectImmediately(m_Calls);
        SetGlobalManager(kTimeManagerIndex, nullptr);
        DeleteObjectImmediately(m_Time);
        TimeManager::SetTimeSource(nullptr);
        ObjectModelFixture::TearDown();
    }
    void Frame(double seconds)
    {
        s_Now += seconds;
        m_Time->Update();
    }
    void Queue(const char* label, float delay, int32_t flags = DelayedCallManager::kRunDynamicFrameRate, float repeat = 0.0f,
               DelayedCallManager::Callback callback = &Call)
    {
        m_Calls->CallDelayed(callback, m_Object, const_cast<char*>(label), &Clean, flags, delay, repeat);
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    InstanceID m_Object = kInstanceIDNone;
};

using Log = std::vector<std::string>;

TEST_F(DelayedCallManagerTest, DueCallsRunInTimeOrderAndEqualTimesInQueueOrder)
{
    Queue("late", 0.05f);
    Queue("first", 0.01f);
    Queue("second", 0.01f);
    Queue("third", 0.01f);
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_TRUE(s_Log.empty()) << "nothing is due yet";
    Frame(0.02);
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_Log, (Log{"call first", "clean first", "call second", "clean second", "call third", "clean third"}));
    s_Log.clear();
    Frame(0.04);
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_Log, (Log{"call late", "clean late"}));
    EXPECT_EQ(m_Calls->GetQueuedCount(), 0u);
}

TEST_F(DelayedCallManagerTest, OnlyPassesWhoseMaskSharesAFlagRunTheCall)
{
    struct Case
    {
        int32_t flags;
        int32_t mask;
        bool runs;
    };
    const Case cases[] = {
        {DelayedCallManager::kRunDynamicFrameRate, DelayedCallManager::kRunFixedFrameRate, false},
        {DelayedCallManager::kRunDynamicFrameRate, DelayedCallManager::kRunDynamicFrameRate, true},
        {DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate, DelayedCallManager::kRunFixedFrameRate, true},
        {7, DelayedCallManager::kRunStartupFrame, true},
        {67, DelayedCallManager::kAfterLoadingCompleted, false},
        {DelayedCallManager::kEndOfFrame, DelayedCallManager::kEndOfFrame, true},
    };
    for (const Case& c : cases)
    {
        s_Log.clear();
        Queue("x", -1.0f, c.flags);
        m_Calls->Update(c.mask);
        EXPECT_EQ(s_Log.size(), c.runs ? 2u : 0u) << "flags " << c.flags << " mask " << c.mask;
        m_Calls->CancelCallDelayed(m_Object, &Call, nullptr, nullptr);
    }
}

bool QueueAnotherFromInside(Object* object, void*)
{
    s_Log.push_back("outer");
    GetDelayedCallManager().CallDelayed(&Call, object->GetInstanceID(), const_cast<char*>("inner"), &Clean,
                                        DelayedCallManager::kRunDynamicFrameRate, 0.0f, 0.0f);
    return true;
}

TEST_F(DelayedCallManagerTest, CallQueuedByACallbackWaitsForTheNextPass)
{
    m_Calls->CallDelayed(&QueueAnotherFromInside, m_Object, nullptr, nullptr, DelayedCallManager::kRunDynamicFrameRate, 0.0f, 0.0f);
    Queue("after", 0.0f);
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_Log, (Log{"outer", "call after", "clean after"}));
    s_Log.clear();
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_Log, (Log{"call inner", "clean inner"}));
}

TEST_F(DelayedCallManagerTest, WaitForNextFrameHoldsADueCallUntilTheFrameCountAdvances)
{
    Queue("next", -1.0f, DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame);
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_TRUE(s_Log.empty());
    Frame(0.02);
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_Log, (Log{"call next", "clean next"}));
}

TEST_F(DelayedCallManagerTest, RepeatingCallRunsAtMostOncePerPassWhateverItsInterval)
{
    // A late pass with other calls queued behind the repeating one must not spin on it, and a
    // zero-or-negative interval must not hang the pass.
    struct Case
    {
        float interval;
        int expectedRunsPerPass;
    };
    const Case cases[] = {{0.001f, 1}, {-0.5f, 1}, {-1e-9f, 1}};
    for (const Case& c : cases)
    {
        s_Log.clear();
        Queue("repeat", 0.0f, DelayedCallManager::kRunDynamicFrameRate, c.interval);
        Queue("tail", 5.0f);
        Frame(10.0);
        for (int pass = 1; pass <= 3; ++pass)
        {
            m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
            int repeats = 0;
            for (const std::string& line : s_Log)
                repeats += line == "call repeat";
            EXPECT_EQ(repeats, pass * c.expectedRunsPerPass) << "interval " << c.interval;
        }
        EXPECT_EQ(std::count(s_Log.begin(), s_Log.end(), "clean repeat"), 0) << "a repeating call keeps its data";
        m_Calls->CancelCallDelayed(m_Object, &Call, nullptr, nullptr);
    }
}

TEST_F(DelayedCallManagerTest, ZeroIntervalIsAOneShotCall)
{
    Queue("once", 0.0f, DelayedCallManager::kRunDynamicFrameRate, 0.0f);
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_Log, (Log{"call once", "clean once"}));
}

TEST_F(DelayedCallManagerTest, RepeatingDueTimeAdvancesOneIntervalPerRun)
{
    Queue("tick", 0.1f, DelayedCallManager::kRunDynamicFrameRate, 0.1f);
    // Seconds after queueing, and the runs expected so far: a late pass runs the call once and
    // the following passes catch up one interval each.
    struct Step
    {
        double advance;
        int runs;
    };
    const Step steps[] = {{0.05, 0}, {0.07, 1}, {0.05, 1}, {0.05, 2}, {0.8, 3}, {0.0, 4}, {0.0, 5}};
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        Frame(steps[i].advance);
        m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
        EXPECT_EQ(std::count(s_Log.begin(), s_Log.end(), "call tick"), steps[i].runs) << "step " << i;
    }
}

bool CancelTheNext(Object* object, void*)
{
    s_Log.push_back("canceller");
    GetDelayedCallManager().CancelCallDelayed(object->GetInstanceID(), &Call, &SameLabel, const_cast<char*>("victim"));
    return true;
}

TEST_F(DelayedCallManagerTest, CancellingTheNextEntryFromACallbackSkipsItCleanly)
{
    m_Calls->CallDelayed(&CancelTheNext, m_Object, nullptr, nullptr, DelayedCallManager::kRunDynamicFrameRate, 0.0f, 0.0f);
    Queue("victim", 0.0f);
    Queue("survivor", 0.0f);
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_Log, (Log{"canceller", "clean victim", "call survivor", "clean survivor"}));
}

TEST_F(DelayedCallManagerTest, CallOfADestroyedObjectOnlyRunsItsCleanup)
{
    Object* other = Object::CreateByType(TimeManager::GetTypeStatic(), TimeManager::GetTypeStatic());
    m_Calls->CallDelayed(&Call, other->GetInstanceID(), const_cast<char*>("gone"), &Clean, DelayedCallManager::kRunDynamicFrameRate, 0.0f, 1.0f);
    DeleteObjectImmediately(other);
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_Log, (Log{"clean gone"}));
    EXPECT_EQ(m_Calls->GetQueuedCount(), 0u);
}

TEST_F(DelayedCallManagerTest, OneShotReturningFalseKeepsItsData)
{
    Queue("mine", 0.0f, DelayedCallManager::kRunDynamicFrameRate, 0.0f, &CallKeepsData);
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_Log, (Log{"keep mine"}));
}

TEST_F(DelayedCallManagerTest, CancelHasAndPairSelectByObjectCallbackAndMatch)
{
    Queue("a", 1.0f);
    Queue("b", 1.0f);
    Queue("k", 1.0f, DelayedCallManager::kRunDynamicFrameRate, 0.0f, &CallKeepsData);
    EXPECT_TRUE(m_Calls->HasDelayedCall(m_Object, &Call, nullptr, nullptr));
    EXPECT_TRUE(m_Calls->HasDelayedCall(m_Object, &Call, &SameLabel, const_cast<char*>("b")));
    EXPECT_FALSE(m_Calls->HasDelayedCall(m_Object, &Call, &SameLabel, const_cast<char*>("zzz")));
    EXPECT_FALSE(m_Calls->HasDelayedCall(m_Object + 2, &Call, nullptr, nullptr));

    m_Calls->CancelCallDelayed(m_Object, &Call, &SameLabel, const_cast<char*>("b"));
    EXPECT_EQ(s_Log, (Log{"clean b"}));
    EXPECT_TRUE(m_Calls->HasDelayedCall(m_Object, &Call, &SameLabel, const_cast<char*>("a")));

    s_Log.clear();
    m_Calls->CancelCallDelayedPair(m_Object + 2, &Call, &CallKeepsData);
    EXPECT_EQ(m_Calls->GetQueuedCount(), 2u) << "another object's calls stay";
    m_Calls->CancelCallDelayedPair(m_Object, &Call, &CallKeepsData);
    EXPECT_EQ(s_Log, (Log{"clean a", "clean k"}));
    EXPECT_EQ(m_Calls->GetQueuedCount(), 0u);
}

TEST_F(DelayedCallManagerTest, ClearAllRunsOnlyTheCallsMarkedForIt)
{
    Queue("plain", 5.0f);
    Queue("destroy", 6.0f, 67);
    m_Calls->ClearAll();
    EXPECT_EQ(s_Log, (Log{"clean plain", "call destroy", "clean destroy"}));
    EXPECT_EQ(m_Calls->GetQueuedCount(), 0u);
}

TEST_F(DelayedCallManagerTest, ClocksChooseTheBaseOfTheDelay)
{
    // Run a fixed step so that the fixed clock trails the frame clock.
    Frame(0.05);
    ASSERT_TRUE(m_Time->StepFixedTime());
    const double fixed = m_Time->GetFixedClock().current;
    const double frame = m_Time->GetFrameClock().current;
    ASSERT_LT(fixed, frame);
    // Inside the fixed step the current clock is the fixed one: a call measured on the fixed
    // clock (or on both: the earlier one) is due at once, one measured on the frame clock is not.
    Queue("fixed", 0.0f, DelayedCallManager::kRunFixedFrameRate);
    Queue("frame", 0.0f, DelayedCallManager::kRunDynamicFrameRate);
    Queue("both", 0.0f, DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate);
    m_Calls->Update(DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_Log, (Log{"call fixed", "clean fixed", "call both", "clean both"}));
}
} // namespace
