// The engine's frame: a flat tree of seven phases and their native update steps, run once per
// frame on the main thread by PlayerLoop(). Each step calls whatever function its callback
// variable holds; the core and the engine modules fill those variables, an empty one is a no-op.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

using PlayerLoopCallback = void (*)();
using PlayerLoopCondition = bool (*)();

// Every step's callback variable, reached by phase and step name:
//     gPlayerLoopCallbacks.FixedUpdate.PhysicsFixedUpdate = &MyPhysicsStep;   // fill
//     gPlayerLoopCallbacks.FixedUpdate.PhysicsFixedUpdate = nullptr;          // clear
// The loop reads each variable at every visit, so a change takes effect at the next visit.
struct PlayerLoopCallbacks
{
#define DAVOR_PLAYER_LOOP_PHASE_BEGIN(Phase) \
    struct Phase##Callbacks                  \
    {
#define DAVOR_PLAYER_LOOP_SYSTEM(Phase, System, FilledBy) PlayerLoopCallback System;
#define DAVOR_PLAYER_LOOP_PHASE_END(Phase) \
    }                                      \
    Phase;
#include "Runtime/Misc/PlayerLoopSystemList.h"
};
extern PlayerLoopCallbacks gPlayerLoopCallbacks;

enum PlayerLoopPhase : int32_t
{
#define DAVOR_PLAYER_LOOP_PHASE_BEGIN(Phase) kPlayerLoopPhase##Phase,
#include "Runtime/Misc/PlayerLoopSystemList.h"
    kPlayerLoopPhaseCount
};

// Index of each step in run order (0..111).
enum PlayerLoopSystemIndex : int32_t
{
#define DAVOR_PLAYER_LOOP_SYSTEM(Phase, System, FilledBy) kPlayerLoop##Phase##System,
#include "Runtime/Misc/PlayerLoopSystemList.h"
    kPlayerLoopSystemCount
};

// Who fills a step's callback variable.
enum class PlayerLoopFiller : uint8_t
{
    Core,   // RegisterCorePlayerLoopCallbacks
    Module, // an engine module when it registers
    None,   // nobody: the step does nothing
};

// The script-side types of the phases and steps: class "Phase" or nested class "Phase/System"
// of this namespace in this assembly.
inline constexpr const char* kPlayerLoopScriptAssembly = "DavorEngine.CoreModule.dll";
inline constexpr const char* kPlayerLoopScriptNamespace = "DavorEngine.Experimental.PlayerLoop";

// The root, the phases and the steps.
inline constexpr size_t kDefaultPlayerLoopNodeCount = 1 + kPlayerLoopPhaseCount + kPlayerLoopSystemCount;

struct PlayerLoopSystemInfo
{
    const char* name;      // "Phase/System"
    PlayerLoopPhase phase;
    PlayerLoopFiller filledBy;
    PlayerLoopCallback* variable;
};
// Null outside 0..kPlayerLoopSystemCount-1.
const PlayerLoopSystemInfo* GetPlayerLoopSystemInfo(int32_t index);
// "Initialization", "EarlyUpdate", ...; null outside the phase range.
const char* GetPlayerLoopPhaseName(int32_t phase);
// Steps in the phase; 0 outside the range.
int32_t GetPlayerLoopPhaseSystemCount(int32_t phase);

// One node of the flat tree. A node's children follow it directly; after each child come the
// nodes of that child's subtree, and m_SubtreeSize counts all of them.
struct PlayerLoopNode
{
    core::string m_Name;
    uint64_t m_SubtreeSize = 0;
    ScriptingClassPtr m_ManagedSystemType = nullptr;
    ScriptingGCHandle m_ManagedDelegateTarget;
    ScriptingMethodPtr m_ManagedDelegateMethod = nullptr;
    PlayerLoopCallback* m_NativeCallbackVariable = nullptr;
    PlayerLoopCondition m_LoopCondition = nullptr; // null: runs once per pass of its parent

    PlayerLoopNode() : m_Name(kMemString) {}
};

using PlayerLoopNodeArray = dynamic_array<PlayerLoopNode>;

// Calls a node's script delegate. Installed by the scripting bridge; while it is null, nodes
// that carry a script delegate do nothing.
using PlayerLoopManagedInvoker = void (*)(const PlayerLoopNode& node);
extern PlayerLoopManagedInvoker gPlayerLoopManagedInvoker;

// The play-mode flag as it was when the current run started.
extern bool IsPlayingThisFrame;

// The per-frame entry: runs the current loop once. A call from inside a run logs an error and
// does nothing.
void PlayerLoop();

// Builds the default loop (sized to kDefaultPlayerLoopNodeCount) and makes it current; registers
// the reset of custom loops with the engine-shutdown callbacks.
void InitDefaultPlayerLoop();
// Writes the default tree into the default node array, which must already hold its nodes. Each
// step node gets its script-side type when the script runtime knows it (null otherwise).
void BuildDefaultPlayerLoop();
// Runs a node's children (repeatedly while it has a loop condition that answers true).
void ExecutePlayerLoopNode(const PlayerLoopNode* node);
// Destroys every node and releases the storage; storage the array does not own is only dropped.
void FreePlayerLoopNodes(PlayerLoopNodeArray& nodes);
// Frees the default and custom loops; the next run builds the default loop again.
void CleanupPlayerLoop();
// One fixed step per pass of the FixedUpdate phase while the time manager can take one.
bool FixedUpdateLoopCondition();

// Whether nodes[0..count) satisfy the flat layout: node 0's subtree is the rest of the array and
// every node's subtree size is the sum over its children of 1 + the child's subtree size.
bool IsValidPlayerLoopLayout(const PlayerLoopNode* nodes, size_t count);
// Installs a copy of a custom loop; it becomes current at the start of the next run, never
// during one. Refuses (with an error) an empty array or one that breaks the flat layout.
bool SetCustomPlayerLoop(const PlayerLoopNode* nodes, size_t count);

// The default node array (empty before the first run and after clean-up) and the roots.
const PlayerLoopNodeArray& GetDefaultPlayerLoopNodes();
const PlayerLoopNode* GetCurrentPlayerLoopRoot();
const PlayerLoopNode* GetPendingPlayerLoopRoot();
