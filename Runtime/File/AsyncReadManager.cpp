#include "Runtime/File/AsyncReadManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/File.h"

namespace
{
AsyncReadManager* s_Manager = nullptr;
}

AsyncReadManager::AsyncReadManager() : m_Queue(kMemFile)
{
    m_Thread.SetName("AsyncReadManager");
    m_Thread.Run(&AsyncReadManager::ReadThreadMain, this);
}

AsyncReadManager::~AsyncReadManager()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Quit = true;
    }
    m_Wake.Signal();
    m_Thread.WaitForExit(false);
}

void AsyncReadManager::QueueRead(AsyncReadRequest& request)
{
    request.status = kAsyncReadInProgress;
    {
        Mutex::AutoLock lock(m_Mutex);
        // Priority requests go ahead of the others.
        if (request.priority)
        {
            size_t at = 0;
            while (at < m_Queue.size() && m_Queue[at]->priority)
                ++at;
            m_Queue.insert(m_Queue.begin() + at, &request);
        }
        else
            m_Queue.push_back(&request);
    }
    m_Wake.Signal();
}

void AsyncReadManager::ReadNow(AsyncReadRequest& request)
{
    size_t read = request.size == 0 ? 0 : ReadFromFile(request.path.c_str(), request.buffer, request.offset, request.size);
    int32_t status = read == request.size ? kAsyncReadComplete : kAsyncReadFailed;
    request.status = status;
    if (request.callback != nullptr)
        request.callback(request, status);
}

void* AsyncReadManager::ReadThreadMain(void* self)
{
    AsyncReadManager& manager = *static_cast<AsyncReadManager*>(self);
    for (;;)
    {
        manager.m_Wake.Wait();
        AsyncReadRequest* request = nullptr;
        {
            Mutex::AutoLock lock(manager.m_Mutex);
            if (manager.m_Quit && manager.m_Queue.empty())
                return nullptr;
            if (!manager.m_Queue.empty())
            {
                request = manager.m_Queue.front();
                manager.m_Queue.erase(manager.m_Queue.begin());
            }
        }
        if (request != nullptr)
            ReadNow(*request);
    }
}

void CreateAsyncReadManager()
{
    if (s_Manager == nullptr)
        s_Manager = DAVOR_NEW(AsyncReadManager, kMemFile)();
}

void DestroyAsyncReadManager()
{
    if (s_Manager != nullptr)
        DAVOR_DELETE(s_Manager, kMemFile);
    s_Manager = nullptr;
}

AsyncReadManager* GetAsyncReadManager()
{
    return s_Manager;
}
