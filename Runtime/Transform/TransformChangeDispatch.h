// Tells the engine systems that depend on transforms which transforms changed. Up to 64 systems
// register for kinds of change; setters record per-node bits for the interested systems and
// queue the hierarchy; a system collects (and clears) its changes when it chooses, in parallel
// jobs over the queued hierarchies.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/dynamic_array.h"

enum TransformChangeKind
{
    ChangePosition = 0,
    ChangeRotation = 1,
    ChangeScale = 2,
    ChangeRendererGroup = 3,
    ChangeParent = 4,
    ChangeSiblingOrder = 5,
    ChangeAnimatedPhysics = 6,
    ChangeOwnValue = 7,
    kTransformChangeKindCount = 9,
};

inline constexpr uint32_t KindBit(TransformChangeKind kind) { return 1u << kind; }

typedef int32_t TransformChangeSystemHandle;
typedef uint32_t RuntimeTypeIndex;

// Receives up to 32 changed transforms and each one's changed bits within the collected systems.
// Runs on job workers, several blocks at once: append only to storage the callback owns.
typedef void (*TransformChangedCallback)(void* userData, uint32_t blockIndex, const TransformAccess* accesses, const uint64_t* changedMasks,
                                         uint32_t count);
typedef void (*TransformChangedCompletion)(void* userData);

class TransformChangeDispatch
{
public:
    static constexpr int kMaxSystems = 64;
    static constexpr uint32_t kBatchSize = 32;

    TransformChangeDispatch();

    TransformChangeSystemHandle RegisterSystem(const char* name, uint32_t kinds);
    // Interest of the system follows components of the class range [typeIndex,
    // typeIndex + descendantCount): every node whose game object carries one is interested.
    TransformChangeSystemHandle RegisterSystemForType(const char* name, RuntimeTypeIndex typeIndex, uint32_t descendantCount, uint32_t kinds);
    void UnregisterSystem(TransformChangeSystemHandle& system);

    uint64_t GetInterestMask(uint32_t kinds) const;
    uint64_t GetKindMask(TransformChangeKind kind) const { return m_KindMasks[kind]; }
    uint64_t GetChangedMask() const { return m_ChangedSystems; }
    uint64_t GetRegisteredMask() const { return m_RegisteredSystems; }
    const core::string& GetSystemName(int system) const { return m_SystemNames[system]; }
    // The system whose pending changes alone never queue a hierarchy.
    void SetExcludedSystem(TransformChangeSystemHandle system) { m_ExcludedSystem = system < 0 ? 0 : (uint64_t(1) << system); }
    uint64_t GetExcludedSystemMask() const { return m_ExcludedSystem; }

    void SetSystemInterested(TransformHierarchy& hierarchy, uint32_t node, TransformChangeSystemHandle system, bool on);
    bool IsSystemInterested(const TransformHierarchy& hierarchy, uint32_t node, TransformChangeSystemHandle system) const;

    void QueueChangedHierarchy(TransformHierarchy& hierarchy);
    void UnqueueHierarchy(TransformHierarchy& hierarchy);
    const dynamic_array<TransformHierarchy*>& GetQueue() const { return m_Queue; }

    void AddInterestForComponentType(TransformHierarchy& hierarchy, uint32_t node, RuntimeTypeIndex type);
    // The caller lists the classes of the game object's components, transforms left out.
    void RecomputeInterest(TransformHierarchy& hierarchy, uint32_t node, RuntimeTypeIndex ownType, const RuntimeTypeIndex* componentTypes,
                           uint32_t componentCount);
    void RemoveInterestForComponentType(TransformHierarchy& hierarchy, uint32_t node, RuntimeTypeIndex removedType, RuntimeTypeIndex ownType,
                                        const RuntimeTypeIndex* remainingTypes, uint32_t remainingCount);
    uint64_t GetTypeInterest(RuntimeTypeIndex type) const { return type < m_TypeInterest.size() ? m_TypeInterest[type] : 0; }

    void ForEachChangedTransform(uint64_t systems, TransformChangedCallback callback, void* userData, TransformChangedCompletion completion);
    uint32_t GetChangedTransforms(TransformChangeSystemHandle system, dynamic_array<TransformAccess>& out);
    uint32_t GetChangedTransforms(TransformChangeSystemHandle system, dynamic_array<TransformAccess>& out, dynamic_array<uint64_t>& masks);
    bool AnyTransformChanged(uint64_t systems);
    uint32_t CountChangedUpperBound(uint64_t systems);

    // The hierarchy's copies of the masks of kinds 7, 0, 1 and 2.
    void CopyCachedKindMasks(TransformHierarchy& hierarchy) const;

private:
    uint64_t m_ChangedSystems;
    dynamic_array<TransformHierarchy*> m_Queue;
    uint64_t m_KindMasks[kTransformChangeKindCount];
    uint64_t m_RegisteredSystems;
    core::string m_SystemNames[kMaxSystems];
    uint64_t m_TypeFollowingSystems;
    dynamic_array<uint64_t> m_TypeInterest; // indexed by runtime type index
    uint64_t m_ExcludedSystem;
};

// The process-wide dispatcher: created at start-up before any system registers, destroyed at
// shutdown after they have unregistered. Null outside that span.
TransformChangeDispatch* GetTransformChangeDispatch();
void InitializeTransformChangeDispatch();
void CleanupTransformChangeDispatch();

// Copies the job fences of the hierarchies in order, skipping null fences and repeats of the one
// copied last, and clears each hierarchy's fence. Returns the number copied.
uint32_t GatherHierarchyFences(TransformHierarchy* const* hierarchies, uint32_t count, JobFence* outFences);

struct HierarchyRange
{
    uint32_t start;
    uint32_t length;
    uint32_t rangeCount;
};
// Splits hierarchy pointers (equal ones adjacent) into about `rangesWanted` ranges without
// splitting the run of one hierarchy; leading nulls are skipped. Returns the number of ranges.
uint32_t SplitRangesByHierarchy(TransformHierarchy* const* hierarchies, uint32_t count, uint32_t rangesWanted, HierarchyRange* outRanges);
