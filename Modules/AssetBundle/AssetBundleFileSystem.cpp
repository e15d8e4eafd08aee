#include "Modules/AssetBundle/AssetBundleFileSystem.h"

#include "Modules/AssetBundle/IAssetBundle.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemHandler.h"

namespace
{
AssetBundleFileSystem* s_Instance = nullptr;
Mutex s_InstanceLock;

void NoInitialize(void*)
{
}

void DestroyInstance(void*)
{
    if (s_Instance != nullptr)
    {
        DAVOR_DELETE(s_Instance, kMemFile);
        s_Instance = nullptr;
    }
}

StaticInitRegistration s_Cleanup(&NoInitialize, &DestroyInstance);
} // namespace

AssetBundleFileSystem& GetAssetBundleFileSystem()
{
    Mutex::AutoLock lock(s_InstanceLock);
    if (s_Instance == nullptr)
    {
        IAssetBundle* module = GetIAssetBundle();
        s_Instance = DAVOR_NEW(AssetBundleFileSystem, kMemFile)(kMemFile, module != nullptr ? module->GetArchivePrefix() : "archive:/");
    }
    return *s_Instance;
}

AssetBundleFileSystem::AssetBundleFileSystem(MemLabelId label, const char* root)
    : m_Root(root), m_Archives(nullptr), m_Registered(false), m_Label(label)
{
}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    if (m_Registered)
        GetFileSystem().Unmount(this);
    if (m_Archives != nullptr)
        DAVOR_DELETE(m_Archives, m_Label);
}

void AssetBundleFileSystem::Register()
{
    if (m_Registered)
        return;
    GetFileSystem().Mount(this);
    m_Registered = true;
}

void AssetBundleFileSystem::UnregisterIfUnused()
{
    if (m_Registered && m_Archives != nullptr && !m_Archives->HasReaders())
    {
        GetFileSystem().Unmount(this);
        m_Registered = false;
    }
}

bool AssetBundleFileSystem::MountArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_MountLock);
    if (m_Archives == nullptr)
        m_Archives = DAVOR_NEW(ArchiveFileSystem, m_Label)(m_Label, m_Root.c_str());
    Register();
    bool added = m_Archives->AddReader(reader);
    if (!added)
        UnregisterIfUnused();
    return added;
}

bool AssetBundleFileSystem::UnmountArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_MountLock);
    if (m_Archives == nullptr)
        return false;
    bool removed = m_Archives->RemoveReader(reader);
    UnregisterIfUnused();
    return removed;
}

bool AssetBundleFileSystem::HandlesPath(const char* path) const
{
    return path != nullptr && BeginsWith(path, m_Root);
}

core::string AssetBundleFileSystem::ToAbsolutePath(const char* path) const
{
    if (IsAbsolutePath(path))
        return core::string(path);
    return AppendPathName(m_Root, path != nullptr ? path : "");
}

void AssetBundleFileSystem::AttachEntry(FileEntryData& entry)
{
    // Later operations on the entry go to the archive handler directly.
    if (m_Archives != nullptr)
        m_Archives->AttachEntry(entry);
    else
        GetFileSystem().GetLocalHandler().AttachEntry(entry);
}

bool AssetBundleFileSystem::CanAccess(FileEntryData& entry, uint32_t)
{
    entry.SetLastError(kFileSystemErrorNotSupported);
    return false;
}

bool AssetBundleFileSystem::GetFileLocation(FileEntryData& entry, core::string& path, uint64_t& offset, uint64_t& size)
{
    return m_Archives != nullptr && m_Archives->GetFileLocation(entry, path, offset, size);
}
