// File reads for the block caches: a request names a byte range of a file and a destination;
// ReadNow performs it on the calling thread, QueueRead hands it to the manager's read thread,
// which stores the status and calls the completion callback. Created at engine start, destroyed
// at shutdown; without a manager, ReadNow still works.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/dynamic_array.h"

enum AsyncReadStatus : int32_t
{
    kAsyncReadComplete = 0,
    kAsyncReadInProgress = 1,
    kAsyncReadFailed = 2,
    kAsyncReadNotIssued = 3,
};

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

class AsyncReadManager
{
public:
    AsyncReadManager();
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    // Status 1 now; the read thread reads and completes the request later.
    void QueueRead(AsyncReadRequest& request);
    // Reads at once: status 0 when every byte was read, else 2; then the callback, if any.
    static void ReadNow(AsyncReadRequest& request);
    // Reads open and close their file, so no handle outlives a read.
    void ForgetFile(const char*) {}

private:
    static void* ReadThreadMain(void* self);

    Thread m_Thread;
    Mutex m_Mutex;
    Semaphore m_Wake;
    dynamic_array<AsyncReadRequest*> m_Queue;
    bool m_Quit = false;
};

void CreateAsyncReadManager();
void DestroyAsyncReadManager();
// Null before CreateAsyncReadManager and after DestroyAsyncReadManager.
AsyncReadManager* GetAsyncReadManager();
