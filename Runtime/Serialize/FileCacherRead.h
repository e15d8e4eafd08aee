// FileCacherRead: a block cache over a file with two block buffers, so that one block is read
// while the next is prefetched on the read thread. A block whose read failed or came back short
// is refused, so the cursor reports the file as corrupt instead of reading stale bytes.
#pragma once

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Serialize/CacheReader.h"

class FileCacherRead : public CacheReaderBase
{
public:
    FileCacherRead(MemLabelId label, const char* path, size_t blockSize, bool prefetch);
    ~FileCacherRead() override;

    bool ReadUncached(void* destination, size_t position, size_t size) override;
    bool AcquireBlock(size_t index, uint8_t*& start, uint8_t*& end) override;
    void ReleaseBlock(size_t index) override;
    size_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetName() const override { return m_Path; }
    size_t GetLength() const override { return m_FileSize; }

    // Which block a slot holds (-1 none) and whether a read into it is outstanding.
    int64_t GetSlotBlock(int slot) const { return m_Slots[slot].block; }
    bool IsSlotPending(int slot) const { return m_Slots[slot].pending; }

private:
    struct Slot
    {
        uint8_t* buffer = nullptr;
        int64_t block = -1;
        bool locked = false;
        bool pending = false;
        AsyncReadRequest request;
        Semaphore done;
    };

    int FindOrLoadBlock(size_t index);
    bool IssueBlockRead(size_t index, int slot, bool asynchronous);
    void WaitForSlot(Slot& slot);
    static void OnReadDone(AsyncReadRequest& request, int32_t status);

    MemLabelId m_Label;
    size_t m_BlockSize;
    size_t m_FileSize;
    core::string m_Path;
    bool m_Prefetch;
    Slot m_Slots[2];
    AsyncReadRequest m_Uncached;
};
