#include "Runtime/Misc/PlayerSupport.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Threads/Thread.h"

namespace
{
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

uint32_t HashPosition(const Vector3f& p)
{
    const uint32_t h = (Bits(p.x) + 11u * Bits(p.y) - 17u * Bits(p.z)) & 0x7fffffffu;
    return h ^ (h >> 12) ^ (h >> 22);
}

bool SameAttributes(const WeldVertexAttributes& a, const WeldVertexAttributes& b)
{
    for (int i = 0; i < 4; ++i)
    {
        if (std::fabs(a.values[i] - b.values[i]) > 1e-6f || a.bits[i] != b.bits[i])
            return false;
    }
    return true;
}
} // namespace

int32_t GetRuntimePlatform()
{
    return 8;
}

int32_t GetOperatingSystemFamily()
{
    return 0;
}

int64_t GetTimeStamp()
{
    return static_cast<int64_t>(std::time(nullptr));
}

void SleepTenMilliseconds()
{
    Thread::Sleep(0.01);
}

bool IsCacheValid(int32_t handle)
{
    return GetCachingManager().GetCacheByHandle(handle) != nullptr;
}

bool GetRunInBackground()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->GetData().runInBackground;
}

void CollectSceneGameObjects(dynamic_array<InstanceID>& out)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(GameObject::GetTypeStatic(), objects);
    for (Object* object : objects)
    {
        if (!object->IsPersistent() && !HasKeepOnUnloadMark(*object))
            out.push_back(object->GetInstanceID());
    }
}

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<WeldVertexAttributes>& attributes,
                  dynamic_array<uint32_t>& indices, dynamic_array<uint32_t>& remap)
{
    const size_t count = positions.size();
    const bool withAttributes = !attributes.empty();
    if (withAttributes && attributes.size() != count)
        return false;
    size_t tableSize = 1;
    while (tableSize < count)
        tableSize <<= 1;
    const uint32_t mask = static_cast<uint32_t>(tableSize - 1);

    dynamic_array<int32_t> heads(tableSize, -1, kMemTempAlloc);
    dynamic_array<int32_t> next(count, -1, kMemTempAlloc);
    remap.resize(count);
    uint32_t outputCount = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f position = positions[i];
        const uint32_t bucket = mask & HashPosition(position);
        int32_t match = -1;
        for (int32_t k = heads[bucket]; k != -1; k = next[k])
        {
            const Vector3f& other = positions[k];
            if (other.x == position.x && other.y == position.y && other.z == position.z &&
                (!withAttributes || SameAttributes(attributes[k], attributes[i])))
            {
                match = k;
                break;
            }
        }
        if (match != -1)
        {
            remap[i] = static_cast<uint32_t>(match);
            continue;
        }
        positions[outputCount] = position;
        if (withAttributes)
            attributes[outputCount] = attributes[i];
        remap[i] = outputCount;
        next[outputCount] = heads[bucket];
        heads[bucket] = static_cast<int32_t>(outputCount);
        ++outputCount;
    }
    if (outputCount == count)
        return false;
    positions.resize(outputCount);
    if (withAttributes)
        attributes.resize(outputCount);
    for (uint32_t& index : indices)
    {
        if (index < count)
            index = remap[index];
    }
    return true;
}

bool WeldVerticesNoAttributes(dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices, dynamic_array<uint32_t>& remap)
{
    dynamic_array<WeldVertexAttributes> none(kMemTempAlloc);
    return WeldVertices(positions, none, indices, remap);
}
