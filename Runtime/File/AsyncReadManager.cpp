#include "Runtime/File/AsyncReadManager.h"

#include "PlatformDependent/iPhonePlayer/Paths.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemHandler.h"

// ---- OpenFileCache ----

OpenFileCache::OpenFileCache(MemLabelId label)
    : m_Label(label)
    , m_UseCounter(0)
{
    for (uint32_t& stamp : m_Stamps)
        stamp = 0;
}

OpenFileCache::~OpenFileCache()
{
    CloseAll();
}

File* OpenFileCache::Open(const char* path)
{
    ++m_UseCounter;
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (m_Stamps[i] != 0 && m_Paths[i] == path)
        {
            m_Stamps[i] = m_UseCounter;
            return &m_Files[i];
        }
    }
    // Free slots (stamp 0) first, else the least recently used; the lowest slot wins ties.
    int chosen = 0;
    for (int i = 1; i < kSlotCount; ++i)
        if (m_Stamps[i] < m_Stamps[chosen])
            chosen = i;
    if (m_Files[chosen].IsOpen())
        m_Files[chosen].Close();
    if (m_Files[chosen].Open(path, kReadPermission))
    {
        m_Stamps[chosen] = m_UseCounter;
        m_Paths[chosen] = path;
        return &m_Files[chosen];
    }
    ErrorString(FormatString("Could not open file %s for read", path).c_str());
    m_Stamps[chosen] = 0;
    m_Paths[chosen] = core::string();
    return nullptr;
}

void OpenFileCache::Close(const char* path)
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (m_Stamps[i] != 0 && m_Paths[i] == path)
        {
            m_Files[i].Close();
            m_Paths[i] = core::string();
            m_Stamps[i] = 0;
        }
    }
}

void OpenFileCache::CloseAll()
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (m_Files[i].IsOpen())
        {
            m_Files[i].Close();
            m_Paths[i] = core::string();
            m_Stamps[i] = 0;
        }
    }
}

bool OpenFileCache::IsCached(const char* path) const
{
    for (int i = 0; i < kSlotCount; ++i)
        if (m_Stamps[i] != 0 && m_Paths[i] == path)
            return true;
    return false;
}

// ---- AsyncReadManager ----

namespace
{
AsyncReadManager* s_AsyncReadManager = nullptr;
constexpr size_t kQueueReserve = 16;

AsyncReadStatus ReadRanges(File* file, AsyncReadCommand& command, bool allowSubReads)
{
    if (file == nullptr)
        return kAsyncReadFailed;
    if (allowSubReads && command.subReadCount > 0)
    {
        for (uint32_t i = 0; i < command.subReadCount; ++i)
        {
            const AsyncReadSubRead& range = command.subReads[i];
            if (file->Read(static_cast<int64_t>(range.offset), range.buffer, range.size) != range.size)
                return kAsyncReadFailed;
        }
        return kAsyncReadComplete;
    }
    size_t read = file->Read(static_cast<int64_t>(command.offset), command.buffer, command.size);
    return read == command.size ? kAsyncReadComplete : kAsyncReadFailed;
}

void Complete(AsyncReadCommand& command, AsyncReadStatus result)
{
    if (command.callback != nullptr)
        command.callback(command, result);
    else
        command.status = result;
}
}

AsyncReadManager::AsyncReadManager()
    : m_Pending(kMemFile)
    , m_Running(false)
    , m_ThreadCache(kMemFile)
    , m_SyncCache(kMemFile)
{
    m_Pending.reserve(kQueueReserve);
    m_Thread.SetName("AsyncReadManager");
    m_Thread.Run(ThreadEntry, this);
    m_Running = true;
}

AsyncReadManager::~AsyncReadManager()
{
    if (m_Running)
    {
        m_Thread.SignalQuit();
        m_WakeUp.Signal();
        m_Thread.WaitForExit(false);
        m_Running = false;
    }
    {
        Mutex::AutoLock lock(m_ThreadCacheLock);
        m_ThreadCache.CloseAll();
    }
    Mutex::AutoLock lock(m_SyncCacheLock);
    m_SyncCache.CloseAll();
}

void AsyncReadManager::Request(AsyncReadCommand& command)
{
    {
        Mutex::AutoLock lock(m_PendingLock);
        command.status = kAsyncReadInProgress;
        m_Pending.push_back(&command);
    }
    m_WakeUp.Signal();
}

void AsyncReadManager::SyncRequest(AsyncReadCommand& command)
{
    Mutex::AutoLock lock(m_SyncCacheLock);
    File* file = m_SyncCache.Open(command.path.c_str());
    Complete(command, ReadRanges(file, command, false));
}

void AsyncReadManager::CloseCachedFile(const char* path)
{
    {
        Mutex::AutoLock lock(m_ThreadCacheLock);
        m_ThreadCache.Close(path);
    }
    Mutex::AutoLock lock(m_SyncCacheLock);
    m_SyncCache.Close(path);
}

namespace
{
struct QueuedRequest
{
    AsyncReadCommand command;
    AsyncReadRequest* request;
};

void FillCommand(AsyncReadCommand& command, const AsyncReadRequest& request)
{
    command.path = request.path;
    command.buffer = request.buffer;
    command.size = request.size;
    command.offset = static_cast<uint64_t>(request.offset);
    command.priority = request.priority ? 1 : 0;
}

void FinishRequest(AsyncReadRequest& request, int32_t status)
{
    request.status = status;
    if (request.callback != nullptr)
        request.callback(request, status);
}

void QueuedRequestDone(AsyncReadCommand& command, int32_t status)
{
    QueuedRequest* queued = static_cast<QueuedRequest*>(command.userData);
    AsyncReadRequest& request = *queued->request;
    DAVOR_DELETE(queued, kMemFile);
    FinishRequest(request, status);
}
}

void AsyncReadManager::QueueRead(AsyncReadRequest& request)
{
    if (request.offset < 0)
    {
        FinishRequest(request, kAsyncReadFailed);
        return;
    }
    QueuedRequest* queued = DAVOR_NEW(QueuedRequest, kMemFile)();
    FillCommand(queued->command, request);
    queued->command.userData = queued;
    queued->command.callback = &QueuedRequestDone;
    queued->request = &request;
    request.status = kAsyncReadInProgress;
    Request(queued->command);
}

void AsyncReadManager::ReadNow(AsyncReadRequest& request)
{
    if (request.offset < 0)
    {
        FinishRequest(request, kAsyncReadFailed);
        return;
    }
    if (request.size == 0)
    {
        FinishRequest(request, kAsyncReadComplete);
        return;
    }
    if (s_AsyncReadManager == nullptr)
    {
        size_t read = ReadFromFile(request.path.c_str(), request.buffer, request.offset, request.size);
        FinishRequest(request, read == request.size ? kAsyncReadComplete : kAsyncReadFailed);
        return;
    }
    AsyncReadCommand command;
    FillCommand(command, request);
    s_AsyncReadManager->SyncRequest(command);
    FinishRequest(request, command.status);
}

void* AsyncReadManager::ThreadEntry(void* userData)
{
    static_cast<AsyncReadManager*>(userData)->ThreadLoop();
    return nullptr;
}

AsyncReadStatus AsyncReadManager::Serve(AsyncReadCommand& command)
{
    if (command.cancelled != 0)
        return kAsyncReadFailed;
    Mutex::AutoLock lock(m_ThreadCacheLock);
    File* file = m_ThreadCache.Open(command.path.c_str());
    return ReadRanges(file, command, true);
}

void AsyncReadManager::ThreadLoop()
{
    dynamic_array<AsyncReadCommand*> priorityQueue(kMemFile);
    dynamic_array<AsyncReadCommand*> normalQueue(kMemFile);
    dynamic_array<AsyncReadCommand*> taken(kMemFile);
    priorityQueue.reserve(kQueueReserve);
    normalQueue.reserve(kQueueReserve);
    // The quit flag is looked at only after the queues are empty, so nothing queued is dropped.
    for (bool quit = false; !quit;)
    {
        m_WakeUp.Wait();
        quit = m_Thread.IsQuitSignaled();
        for (;;)
        {
            {
                Mutex::AutoLock lock(m_PendingLock);
                taken.swap(m_Pending);
            }
            for (AsyncReadCommand* command : taken)
                (command->priority != 0 ? priorityQueue : normalQueue).push_back(command);
            taken.clear();
            if (priorityQueue.empty() && normalQueue.empty())
                break;
            dynamic_array<AsyncReadCommand*>& queue = priorityQueue.empty() ? normalQueue : priorityQueue;
            AsyncReadCommand* command = queue[0];
            queue.erase(queue.begin());
            Complete(*command, Serve(*command));
        }
    }
}

void CreateAsyncReadManager()
{
    if (s_AsyncReadManager == nullptr)
        s_AsyncReadManager = DAVOR_NEW(AsyncReadManager, kMemFile)();
}

void DestroyAsyncReadManager()
{
    if (s_AsyncReadManager != nullptr)
        DAVOR_DELETE(s_AsyncReadManager, kMemFile);
    s_AsyncReadManager = nullptr;
}

AsyncReadManager* GetAsyncReadManager()
{
    return s_AsyncReadManager;
}

// ---- resource paths ----

core::string GetDataPath()
{
    return AppendPathName(GetFileSystem().GetLocalHandler().GetApplicationFolder(), "Data");
}

core::string GetStreamingAssetsPath()
{
    return AppendPathName(GetDataPath(), "Raw");
}

bool FindExistingDataSubfolder(const char* folder, core::string& path)
{
    // The data sub-folder names of this platform are all empty: the folder itself is the answer.
    static const char* const kSubfolders[] = {"", "", "", ""};
    for (const char* subfolder : kSubfolders)
    {
        path = AppendPathName(folder != nullptr ? folder : "", subfolder);
        if (!path.empty() && IsDirectoryCreated(path.c_str()))
            return true;
    }
    return false;
}

namespace
{
core::string ExistingOrCreatedFolder(const core::string& folder)
{
    if (folder.empty())
        return core::string();
    core::string found;
    if (FindExistingDataSubfolder(folder.c_str(), found))
        return found;
    if (!CreateDirectoryRecursive(folder.c_str()))
        return core::string();
    return folder;
}
}

core::string GetPersistentDataPath()
{
    const char* documents = ShellDocumentsPath();
    return ExistingOrCreatedFolder(core::string(documents != nullptr ? documents : ""));
}

core::string GetTemporaryCachePath()
{
    const char* caches = ShellCachesPath();
    return ExistingOrCreatedFolder(core::string(caches != nullptr ? caches : ""));
}

core::string GetDefaultCacheName()
{
    return core::string("Shared");
}
