#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Misc/RuntimeStatic.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<std::string> g_Events;

struct Probe
{
    const char* name;
};

void RecordInit(void* user) { g_Events.push_back(std::string("init ") + static_cast<Probe*>(user)->name); }
void RecordCleanup(void* user) { g_Events.push_back(std::string("cleanup ") + static_cast<Probe*>(user)->name); }

// Registers nodes for a test and removes them again, so the global list only holds the
// engine's own registrations afterwards.
class StaticInitRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StaticInitRegistry::InitializeAll(); // the engine's own nodes first, so only ours run below
        g_Events.clear();
    }
    void TearDown() override
    {
        for (StaticInitNode* node : m_Registered)
            StaticInitRegistry::Unregister(*node);
        StaticInitRegistry::CleanupAll();
    }
    void Add(StaticInitNode& node, Probe& probe, int order, bool withInit = true)
    {
        StaticInitRegistry::Register(node, withInit ? &RecordInit : nullptr, &RecordCleanup, order, &probe);
        m_Registered.push_back(&node);
    }
    std::vector<StaticInitNode*> m_Registered;
    StaticInitNode m_Nodes[4] = {};
};

TEST_F(StaticInitRegistryTest, RunsByOrderThenAddressAndCleansUpInReverse)
{
    StaticInitNode* nodes = m_Nodes;
    Probe probes[4] = {{"a0"}, {"b-1"}, {"c0"}, {"d1"}};
    int orders[4] = {0, -1, 0, 1};
    // Registered in an order unrelated to the addresses.
    for (int i : {2, 0, 3, 1})
        Add(nodes[i], probes[i], orders[i]);
    StaticInitRegistry::InitializeAll();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"init b-1", "init a0", "init c0", "init d1"}));
    g_Events.clear();
    for (StaticInitNode* node : m_Registered)
        StaticInitRegistry::Unregister(*node);
    for (int i : {2, 0, 3, 1})
        StaticInitRegistry::Register(nodes[i], &RecordInit, &RecordCleanup, orders[i], &probes[i]);
    StaticInitRegistry::InitializeAll();
    g_Events.clear();
    StaticInitRegistry::CleanupAll();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"cleanup d1", "cleanup c0", "cleanup a0", "cleanup b-1"}));
}

TEST_F(StaticInitRegistryTest, NodeWithoutInitialiseIsStillCleanedUp)
{
    StaticInitNode& node = m_Nodes[0];
    Probe probe{"x"};
    Add(node, probe, 0, false);
    StaticInitRegistry::InitializeAll();
    EXPECT_TRUE(node.done);
    EXPECT_TRUE(g_Events.empty());
    StaticInitRegistry::CleanupAll();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"cleanup x"}));
    EXPECT_FALSE(node.done);
}

TEST_F(StaticInitRegistryTest, RegisteringANodeAgainMovesIt)
{
    StaticInitNode& node = m_Nodes[0];
    Probe probe{"again"};
    Add(node, probe, 3);
    StaticInitRegistry::Register(node, &RecordInit, &RecordCleanup, -3, &probe);
    StaticInitRegistry::InitializeAll();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"init again"}));
    EXPECT_EQ(node.order, -3);
}

TEST_F(StaticInitRegistryTest, SecondInitializeRunsOnlyNewNodes)
{
    StaticInitNode& first = m_Nodes[0];
    StaticInitNode& second = m_Nodes[1];
    Probe p1{"first"}, p2{"second"};
    Add(first, p1, 5);
    StaticInitRegistry::InitializeAll();
    Add(second, p2, -5);
    StaticInitRegistry::InitializeAll();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"init first", "init second"}));
}

struct Counted
{
    explicit Counted(MemLabelId label) : label(label) { ++s_Alive; }
    ~Counted() { --s_Alive; }
    MemLabelId label;
    int value = 7;
    static inline int s_Alive = 0;
};

RuntimeStatic<Counted> s_Counted(kMemUtility, 16, "Log System", "LogMessages");

TEST(RuntimeStatic, CreatedByInitializeAllAndDestroyedByCleanupAll)
{
    EXPECT_EQ(s_Counted.Get(), nullptr);
    StaticInitRegistry::InitializeAll();
    ASSERT_NE(s_Counted.Get(), nullptr);
    EXPECT_EQ(s_Counted->value, 7);
    EXPECT_EQ(s_Counted->label, kMemUtility);
    EXPECT_EQ(Counted::s_Alive, 1);
    s_Counted.Initialize(); // a second creation does nothing
    EXPECT_EQ(Counted::s_Alive, 1);
    StaticInitRegistry::CleanupAll();
    EXPECT_EQ(s_Counted.Get(), nullptr);
    EXPECT_EQ(Counted::s_Alive, 0);
    EXPECT_STREQ(s_Counted.GetAreaName(), "Log System");
    EXPECT_STREQ(s_Counted.GetObjectName(), "LogMessages");
}

TEST(RuntimeStatic, ConcurrentInitializeCreatesOnce)
{
    RuntimeStatic<Counted> local(kMemUtility);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { local.Initialize(); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(Counted::s_Alive, 1);
    local.Destroy();
    EXPECT_EQ(Counted::s_Alive, 0);
}

TEST(RuntimeStatic, NamesAreCutTo31Characters)
{
    RuntimeStatic<Counted> local(kMemUtility);
    local.SetNames("0123456789012345678901234567890123456789", nullptr);
    EXPECT_STREQ(local.GetAreaName(), "0123456789012345678901234567890");
    EXPECT_STREQ(local.GetObjectName(), "");
}
} // namespace
