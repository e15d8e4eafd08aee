// Records which 16-byte granules start a live block, so that an allocator can answer
// "is this block mine" without reading memory it may not own. Not locked: the owner guards it.
#pragma once

#include <cstddef>
#include <cstdint>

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
