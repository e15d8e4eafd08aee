#include "Runtime/Utilities/ParticleCollisionCache.h"

#include <cmath>

#include "Runtime/Utilities/CityHash.h"

namespace
{
constexpr size_t kInitialBuckets = 64;

// floor(value) as a 32-bit cell coordinate; NaN and values beyond the int range saturate
// instead of being undefined conversions.
int32_t CellCoordinate(float value)
{
    const float f = std::floor(value);
    if (!(f == f))
        return 0;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    if (f >= 2147483647.0f)
        return INT32_MAX;
    return static_cast<int32_t>(f);
}

uint64_t DirectionCode(const Vector3f& d)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (ax >= ay && ax >= az)
        return d.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return d.y > 0.0f ? 2 : 3;
    return d.z > 0.0f ? 4 : 5;
}
} // namespace

ParticleCollisionCache::ParticleCollisionCache(MemLabelId label)
    : m_Entries(label)
    , m_Count(0)
{
}

uint64_t ParticleCollisionCache::ComputeKey(const Vector3f& position, const Vector3f& direction, float voxelSize)
{
    const int32_t cell[3] = {CellCoordinate(position.x / voxelSize), CellCoordinate(position.y / (4.0f * voxelSize)),
                             CellCoordinate(position.z / voxelSize)};
    return CityHash64(cell, sizeof(cell)) ^ DirectionCode(direction);
}

size_t ParticleCollisionCache::FindSlot(uint64_t key, bool& found) const
{
    const size_t mask = m_Entries.size() - 1;
    const uint32_t hash = StoredHash(key);
    size_t index = static_cast<size_t>(key ^ (key >> 29)) & mask;
    for (size_t step = 1;; ++step)
    {
        const Entry& e = m_Entries[index];
        if (e.storedHash == kEmptyHash)
        {
            found = false;
            return index;
        }
        if (e.storedHash == hash && e.key == key)
        {
            found = true;
            return index;
        }
        // Triangular steps visit every bucket of a power-of-two table.
        index = (index + step) & mask;
    }
}

void ParticleCollisionCache::Grow()
{
    dynamic_array<Entry> old(m_Entries.get_memory_label());
    old.swap(m_Entries);
    const size_t buckets = old.empty() ? kInitialBuckets : old.size() * 2;
    Entry empty{};
    empty.storedHash = kEmptyHash;
    m_Entries.resize_initialized(buckets, empty);
    for (const Entry& e : old)
    {
        if (e.storedHash == kEmptyHash)
            continue;
        bool found;
        m_Entries[FindSlot(e.key, found)] = e;
    }
}

void ParticleCollisionCache::Insert(uint64_t key, const Value& value)
{
    // Kept at most two thirds full so that probing stays short and an empty slot always remains.
    if (m_Entries.empty() || (m_Count + 1) * 3 > m_Entries.size() * 2)
        Grow();
    bool found;
    Entry& e = m_Entries[FindSlot(key, found)];
    if (!found)
    {
        e.storedHash = StoredHash(key);
        e.key = key;
        ++m_Count;
    }
    e.value = value;
}

bool ParticleCollisionCache::Lookup(uint64_t key, Value& value) const
{
    if (m_Entries.empty())
        return false;
    bool found;
    const Entry& e = m_Entries[FindSlot(key, found)];
    if (found)
        value = e.value;
    return found;
}

void ParticleCollisionCache::Clear()
{
    m_Entries.clear_dealloc();
    m_Count = 0;
}
