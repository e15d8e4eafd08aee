#include "Runtime/Misc/ApplicationInfo.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/RuntimeStatic.h"

namespace
{
RuntimeStatic<ApplicationInfoCache> s_ApplicationInfoCache(kMemManager, 16);
RuntimeStatic<AdvertisingIdentifierRequest> s_AdvertisingIdentifierRequest(kMemManager, 16);

bool ReportUnavailable(AdvertisingIdentifierRequest& request)
{
    request.SetIdentifier("");
    request.SetTrackingEnabled(false);
    return true;
}

AdvertisingIdentifierRequest::RefreshFunction s_RefreshFunction = &ReportUnavailable;
} // namespace

ApplicationInfoCache::ApplicationInfoCache()
{
    for (int i = 0; i < kFieldCount; ++i)
    {
        m_Fields[i].set_memory_label(kMemString);
        m_Filled[i] = false;
    }
}

core::string ApplicationInfoCache::Get(Field field, ReadFunction read)
{
    if (field < 0 || field >= kFieldCount)
        return core::string(kMemString);
    if (!m_Filled[field] && read != nullptr)
    {
        const core::string value = read();
        m_Fields[field].assign(value.data(), value.size());
        m_Filled[field] = true;
    }
    return core::string(m_Fields[field], kMemString);
}

void AdvertisingIdentifierRequest::SetRefreshFunction(RefreshFunction refresh)
{
    s_RefreshFunction = refresh ? refresh : &ReportUnavailable;
}

AdvertisingIdentifierRequest::AdvertisingIdentifierRequest()
    : m_Identifier(kMemString)
    , m_TrackingEnabled(false)
    , m_ErrorText(kMemString)
    , m_WaitingHead(nullptr)
    , m_WaitingTail(nullptr)
{
}

AdvertisingIdentifierRequest::~AdvertisingIdentifierRequest()
{
    Mutex::AutoLock lock(m_Mutex);
    while (m_WaitingHead != nullptr)
    {
        WaitingNode* next = m_WaitingHead->next;
        DAVOR_DELETE(m_WaitingHead, kMemDefault);
        m_WaitingHead = next;
    }
    m_WaitingTail = nullptr;
}

size_t AdvertisingIdentifierRequest::GetWaitingCount()
{
    Mutex::AutoLock lock(m_Mutex);
    size_t count = 0;
    for (WaitingNode* node = m_WaitingHead; node != nullptr; node = node->next)
        ++count;
    return count;
}

bool AdvertisingIdentifierRequest::Request(AdvertisingIdentifierCallback* callback)
{
    {
        Mutex::AutoLock lock(m_Mutex);
        WaitingNode* node = DAVOR_NEW(WaitingNode, kMemDefault){callback, nullptr};
        if (m_WaitingTail != nullptr)
            m_WaitingTail->next = node;
        else
            m_WaitingHead = node;
        m_WaitingTail = node;
    }

    s_RefreshFunction(*this);

    Mutex::AutoLock lock(m_Mutex);
    // Detach first: a callback may queue a new request of its own.
    WaitingNode* node = m_WaitingHead;
    m_WaitingHead = m_WaitingTail = nullptr;
    while (node != nullptr)
    {
        if (node->callback != nullptr)
            node->callback->OnAdvertisingIdentifier(*this, m_TrackingEnabled, m_ErrorText);
        WaitingNode* next = node->next;
        DAVOR_DELETE(node, kMemDefault);
        node = next;
    }
    return true;
}

ApplicationInfoCache* GetApplicationInfoCache()
{
    return s_ApplicationInfoCache.Get();
}

AdvertisingIdentifierRequest* GetAdvertisingIdentifierRequest()
{
    return s_AdvertisingIdentifierRequest.Get();
}
