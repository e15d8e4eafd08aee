#include "Runtime/Misc/PlayerLoop.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"

PlayerLoopCallbacks gPlayerLoopCallbacks = {};
PlayerLoopManagedInvoker gPlayerLoopManagedInvoker = nullptr;
bool IsPlayingThisFrame = false;

namespace
{
constexpr PlayerLoopSystemInfo kSystems[kPlayerLoopSystemCount] = {
#define DAVOR_PLAYER_LOOP_SYSTEM(Phase, System, FilledBy) \
    {#Phase "/" #System, kPlayerLoopPhase##Phase, PlayerLoopFiller::FilledBy, &gPlayerLoopCallbacks.Phase.System},
#include "Runtime/Misc/PlayerLoopSystemList.h"
};

constexpr const char* kPhaseNames[kPlayerLoopPhaseCount] = {
#define DAVOR_PLAYER_LOOP_PHASE_BEGIN(Phase) #Phase,
#include "Runtime/Misc/PlayerLoopSystemList.h"
};

constexpr int32_t kPhaseSystemCounts[kPlayerLoopPhaseCount] = {
#define DAVOR_PLAYER_LOOP_PHASE_BEGIN(Phase) 0
#define DAVOR_PLAYER_LOOP_SYSTEM(Phase, System, FilledBy) +1
#define DAVOR_PLAYER_LOOP_PHASE_END(Phase) ,
#include "Runtime/Misc/PlayerLoopSystemList.h"
};

// Owned by the main thread; nothing here is locked.
struct PlayerLoopState
{
    PlayerLoopNodeArray defaultNodes{kMemDynamicArray};
    const PlayerLoopNode* currentRoot = nullptr;
    const PlayerLoopNode* pendingRoot = nullptr;
    PlayerLoopNodeArray customNodes[2] = {PlayerLoopNodeArray(kMemDynamicArray), PlayerLoopNodeArray(kMemDynamicArray)};
    int customIndex = 0;
    bool running = false;
};

PlayerLoopState s_State;

// The loops hold engine memory, so they go with the other engine statics at shutdown.
StaticInitRegistration s_PlayerLoopStatics(nullptr, [](void*) { CleanupPlayerLoop(); });

// Clears the recursion flag on every way out of a run.
struct RunningScope
{
    RunningScope() { s_State.running = true; }
    ~RunningScope() { s_State.running = false; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
};

// Engine shutdown: custom loops go; the next run starts from the default loop again.
void ResetPlayerLoopToDefault()
{
    FreePlayerLoopNodes(s_State.customNodes[0]);
    FreePlayerLoopNodes(s_State.customNodes[1]);
    s_State.pendingRoot = s_State.defaultNodes.empty() ? nullptr : &s_State.defaultNodes[0];
}

// Checks the subtree of nodes[index] and returns the index just past it, or 0 when it is broken.
size_t ValidateSubtree(const PlayerLoopNode* nodes, size_t count, size_t index)
{
    const size_t end = index + 1 + nodes[index].m_SubtreeSize;
    if (nodes[index].m_SubtreeSize > count || end > count)
        return 0;
    size_t child = index + 1;
    while (child < end)
    {
        child = ValidateSubtree(nodes, count, child);
        if (child == 0 || child > end)
            return 0;
    }
    return end;
}
} // namespace

const PlayerLoopSystemInfo* GetPlayerLoopSystemInfo(int32_t index)
{
    if (index < 0 || index >= kPlayerLoopSystemCount)
        return nullptr;
    return &kSystems[index];
}

const char* GetPlayerLoopPhaseName(int32_t phase)
{
    if (phase < 0 || phase >= kPlayerLoopPhaseCount)
        return nullptr;
    return kPhaseNames[phase];
}

int32_t GetPlayerLoopPhaseSystemCount(int32_t phase)
{
    if (phase < 0 || phase >= kPlayerLoopPhaseCount)
        return 0;
    return kPhaseSystemCounts[phase];
}

void PlayerLoop()
{
    if (s_State.running)
    {
        ErrorString("An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. "
                    "Please contact Customer Support with a sample project so that we can reproduce the problem and "
                    "troubleshoot it.");
        return;
    }
    RunningScope running;

    IsPlayingThisFrame = IsWorldPlaying();

    // Loops are swapped only here, between runs, so a loop is never replaced while it runs.
    if (s_State.pendingRoot != nullptr)
    {
        s_State.customIndex = 1 - s_State.customIndex;
        FreePlayerLoopNodes(s_State.customNodes[s_State.customIndex]);
        s_State.currentRoot = s_State.pendingRoot;
        s_State.pendingRoot = nullptr;
    }

    if (s_State.defaultNodes.empty())
        InitDefaultPlayerLoop();

    ExecutePlayerLoopNode(s_State.currentRoot);
}

void InitDefaultPlayerLoop()
{
    s_State.defaultNodes.resize_initialized(kDefaultPlayerLoopNodeCount);
    BuildDefaultPlayerLoop();
    s_State.currentRoot = &s_State.defaultNodes[0];
    // A rebuild after clean-up must not register the reset a second time.
    CallbackArray<>& shutdown = GlobalCallbacks::Get().engineShutdown;
    if (!shutdown.IsRegistered(&ResetPlayerLoopToDefault))
        shutdown.Register(&ResetPlayerLoopToDefault);
}

void BuildDefaultPlayerLoop()
{
    PlayerLoopNodeArray& nodes = s_State.defaultNodes;
    if (nodes.size() < kDefaultPlayerLoopNodeCount)
        return;

    PlayerLoopNode& root = nodes[0];
    root = PlayerLoopNode();
    root.m_SubtreeSize = kDefaultPlayerLoopNodeCount - 1;

    size_t at = 1;
    int32_t system = 0;
    for (int32_t phase = 0; phase < kPlayerLoopPhaseCount; ++phase)
    {
        PlayerLoopNode& phaseNode = nodes[at++];
        phaseNode = PlayerLoopNode();
        phaseNode.m_SubtreeSize = static_cast<uint64_t>(kPhaseSystemCounts[phase]);
        if (phase == kPlayerLoopPhaseFixedUpdate)
            phaseNode.m_LoopCondition = &FixedUpdateLoopCondition;
        for (int32_t i = 0; i < kPhaseSystemCounts[phase]; ++i, ++system)
        {
            PlayerLoopNode& systemNode = nodes[at++];
            systemNode = PlayerLoopNode();
            systemNode.m_NativeCallbackVariable = kSystems[system].variable;
            systemNode.m_ManagedSystemType =
                FindScriptingClassInAssembly(kPlayerLoopScriptAssembly, kPlayerLoopScriptNamespace, kSystems[system].name);
        }
    }
}

void ExecutePlayerLoopNode(const PlayerLoopNode* node)
{
    for (;;)
    {
        if (node->m_LoopCondition != nullptr && !node->m_LoopCondition())
            return;

        const PlayerLoopNode* child = node + 1;
        // The size is re-read at every step: a step may change the tree it runs in.
        for (uint64_t visited = 0; visited < node->m_SubtreeSize; ++visited, ++child)
        {
            if (child->m_NativeCallbackVariable != nullptr)
            {
                if (PlayerLoopCallback callback = *child->m_NativeCallbackVariable)
                    callback();
            }
            else if (child->m_ManagedDelegateMethod != nullptr)
            {
                if (gPlayerLoopManagedInvoker != nullptr)
                    gPlayerLoopManagedInvoker(*child);
            }
            else
            {
                ExecutePlayerLoopNode(child);
                visited += child->m_SubtreeSize;
                child += child->m_SubtreeSize;
            }
        }

        if (node->m_LoopCondition == nullptr)
            return;
    }
}

void FreePlayerLoopNodes(PlayerLoopNodeArray& nodes)
{
    if (nodes.owns_data())
    {
        nodes.clear_dealloc();
        return;
    }
    // Lent storage is not ours to destroy or free.
    nodes = PlayerLoopNodeArray(nodes.get_memory_label());
}

void CleanupPlayerLoop()
{
    FreePlayerLoopNodes(s_State.defaultNodes);
    s_State.currentRoot = nullptr;
    s_State.pendingRoot = nullptr;
    FreePlayerLoopNodes(s_State.customNodes[0]);
    FreePlayerLoopNodes(s_State.customNodes[1]);
    s_State.customIndex = 0;
}

bool FixedUpdateLoopCondition()
{
    // Without a time manager there is no fixed time to step.
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr && time->StepFixedTime();
}

bool IsValidPlayerLoopLayout(const PlayerLoopNode* nodes, size_t count)
{
    if (nodes == nullptr || count == 0 || nodes[0].m_SubtreeSize != count - 1)
        return false;
    return ValidateSubtree(nodes, count, 0) == count;
}

bool SetCustomPlayerLoop(const PlayerLoopNode* nodes, size_t count)
{
    if (!IsValidPlayerLoopLayout(nodes, count))
    {
        ErrorString("The player loop was not changed: the given nodes do not form one tree.");
        return false;
    }
    // The buffer at the current index never holds the running loop (see PlayerLoop).
    PlayerLoopNodeArray& buffer = s_State.customNodes[s_State.customIndex];
    FreePlayerLoopNodes(buffer);
    buffer.assign(nodes, nodes + count);
    s_State.pendingRoot = &buffer[0];
    return true;
}

const PlayerLoopNodeArray& GetDefaultPlayerLoopNodes()
{
    return s_State.defaultNodes;
}

const PlayerLoopNode* GetCurrentPlayerLoopRoot()
{
    return s_State.currentRoot;
}

const PlayerLoopNode* GetPendingPlayerLoopRoot()
{
    return s_State.pendingRoot;
}
