// The particle system's world-collision cache: results of collision queries keyed by a 64-bit
// hash of the query's voxel cell and main direction, so that particles passing through the same
// cell in the same direction reuse one query. Open addressing with triangular probing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class ParticleCollisionCache
{
public:
    struct Value
    {
        Vector3f a;
        Vector3f b;
        uint32_t c = 0;
        uint32_t d = 0;
    };

    explicit ParticleCollisionCache(MemLabelId label = kMemParticles);

    // The key of a query at position p going in direction d with voxel size s: CityHash64 of the
    // cell (floor(p.x / s), floor(p.y / (4 s)), floor(p.z / s)) xor the main-axis direction code
    // (0/1 for +x/-x, 2/3 for +y/-y, 4/5 for +z/-z).
    static uint64_t ComputeKey(const Vector3f& position, const Vector3f& direction, float voxelSize);

    // Stores the value under the key, replacing the value of an existing key.
    void Insert(uint64_t key, const Value& value);
    // The value stored under the key; false on a miss.
    bool Lookup(uint64_t key, Value& value) const;
    void Clear();

    size_t GetCount() const { return m_Count; }
    size_t GetBucketCount() const { return m_Entries.size(); }

private:
    static constexpr uint32_t kEmptyHash = 0xFFFFFFFFu;

    struct Entry
    {
        uint32_t storedHash; // the key's high 32 bits with the two low bits cleared, or empty
        uint64_t key;
        Value value;
    };

    static uint32_t StoredHash(uint64_t key) { return static_cast<uint32_t>(key >> 32) & ~3u; }
    size_t FindSlot(uint64_t key, bool& found) const;
    void Grow();

    dynamic_array<Entry> m_Entries;
    size_t m_Count;
};
