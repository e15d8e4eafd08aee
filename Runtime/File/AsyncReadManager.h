// The engine-wide reader of file ranges: one thread ("AsyncReadManager") serves queued read
// commands, priority commands first, and reports each result through the command's status or
// its callback. Synchronous reads use the same machinery on the calling thread. Open files are
// kept in small caches so repeated reads of one file reuse its handle.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/File/File.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/dynamic_array.h"

enum AsyncReadStatus : int32_t
{
    kAsyncReadComplete = 0,
    kAsyncReadInProgress = 1,
    kAsyncReadFailed = 2,
    // A value of the block reader's own for a request it has not handed over.
    kAsyncReadNotIssued = 3,
};

struct AsyncReadSubRead
{
    void* buffer;
    uint64_t offset;
    uint64_t size;
};

// Owned by the caller, who keeps it alive until it completes.
struct AsyncReadCommand
{
    typedef void (*Callback)(AsyncReadCommand& command, int32_t status);

    core::string path;
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    // Callers may keep values of their own here while the command is idle.
    int32_t status = kAsyncReadComplete;
    // Non-zero when the thread takes the command: it fails without touching the file.
    int32_t cancelled = 0;
    AsyncReadSubRead* subReads = nullptr;
    // 0 reads the single range.
    uint32_t subReadCount = 0;
    void* userData = nullptr;
    // With a callback the status field is left to the callback.
    Callback callback = nullptr;
    // Non-zero: served before every zero-priority command.
    int32_t priority = 0;
};

// The request form of the serialized-file block reader: unlike a command, its status is always
// written, and then its callback (if any) is called.
struct AsyncReadRequest
{
    core::string path;
    void* buffer = nullptr;
    size_t size = 0;
    int64_t offset = 0;
    int32_t status = kAsyncReadNotIssued;
    void* userData = nullptr;
    void (*callback)(AsyncReadRequest& request, int32_t status) = nullptr;
    bool priority = false;
};

// Ten open files, the least recently used one given up when a new file needs a slot.
class OpenFileCache
{
public:
    static constexpr int kSlotCount = 10;

    explicit OpenFileCache(MemLabelId label);
    ~OpenFileCache();
    OpenFileCache(const OpenFileCache&) = delete;
    OpenFileCache& operator=(const OpenFileCache&) = delete;

    // Null (and an error logged) when the file cannot be opened for reading.
    File* Open(const char* path);
    void Close(const char* path);
    void CloseAll();
    // Whether the path holds a slot (for tests and diagnostics).
    bool IsCached(const char* path) const;

private:
    MemLabelId m_Label;
    File m_Files[kSlotCount];
    core::string m_Paths[kSlotCount];
    uint32_t m_Stamps[kSlotCount];
    uint32_t m_UseCounter;
};

class AsyncReadManager
{
public:
    AsyncReadManager();
    // Commands queued before the shutdown are still served.
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    void Request(AsyncReadCommand& command);
    // Reads the single range on the calling thread and completes the command before returning.
    void SyncRequest(AsyncReadCommand& command);
    // Closes the path in both caches so the file can be written, moved or deleted.
    void CloseCachedFile(const char* path);

    // The request form: queued on the thread; status 1 now, the result later.
    void QueueRead(AsyncReadRequest& request);
    // Reads at once (through the manager's synchronous path when there is a manager).
    static void ReadNow(AsyncReadRequest& request);
    void ForgetFile(const char* path) { CloseCachedFile(path); }

private:
    static void* ThreadEntry(void* userData);
    void ThreadLoop();
    AsyncReadStatus Serve(AsyncReadCommand& command);

    dynamic_array<AsyncReadCommand*> m_Pending;
    Mutex m_PendingLock;
    Thread m_Thread;
    bool m_Running;
    Semaphore m_WakeUp;
    OpenFileCache m_ThreadCache;
    Mutex m_ThreadCacheLock;
    OpenFileCache m_SyncCache;
    Mutex m_SyncCacheLock;
};

void CreateAsyncReadManager();
void DestroyAsyncReadManager();
// Null before CreateAsyncReadManager and after DestroyAsyncReadManager.
AsyncReadManager* GetAsyncReadManager();

// The resource folders of the application.
core::string GetDataPath();
core::string GetStreamingAssetsPath();
// Created (with missing parents) when needed; empty when it cannot be.
core::string GetPersistentDataPath();
core::string GetTemporaryCachePath();
// The name of the default bundle cache.
core::string GetDefaultCacheName();
// Whether the folder (or one of its data sub-folders) exists; the found path goes to path.
bool FindExistingDataSubfolder(const char* folder, core::string& path);
