#include "Runtime/Serialize/FileCacherRead.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/File.h"
#include "Runtime/Logging/LogAssert.h"

FileCacherRead::FileCacherRead(MemLabelId label, const char* path, size_t blockSize, bool prefetch)
    : m_Label(label), m_BlockSize(blockSize), m_Path(path), m_Prefetch(prefetch)
{
    int64_t length = GetFileLength(path);
    m_FileSize = length > 0 ? static_cast<size_t>(length) : 0;
    for (Slot& slot : m_Slots)
        slot.buffer = static_cast<uint8_t*>(DAVOR_MALLOC_ALIGNED(m_Label, m_BlockSize, 16));
}

FileCacherRead::~FileCacherRead()
{
    for (Slot& slot : m_Slots)
    {
        WaitForSlot(slot);
        DAVOR_FREE(m_Label, slot.buffer);
    }
    if (AsyncReadManager* manager = GetAsyncReadManager())
        manager->ForgetFile(m_Path.c_str());
}

void FileCacherRead::WaitForSlot(Slot& slot)
{
    // Each completion signal is consumed exactly once: only while the pending flag is set.
    if (slot.pending)
    {
        slot.done.Wait();
        slot.pending = false;
    }
}

void FileCacherRead::OnReadDone(AsyncReadRequest& request, int32_t)
{
    static_cast<Semaphore*>(request.userData)->Signal();
}

bool FileCacherRead::IssueBlockRead(size_t index, int slotIndex, bool asynchronous)
{
    size_t start = index * m_BlockSize;
    if (start >= m_FileSize)
        return false;
    Slot& slot = m_Slots[slotIndex];
    WaitForSlot(slot);
    AsyncReadRequest& request = slot.request;
    request.path = m_Path;
    request.buffer = slot.buffer;
    request.size = std::min(m_BlockSize, m_FileSize - start);
    request.offset = static_cast<int64_t>(start);
    request.priority = true;
    request.userData = &slot.done;
    slot.block = static_cast<int64_t>(index);
    AsyncReadManager* manager = GetAsyncReadManager();
    if (asynchronous && manager != nullptr)
    {
        request.callback = &FileCacherRead::OnReadDone;
        slot.pending = true;
        manager->QueueRead(request);
        return true;
    }
    request.callback = nullptr;
    slot.pending = false;
    AsyncReadManager::ReadNow(request);
    return request.status == kAsyncReadComplete;
}

int FileCacherRead::FindOrLoadBlock(size_t index)
{
    for (int i = 0; i < 2; ++i)
        if (m_Slots[i].block == static_cast<int64_t>(index))
            return i;
    int victim = !m_Slots[1].pending ? 1 : 0;
    if (!IssueBlockRead(index, victim, false) && m_Slots[victim].block != static_cast<int64_t>(index))
        return -1;
    return victim;
}

bool FileCacherRead::AcquireBlock(size_t index, uint8_t*& start, uint8_t*& end)
{
    start = end = nullptr;
    int slotIndex = FindOrLoadBlock(index);
    if (slotIndex < 0)
        return false;
    Slot& slot = m_Slots[slotIndex];
    WaitForSlot(slot);
    if (slot.request.status != kAsyncReadComplete)
    {
        // A failed read leaves the buffer undefined: forget the block so a later acquire retries.
        slot.block = -1;
        return false;
    }
    slot.locked = true;
    start = slot.buffer;
    end = start + slot.request.size;
    if (m_Prefetch)
    {
        int other = 1 - slotIndex;
        if (!m_Slots[other].pending && m_Slots[other].block != static_cast<int64_t>(index + 1))
            IssueBlockRead(index + 1, other, true);
    }
    return true;
}

void FileCacherRead::ReleaseBlock(size_t index)
{
    for (Slot& slot : m_Slots)
        if (slot.block == static_cast<int64_t>(index) && slot.locked)
            slot.locked = false;
}

bool FileCacherRead::ReadUncached(void* destination, size_t position, size_t size)
{
    if (position > m_FileSize || size > m_FileSize - position)
        ErrorString("m_FileSize - position < size");
    m_Uncached.path = m_Path;
    m_Uncached.buffer = destination;
    m_Uncached.size = size;
    m_Uncached.offset = static_cast<int64_t>(position);
    m_Uncached.callback = nullptr;
    AsyncReadManager::ReadNow(m_Uncached);
    return m_Uncached.status == kAsyncReadComplete;
}
