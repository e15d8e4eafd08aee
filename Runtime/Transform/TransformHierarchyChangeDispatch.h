// Tells up to 31 registered systems about structural changes of transform trees: nodes that got
// new numbers or a new hierarchy, changed children, a new parent, destruction, replacement of
// the transform object, dissolution. Callbacks run at once on the main thread with the
// TransformAccess of every interested node.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/dynamic_array.h"

enum HierarchyChangeKind : uint32_t
{
    HierarchyChangeNodeMoved = 1,
    HierarchyChangeChildren = 2,
    HierarchyChangeParent = 4,
    HierarchyChangeDestroyed = 8,
    HierarchyChangeReplaced = 16,
    HierarchyChangeDissolved = 32,
};

typedef int32_t TransformHierarchyChangeSystemHandle;
typedef uint32_t RuntimeTypeIndex;
typedef void (*TransformHierarchyChangeCallback)(const TransformAccess* accesses, uint32_t count);

class TransformHierarchyChangeDispatch
{
public:
    static constexpr int kMaxSystems = 31;
    // Accesses for one callback stay on the stack up to this many nodes.
    static constexpr uint32_t kStackBufferSize = 124;

    TransformHierarchyChangeDispatch();

    TransformHierarchyChangeSystemHandle RegisterSystem(const char* name, uint32_t kinds, TransformHierarchyChangeCallback callback);
    TransformHierarchyChangeSystemHandle RegisterSystemForType(const char* name, RuntimeTypeIndex typeIndex, uint32_t descendantCount,
                                                               uint32_t kinds, TransformHierarchyChangeCallback callback);
    void UnregisterSystem(TransformHierarchyChangeSystemHandle& system);

    void SetSystemInterested(TransformHierarchy& hierarchy, uint32_t node, TransformHierarchyChangeSystemHandle system, bool on);
    bool IsSystemInterested(const TransformHierarchy& hierarchy, uint32_t node, TransformHierarchyChangeSystemHandle system) const;

    void AddInterestForComponentType(TransformHierarchy& hierarchy, uint32_t node, RuntimeTypeIndex type);
    // The caller lists the classes of the game object's components, transforms left out.
    void RecomputeInterest(TransformHierarchy& hierarchy, uint32_t node, RuntimeTypeIndex ownType, const RuntimeTypeIndex* componentTypes,
                           uint32_t componentCount);
    void RemoveInterestForComponentType(TransformHierarchy& hierarchy, uint32_t node, RuntimeTypeIndex removedType, RuntimeTypeIndex ownType,
                                        const RuntimeTypeIndex* remainingTypes, uint32_t remainingCount);
    uint32_t GetTypeInterest(RuntimeTypeIndex type) const { return type < m_TypeInterest.size() ? m_TypeInterest[type] : 0; }

    void DispatchToNode(TransformHierarchy& hierarchy, uint32_t node, uint32_t kinds);
    void DispatchToSubtree(TransformHierarchy& hierarchy, uint32_t node, uint32_t kinds);
    // The node and its ancestors, from the node upwards; node -1 calls nothing.
    void DispatchToAncestors(TransformHierarchy& hierarchy, int32_t node, uint32_t kinds);

    uint32_t GetRegisteredMask() const { return m_RegisteredSystems; }

private:
    struct System
    {
        uint32_t kinds;
        TransformHierarchyChangeCallback callback;
        core::string name;
    };
    template <typename ForEachNode>
    void Dispatch(TransformHierarchy& hierarchy, uint32_t nodeCount, uint32_t kinds, ForEachNode forEachNode);

    uint32_t m_RegisteredSystems;
    System m_Systems[kMaxSystems];
    uint32_t m_TypeFollowingSystems;
    dynamic_array<uint32_t> m_TypeInterest; // indexed by runtime type index
};

TransformHierarchyChangeDispatch* GetTransformHierarchyChangeDispatch();
void InitializeTransformHierarchyChangeDispatch();
void CleanupTransformHierarchyChangeDispatch();
