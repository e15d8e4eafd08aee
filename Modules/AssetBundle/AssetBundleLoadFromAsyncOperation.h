// Bundle load operations: the common base that opens an archive (with the CRC check), mounts it
// under "archive:/", opens its serialized files and makes the registered AssetBundle on the main
// thread; and the byte-stream loads (file, memory, download, cache version) that first convert
// an archive into a block-readable "__data" file in the bundle cache or in memory.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/File/File.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageConverter.h"

class AssetBundle;
class ArchiveStorageReader;
class Cache;

enum AssetBundleLoadResult : int32_t
{
    kAssetBundleLoadSuccess = 0,
    kAssetBundleLoadCancelled = 1,
    kAssetBundleLoadInvalidCRC = 2,
    kAssetBundleLoadCacheInitFailed = 3,
    kAssetBundleLoadNotValidAssetBundle = 4,
    kAssetBundleLoadNoSerializedData = 5,
    kAssetBundleLoadNotCompatible = 6,
    kAssetBundleLoadAlreadyLoaded = 7,
    kAssetBundleLoadReadFailed = 8,
    kAssetBundleLoadDecompressFailed = 9,
    kAssetBundleLoadRecompressionTargetLocked = 11,
};

core::string GetLoadResultMessage(int32_t code, const char* name);
// "BuildPlayer-", "CustomAssetBundle" or "CAB" nodes are mounted under their own folder.
core::string GetArchiveMountPrefix(core::string_ref firstNodePath);

class AssetBundleLoadFromAsyncOperation : public PreloadManagerOperation
{
public:
    explicit AssetBundleLoadFromAsyncOperation(MemLabelId label);
    ~AssetBundleLoadFromAsyncOperation() override;

    bool IsDone() override { return GetResultCode() != kAssetBundleLoadSuccess || PreloadManagerOperation::IsDone(); }
    void Perform() override {}
    bool IntegrateTimeSliced(int) override { return true; }
    void IntegrateMainThread() override;
    virtual void Cancel() { SetResult(kAssetBundleLoadCancelled, nullptr); }

    // Main thread: mounts and makes the bundle now, then drops one reference.
    void IntegrateNow();
    // Main thread: runs the preload manager until the operation is done; the bundle or null.
    AssetBundle* WaitForAssetBundle();
    core::string GetErrorMessage();
    int32_t GetResultCode() const { return __atomic_load_n(&m_ResultCode, __ATOMIC_ACQUIRE); }
    InstanceID GetResult() const { return __atomic_load_n(&m_Result, __ATOMIC_ACQUIRE); }
    AssetBundle* GetAssetBundle() const;
    void SetName(const char* name) { m_Name = name; }
    const core::string& GetName() const { return m_Name; }
    void SetExpectedCRC(uint32_t crc) { m_ExpectedCRC = crc; }

protected:
    // The first nonzero code wins; without a message the code's own message is used.
    void SetResult(int32_t code, const char* message);
    // 0 opened (and checked), 1 must be converted first, -1 failed (with a result code unless
    // reportFailure is off; a CRC mismatch always sets one).
    int OpenArchiveFile(const char* path, uint64_t offset, bool reportFailure = true);
    bool CheckCRC();
    void ReleaseArchive();
    bool MountAndCreateBundle();
    bool CreateAssetBundleObject(const dynamic_array<core::string>& paths);
    void ReportError();
    void QueueForIntegration();
    bool CheckTypeCompatibility(const char* path, core::string& message);
    void UnloadFiles(const dynamic_array<core::string>& paths);

    core::string m_StorageFolder;
    bool m_StorageInCache;
    ArchiveStorageReader* m_Archive;
    InstanceID m_Result;
    uint32_t m_ExpectedCRC;
    int32_t m_ResultCode;
    core::string m_ErrorMessage;
    Mutex m_Mutex;
    core::string m_Name;
};

class AssetBundleLoadFromStreamAsyncOperation : public AssetBundleLoadFromAsyncOperation, public IArchiveStorageConverterListener
{
public:
    explicit AssetBundleLoadFromStreamAsyncOperation(MemLabelId label);
    ~AssetBundleLoadFromStreamAsyncOperation() override;

    float GetProgress() override;
    void SetPriority(int priority) override;
    void Cancel() override;

    bool FeedStream(const void* bytes, uint64_t size);
    bool FinishStream();
    virtual bool TryLoadFromCache() { return false; }
    uint64_t GetExpectedSize() const;
    void Abort() { Cancel(); }
    void SetFedByDownload(bool value) { m_FedByDownload = value; }
    void SetCacheVersionPath(const char* path) { m_CacheVersionPath = path; }

    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;
    bool OnDirectoryRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;

protected:
    bool PrepareCacheOutput(ArchiveStorageConverter& converter);
    bool PrepareMemoryOutput(ArchiveStorageConverter& converter);
    bool EndConversionAndCheck();
    bool MoveToCache();
    void DestroyConverter();
    void CloseLockFile();
    void ReleaseCache();

    Cache* m_Cache;
    ArchiveStorageConverter* m_Converter;
    float m_ConversionProgress;
    File m_LockFile;
    core::string m_CacheVersionPath;
    bool m_ConvertOnOwnThread;
    bool m_FedByDownload;
    bool m_MemoryStorage;
    int m_StoredPriority;
    uint64_t m_BytesFed;
};

class AssetBundleLoadFromFileAsyncOperation : public AssetBundleLoadFromStreamAsyncOperation
{
public:
    AssetBundleLoadFromFileAsyncOperation(MemLabelId label, const char* path, uint64_t offset);
    // Schedules the background work; the operation completes through the preload manager.
    void Start();
    // Only marks the load cancelled: the background jobs own the work's reference and the
    // converter, and give both up themselves once they see the result.
    void Cancel() override { AssetBundleLoadFromAsyncOperation::Cancel(); }

private:
    static void OpenJob(void* userData);
    static void ConvertJob(void* userData);

    core::string m_Path;
    uint64_t m_Offset;
};

class AssetBundleLoadFromMemoryAsyncOperation : public AssetBundleLoadFromStreamAsyncOperation
{
public:
    explicit AssetBundleLoadFromMemoryAsyncOperation(MemLabelId label);
};

class AssetBundleLoadFromCacheAsyncOperation : public AssetBundleLoadFromStreamAsyncOperation
{
public:
    AssetBundleLoadFromCacheAsyncOperation(MemLabelId label, const char* url, const char* cacheName, const Hash128& hash);
    bool TryLoadFromCache() override;

private:
    core::string m_CacheName;
    Hash128 m_Hash;
    core::string m_URL;
};

// Starts a file load (offset: where the archive begins in the file). The caller owns one reference.
AssetBundleLoadFromFileAsyncOperation* LoadAssetBundleFromFileAsync(const char* path, uint32_t crc, uint64_t offset);
// Synchronous; null on failure (the failure has been logged). Empty input gives null at once.
AssetBundle* LoadAssetBundleFromMemory(const void* bytes, size_t size, uint32_t crc);
