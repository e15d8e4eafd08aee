#include "Modules/AssetBundle/AssetBundleLoadFromAsyncOperation.h"

#include <algorithm>

#include "Modules/AssetBundle/AssetBundle.h"
#include "PlatformDependent/iPhonePlayer/Paths.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
constexpr uint32_t kConvertedBlockSize = 131072;
constexpr uint64_t kFileReadBuffer = 131072;
} // namespace

AssetBundleLoadFromStreamAsyncOperation::AssetBundleLoadFromStreamAsyncOperation(MemLabelId label)
    : AssetBundleLoadFromAsyncOperation(label), m_Cache(nullptr), m_Converter(nullptr), m_ConversionProgress(0.0f),
      m_ConvertOnOwnThread(true), m_FedByDownload(false), m_MemoryStorage(false), m_StoredPriority(0), m_BytesFed(0)
{
}

AssetBundleLoadFromStreamAsyncOperation::~AssetBundleLoadFromStreamAsyncOperation()
{
    DestroyConverter();
    CloseLockFile();
    ReleaseCache();
}

void AssetBundleLoadFromStreamAsyncOperation::DestroyConverter()
{
    if (m_Converter != nullptr)
    {
        DAVOR_DELETE(m_Converter, kMemFile);
        m_Converter = nullptr;
    }
}

void AssetBundleLoadFromStreamAsyncOperation::CloseLockFile()
{
    if (m_LockFile.IsOpen())
    {
        m_LockFile.Lock(kFileLockUnlock);
        m_LockFile.Close();
    }
}

void AssetBundleLoadFromStreamAsyncOperation::ReleaseCache()
{
    if (m_Cache != nullptr)
    {
        m_Cache->Release();
        m_Cache = nullptr;
    }
}

float AssetBundleLoadFromStreamAsyncOperation::GetProgress()
{
    if (GetResult() != kInstanceIDNone)
        return 1.0f;
    return 0.1f * PreloadManagerOperation::GetProgress() + 0.9f * m_ConversionProgress;
}

void AssetBundleLoadFromStreamAsyncOperation::SetPriority(int priority)
{
    m_StoredPriority = priority;
    PreloadManagerOperation::SetPriority(priority);
    if (m_Converter != nullptr)
        m_Converter->SetThreadPriority(priority);
}

void AssetBundleLoadFromStreamAsyncOperation::Cancel()
{
    bool hadResult = GetResultCode() != kAssetBundleLoadSuccess;
    AssetBundleLoadFromAsyncOperation::Cancel();
    if (m_Converter != nullptr)
    {
        m_Converter->EndConversion(nullptr);
        DestroyConverter();
    }
    if (!hadResult)
        Release();
}

uint64_t AssetBundleLoadFromStreamAsyncOperation::GetExpectedSize() const
{
    return m_Converter != nullptr ? m_Converter->GetArchiveSize() : 0;
}

bool AssetBundleLoadFromStreamAsyncOperation::FeedStream(const void* bytes, uint64_t size)
{
    if (GetResultCode() != kAssetBundleLoadSuccess || m_Archive != nullptr)
        return false;
    if (m_Converter == nullptr)
    {
        m_Converter = DAVOR_NEW(ArchiveStorageConverter, kMemFile)(this, m_ConvertOnOwnThread);
        m_Converter->SetThreadPriority(m_StoredPriority);
    }
    if (bytes != nullptr && size > 0)
    {
        if (m_Converter->ProcessData(bytes, size) < 0)
        {
            SetResult(kAssetBundleLoadDecompressFailed, nullptr);
            return false;
        }
        m_BytesFed += size;
    }
    m_ConversionProgress = m_Converter->GetProgress();
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&)
{
    if (!PrepareCacheOutput(converter) && !PrepareMemoryOutput(converter))
    {
        SetResult(kAssetBundleLoadCacheInitFailed, nullptr);
        return false;
    }
    SetFileFlags(m_StorageFolder.c_str(), 3, 3);
    core::string lockPath = AppendPathName(m_StorageFolder, "__lock");
    if (!m_LockFile.Open(lockPath.c_str(), kWritePermission))
    {
        SetResult(kAssetBundleLoadCacheInitFailed, nullptr);
        return false;
    }
    m_LockFile.Lock(kFileLockExclusive);
    bool compress = GetCachingManager().GetCompressionEnabled();
    core::string dataPath = AppendPathName(m_StorageFolder, "__data");
    if (!converter.BeginConversion(dataPath.c_str(), compress ? kArchiveCompressionLz4 : kArchiveCompressionNone, kConvertedBlockSize, 1))
    {
        SetResult(kAssetBundleLoadDecompressFailed, nullptr);
        return false;
    }
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::OnDirectoryRead(ArchiveStorageConverter& converter, ArchiveStorageReader&)
{
    const dynamic_array<ArchiveNode>* nodes = converter.GetNodes();
    if (nodes != nullptr)
        for (const ArchiveNode& node : *nodes)
            if ((node.flags & 4) != 0)
                return true;
    SetResult(kAssetBundleLoadNotValidAssetBundle, nullptr);
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::PrepareCacheOutput(ArchiveStorageConverter& converter)
{
    if (m_CacheVersionPath.empty())
        return false;
    CachingManager& manager = GetCachingManager();
    Cache* cache = manager.GetCurrentCacheForWriting();
    if (cache == nullptr)
        return false;
    cache->Retain();
    ReleaseCache();
    m_Cache = cache;
    core::string versionFolder = cache->GetPath(m_CacheVersionPath.c_str(), false);
    if (IsDirectoryCreated(versionFolder.c_str()) && !DeleteFileOrDirectory(versionFolder.c_str()))
    {
        WarningString(FormatString("Couldn't remove existing cached file '%s'.", versionFolder.c_str()));
        return false;
    }
    int compression = manager.GetCompressionEnabled() ? kArchiveCompressionLz4 : kArchiveCompressionNone;
    uint64_t needed = converter.NeedsRecompression(compression) ? converter.EstimateRecompressedSize() : converter.GetArchiveSize();
    if (cache->GetAvailableSpace() < needed && !cache->FreeSpace(needed))
    {
        WarningString(FormatString("Not enough space in cache to write file '%s'.", versionFolder.c_str()));
        return false;
    }
    core::string folder = manager.GetTemporaryFolder();
    if (folder.empty() || !IsDirectoryCreated(folder.c_str()))
    {
        WarningString(FormatString("Couldn't create temporary cache directory '%s'!", folder.c_str()));
        return false;
    }
    m_StorageFolder = folder;
    m_StorageInCache = true;
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::PrepareMemoryOutput(ArchiveStorageConverter& converter)
{
    m_CacheVersionPath.clear();
    ReleaseCache();
    GetFileSystem().AcquireMemoryFileSystem();
    m_MemoryStorage = true;
    const dynamic_array<ArchiveNode>* nodes = converter.GetNodes();
    core::string base = AppendPathName("mem:/", nodes != nullptr && !nodes->empty() ? (*nodes)[0].path.c_str() : "DavorAssetBundle");
    core::string folder = CreateTemporaryCacheDirectory(base.c_str(), 100);
    if (folder.empty())
        return false;
    m_StorageFolder = folder;
    m_StorageInCache = false;
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinishStream()
{
    if (GetResultCode() != kAssetBundleLoadSuccess || m_Archive != nullptr)
        return false;
    if (m_Converter == nullptr || m_BytesFed == 0)
    {
        // Nothing arrived: no archive to load.
        SetResult(kAssetBundleLoadNotValidAssetBundle, nullptr);
        return false;
    }
    if (EndConversionAndCheck())
    {
        m_ConversionProgress = 1.0f;
        return true;
    }
    SetResult(kAssetBundleLoadDecompressFailed, nullptr);
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::EndConversionAndCheck()
{
    uint32_t check = 0;
    bool ended = m_Converter->EndConversion(&check);
    DestroyConverter();
    if (!ended || m_StorageFolder.empty())
        return false;
    core::string dataPath = AppendPathName(m_StorageFolder, "__data");
    if (m_ExpectedCRC != 0)
    {
        if (check == 0)
        {
            if (OpenArchiveFile(dataPath.c_str(), 0) != 0)
                return false;
            ReleaseArchive();
        }
        else if (check != m_ExpectedCRC)
        {
            SetResult(kAssetBundleLoadInvalidCRC,
                      FormatString("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'", m_ExpectedCRC, check, m_Name.c_str()).c_str());
            return false;
        }
        m_ExpectedCRC = 0;
    }
    if (!MoveToCache())
        return false;
    dataPath = AppendPathName(m_StorageFolder, "__data");
    return OpenArchiveFile(dataPath.c_str(), 0) == 0;
}

bool AssetBundleLoadFromStreamAsyncOperation::MoveToCache()
{
    if (m_CacheVersionPath.empty() || m_Cache == nullptr)
    {
        CloseLockFile();
        return true;
    }
    CloseLockFile();
    DeleteFileOrDirectory(AppendPathName(m_StorageFolder, "__lock").c_str());
    if (m_Cache->GetPath("", true).empty())
    {
        SetResult(kAssetBundleLoadCacheInitFailed,
                  FormatString("Couldn't create cache folder '%s' when caching AssetBundle '%s'.", m_StorageFolder.c_str(), m_Name.c_str()).c_str());
        return false;
    }
    core::string relative = m_CacheVersionPath;
    if (IsURL(relative))
        relative = AppendPathName(GetLastPathNameComponent(DeleteLastPathNameComponent(relative)), GetLastPathNameComponent(relative));
    core::string target;
    if (m_Cache->IsReadOnly())
    {
        Cache* defaultCache = GetCachingManager().GetDefaultCache();
        core::string lastTwo = AppendPathName(GetLastPathNameComponent(DeleteLastPathNameComponent(m_CacheVersionPath)), GetLastPathNameComponent(m_CacheVersionPath));
        target = defaultCache->GetPath(lastTwo.c_str(), false);
    }
    else
        target = m_Cache->GetPath(relative.c_str(), false);
    if (EnsureDirectoryExists(DeleteLastPathNameComponent(target).c_str()).empty())
        return false;
    if (!MoveCacheFile(m_StorageFolder.c_str(), target.c_str()))
    {
        SetResult(kAssetBundleLoadCacheInitFailed,
                  FormatString("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.", m_StorageFolder.c_str(), target.c_str(), m_Name.c_str()).c_str());
        return false;
    }
    m_StorageFolder = target;
    dynamic_array<core::string> names(kMemTempAlloc);
    names.push_back(core::string("__data"));
    size_t headerLength = WriteEntryInfo(target.c_str(), names, GetCacheTimeNow());
    if (headerLength == 0)
    {
        SetResult(kAssetBundleLoadCacheInitFailed, FormatString("Couldn't write cache header file when caching AssetBundle '%s'.", m_Name.c_str()).c_str());
        return false;
    }
    core::string dataPath = AppendPathName(target, "__data");
    ShellSetExcludedFromBackup(dataPath.c_str(), true);
    m_Cache->MarkInUse(target.c_str());
    int64_t length = GetFileLength(dataPath.c_str());
    m_Cache->AddEntry(target.c_str(), static_cast<uint64_t>(length > 0 ? length : 0) + headerLength);
    m_StorageInCache = true;
    ReleaseCache();
    return true;
}

// ---- file loads ----

AssetBundleLoadFromFileAsyncOperation::AssetBundleLoadFromFileAsyncOperation(MemLabelId label, const char* path, uint64_t offset)
    : AssetBundleLoadFromStreamAsyncOperation(label), m_Path(path), m_Offset(offset)
{
    SetName(GetLastPathNameComponent(m_Path).c_str());
}

namespace
{
// Without the job system (tools, early start-up) the work runs on the calling thread.
void ScheduleBackgroundJob(JobFunc* function, void* userData)
{
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ScheduleJob(function, userData);
    else
        function(userData);
}
} // namespace

void AssetBundleLoadFromFileAsyncOperation::Start()
{
    ScheduleBackgroundJob(&AssetBundleLoadFromFileAsyncOperation::OpenJob, this);
}

void AssetBundleLoadFromFileAsyncOperation::OpenJob(void* userData)
{
    AssetBundleLoadFromFileAsyncOperation* self = static_cast<AssetBundleLoadFromFileAsyncOperation*>(userData);
    if (self->GetResultCode() == kAssetBundleLoadSuccess && self->OpenArchiveFile(self->m_Path.c_str(), self->m_Offset) == 1)
    {
        ScheduleBackgroundJob(&AssetBundleLoadFromFileAsyncOperation::ConvertJob, self);
        return;
    }
    self->QueueForIntegration();
}

void AssetBundleLoadFromFileAsyncOperation::ConvertJob(void* userData)
{
    AssetBundleLoadFromFileAsyncOperation* self = static_cast<AssetBundleLoadFromFileAsyncOperation*>(userData);
    if (self->GetResultCode() == kAssetBundleLoadSuccess)
    {
        FileAccessor file;
        if (!file.Open(GetFileSystem().ResolvePath(self->m_Path.c_str()).c_str(), kReadPermission) || !file.Seek(static_cast<int64_t>(self->m_Offset), kSeekBegin))
            self->SetResult(kAssetBundleLoadReadFailed, nullptr);
        else
        {
            uint64_t bufferSize = std::min<uint64_t>(file.Size(), kFileReadBuffer);
            dynamic_array<uint8_t> buffer(kMemTempAlloc);
            buffer.resize_uninitialized(static_cast<size_t>(std::max<uint64_t>(bufferSize, 1)));
            self->m_ConvertOnOwnThread = false;
            bool fed = true;
            for (;;)
            {
                uint64_t got = 0;
                if (!file.Read(buffer.size(), buffer.data(), &got) || got == 0)
                    break;
                if (!self->FeedStream(buffer.data(), got))
                {
                    fed = false;
                    break;
                }
            }
            file.Close();
            if (fed)
                self->FinishStream();
        }
    }
    self->QueueForIntegration();
}

AssetBundleLoadFromFileAsyncOperation* LoadAssetBundleFromFileAsync(const char* path, uint32_t crc, uint64_t offset)
{
    AssetBundleLoadFromFileAsyncOperation* operation = DAVOR_NEW(AssetBundleLoadFromFileAsyncOperation, kMemDefault)(kMemDefault, path, offset);
    operation->SetExpectedCRC(crc);
    operation->Start();
    return operation;
}

// ---- memory loads ----

AssetBundleLoadFromMemoryAsyncOperation::AssetBundleLoadFromMemoryAsyncOperation(MemLabelId label)
    : AssetBundleLoadFromStreamAsyncOperation(label)
{
    SetName("Memory");
}

AssetBundle* LoadAssetBundleFromMemory(const void* bytes, size_t size, uint32_t crc)
{
    if (bytes == nullptr || size == 0)
        return nullptr;
    AssetBundleLoadFromMemoryAsyncOperation* operation = DAVOR_NEW(AssetBundleLoadFromMemoryAsyncOperation, kMemDefault)(kMemDefault);
    operation->SetExpectedCRC(crc);
    if (operation->FeedStream(bytes, size))
        operation->FinishStream();
    operation->IntegrateNow();
    AssetBundle* bundle = operation->GetAssetBundle();
    operation->Release();
    return bundle;
}

// ---- cache loads ----

AssetBundleLoadFromCacheAsyncOperation::AssetBundleLoadFromCacheAsyncOperation(MemLabelId label, const char* url, const char* cacheName, const Hash128& hash)
    : AssetBundleLoadFromStreamAsyncOperation(label), m_CacheName(cacheName != nullptr ? cacheName : ""), m_Hash(hash), m_URL(url != nullptr ? url : "")
{
    SetName(m_URL.c_str());
    SetCacheVersionPath(GetCacheRelativePath(m_URL.c_str(), m_CacheName.c_str(), m_Hash).c_str());
}

bool AssetBundleLoadFromCacheAsyncOperation::TryLoadFromCache()
{
    if (m_CacheVersionPath.empty())
        return false;
    Cache* cache = nullptr;
    core::string folder;
    dynamic_array<core::string> names(kMemTempAlloc);
    if (!GetCachingManager().FindCachedVersion(m_URL.c_str(), m_CacheName.c_str(), m_Hash, &cache, folder, names) || cache == nullptr)
        return false;
    uint64_t now = GetCacheTimeNow();
    cache->UpdateEntryTime(folder.c_str(), now);
    core::string archivePath = folder;
    if (!cache->IsReadOnly())
    {
        WriteEntryInfo(folder.c_str(), names, now);
        archivePath = AppendPathName(folder, "__data");
    }
    // A damaged version is not a failed load: the download goes on.
    int opened = OpenArchiveFile(archivePath.c_str(), 0, false);
    if (opened == 0)
    {
        cache->MarkInUse(folder.c_str());
        if (!cache->IsReadOnly())
        {
            m_StorageFolder = folder;
            m_StorageInCache = true;
        }
        return true;
    }
    if (!cache->IsReadOnly())
        DeleteFileOrDirectory(folder.c_str());
    return false;
}
