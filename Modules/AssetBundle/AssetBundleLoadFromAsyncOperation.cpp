#include "Modules/AssetBundle/AssetBundleLoadFromAsyncOperation.h"

#include "Modules/AssetBundle/AssetBundle.h"
#include "Modules/AssetBundle/AssetBundleFileSystem.h"
#include "Modules/AssetBundle/AssetBundleManager.h"
#include "Modules/AssetBundle/AssetBundleUtility.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
constexpr uint32_t kSerializedFileNodeFlag = 4;
constexpr size_t kCRCChunk = 32768;

void ReleaseStorageFolder(core::string& folder, bool inCache)
{
    if (folder.empty())
        return;
    if (inCache)
        GetCachingManager().ReleaseInUse(folder.c_str());
    else
    {
        DeleteFileOrDirectory(folder.c_str());
        GetFileSystem().ReleaseMemoryFileSystem();
    }
    folder.clear();
}
} // namespace

core::string GetLoadResultMessage(int32_t code, const char* name)
{
    switch (code)
    {
        case kAssetBundleLoadSuccess: return core::string();
        case kAssetBundleLoadCancelled: return FormatString("Cancelled loading AssetBundle '%s'.", name);
        case kAssetBundleLoadInvalidCRC: return FormatString("AssetBundle '%s' has invalid crc!", name);
        case kAssetBundleLoadCacheInitFailed: return FormatString("Failed to initialize cache for the AssetBundle '%s'.", name);
        case kAssetBundleLoadNotValidAssetBundle: return FormatString("The '%s' file is not a valid AssetBundle.", name);
        case kAssetBundleLoadNoSerializedData:
            return FormatString("The AssetBundle '%s' can't be loaded because it doesn't have serialized data.", name);
        case kAssetBundleLoadNotCompatible:
            return FormatString("The AssetBundle '%s' can't be loaded because it was not built with the right version or build target.", name);
        case kAssetBundleLoadAlreadyLoaded:
            return FormatString("The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is already loaded.", name);
        case kAssetBundleLoadReadFailed: return FormatString("Failed to read data for the AssetBundle '%s'.", name);
        case kAssetBundleLoadDecompressFailed: return FormatString("Failed to decompress data for the AssetBundle '%s'.", name);
        case kAssetBundleLoadRecompressionTargetLocked:
            return FormatString("Failed to delete the target of a Recompression operation '%s' ahead of swapping temp file (it may be locked or in use).", name);
        default: return FormatString("The AssetBundle '%s' can't be loaded because of internal error.", name);
    }
}

core::string GetArchiveMountPrefix(core::string_ref firstNodePath)
{
    if (BeginsWith(firstNodePath, "BuildPlayer-") || BeginsWith(firstNodePath, "CustomAssetBundle") || BeginsWith(firstNodePath, "CAB"))
        return DeletePathNameExtension(GetLastPathNameComponent(firstNodePath)) + "/";
    return core::string();
}

AssetBundleLoadFromAsyncOperation::AssetBundleLoadFromAsyncOperation(MemLabelId label)
    : PreloadManagerOperation(label), m_StorageInCache(false), m_Archive(nullptr), m_Result(kInstanceIDNone), m_ExpectedCRC(0),
      m_ResultCode(kAssetBundleLoadSuccess), m_Name("<no name>")
{
    // One reference for the caller and one for the work.
    Retain();
}

AssetBundleLoadFromAsyncOperation::~AssetBundleLoadFromAsyncOperation()
{
    ReleaseArchive();
    ReleaseStorageFolder(m_StorageFolder, m_StorageInCache);
}

void AssetBundleLoadFromAsyncOperation::SetResult(int32_t code, const char* message)
{
    int32_t expected = kAssetBundleLoadSuccess;
    if (code == kAssetBundleLoadSuccess ||
        !__atomic_compare_exchange_n(&m_ResultCode, &expected, code, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
        return;
    Mutex::AutoLock lock(m_Mutex);
    m_ErrorMessage = message != nullptr ? core::string(message) : GetLoadResultMessage(code, m_Name.c_str());
}

core::string AssetBundleLoadFromAsyncOperation::GetErrorMessage()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_ErrorMessage;
}

void AssetBundleLoadFromAsyncOperation::ReportError()
{
    int32_t code = GetResultCode();
    if (code == kAssetBundleLoadSuccess || code == kAssetBundleLoadCancelled)
        return;
    Mutex::AutoLock lock(m_Mutex);
    ErrorString(m_ErrorMessage.c_str());
}

void AssetBundleLoadFromAsyncOperation::ReleaseArchive()
{
    if (m_Archive != nullptr)
    {
        m_Archive->Release();
        m_Archive = nullptr;
    }
}

int AssetBundleLoadFromAsyncOperation::OpenArchiveFile(const char* path, uint64_t offset, bool reportFailure)
{
    ReleaseArchive();
    core::string resolved = GetFileSystem().ResolvePath(path);
    if (!IsFileCreated(resolved.c_str()))
    {
        // A missing or unreadable file is a failure the caller must hear about.
        if (reportFailure)
            SetResult(kAssetBundleLoadReadFailed, nullptr);
        return -1;
    }
    FileEntryData entry(resolved.c_str());
    m_Archive = DAVOR_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    int opened = m_Archive->OpenArchive(entry, offset, true, true);
    if (opened != 0)
    {
        ReleaseArchive();
        if (reportFailure)
            SetResult(opened > 0 ? kAssetBundleLoadReadFailed : kAssetBundleLoadNotValidAssetBundle, nullptr);
        return -1;
    }
    if (!m_Archive->IsDirectoryKnown() || m_Archive->HasStreamedCompressedBlocks())
    {
        ReleaseArchive();
        return 1;
    }
    if (!CheckCRC())
    {
        ReleaseArchive();
        return -1;
    }
    m_Archive->CloseFile();
    return 0;
}

bool AssetBundleLoadFromAsyncOperation::CheckCRC()
{
    if (m_Archive == nullptr)
        return false;
    if (m_ExpectedCRC == 0)
        return true;
    uint64_t total = m_Archive->GetStreamSize();
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    buffer.resize_uninitialized(kCRCChunk);
    uint32_t state = kCRC32Start;
    for (uint64_t offset = 0; offset < total;)
    {
        uint64_t got = 0;
        uint64_t want = std::min<uint64_t>(kCRCChunk, total - offset);
        if (!m_Archive->Read(offset, want, buffer.data(), &got) || got == 0)
            break;
        state = CRC32Update(state, buffer.data(), static_cast<size_t>(got));
        offset += got;
    }
    uint32_t computed = CRC32Finish(state);
    if (computed == m_ExpectedCRC)
    {
        m_ExpectedCRC = 0;
        return true;
    }
    SetResult(kAssetBundleLoadInvalidCRC,
              FormatString("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'", m_ExpectedCRC, computed, m_Name.c_str()).c_str());
    return false;
}

void AssetBundleLoadFromAsyncOperation::UnloadFiles(const dynamic_array<core::string>& paths)
{
    PersistentManager& manager = GetPersistentManager();
    for (const core::string& path : paths)
        if (manager.IsStreamLoaded(path.c_str()) || manager.IsFileLoaded(path.c_str()))
            manager.UnloadFile(path.c_str(), true);
}

bool AssetBundleLoadFromAsyncOperation::CheckTypeCompatibility(const char* path, core::string& message)
{
    SerializedFile* file = GetPersistentManager().GetLoadedFileByPath(path);
    BuildSettings* settings = GetBuildSettingsPtr();
    if (file == nullptr || file->HasTypeTrees() || settings == nullptr)
        return true;
    for (const FileTypeEntry& type : file->GetTypes())
    {
        if (type.m_Type == nullptr)
            continue;
        Hash128 stored;
        memcpy(stored.hashData.bytes, type.m_TypeHash, 16);
        bool script = type.m_ScriptTypeIndex >= 0;
        Hash128 expected;
        if (script)
        {
            Hash128 key;
            memcpy(key.hashData.bytes, type.m_ScriptID, 16);
            expected = settings->GetScriptHash(key);
        }
        else
            expected = settings->GetRuntimeClassHash(type.m_Type);
        if (stored != expected)
        {
            message = script ? FormatString("The AssetBundle '%s' could not be loaded because it references scripts that are not compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error.", m_Name.c_str())
                             : FormatString("The AssetBundle '%s' could not be loaded because it contains run-time classes of incompatible version. Rebuild the AssetBundle to fix this error.", m_Name.c_str());
            return false;
        }
    }
    return true;
}

bool AssetBundleLoadFromAsyncOperation::MountAndCreateBundle()
{
    if (GetResultCode() != kAssetBundleLoadSuccess)
    {
        ReleaseArchive();
        return false;
    }
    if (m_Archive == nullptr)
    {
        // Nothing was opened and nobody said why: never complete silently.
        SetResult(kAssetBundleLoadReadFailed, nullptr);
        return false;
    }
    const dynamic_array<ArchiveNode>& nodes = m_Archive->GetNodes();
    core::string prefix = nodes.empty() ? core::string() : GetArchiveMountPrefix(nodes[0].path);
    m_Archive->SetMountPrefix(prefix.c_str());
    core::string archivePrefix = "archive:/" + prefix;
    dynamic_array<core::string> paths(kMemTempAlloc);
    for (const ArchiveNode& node : nodes)
        if ((node.flags & kSerializedFileNodeFlag) != 0)
            paths.push_back(archivePrefix + node.path);
    if (paths.empty())
    {
        SetResult(kAssetBundleLoadNoSerializedData, nullptr);
        return false;
    }
    PersistentManager& manager = GetPersistentManager();
    Mutex& lock = manager.GetFileTableMutex();
    lock.Lock();
    for (const core::string& path : paths)
    {
        if (manager.IsStreamLoaded(path.c_str()) || manager.IsFileLoaded(path.c_str()))
        {
            lock.Unlock();
            SetResult(kAssetBundleLoadAlreadyLoaded, nullptr);
            return false;
        }
    }
    GetAssetBundleFileSystem().MountArchive(m_Archive);
    for (const core::string& path : paths)
    {
        if (!manager.LoadFileFromStream(path.c_str(), path.c_str(), 0, 0, -1))
        {
            lock.Unlock();
            SetResult(kAssetBundleLoadNotCompatible, nullptr);
            UnloadFiles(paths);
            GetAssetBundleFileSystem().UnmountArchive(m_Archive);
            return false;
        }
    }
    for (const core::string& path : paths)
    {
        core::string message;
        if (!CheckTypeCompatibility(path.c_str(), message))
        {
            lock.Unlock();
            SetResult(kAssetBundleLoadNotCompatible, message.c_str());
            UnloadFiles(paths);
            GetAssetBundleFileSystem().UnmountArchive(m_Archive);
            return false;
        }
    }
    lock.Unlock();
    return CreateAssetBundleObject(paths);
}

bool AssetBundleLoadFromAsyncOperation::CreateAssetBundleObject(const dynamic_array<core::string>& paths)
{
    PersistentManager& manager = GetPersistentManager();
    AssetBundle* bundle = nullptr;
    for (int64_t localID : {int64_t(1), int64_t(2)})
    {
        const TypeRecord* stored = manager.GetStoredClass(paths[0].c_str(), localID);
        if (stored != nullptr && stored->IsDerivedFrom(AssetBundle::GetTypeStatic()))
        {
            Object* object = manager.ReadObject(manager.GetInstanceIDForPath(paths[0].c_str(), localID));
            if (object != nullptr && object->Is<AssetBundle>())
                bundle = static_cast<AssetBundle*>(object);
            break;
        }
    }
    if (bundle == nullptr)
    {
        bundle = static_cast<AssetBundle*>(Object::CreateByType(AssetBundle::GetTypeStatic(), AssetBundle::GetTypeStatic()));
        bundle->Reset();
        bundle->AwakeAfterLoad(static_cast<AwakeMode>(4));
        bundle->m_RuntimeCompatibility = 0;
    }
    bundle->m_Archive = m_Archive;
    m_Archive = nullptr;
    bundle->m_StorageFolder = m_StorageFolder;
    bundle->m_StorageInCache = m_StorageInCache;
    m_StorageFolder.clear();
    if (bundle->m_RuntimeCompatibility == 0)
    {
        SetResult(kAssetBundleLoadNotCompatible,
                  FormatString("The AssetBundle '%s' could not be loaded because it is not compatible with this newer version of the Davor runtime. Rebuild the AssetBundle to fix this error.", m_Name.c_str()).c_str());
        UnloadAssetBundle(bundle, true, true);
        return false;
    }
    GetAssetBundleManager().AddAssetBundle(bundle);
    __atomic_store_n(&m_Result, bundle->GetInstanceID(), __ATOMIC_SEQ_CST);
    return true;
}

void AssetBundleLoadFromAsyncOperation::IntegrateMainThread()
{
    if (!MountAndCreateBundle())
        ReportError();
}

void AssetBundleLoadFromAsyncOperation::IntegrateNow()
{
    IntegrateMainThread();
    PublishState(kDone);
    Release();
}

void AssetBundleLoadFromAsyncOperation::QueueForIntegration()
{
    GetPreloadManager().AddToQueue(this);
    Release();
}

AssetBundle* AssetBundleLoadFromAsyncOperation::GetAssetBundle() const
{
    InstanceID id = GetResult();
    if (id == kInstanceIDNone)
        return nullptr;
    Object* object = Object::FindRegisteredObject(id);
    if (object == nullptr)
        object = GetPersistentManager().ReadObject(id);
    return object != nullptr && object->Is<AssetBundle>() ? static_cast<AssetBundle*>(object) : nullptr;
}

AssetBundle* AssetBundleLoadFromAsyncOperation::WaitForAssetBundle()
{
    while (!IsDone())
    {
        GetPreloadManager().UpdatePreloading();
        if (GetState() != kDone)
            Thread::Sleep(0.001);
    }
    return GetAssetBundle();
}
