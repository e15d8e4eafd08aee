#include "Runtime/Misc/PlayerLoop.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"
#include "Runtime/Threads/Tests/CapturedLog.h"

namespace
{
std::vector<int> s_Ran;

// One distinct recording function per step index.
template <int N>
void Record()
{
    s_Ran.push_back(N);
}

template <int... N>
constexpr std::array<PlayerLoopCallback, sizeof...(N)> MakeRecorders(std::integer_sequence<int, N...>)
{
    return {&Record<N>...};
}
constexpr auto kRecorders = MakeRecorders(std::make_integer_sequence<int, kPlayerLoopSystemCount>());

class PlayerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Ran.clear();
        gPlayerLoopCallbacks = {};
    }
    void TearDown() override
    {
        CleanupPlayerLoop();
        gPlayerLoopCallbacks = {};
        gPlayerLoopManagedInvoker = nullptr;
    }

    static void FillAllWithRecorders()
    {
        for (int i = 0; i < kPlayerLoopSystemCount; ++i)
            *GetPlayerLoopSystemInfo(i)->variable = kRecorders[static_cast<size_t>(i)];
    }
};

int FindSystem(const char* name)
{
    for (int i = 0; i < kPlayerLoopSystemCount; ++i)
        if (std::strcmp(GetPlayerLoopSystemInfo(i)->name, name) == 0)
            return i;
    return -1;
}

TEST_F(PlayerLoopTest, StepTableHasThePhasesStepsAndFillersInRunOrder)
{
    const struct
    {
        const char* phase;
        int systems;
    } kPhases[] = {{"Initialization", 5}, {"EarlyUpdate", 32}, {"FixedUpdate", 12}, {"PreUpdate", 9},
                   {"Update", 4},         {"PreLateUpdate", 10}, {"PostLateUpdate", 40}};
    ASSERT_EQ(kPlayerLoopPhaseCount, 7);
    int first = 0;
    for (int p = 0; p < kPlayerLoopPhaseCount; ++p)
    {
        EXPECT_STREQ(GetPlayerLoopPhaseName(p), kPhases[p].phase);
        EXPECT_EQ(GetPlayerLoopPhaseSystemCount(p), kPhases[p].systems);
        for (int i = first; i < first + kPhases[p].systems; ++i)
        {
            const PlayerLoopSystemInfo* info = GetPlayerLoopSystemInfo(i);
            EXPECT_EQ(info->phase, p) << info->name;
            const std::string prefix = std::string(kPhases[p].phase) + "/";
            EXPECT_EQ(std::string(info->name).rfind(prefix, 0), 0u) << info->name;
        }
        first += kPhases[p].systems;
    }
    EXPECT_EQ(first, 112);

    int filled[3] = {};
    for (int i = 0; i < kPlayerLoopSystemCount; ++i)
        ++filled[static_cast<int>(GetPlayerLoopSystemInfo(i)->filledBy)];
    EXPECT_EQ(filled[static_cast<int>(PlayerLoopFiller::Core)], 45);
    EXPECT_EQ(filled[static_cast<int>(PlayerLoopFiller::Module)], 53);
    EXPECT_EQ(filled[static_cast<int>(PlayerLoopFiller::None)], 14);

    const struct
    {
        int index;
        const char* name;
        PlayerLoopFiller filledBy;
    } kSamples[] = {
        {0, "Initialization/PlayerUpdateTime", PlayerLoopFiller::Core},
        {5, "EarlyUpdate/PollPlayerConnection", PlayerLoopFiller::None},
        {20, "EarlyUpdate/UpdatePreloading", PlayerLoopFiller::Core},
        {37, "FixedUpdate/ClearLines", PlayerLoopFiller::Core},
        {45, "FixedUpdate/PhysicsFixedUpdate", PlayerLoopFiller::Module},
        {48, "FixedUpdate/ScriptRunDelayedFixedFrameRate", PlayerLoopFiller::Core},
        {57, "PreUpdate/UpdateVideo", PlayerLoopFiller::Module},
        {58, "Update/ScriptRunBehaviourUpdate", PlayerLoopFiller::Core},
        {67, "PreLateUpdate/DAdoUpdate", PlayerLoopFiller::None},
        {72, "PostLateUpdate/PlayerSendFrameStarted", PlayerLoopFiller::Core},
        {87, "PostLateUpdate/ProcessWebSendMessages", PlayerLoopFiller::Core},
        {110, "PostLateUpdate/ExecuteGameCenterCallbacks", PlayerLoopFiller::Module},
        {111, "PostLateUpdate/ProfilerEndFrame", PlayerLoopFiller::Core},
    };
    for (const auto& sample : kSamples)
    {
        const PlayerLoopSystemInfo* info = GetPlayerLoopSystemInfo(sample.index);
        EXPECT_STREQ(info->name, sample.name);
        EXPECT_EQ(info->filledBy, sample.filledBy) << sample.name;
    }
    EXPECT_EQ(GetPlayerLoopSystemInfo(kPlayerLoopFixedUpdatePhysicsFixedUpdate)->variable,
              &gPlayerLoopCallbacks.FixedUpdate.PhysicsFixedUpdate);
    EXPECT_EQ(GetPlayerLoopSystemInfo(-1), nullptr);
    EXPECT_EQ(GetPlayerLoopSystemInfo(112), nullptr);
    EXPECT_EQ(GetPlayerLoopPhaseName(7), nullptr);
}

TEST_F(PlayerLoopTest, StepNamesAreUniqueAndEachStepHasItsOwnVariable)
{
    for (int i = 0; i < kPlayerLoopSystemCount; ++i)
        for (int j = i + 1; j < kPlayerLoopSystemCount; ++j)
        {
            EXPECT_STRNE(GetPlayerLoopSystemInfo(i)->name, GetPlayerLoopSystemInfo(j)->name);
            EXPECT_NE(GetPlayerLoopSystemInfo(i)->variable, GetPlayerLoopSystemInfo(j)->variable);
        }
    // Steps of the same name in different phases are different steps.
    EXPECT_NE(FindSystem("EarlyUpdate/ClearLines"), FindSystem("FixedUpdate/ClearLines"));
    EXPECT_NE(FindSystem("Update/ScriptRunDelayedDynamicFrameRate"),
              FindSystem("PostLateUpdate/ScriptRunDelayedDynamicFrameRate"));
}

TEST_F(PlayerLoopTest, FirstRunBuildsTheDefaultTree)
{
    EXPECT_TRUE(GetDefaultPlayerLoopNodes().empty());
    PlayerLoop();
    const PlayerLoopNodeArray& nodes = GetDefaultPlayerLoopNodes();
    ASSERT_EQ(nodes.size(), 120u);
    EXPECT_EQ(GetCurrentPlayerLoopRoot(), &nodes[0]);
    EXPECT_EQ(nodes[0].m_SubtreeSize, 119u);
    EXPECT_TRUE(IsValidPlayerLoopLayout(nodes.data(), nodes.size()));

    const size_t kPhaseAt[] = {1, 7, 40, 53, 63, 68, 79};
    int system = 0;
    for (int p = 0; p < kPlayerLoopPhaseCount; ++p)
    {
        const PlayerLoopNode& phase = nodes[kPhaseAt[p]];
        EXPECT_EQ(phase.m_SubtreeSize, static_cast<uint64_t>(GetPlayerLoopPhaseSystemCount(p)));
        EXPECT_EQ(phase.m_NativeCallbackVariable, nullptr);
        EXPECT_EQ(phase.m_LoopCondition, p == kPlayerLoopPhaseFixedUpdate ? &FixedUpdateLoopCondition : nullptr);
        for (int i = 0; i < GetPlayerLoopPhaseSystemCount(p); ++i, ++system)
        {
            const PlayerLoopNode& node = nodes[kPhaseAt[p] + 1 + static_cast<size_t>(i)];
            EXPECT_EQ(node.m_SubtreeSize, 0u);
            EXPECT_EQ(node.m_LoopCondition, nullptr);
            EXPECT_EQ(node.m_NativeCallbackVariable, GetPlayerLoopSystemInfo(system)->variable);
            EXPECT_TRUE(node.m_Name.empty());
        }
    }
    EXPECT_TRUE(IsPlayingThisFrame);
}

TEST_F(PlayerLoopTest, RunCallsEveryFilledStepOnceInTableOrder)
{
    FillAllWithRecorders();
    PlayerLoop();
    // Without a time manager no fixed step is due, so the FixedUpdate steps do not run.
    std::vector<int> expected;
    for (int i = 0; i < kPlayerLoopSystemCount; ++i)
        if (GetPlayerLoopSystemInfo(i)->phase != kPlayerLoopPhaseFixedUpdate)
            expected.push_back(i);
    EXPECT_EQ(s_Ran, expected);
}

TEST_F(PlayerLoopTest, EmptyVariableDoesNothingAndFillingItLaterNeedsNoRebuild)
{
    gPlayerLoopCallbacks.Update.ScriptRunBehaviourUpdate = &Record<1000>;
    PlayerLoop();
    EXPECT_EQ(s_Ran, std::vector<int>{1000});
    const PlayerLoopNode* root = GetCurrentPlayerLoopRoot();

    gPlayerLoopCallbacks.EarlyUpdate.UpdatePreloading = &Record<2000>;
    gPlayerLoopCallbacks.Update.ScriptRunBehaviourUpdate = nullptr;
    s_Ran.clear();
    PlayerLoop();
    EXPECT_EQ(s_Ran, std::vector<int>{2000});
    EXPECT_EQ(GetCurrentPlayerLoopRoot(), root);
}

int s_NestedRuns = 0;
void CallPlayerLoopFromInside()
{
    ++s_NestedRuns;
    PlayerLoop();
    PlayerLoop();
}

TEST_F(PlayerLoopTest, CallFromInsideARunLogsOncePerCallAndRunsNothingNested)
{
    s_NestedRuns = 0;
    gPlayerLoopCallbacks.Update.ScriptRunBehaviourUpdate = &CallPlayerLoopFromInside;
    gPlayerLoopCallbacks.PostLateUpdate.ProfilerEndFrame = &Record<7>;
    CapturedLog log;
    PlayerLoop();
    EXPECT_EQ(s_NestedRuns, 1);
    EXPECT_EQ(s_Ran, std::vector<int>{7}); // the outer run went on to its end
    std::vector<CapturedLog::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    for (const CapturedLog::Entry& e : entries)
    {
        EXPECT_EQ(e.message, "An abnormal situation has occurred: the PlayerLoop internal function has been called "
                             "recursively. Please contact Customer Support with a sample project so that we can "
                             "reproduce the problem and troubleshoot it.");
        EXPECT_NE(e.mode & kLogModeError, 0u);
    }
    // The flag was cleared: the next frame runs normally.
    s_Ran.clear();
    gPlayerLoopCallbacks.Update.ScriptRunBehaviourUpdate = nullptr;
    PlayerLoop();
    EXPECT_EQ(s_Ran, std::vector<int>{7});
}

// A tree built by hand: nodes given as (subtree size, variable, condition).
struct NodeSpec
{
    uint64_t size;
    PlayerLoopCallback* variable;
    PlayerLoopCondition condition;
};

std::vector<PlayerLoopNode> MakeNodes(std::initializer_list<NodeSpec> specs)
{
    std::vector<PlayerLoopNode> nodes;
    for (const NodeSpec& spec : specs)
    {
        PlayerLoopNode node;
        node.m_SubtreeSize = spec.size;
        node.m_NativeCallbackVariable = spec.variable;
        node.m_LoopCondition = spec.condition;
        nodes.push_back(node);
    }
    return nodes;
}

int s_ConditionTrueCount = 0;
int s_ConditionAsked = 0;
bool CountedCondition()
{
    ++s_ConditionAsked;
    if (s_ConditionTrueCount == 0)
        return false;
    --s_ConditionTrueCount;
    return true;
}

PlayerLoopCallback s_VarA = &Record<1>;
PlayerLoopCallback s_VarB = &Record<2>;
PlayerLoopCallback s_VarC = &Record<3>;
PlayerLoopCallback s_VarD = &Record<4>;

TEST_F(PlayerLoopTest, LoopConditionRepeatsItsChildrenWhileItAnswersTrue)
{
    // root { A, fixed(condition) { B, C }, D }
    std::vector<PlayerLoopNode> nodes = MakeNodes({{5, nullptr, nullptr},
                                                   {0, &s_VarA, nullptr},
                                                   {2, nullptr, &CountedCondition},
                                                   {0, &s_VarB, nullptr},
                                                   {0, &s_VarC, nullptr},
                                                   {0, &s_VarD, nullptr}});
    const struct
    {
        int trueCount;
        std::vector<int> expected;
    } kCases[] = {
        {0, {1, 4}},
        {1, {1, 2, 3, 4}},
        {3, {1, 2, 3, 2, 3, 2, 3, 4}},
    };
    for (const auto& c : kCases)
    {
        s_Ran.clear();
        s_ConditionTrueCount = c.trueCount;
        s_ConditionAsked = 0;
        ExecutePlayerLoopNode(nodes.data());
        EXPECT_EQ(s_Ran, c.expected) << c.trueCount;
        EXPECT_EQ(s_ConditionAsked, c.trueCount + 1); // asked before every pass
    }
}

TEST_F(PlayerLoopTest, WalkRecursesIntoInnerNodesAndTreatsStepsAsLeaves)
{
    // root { group { A, B }, C(size 1, a step), D }: a step's own size is not skipped, so D runs
    // as a child of the root.
    std::vector<PlayerLoopNode> nodes = MakeNodes({{5, nullptr, nullptr},
                                                   {2, nullptr, nullptr},
                                                   {0, &s_VarA, nullptr},
                                                   {0, &s_VarB, nullptr},
                                                   {1, &s_VarC, nullptr},
                                                   {0, &s_VarD, nullptr}});
    ExecutePlayerLoopNode(nodes.data());
    EXPECT_EQ(s_Ran, (std::vector<int>{1, 2, 3, 4}));
}

std::vector<const PlayerLoopNode*> s_Invoked;
void RecordInvocation(const PlayerLoopNode& node)
{
    s_Invoked.push_back(&node);
}

TEST_F(PlayerLoopTest, ScriptDelegateNodesGoThroughTheManagedInvoker)
{
    std::vector<PlayerLoopNode> nodes = MakeNodes({{3, nullptr, nullptr}, {0, nullptr, nullptr}, {0, &s_VarA, nullptr},
                                                   {0, nullptr, nullptr}});
    nodes[1].m_ManagedDelegateMethod = reinterpret_cast<ScriptingMethodPtr>(&nodes);
    nodes[3].m_ManagedDelegateMethod = reinterpret_cast<ScriptingMethodPtr>(&nodes);

    s_Invoked.clear();
    ExecutePlayerLoopNode(nodes.data());
    EXPECT_TRUE(s_Invoked.empty());
    EXPECT_EQ(s_Ran, std::vector<int>{1});

    gPlayerLoopManagedInvoker = &RecordInvocation;
    s_Ran.clear();
    ExecutePlayerLoopNode(nodes.data());
    EXPECT_EQ(s_Invoked, (std::vector<const PlayerLoopNode*>{&nodes[1], &nodes[3]}));
    EXPECT_EQ(s_Ran, std::vector<int>{1});
}

TEST_F(PlayerLoopTest, LayoutCheckRejectsTreesWhoseSizesDoNotAddUp)
{
    const struct
    {
        const char* what;
        std::vector<uint64_t> sizes;
        bool valid;
    } kCases[] = {
        {"root alone", {0}, true},
        {"flat", {3, 0, 0, 0}, true},
        {"nested", {4, 2, 0, 0, 0}, true},
        {"root too small", {2, 0, 0, 0}, false},
        {"root too large", {4, 0, 0, 0}, false},
        {"child runs past its parent", {4, 1, 0, 2, 0}, false},
        {"child runs past the end", {3, 0, 5, 0}, false},
        {"huge size", {2, ~uint64_t(0), 0}, false},
    };
    for (const auto& c : kCases)
    {
        std::vector<PlayerLoopNode> nodes(c.sizes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i].m_SubtreeSize = c.sizes[i];
        EXPECT_EQ(IsValidPlayerLoopLayout(nodes.data(), nodes.size()), c.valid) << c.what;
    }
    EXPECT_FALSE(IsValidPlayerLoopLayout(nullptr, 0));
}

TEST_F(PlayerLoopTest, CustomLoopTakesOverAtTheNextRunAndShutdownRestoresTheDefault)
{
    gPlayerLoopCallbacks.Update.ScriptRunBehaviourUpdate = &Record<100>;
    PlayerLoop();
    const PlayerLoopNode* defaultRoot = GetCurrentPlayerLoopRoot();

    std::vector<PlayerLoopNode> custom = MakeNodes({{1, nullptr, nullptr}, {0, &s_VarA, nullptr}});
    ASSERT_TRUE(SetCustomPlayerLoop(custom.data(), custom.size()));
    EXPECT_EQ(GetCurrentPlayerLoopRoot(), defaultRoot); // not before the next run
    s_Ran.clear();
    PlayerLoop();
    EXPECT_EQ(s_Ran, std::vector<int>{1});

    // A second custom loop replaces the first one; the first one's buffer is freed at the swap.
    std::vector<PlayerLoopNode> second = MakeNodes({{2, nullptr, nullptr}, {0, &s_VarB, nullptr}, {0, &s_VarC, nullptr}});
    ASSERT_TRUE(SetCustomPlayerLoop(second.data(), second.size()));
    s_Ran.clear();
    PlayerLoop();
    EXPECT_EQ(s_Ran, (std::vector<int>{2, 3}));

    GlobalCallbacks::Get().engineShutdown.Invoke();
    EXPECT_EQ(GetPendingPlayerLoopRoot(), defaultRoot);
    s_Ran.clear();
    PlayerLoop();
    EXPECT_EQ(GetCurrentPlayerLoopRoot(), defaultRoot);
    EXPECT_EQ(s_Ran, std::vector<int>{100});
}

void InstallCustomLoopFromInside()
{
    static std::vector<PlayerLoopNode> s_Custom = MakeNodes({{1, nullptr, nullptr}, {0, &s_VarD, nullptr}});
    SetCustomPlayerLoop(s_Custom.data(), s_Custom.size());
}

TEST_F(PlayerLoopTest, CustomLoopInstalledDuringARunWaitsForTheNextRun)
{
    gPlayerLoopCallbacks.Update.ScriptRunBehaviourUpdate = &InstallCustomLoopFromInside;
    gPlayerLoopCallbacks.PostLateUpdate.ProfilerEndFrame = &Record<9>;
    PlayerLoop();
    EXPECT_EQ(s_Ran, std::vector<int>{9});
    s_Ran.clear();
    PlayerLoop();
    EXPECT_EQ(s_Ran, std::vector<int>{4});
}

TEST_F(PlayerLoopTest, BrokenCustomLoopIsRefusedAndTheCurrentLoopStays)
{
    PlayerLoop();
    std::vector<PlayerLoopNode> broken = MakeNodes({{2, nullptr, nullptr}, {0, &s_VarA, nullptr}});
    CapturedLog log;
    EXPECT_FALSE(SetCustomPlayerLoop(broken.data(), broken.size()));
    EXPECT_FALSE(SetCustomPlayerLoop(nullptr, 0));
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(GetPendingPlayerLoopRoot(), nullptr);
}

TEST_F(PlayerLoopTest, RunAfterCleanupRebuildsAndRegistersTheResetOnce)
{
    PlayerLoop();
    CleanupPlayerLoop();
    EXPECT_TRUE(GetDefaultPlayerLoopNodes().empty());
    EXPECT_EQ(GetCurrentPlayerLoopRoot(), nullptr);
    const uint32_t registered = GlobalCallbacks::Get().engineShutdown.GetNumRegistered();
    gPlayerLoopCallbacks.Update.ScriptRunBehaviourUpdate = &Record<5>;
    PlayerLoop();
    EXPECT_EQ(GetDefaultPlayerLoopNodes().size(), 120u);
    EXPECT_EQ(s_Ran, std::vector<int>{5});
    EXPECT_EQ(GlobalCallbacks::Get().engineShutdown.GetNumRegistered(), registered);
}

TEST_F(PlayerLoopTest, FreeingLentNodesLeavesThemAlone)
{
    PlayerLoopNode lent[2];
    lent[0].m_Name = "a name long enough to be allocated on the heap";
    PlayerLoopNodeArray nodes;
    nodes.assign_external(lent, lent + 2);
    FreePlayerLoopNodes(nodes);
    EXPECT_TRUE(nodes.empty());
    EXPECT_EQ(nodes.capacity(), 0u);
    EXPECT_EQ(lent[0].m_Name, "a name long enough to be allocated on the heap");

    PlayerLoopNodeArray owned;
    owned.resize_initialized(3);
    owned[1].m_Name = "another name long enough to be allocated";
    FreePlayerLoopNodes(owned);
    EXPECT_TRUE(owned.empty());
    EXPECT_EQ(owned.capacity(), 0u);
}
// A script runtime whose classes are the names it was asked for (kept alive by the test).
std::vector<std::string> s_LookedUp;
ScriptingClassPtr FindByName(const char* assembly, const char* ns, const char* name)
{
    if (std::string(assembly) != "DavorEngine.CoreModule.dll" || std::string(ns) != "DavorEngine.Experimental.PlayerLoop")
        return nullptr;
    if (std::string(name) == "PostLateUpdate/ProfilerEndFrame") // as if stripped
        return nullptr;
    s_LookedUp.push_back(name);
    return reinterpret_cast<ScriptingClassPtr>(s_LookedUp.size());
}

TEST_F(PlayerLoopTest, StepNodesCarryTheirScriptTypesWhenTheRuntimeKnowsThem)
{
    PlayerLoop();
    for (const PlayerLoopNode& node : GetDefaultPlayerLoopNodes())
        EXPECT_EQ(node.m_ManagedSystemType, nullptr); // no script runtime
    CleanupPlayerLoop();

    const ScriptingStaticCallRuntime runtime = {&FindByName, nullptr, nullptr, nullptr};
    SetScriptingStaticCallRuntime(&runtime);
    s_LookedUp.clear();
    PlayerLoop();
    SetScriptingStaticCallRuntime(nullptr);

    const PlayerLoopNodeArray& nodes = GetDefaultPlayerLoopNodes();
    const PlayerLoopNode& preloading = nodes[8 + kPlayerLoopEarlyUpdateUpdatePreloading - 5];
    ASSERT_NE(preloading.m_ManagedSystemType, nullptr);
    EXPECT_EQ(s_LookedUp[reinterpret_cast<uintptr_t>(preloading.m_ManagedSystemType) - 1], "EarlyUpdate/UpdatePreloading");
    EXPECT_EQ(nodes[119].m_ManagedSystemType, nullptr);
    EXPECT_EQ(nodes[0].m_ManagedSystemType, nullptr);
    EXPECT_EQ(s_LookedUp.size(), 111u);
}
} // namespace
