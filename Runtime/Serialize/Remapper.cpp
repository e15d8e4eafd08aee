#include "Runtime/Serialize/Remapper.h"

#include "Runtime/Logging/LogAssert.h"

bool Remapper::InstanceIDToKey(InstanceID id, GlobalObjectKey& key) const
{
    if (m_RangeFile != -1 && id >= m_RangeLow && id <= m_RangeHigh)
    {
        key = GlobalObjectKey{m_RangeFile, (int64_t(id) - m_RangeLow) / 2};
        return true;
    }
    auto found = m_IDToKey.find(id);
    if (found == m_IDToKey.end())
    {
        key = GlobalObjectKey{-1, 0};
        return false;
    }
    key = found->second;
    return true;
}

InstanceID Remapper::KeyToInstanceID(const GlobalObjectKey& key)
{
    if (key.serializedFileIndex == -1)
        return 0;
    if (key.serializedFileIndex == m_RangeFile && key.localIdentifierInFile >= 0 &&
        key.localIdentifierInFile <= (int64_t(m_RangeHigh) - m_RangeLow) / 2)
        return static_cast<InstanceID>(m_RangeLow + 2 * key.localIdentifierInFile);
    auto found = m_KeyToID.find(key);
    if (found != m_KeyToID.end())
        return found->second;
    if (!ReserveInstanceIDs(2))
        return 0;
    m_KeyToID.insert(std::make_pair(key, m_HighestID));
    m_IDToKey.insert(std::make_pair(m_HighestID, key));
    return m_HighestID;
}

bool Remapper::ReserveInstanceIDs(int32_t step)
{
    // Running out must not end the process: the object that would need the ID is refused.
    if (int64_t(m_HighestID) + step > 2147483647)
    {
        ErrorString("The highest instance ID in the Remapper has overflown. The application will now exit.");
        return false;
    }
    m_HighestID += step;
    return true;
}

bool Remapper::PreallocateRange(int32_t fileIndex, int64_t largestPathID)
{
    int64_t m = largestPathID > 0 ? largestPathID : 0;
    // Path IDs are 64-bit: a range that would leave the instance ID space is not taken, and the
    // file's objects get table entries instead (the IDs are not used up, so this is no error).
    if (m > (int64_t(2147483647) - m_HighestID - 2) / 2)
        return false;
    ReserveInstanceIDs(2);
    m_RangeLow = m_HighestID;
    ReserveInstanceIDs(static_cast<int32_t>(2 * m));
    m_RangeHigh = m_HighestID;
    m_RangeFile = fileIndex;
    return true;
}

void Remapper::ClearPreallocatedRange()
{
    m_RangeLow = 0;
    m_RangeHigh = 0;
    m_RangeFile = -1;
}

void Remapper::Remove(InstanceID id)
{
    auto found = m_IDToKey.find(id);
    if (found == m_IDToKey.end())
        return;
    m_KeyToID.erase(found->second);
    m_IDToKey.erase(found);
}

void Remapper::RemoveFile(int32_t fileIndex)
{
    auto begin = m_KeyToID.lower_bound(GlobalObjectKey{fileIndex, INT64_MIN});
    auto end = begin;
    for (; end != m_KeyToID.end() && end->first.serializedFileIndex == fileIndex; ++end)
        m_IDToKey.erase(end->second);
    m_KeyToID.erase(begin, end);
}
