// Records which 16-byte granules start a live block, so that an allocator can answer
// "is this block mine" without reading memory it may not own. Not locked: the owner guards it.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>

#include "Runtime/Threads/Mutex.h"

class PointerTracker
{
public:
    PointerTracker() = default;
    ~PointerTracker();
    PointerTracker(const PointerTracker&) = delete;
    PointerTracker& operator=(const PointerTracker&) = delete;

    // False when a node could not be made; the pointer is then not recorded anywhere.
    // bookKeepingDelta receives the bytes of the nodes made or freed.
    bool Register(const void* ptr, int64_t& bookKeepingDelta);
    // False when the pointer was not recorded.
    bool Unregister(const void* ptr, int64_t& bookKeepingDelta);
    bool IsRegistered(const void* ptr) const;

private:
    // 4 GB region -> 32 MB -> 256 KB -> 8 KB -> one bit per 16-byte granule.
    struct Leaf
    {
        uint32_t count;
        uint32_t bits[16];
    };
    struct Level3
    {
        uint32_t count;
        Leaf* children[32];
    };
    struct Level2
    {
        uint32_t count;
        Level3* children[128];
    };
    struct Level1
    {
        uint32_t count;
        Level2* children[128];
    };
    struct Region
    {
        uint32_t number;
        Level1* root;
    };

    Region* FindRegion(uint32_t number) const;
    Region* AddRegion(uint32_t number);

    // Regions are not limited in number: a block in any region is recorded in its own tree.
    Region* m_Regions = nullptr;
    uint32_t m_RegionCount = 0;
    uint32_t m_RegionCapacity = 0;
};

// A pointer tracker split by address into independently locked shards, so that threads
// whose blocks lie in different parts of the address space do not wait for each other. Each
// shard also counts its blocks and their bytes; the totals are summed when asked for.
class ShardedPointerTracker
{
public:
    static constexpr int kShardCount = 64;
    using SizeReader = size_t (*)(const void* ptr);

    // False when a node could not be made: the block is then not recorded.
    bool Register(const void* ptr, size_t size);
    // False when the block was not recorded; readSize is asked only for recorded blocks.
    bool Unregister(const void* ptr, SizeReader readSize);
    bool IsRegistered(const void* ptr) const;

    uint32_t GetBlockCount() const;
    uint64_t GetNodeBytes() const;
    uint64_t GetBytes() const { return m_Bytes.load(std::memory_order_relaxed); }
    uint64_t GetPeakBytes() const { return m_PeakBytes.load(std::memory_order_relaxed); }

private:
    struct alignas(64) Shard
    {
        mutable Mutex mutex;
        PointerTracker tracker;
        uint32_t blocks = 0;
        int64_t nodeBytes = 0;
    };
    // 32 MB spans of one 4 GB region map to different shards.
    static int ShardOf(const void* ptr)
    {
        uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
        return static_cast<int>(((address >> 25) ^ (address >> 32)) & (kShardCount - 1));
    }

    Shard m_Shards[kShardCount];
    alignas(64) std::atomic<uint64_t> m_Bytes{0};
    std::atomic<uint64_t> m_PeakBytes{0};
};
