#include "Runtime/Transform/TransformChangeDispatch.h"

#include <atomic>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace
{
TransformChangeDispatch* s_TransformChangeDispatch = nullptr;
}

TransformChangeDispatch* GetTransformChangeDispatch() { return s_TransformChangeDispatch; }

void InitializeTransformChangeDispatch()
{
    if (s_TransformChangeDispatch == nullptr)
        s_TransformChangeDispatch = DAVOR_NEW(TransformChangeDispatch, kMemTransform)();
}

void CleanupTransformChangeDispatch()
{
    DAVOR_DELETE(s_TransformChangeDispatch, kMemTransform);
    s_TransformChangeDispatch = nullptr;
}

TransformChangeDispatch::TransformChangeDispatch()
    : m_ChangedSystems(0), m_Queue(kMemTransform), m_RegisteredSystems(0), m_TypeFollowingSystems(0), m_TypeInterest(kMemTransform),
      m_ExcludedSystem(0)
{
    for (uint64_t& mask : m_KindMasks)
        mask = 0;
}

TransformChangeSystemHandle TransformChangeDispatch::RegisterSystem(const char* name, uint32_t kinds)
{
    if (m_RegisteredSystems == ~uint64_t(0))
    {
        ErrorString(FormatString("Only up to %d systems are supported in TransformChangeDispatch", kMaxSystems));
        return -1;
    }
    int system = __builtin_ctzll(~m_RegisteredSystems);
    uint64_t bit = uint64_t(1) << system;
    m_RegisteredSystems |= bit;
    m_SystemNames[system] = name;
    for (int kind = 0; kind < kTransformChangeKindCount; ++kind)
        if (kinds & (1u << kind))
            m_KindMasks[kind] |= bit;
    return system;
}

TransformChangeSystemHandle TransformChangeDispatch::RegisterSystemForType(const char* name, RuntimeTypeIndex typeIndex, uint32_t descendantCount,
                                                                           uint32_t kinds)
{
    TransformChangeSystemHandle system = RegisterSystem(name, kinds);
    if (system < 0)
        return system;
    uint64_t bit = uint64_t(1) << system;
    m_TypeFollowingSystems |= bit;
    if (m_TypeInterest.size() < typeIndex + descendantCount)
        m_TypeInterest.resize_initialized(typeIndex + descendantCount, 0);
    for (uint32_t i = 0; i < descendantCount; ++i)
        m_TypeInterest[typeIndex + i] |= bit;
    return system;
}

void TransformChangeDispatch::UnregisterSystem(TransformChangeSystemHandle& system)
{
    if (system < 0 || system >= kMaxSystems)
        return;
    uint64_t bit = uint64_t(1) << system;
    m_SystemNames[system].clear();
    m_RegisteredSystems &= ~bit;
    m_ChangedSystems &= ~bit;
    if (m_TypeFollowingSystems & bit)
    {
        for (uint64_t& entry : m_TypeInterest)
            entry &= ~bit;
        m_TypeFollowingSystems &= ~bit;
    }
    for (uint64_t& mask : m_KindMasks)
        mask &= ~bit;
    if (m_ExcludedSystem == bit)
        m_ExcludedSystem = 0;
    system = -1;
}

uint64_t TransformChangeDispatch::GetInterestMask(uint32_t kinds) const
{
    uint64_t mask = 0;
    for (int kind = 0; kind < kTransformChangeKindCount; ++kind)
        if (kinds & (1u << kind))
            mask |= m_KindMasks[kind];
    return mask;
}

void TransformChangeDispatch::CopyCachedKindMasks(TransformHierarchy& hierarchy) const
{
    hierarchy.cachedKindMasks[kCachedOwnValueMask] = m_KindMasks[ChangeOwnValue];
    hierarchy.cachedKindMasks[kCachedPositionMask] = m_KindMasks[ChangePosition];
    hierarchy.cachedKindMasks[kCachedRotationMask] = m_KindMasks[ChangeRotation];
    hierarchy.cachedKindMasks[kCachedScaleMask] = m_KindMasks[ChangeScale];
}

void TransformChangeDispatch::SetSystemInterested(TransformHierarchy& hierarchy, uint32_t node, TransformChangeSystemHandle system, bool on)
{
    if (system < 0)
        return;
    CopyCachedKindMasks(hierarchy);
    uint64_t bit = uint64_t(1) << system;
    if (on)
    {
        hierarchy.systemInterested[node] |= bit;
        hierarchy.combinedSystemInterest |= bit;
    }
    else
    {
        hierarchy.systemInterested[node] &= ~bit;
        hierarchy.systemChanged[node] &= ~bit;
    }
}

bool TransformChangeDispatch::IsSystemInterested(const TransformHierarchy& hierarchy, uint32_t node, TransformChangeSystemHandle system) const
{
    return system >= 0 && (hierarchy.systemInterested[node] & (uint64_t(1) << system)) != 0;
}

void TransformChangeDispatch::QueueChangedHierarchy(TransformHierarchy& hierarchy)
{
    m_ChangedSystems |= hierarchy.combinedSystemChanged;
    if (hierarchy.changeDispatchIndex == -1 && (hierarchy.combinedSystemChanged & ~m_ExcludedSystem) != 0)
    {
        hierarchy.changeDispatchIndex = int32_t(m_Queue.size());
        m_Queue.push_back(&hierarchy);
    }
}

void TransformChangeDispatch::UnqueueHierarchy(TransformHierarchy& hierarchy)
{
    int32_t position = hierarchy.changeDispatchIndex;
    if (position < 0)
        return;
    TransformHierarchy* lastQueued = m_Queue.back();
    m_Queue[position] = lastQueued;
    lastQueued->changeDispatchIndex = position;
    m_Queue.pop_back();
    hierarchy.changeDispatchIndex = -1;
}

void TransformChangeDispatch::AddInterestForComponentType(TransformHierarchy& hierarchy, uint32_t node, RuntimeTypeIndex type)
{
    uint64_t entry = GetTypeInterest(type);
    if (entry == 0)
        return;
    hierarchy.systemInterested[node] |= entry;
    hierarchy.combinedSystemInterest |= entry;
}

void TransformChangeDispatch::RecomputeInterest(TransformHierarchy& hierarchy, uint32_t node, RuntimeTypeIndex ownType,
                                                const RuntimeTypeIndex* componentTypes, uint32_t componentCount)
{
    uint64_t interested = (hierarchy.systemInterested[node] & ~m_TypeFollowingSystems) | GetTypeInterest(ownType);
    for (uint32_t i = 0; i < componentCount; ++i)
        interested |= GetTypeInterest(componentTypes[i]);
    hierarchy.systemInterested[node] = interested;
    hierarchy.systemChanged[node] &= interested;
    hierarchy.combinedSystemInterest |= interested;
}

void TransformChangeDispatch::RemoveInterestForComponentType(TransformHierarchy& hierarchy, uint32_t node, RuntimeTypeIndex removedType,
                                                             RuntimeTypeIndex ownType, const RuntimeTypeIndex* remainingTypes, uint32_t remainingCount)
{
    if (GetTypeInterest(removedType) != 0)
        RecomputeInterest(hierarchy, node, ownType, remainingTypes, remainingCount);
}

namespace
{
struct CollectJob;

struct CollectBlock
{
    CollectJob* job;
    uint32_t index;
    uint32_t start;
    uint32_t length;
    uint32_t kept;
};

struct CollectJob
{
    uint64_t systems;
    uint64_t excluded;
    TransformHierarchy** queue;
    TransformChangedCallback callback;
    void* userData;
    CollectBlock blocks[kMaxBlockRanges];
};

void CollectBlockJob(void* data)
{
    CollectBlock& block = *static_cast<CollectBlock*>(data);
    const CollectJob& job = *block.job;
    TransformAccess accesses[TransformChangeDispatch::kBatchSize];
    uint64_t masks[TransformChangeDispatch::kBatchSize];
    uint32_t batched = 0;
    block.kept = 0;
    for (uint32_t q = block.start; q < block.start + block.length; ++q)
    {
        TransformHierarchy& hierarchy = *job.queue[q];
        uint64_t relevant = hierarchy.combinedSystemChanged & ~job.excluded;
        if (relevant & job.systems)
        {
            uint32_t count = hierarchy.deepChildCount[0];
            int32_t node = 0;
            for (uint32_t i = 0; i < count; ++i, node = hierarchy.nextIndices[node])
            {
                uint64_t changed = hierarchy.systemChanged[node] & job.systems;
                if (changed == 0)
                    continue;
                hierarchy.systemChanged[node] &= ~job.systems;
                accesses[batched] = TransformAccess{&hierarchy, uint32_t(node)};
                masks[batched] = changed;
                if (++batched == TransformChangeDispatch::kBatchSize)
                {
                    job.callback(job.userData, block.index, accesses, masks, batched);
                    batched = 0;
                }
            }
            relevant &= ~job.systems;
            hierarchy.combinedSystemChanged = relevant;
        }
        if (relevant != 0)
        {
            job.queue[block.start + block.kept] = &hierarchy;
            ++block.kept;
        }
        else
        {
            hierarchy.changeDispatchIndex = -1;
        }
    }
    if (batched > 0)
        job.callback(job.userData, block.index, accesses, masks, batched);
}
}

void TransformChangeDispatch::ForEachChangedTransform(uint64_t systems, TransformChangedCallback callback, void* userData,
                                                      TransformChangedCompletion completion)
{
    if ((systems & m_ChangedSystems) == 0 || m_Queue.empty())
    {
        if (completion != nullptr)
            completion(userData);
        return;
    }

    BlockRange ranges[kMaxBlockRanges];
    int32_t blockCount = ConfigureBlockRanges(ranges, int32_t(m_Queue.size()), 1);
    CollectJob* job = DAVOR_NEW(CollectJob, kMemTempJobAlloc)();
    job->systems = systems;
    job->excluded = m_ExcludedSystem;
    job->queue = m_Queue.data();
    job->callback = callback;
    job->userData = userData;

    JobFence blockFences[kMaxBlockRanges];
    {
        JobBatchDispatcher dispatcher(kJobScheduleNoDefaultDependency);
        dynamic_array<JobFence> hierarchyFences(kMemTempAlloc);
        for (int32_t b = 0; b < blockCount; ++b)
        {
            CollectBlock& block = job->blocks[b];
            block.job = job;
            block.index = uint32_t(b);
            block.start = uint32_t(ranges[b].startIndex);
            block.length = uint32_t(ranges[b].rangeSize);
            block.kept = 0;
            hierarchyFences.resize_initialized(block.length);
            uint32_t fenceCount = GatherHierarchyFences(job->queue + block.start, block.length, hierarchyFences.data());
            JobFence dependency;
            if (fenceCount > 0)
                CombineJobFences(dependency, &dispatcher, hierarchyFences.data(), fenceCount);
            dispatcher.ScheduleJobDepends(blockFences[b], CollectBlockJob, &block, dependency);
        }
        dispatcher.KickJobs();
    }
    m_ChangedSystems &= ~systems;
    SyncFences(blockFences, uint32_t(blockCount));

    // Close the gaps the blocks left; the queue is only changed here, on the calling thread.
    uint32_t kept = 0;
    for (int32_t b = 0; b < blockCount; ++b)
    {
        const CollectBlock& block = job->blocks[b];
        for (uint32_t i = 0; i < block.kept; ++i)
            m_Queue[kept++] = m_Queue[block.start + i];
    }
    m_Queue.resize_uninitialized(kept);
    for (uint32_t i = 0; i < kept; ++i)
        m_Queue[i]->changeDispatchIndex = int32_t(i);
    DAVOR_DELETE(job, kMemTempJobAlloc);

    if (completion != nullptr)
        completion(userData);
}

namespace
{
struct ChangedOutput
{
    TransformAccess* accesses;
    uint64_t* masks;
    uint32_t capacity;
    std::atomic<uint32_t> written;
};

void AppendChanged(void* userData, uint32_t, const TransformAccess* accesses, const uint64_t* masks, uint32_t count)
{
    ChangedOutput& output = *static_cast<ChangedOutput*>(userData);
    uint32_t at = output.written.fetch_add(count, std::memory_order_relaxed);
    for (uint32_t i = 0; i < count && at + i < output.capacity; ++i)
    {
        output.accesses[at + i] = accesses[i];
        if (output.masks != nullptr)
            output.masks[at + i] = masks[i];
    }
}

void CountChanged(void* userData, uint32_t, const TransformAccess*, const uint64_t*, uint32_t count)
{
    static_cast<std::atomic<uint32_t>*>(userData)->fetch_add(count, std::memory_order_relaxed);
}
}

uint32_t TransformChangeDispatch::GetChangedTransforms(TransformChangeSystemHandle system, dynamic_array<TransformAccess>& out)
{
    dynamic_array<uint64_t> masks(kMemTempAlloc);
    out.clear();
    if (system < 0)
        return 0;
    uint64_t bit = uint64_t(1) << system;
    uint32_t bound = CountChangedUpperBound(bit);
    out.resize_uninitialized(bound);
    ChangedOutput output{out.data(), nullptr, bound, {0}};
    ForEachChangedTransform(bit, AppendChanged, &output, nullptr);
    uint32_t written = output.written.load() < bound ? output.written.load() : bound;
    out.resize_uninitialized(written);
    return written;
}

uint32_t TransformChangeDispatch::GetChangedTransforms(TransformChangeSystemHandle system, dynamic_array<TransformAccess>& out,
                                                       dynamic_array<uint64_t>& masks)
{
    out.clear();
    masks.clear();
    if (system < 0)
        return 0;
    uint64_t bit = uint64_t(1) << system;
    uint32_t bound = CountChangedUpperBound(bit);
    out.resize_uninitialized(bound);
    masks.resize_uninitialized(bound);
    ChangedOutput output{out.data(), masks.data(), bound, {0}};
    ForEachChangedTransform(bit, AppendChanged, &output, nullptr);
    uint32_t written = output.written.load() < bound ? output.written.load() : bound;
    out.resize_uninitialized(written);
    masks.resize_uninitialized(written);
    return written;
}

bool TransformChangeDispatch::AnyTransformChanged(uint64_t systems)
{
    std::atomic<uint32_t> count{0};
    ForEachChangedTransform(systems, CountChanged, &count, nullptr);
    return count.load() != 0;
}

uint32_t TransformChangeDispatch::CountChangedUpperBound(uint64_t systems)
{
    if ((m_ChangedSystems & systems) == 0)
        return 0;
    uint32_t count = 0;
    for (TransformHierarchy* hierarchy : m_Queue)
    {
        SyncHierarchyFence(*hierarchy);
        if ((hierarchy->combinedSystemInterest & systems) && (hierarchy->combinedSystemChanged & systems))
            count += hierarchy->deepChildCount[0];
    }
    return count;
}

uint32_t GatherHierarchyFences(TransformHierarchy* const* hierarchies, uint32_t count, JobFence* outFences)
{
    uint32_t copied = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        TransformHierarchy* hierarchy = hierarchies[i];
        if (hierarchy == nullptr)
            continue;
        JobFence fence = hierarchy->fence;
        if (!fence.IsNull() && (copied == 0 || outFences[copied - 1] != fence))
            outFences[copied++] = fence;
        hierarchy->fence.Clear();
    }
    return copied;
}

uint32_t SplitRangesByHierarchy(TransformHierarchy* const* hierarchies, uint32_t count, uint32_t rangesWanted, HierarchyRange* outRanges)
{
    uint32_t start = 0;
    while (start < count && hierarchies[start] == nullptr)
        ++start;
    if (start >= count || rangesWanted == 0)
        return 0;
    uint32_t step = (count + rangesWanted - 1) / rangesWanted;
    uint32_t ranges = 0;
    while (start < count)
    {
        uint32_t end = start + step < count ? start + step : count;
        while (end < count && hierarchies[end] == hierarchies[end - 1])
            ++end;
        outRanges[ranges++] = HierarchyRange{start, end - start, 0};
        start = end;
    }
    for (uint32_t i = 0; i < ranges; ++i)
        outRanges[i].rangeCount = ranges;
    return ranges;
}
