#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using List = CallbackArray<int>;

std::vector<std::string> g_Calls;
List* g_List = nullptr;

void Record(void* user, int arg)
{
    g_Calls.push_back(std::string(static_cast<const char*>(user)) + std::to_string(arg));
}
void Plain(int arg) { g_Calls.push_back("plain" + std::to_string(arg)); }
void RemoveSelf(void* user, int arg)
{
    Record(user, arg);
    g_List->Unregister(&RemoveSelf, user);
}
char kLater[] = "later";
void RemoveLater(void* user, int arg)
{
    Record(user, arg);
    g_List->Unregister(&Record, kLater);
}
char kAdded[] = "added";
void AddOne(void* user, int arg)
{
    Record(user, arg);
    g_List->Unregister(&AddOne, user);
    g_List->Register(&Record, kAdded);
}

class CallbackArrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        g_List = &m_List;
    }
    List m_List;
};

char kA[] = "a", kB[] = "b", kC[] = "c";

TEST_F(CallbackArrayTest, BothShapesAreCalledInRegistrationOrder)
{
    m_List.Register(&Record, kA);
    m_List.Register(&Plain);
    m_List.Register(nullptr, &Record, kB);
    m_List.Invoke(7);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"a7", "plain7", "b7"}));
}

TEST_F(CallbackArrayTest, NullFunctionIsRefused)
{
    EXPECT_FALSE(m_List.Register(nullptr, nullptr, kA));
    EXPECT_EQ(m_List.GetNumRegistered(), 0u);
}

TEST_F(CallbackArrayTest, FullListRefusesAndReports)
{
    uint32_t breaks = GetRecordedLogBreakCount();
    for (uint32_t i = 0; i < List::kMaxCallback; ++i)
        ASSERT_TRUE(m_List.Register(&Plain));
    EXPECT_FALSE(m_List.Register(&Record, kA));
    EXPECT_EQ(m_List.GetNumRegistered(), 128u);
    EXPECT_EQ(GetRecordedLogBreakCount(), breaks + 1);
    EXPECT_FALSE(m_List.IsRegistered(&Record, kA));
}

TEST_F(CallbackArrayTest, ChangesDuringInvoke)
{
    struct Case
    {
        const char* name;
        void (*first)(void*, int);
        std::vector<std::string> firstPass;
        std::vector<std::string> secondPass;
        uint32_t countAfter;
    };
    const Case cases[] = {
        {"unregister self", &RemoveSelf, {"a1", "b1", "later1"}, {"b2", "later2"}, 2},
        {"unregister a later entry", &RemoveLater, {"a1", "b1"}, {"a2", "b2"}, 2},
        {"register during invoke", &AddOne, {"a1", "b1", "later1", "added1"}, {"b2", "later2", "added2"}, 3},
    };
    for (const Case& c : cases)
    {
        m_List.Clear();
        g_Calls.clear();
        m_List.Register(c.first, kA);
        m_List.Register(&Record, kB);
        m_List.Register(&Record, kLater);
        m_List.Invoke(1);
        EXPECT_EQ(g_Calls, c.firstPass) << c.name;
        EXPECT_EQ(m_List.GetNumRegistered(), c.countAfter) << c.name;
        g_Calls.clear();
        m_List.Invoke(2);
        EXPECT_EQ(g_Calls, c.secondPass) << c.name;
    }
}

TEST_F(CallbackArrayTest, UnregisterNeedsTheSameUserData)
{
    m_List.Register(&Record, kA);
    m_List.Unregister(&Record, kB);
    m_List.Unregister(&Plain);
    EXPECT_EQ(m_List.GetNumRegistered(), 1u);
    m_List.Register(&Record, kB);
    m_List.Register(&Record, kC);
    m_List.Unregister(&Record, kB);
    m_List.Invoke(0);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"a0", "c0"}));
}

int g_Depth = 0;
void Reenter(void* user, int arg)
{
    Record(user, arg);
    if (g_Depth++ == 0)
    {
        g_List->Unregister(&Reenter, user);
        g_List->Invoke(arg + 10);
    }
}

TEST_F(CallbackArrayTest, NestedInvokeDoesNotSkipEntriesOfTheOuterPass)
{
    g_Depth = 0;
    m_List.Register(&Reenter, kA);
    m_List.Register(&Record, kB);
    m_List.Register(&Record, kC);
    m_List.Invoke(1);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"a1", "b11", "c11", "b1", "c1"}));
    EXPECT_EQ(m_List.GetNumRegistered(), 2u);
}

int g_LogCalls = 0;
void CountLog(const LogEntry&, LogType, bool) { ++g_LogCalls; }

TEST(GlobalCallbacks, ListsStartEmptyAndAreShared)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    EXPECT_EQ(&callbacks, &GlobalCallbacks::Get());
    EXPECT_EQ(callbacks.afterTimeReset.GetNumRegistered(), 0u);
    uint32_t before = callbacks.log.GetNumRegistered();
    callbacks.log.Register(&CountLog);
    LogEntry entry;
    callbacks.log.Invoke(entry, kLogTypeLog, true);
    callbacks.log.Unregister(&CountLog);
    EXPECT_EQ(g_LogCalls, 1);
    EXPECT_EQ(callbacks.log.GetNumRegistered(), before);
}
} // namespace
