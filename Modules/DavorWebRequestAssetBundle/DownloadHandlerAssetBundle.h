// A download handler that turns the downloaded bytes into a loaded asset bundle while they
// arrive: the plain form streams them into a stream load; the cached form first tries the
// version in the bundle cache and otherwise streams the download into the cache as it loads.
#pragma once

#include <cstdint>

#include "Modules/DavorWebRequest/DownloadHandler.h"
#include "Runtime/Utilities/Hash128.h"

class AssetBundle;
class AssetBundleLoadFromStreamAsyncOperation;

enum DownloadHandlerAssetBundleState : int32_t
{
    kDownloadHandlerAssetBundleFailed = -1,
    kDownloadHandlerAssetBundleCreated = 0,
    kDownloadHandlerAssetBundleReceiving = 1,
    kDownloadHandlerAssetBundleReady = 2,
    kDownloadHandlerAssetBundleDelivered = 3,
};

class DownloadHandlerAssetBundle : public DownloadHandler
{
public:
    DownloadHandlerAssetBundle(const char* url, uint32_t crc);
    DownloadHandlerAssetBundle(const char* url, const char* cacheName, const Hash128& hash, uint32_t crc);
    ~DownloadHandlerAssetBundle() override;

    uint32_t ReceiveData(const void* bytes, uint32_t length) override;
    void ReceiveContentLength(uint64_t) override {}
    void CompleteContent() override;
    const void* GetData() override { return nullptr; }
    uint64_t GetCapacity() override;
    uint64_t GetDataSize() override { return GetCapacity(); }
    float GetProgress() override;
    bool Start() override;
    void Abort() override;
    bool IsDone() override;
    int32_t GetErrorCode() override;

    // Main thread: waits for the load and gives the bundle (null on failure, logged once).
    AssetBundle* GetAssetBundle();
    DownloadHandlerAssetBundleState GetState() const { return static_cast<DownloadHandlerAssetBundleState>(__atomic_load_n(&m_State, __ATOMIC_ACQUIRE)); }

private:
    void SetState(DownloadHandlerAssetBundleState state) { __atomic_store_n(&m_State, state, __ATOMIC_RELEASE); }
    void ReleaseOperation();

    AssetBundleLoadFromStreamAsyncOperation* m_Operation;
    AssetBundle* m_AssetBundle;
    int32_t m_State;
};
