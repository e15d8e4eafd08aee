#include "Modules/DavorWebRequestAssetBundle/DownloadHandlerAssetBundle.h"

#include "Modules/AssetBundle/AssetBundleLoadFromAsyncOperation.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

DownloadHandlerAssetBundle::DownloadHandlerAssetBundle(const char* url, uint32_t crc)
    : m_Operation(nullptr), m_AssetBundle(nullptr), m_State(kDownloadHandlerAssetBundleCreated)
{
    m_Operation = DAVOR_NEW(AssetBundleLoadFromStreamAsyncOperation, kMemDefault)(kMemDefault);
    m_Operation->SetName(url);
    m_Operation->SetExpectedCRC(crc);
    m_Operation->SetFedByDownload(true);
}

DownloadHandlerAssetBundle::DownloadHandlerAssetBundle(const char* url, const char* cacheName, const Hash128& hash, uint32_t crc)
    : m_Operation(nullptr), m_AssetBundle(nullptr), m_State(kDownloadHandlerAssetBundleCreated)
{
    m_Operation = DAVOR_NEW(AssetBundleLoadFromCacheAsyncOperation, kMemDefault)(kMemDefault, url, cacheName, hash);
    m_Operation->SetExpectedCRC(crc);
    m_Operation->SetFedByDownload(true);
}

DownloadHandlerAssetBundle::~DownloadHandlerAssetBundle()
{
    ReleaseOperation();
}

void DownloadHandlerAssetBundle::ReleaseOperation()
{
    if (m_Operation == nullptr)
        return;
    // The handler holds the caller's and the work's references. A load that never finished is
    // cancelled, which gives up the work's reference itself.
    bool finished = m_Operation->GetResultCode() != kAssetBundleLoadSuccess || m_Operation->GetResult() != kInstanceIDNone;
    if (!finished)
        m_Operation->Cancel();
    else
        m_Operation->Release();
    m_Operation->Release();
    m_Operation = nullptr;
}

bool DownloadHandlerAssetBundle::Start()
{
    DownloadHandler::Start();
    if (m_Operation != nullptr && m_Operation->TryLoadFromCache())
    {
        SetState(kDownloadHandlerAssetBundleReady);
        return true;
    }
    SetState(kDownloadHandlerAssetBundleReceiving);
    return false;
}

uint32_t DownloadHandlerAssetBundle::ReceiveData(const void* bytes, uint32_t length)
{
    if (m_Operation == nullptr || m_AssetBundle != nullptr)
    {
        ReleaseOperation();
        return 0;
    }
    switch (GetState())
    {
        case kDownloadHandlerAssetBundleReceiving:
            if (m_Operation->FeedStream(bytes, length))
            {
                m_ReceivedBytes += length;
                return length;
            }
            ErrorString(FormatString("Error while downloading Asset Bundle: %s", m_Operation->GetErrorMessage().c_str()));
            SetState(kDownloadHandlerAssetBundleFailed);
            return 0;
        case kDownloadHandlerAssetBundleFailed:
            ReleaseOperation();
            return 0;
        default:
            // Found in the cache: the bytes are not needed.
            return length;
    }
}

void DownloadHandlerAssetBundle::CompleteContent()
{
    if (m_Operation == nullptr || m_AssetBundle != nullptr)
    {
        ReleaseOperation();
        return;
    }
    switch (GetState())
    {
        case kDownloadHandlerAssetBundleReceiving:
            if (m_ReceivedBytes == 0)
            {
                SetState(kDownloadHandlerAssetBundleFailed);
                ErrorString("Asset Bundle download is complete, but no data have been received");
            }
            else if (m_Operation->FinishStream())
                SetState(kDownloadHandlerAssetBundleReady);
            else
            {
                ErrorString(FormatString("Error while downloading Asset Bundle: %s", m_Operation->GetErrorMessage().c_str()));
                SetState(kDownloadHandlerAssetBundleFailed);
            }
            break;
        case kDownloadHandlerAssetBundleFailed:
            ReleaseOperation();
            break;
        default:
            break;
    }
}

AssetBundle* DownloadHandlerAssetBundle::GetAssetBundle()
{
    if (GetState() != kDownloadHandlerAssetBundleReady || m_Operation == nullptr)
        return m_AssetBundle;
    // IntegrateNow gives up the extra reference taken here.
    m_Operation->Retain();
    m_Operation->IntegrateNow();
    m_AssetBundle = m_Operation->GetAssetBundle();
    if (m_Operation->GetResultCode() != kAssetBundleLoadSuccess)
    {
        SetState(kDownloadHandlerAssetBundleFailed);
        ErrorString(FormatString("Error while getting Asset Bundle: %s", m_Operation->GetErrorMessage().c_str()));
    }
    else
        SetState(kDownloadHandlerAssetBundleDelivered);
    return m_AssetBundle;
}

uint64_t DownloadHandlerAssetBundle::GetCapacity()
{
    return m_Operation != nullptr ? m_Operation->GetExpectedSize() : 0;
}

float DownloadHandlerAssetBundle::GetProgress()
{
    if (GetState() == kDownloadHandlerAssetBundleFailed)
        return 1.0f;
    return m_Operation != nullptr ? m_Operation->GetProgress() : 0.0f;
}

void DownloadHandlerAssetBundle::Abort()
{
    DownloadHandler::Abort();
    DownloadHandlerAssetBundleState state = GetState();
    if (state != kDownloadHandlerAssetBundleFailed && state != kDownloadHandlerAssetBundleDelivered)
        SetState(kDownloadHandlerAssetBundleFailed);
}

bool DownloadHandlerAssetBundle::IsDone()
{
    DownloadHandlerAssetBundleState state = GetState();
    if (state == kDownloadHandlerAssetBundleFailed || state == kDownloadHandlerAssetBundleReady || state == kDownloadHandlerAssetBundleDelivered)
        return true;
    return m_Operation != nullptr && m_Operation->IsDone();
}

int32_t DownloadHandlerAssetBundle::GetErrorCode()
{
    return GetState() == kDownloadHandlerAssetBundleFailed && m_ReceivedBytes == 0 ? kWebErrorNoResponseData : 0;
}
