// The receiving end of a web request: the transport hands it the response body piece by piece
// and tells it when the body is complete; the request asks it for progress, completion and an
// error code. Subclasses decide what the bytes become (a buffer, a file, a loaded bundle).
#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

class DownloadHandler
{
public:
    DownloadHandler() = default;
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;
    virtual ~DownloadHandler() = default;

    // Bytes accepted; fewer than given ends the transfer.
    virtual uint32_t ReceiveData(const void* bytes, uint32_t length) = 0;
    virtual void ReceiveContentLength(uint64_t length) { (void)length; }
    virtual void CompleteContent() {}
    virtual const void* GetData() { return nullptr; }
    virtual uint64_t GetCapacity() { return 0; }
    virtual uint64_t GetDataSize() { return 0; }
    virtual float GetProgress() { return 0.0f; }
    // Called before any transfer; true means the handler needs no bytes and no transfer starts.
    virtual bool Start();
    virtual void Abort() { __atomic_store_n(&m_Aborted, true, __ATOMIC_RELEASE); }
    virtual bool IsDone() { return __atomic_load_n(&m_Done, __ATOMIC_ACQUIRE); }
    // 0 without an error; otherwise one of the web error codes.
    virtual int32_t GetErrorCode() { return 0; }

    uint64_t GetReceivedBytes() const { return m_ReceivedBytes; }
    bool IsAborted() const { return __atomic_load_n(&m_Aborted, __ATOMIC_ACQUIRE); }

protected:
    uint64_t m_ReceivedBytes = 0;
    uint64_t m_StartTime = 0;
    bool m_Aborted = false;
    bool m_Done = false;
};

// Web error code 19: the response carried no body.
constexpr int32_t kWebErrorNoResponseData = 19;
