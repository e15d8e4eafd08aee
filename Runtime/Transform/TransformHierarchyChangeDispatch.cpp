#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
TransformHierarchyChangeDispatch* s_HierarchyChangeDispatch = nullptr;
}

TransformHierarchyChangeDispatch* GetTransformHierarchyChangeDispatch() { return s_HierarchyChangeDispatch; }

void InitializeTransformHierarchyChangeDispatch()
{
    if (s_HierarchyChangeDispatch == nullptr)
        s_HierarchyChangeDispatch = DAVOR_NEW(TransformHierarchyChangeDispatch, kMemTransform)();
}

void CleanupTransformHierarchyChangeDispatch()
{
    DAVOR_DELETE(s_HierarchyChangeDispatch, kMemTransform);
    s_HierarchyChangeDispatch = nullptr;
}

TransformHierarchyChangeDispatch::TransformHierarchyChangeDispatch()
    : m_RegisteredSystems(0), m_TypeFollowingSystems(0), m_TypeInterest(kMemTransform)
{
    for (System& system : m_Systems)
    {
        system.kinds = 0;
        system.callback = nullptr;
    }
}

TransformHierarchyChangeSystemHandle TransformHierarchyChangeDispatch::RegisterSystem(const char* name, uint32_t kinds,
                                                                                      TransformHierarchyChangeCallback callback)
{
    for (int i = 0; i < kMaxSystems; ++i)
    {
        if (m_Systems[i].kinds != 0)
            continue;
        m_Systems[i].kinds = kinds;
        m_Systems[i].callback = callback;
        m_Systems[i].name = name;
        m_RegisteredSystems |= 1u << i;
        return i;
    }
    ErrorString("TransformHierarchyChangeDispatch only supports up to 31 systems");
    return -1;
}

TransformHierarchyChangeSystemHandle TransformHierarchyChangeDispatch::RegisterSystemForType(const char* name, RuntimeTypeIndex typeIndex,
                                                                                             uint32_t descendantCount, uint32_t kinds,
                                                                                             TransformHierarchyChangeCallback callback)
{
    TransformHierarchyChangeSystemHandle system = RegisterSystem(name, kinds, callback);
    if (system < 0)
        return system;
    uint32_t bit = 1u << system;
    m_TypeFollowingSystems |= bit;
    if (m_TypeInterest.size() < typeIndex + descendantCount)
        m_TypeInterest.resize_initialized(typeIndex + descendantCount, 0);
    for (uint32_t i = 0; i < descendantCount; ++i)
        m_TypeInterest[typeIndex + i] |= bit;
    return system;
}

void TransformHierarchyChangeDispatch::UnregisterSystem(TransformHierarchyChangeSystemHandle& system)
{
    if (system < 0 || system >= kMaxSystems)
        return;
    uint32_t bit = 1u << system;
    m_RegisteredSystems &= ~bit;
    m_Systems[system].kinds = 0;
    m_Systems[system].callback = nullptr;
    m_Systems[system].name.clear();
    for (uint32_t& entry : m_TypeInterest)
        entry &= ~bit;
    m_TypeFollowingSystems &= ~bit;
    system = -1;
}

void TransformHierarchyChangeDispatch::SetSystemInterested(TransformHierarchy& hierarchy, uint32_t node, TransformHierarchyChangeSystemHandle system,
                                                           bool on)
{
    if (system < 0)
        return;
    if (on)
        hierarchy.hierarchySystemInterested[node] |= 1u << system;
    else
        hierarchy.hierarchySystemInterested[node] &= ~(1u << system);
}

bool TransformHierarchyChangeDispatch::IsSystemInterested(const TransformHierarchy& hierarchy, uint32_t node,
                                                          TransformHierarchyChangeSystemHandle system) const
{
    return system >= 0 && (hierarchy.hierarchySystemInterested[node] & (1u << system)) != 0;
}

void TransformHierarchyChangeDispatch::AddInterestForComponentType(TransformHierarchy& hierarchy, uint32_t node, RuntimeTypeIndex type)
{
    hierarchy.hierarchySystemInterested[node] |= GetTypeInterest(type);
}

void TransformHierarchyChangeDispatch::RecomputeInterest(TransformHierarchy& hierarchy, uint32_t node, RuntimeTypeIndex ownType,
                                                         const RuntimeTypeIndex* componentTypes, uint32_t componentCount)
{
    uint32_t interested = (hierarchy.hierarchySystemInterested[node] & ~m_TypeFollowingSystems) | GetTypeInterest(ownType);
    for (uint32_t i = 0; i < componentCount; ++i)
        interested |= GetTypeInterest(componentTypes[i]);
    hierarchy.hierarchySystemInterested[node] = interested;
}

void TransformHierarchyChangeDispatch::RemoveInterestForComponentType(TransformHierarchy& hierarchy, uint32_t node, RuntimeTypeIndex removedType,
                                                                      RuntimeTypeIndex ownType, const RuntimeTypeIndex* remainingTypes,
                                                                      uint32_t remainingCount)
{
    if (GetTypeInterest(removedType) != 0)
        RecomputeInterest(hierarchy, node, ownType, remainingTypes, remainingCount);
}

template <typename ForEachNode>
void TransformHierarchyChangeDispatch::Dispatch(TransformHierarchy& hierarchy, uint32_t nodeCount, uint32_t kinds, ForEachNode forEachNode)
{
    if (nodeCount == 0)
        return;
    // One buffer, sized once, serves every slot; only large sets leave the stack.
    TransformAccess stackBuffer[kStackBufferSize];
    dynamic_array<TransformAccess> heapBuffer(kMemTempAlloc);
    TransformAccess* buffer = stackBuffer;
    if (nodeCount > kStackBufferSize)
    {
        heapBuffer.resize_uninitialized(nodeCount);
        buffer = heapBuffer.data();
    }
    for (int slot = 0; slot < kMaxSystems; ++slot)
    {
        const System& system = m_Systems[slot];
        if ((system.kinds & kinds) == 0 || system.callback == nullptr)
            continue;
        uint32_t bit = 1u << slot;
        uint32_t count = 0;
        forEachNode([&](uint32_t node) {
            if (hierarchy.hierarchySystemInterested[node] & bit)
                buffer[count++] = TransformAccess{&hierarchy, node};
        });
        if (count > 0)
            system.callback(buffer, count);
    }
}

void TransformHierarchyChangeDispatch::DispatchToNode(TransformHierarchy& hierarchy, uint32_t node, uint32_t kinds)
{
    Dispatch(hierarchy, 1, kinds, [&](auto visit) { visit(node); });
}

void TransformHierarchyChangeDispatch::DispatchToSubtree(TransformHierarchy& hierarchy, uint32_t node, uint32_t kinds)
{
    uint32_t size = hierarchy.deepChildCount[node];
    Dispatch(hierarchy, size, kinds, [&](auto visit) {
        int32_t at = int32_t(node);
        for (uint32_t i = 0; i < size && at != -1; ++i, at = hierarchy.nextIndices[at])
            visit(uint32_t(at));
    });
}

void TransformHierarchyChangeDispatch::DispatchToAncestors(TransformHierarchy& hierarchy, int32_t node, uint32_t kinds)
{
    if (node < 0)
        return;
    uint32_t depth = 0;
    for (uint32_t at = uint32_t(node); at != kInvalidNodeIndex; at = hierarchy.parentIndices[at])
        ++depth;
    Dispatch(hierarchy, depth, kinds, [&](auto visit) {
        for (uint32_t at = uint32_t(node); at != kInvalidNodeIndex; at = hierarchy.parentIndices[at])
            visit(at);
    });
}
