#include "Runtime/Allocator/PointerTracker.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Allocator/LowLevelAllocator.h"

namespace
{
struct Path
{
    uint32_t region, l1, l2, l3, word, bit;
};

Path Split(const void* ptr)
{
    uint64_t address = reinterpret_cast<uintptr_t>(ptr);
    uint32_t offset = static_cast<uint32_t>(address);
    return Path{static_cast<uint32_t>(address >> 32), offset >> 25, (offset >> 18) & 127, (offset >> 13) & 31, (offset >> 9) & 15, (offset >> 4) & 31};
}

template <typename Node>
Node* MakeNode(int64_t& delta)
{
    Node* node = static_cast<Node*>(MemCallocSystem(1, sizeof(Node)));
    if (node)
        delta += sizeof(Node);
    return node;
}

template <typename Node>
void FreeNode(Node*& node, int64_t& delta)
{
    free(node);
    node = nullptr;
    delta -= sizeof(Node);
}
}

PointerTracker::~PointerTracker()
{
    for (uint32_t r = 0; r < m_RegionCount; ++r)
    {
        Level1* l1 = m_Regions[r].root;
        if (!l1)
            continue;
        for (Level2* l2 : l1->children)
        {
            if (!l2)
                continue;
            for (Level3* l3 : l2->children)
            {
                if (!l3)
                    continue;
                for (Leaf* leaf : l3->children)
                    free(leaf);
                free(l3);
            }
            free(l2);
        }
        free(l1);
    }
    free(m_Regions);
}

PointerTracker::Region* PointerTracker::FindRegion(uint32_t number) const
{
    for (uint32_t r = 0; r < m_RegionCount; ++r)
        if (m_Regions[r].root && m_Regions[r].number == number)
            return &m_Regions[r];
    return nullptr;
}

PointerTracker::Region* PointerTracker::AddRegion(uint32_t number)
{
    for (uint32_t r = 0; r < m_RegionCount; ++r)
    {
        if (!m_Regions[r].root)
        {
            m_Regions[r].number = number;
            return &m_Regions[r];
        }
    }
    if (m_RegionCount == m_RegionCapacity)
    {
        uint32_t capacity = m_RegionCapacity ? m_RegionCapacity * 2 : 8;
        Region* grown = static_cast<Region*>(MemCallocSystem(capacity, sizeof(Region)));
        if (!grown)
            return nullptr;
        if (m_Regions)
            memcpy(grown, m_Regions, m_RegionCount * sizeof(Region));
        free(m_Regions);
        m_Regions = grown;
        m_RegionCapacity = capacity;
    }
    Region* region = &m_Regions[m_RegionCount++];
    region->number = number;
    region->root = nullptr;
    return region;
}

bool PointerTracker::Register(const void* ptr, int64_t& delta)
{
    if ((reinterpret_cast<uintptr_t>(ptr) & 15) != 0)
        return false;
    const Path p = Split(ptr);
    Region* region = FindRegion(p.region);
    if (!region)
        region = AddRegion(p.region);
    if (!region)
        return false;

    // Make the whole path first so that a failure leaves nothing half-counted.
    bool madeRoot = false, madeL2 = false, madeL3 = false;
    if (!region->root)
    {
        region->root = MakeNode<Level1>(delta);
        if (!region->root)
            return false;
        madeRoot = true;
    }
    Level1* l1 = region->root;
    if (!l1->children[p.l1])
    {
        l1->children[p.l1] = MakeNode<Level2>(delta);
        madeL2 = l1->children[p.l1] != nullptr;
    }
    Level2* l2 = l1->children[p.l1];
    if (l2 && !l2->children[p.l2])
    {
        l2->children[p.l2] = MakeNode<Level3>(delta);
        madeL3 = l2->children[p.l2] != nullptr;
    }
    Level3* l3 = l2 ? l2->children[p.l2] : nullptr;
    if (l3 && !l3->children[p.l3])
        l3->children[p.l3] = MakeNode<Leaf>(delta);
    Leaf* leaf = l3 ? l3->children[p.l3] : nullptr;
    if (!leaf)
    {
        if (madeL3)
            FreeNode(l2->children[p.l2], delta);
        if (madeL2)
            FreeNode(l1->children[p.l1], delta);
        if (madeRoot)
            FreeNode(region->root, delta);
        return false;
    }

    ++l1->count;
    ++l2->count;
    ++l3->count;
    ++leaf->count;
    leaf->bits[p.word] |= 1u << p.bit;
    return true;
}

bool PointerTracker::Unregister(const void* ptr, int64_t& delta)
{
    if ((reinterpret_cast<uintptr_t>(ptr) & 15) != 0)
        return false;
    const Path p = Split(ptr);
    Region* region = FindRegion(p.region);
    if (!region)
        return false;
    Level1* l1 = region->root;
    Level2* l2 = l1->children[p.l1];
    Level3* l3 = l2 ? l2->children[p.l2] : nullptr;
    Leaf* leaf = l3 ? l3->children[p.l3] : nullptr;
    if (!leaf || !(leaf->bits[p.word] & (1u << p.bit)))
        return false;

    leaf->bits[p.word] &= ~(1u << p.bit);
    if (--leaf->count == 0)
        FreeNode(l3->children[p.l3], delta);
    if (--l3->count == 0)
        FreeNode(l2->children[p.l2], delta);
    if (--l2->count == 0)
        FreeNode(l1->children[p.l1], delta);
    if (--l1->count == 0)
        FreeNode(region->root, delta);
    return true;
}

bool PointerTracker::IsRegistered(const void* ptr) const
{
    if ((reinterpret_cast<uintptr_t>(ptr) & 15) != 0)
        return false;
    const Path p = Split(ptr);
    const Region* region = FindRegion(p.region);
    if (!region)
        return false;
    const Level2* l2 = region->root->children[p.l1];
    const Level3* l3 = l2 ? l2->children[p.l2] : nullptr;
    const Leaf* leaf = l3 ? l3->children[p.l3] : nullptr;
    return leaf && (leaf->bits[p.word] & (1u << p.bit));
}

bool ShardedPointerTracker::Register(const void* ptr, size_t size)
{
    Shard& shard = m_Shards[ShardOf(ptr)];
    {
        Mutex::AutoLock lock(shard.mutex);
        if (!shard.tracker.Register(ptr, shard.nodeBytes))
            return false;
        ++shard.blocks;
    }
    uint64_t bytes = m_Bytes.fetch_add(size, std::memory_order_relaxed) + size;
    uint64_t peak = m_PeakBytes.load(std::memory_order_relaxed);
    while (bytes > peak && !m_PeakBytes.compare_exchange_weak(peak, bytes, std::memory_order_relaxed))
    {
    }
    return true;
}

bool ShardedPointerTracker::Unregister(const void* ptr, SizeReader readSize)
{
    Shard& shard = m_Shards[ShardOf(ptr)];
    size_t size;
    {
        Mutex::AutoLock lock(shard.mutex);
        if (!shard.tracker.IsRegistered(ptr))
            return false;
        size = readSize ? readSize(ptr) : 0;
        shard.tracker.Unregister(ptr, shard.nodeBytes);
        --shard.blocks;
    }
    m_Bytes.fetch_sub(size, std::memory_order_relaxed);
    return true;
}

bool ShardedPointerTracker::IsRegistered(const void* ptr) const
{
    const Shard& shard = m_Shards[ShardOf(ptr)];
    Mutex::AutoLock lock(shard.mutex);
    return shard.tracker.IsRegistered(ptr);
}

uint32_t ShardedPointerTracker::GetBlockCount() const
{
    uint32_t total = 0;
    for (const Shard& shard : m_Shards)
    {
        Mutex::AutoLock lock(shard.mutex);
        total += shard.blocks;
    }
    return total;
}

uint64_t ShardedPointerTracker::GetNodeBytes() const
{
    int64_t total = 0;
    for (const Shard& shard : m_Shards)
    {
        Mutex::AutoLock lock(shard.mutex);
        total += shard.nodeBytes;
    }
    return static_cast<uint64_t>(total);
}
