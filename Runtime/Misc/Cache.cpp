#include "Runtime/Misc/Cache.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/File.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/SHA1.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileEntryInfo.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemMove.h"

namespace
{
int32_t s_NextCacheHandle = 0;
Mutex s_EnsureDirectoryLock;


// Lines of a text file with empty lines dropped.
bool ReadLines(const char* path, dynamic_array<core::string>& lines)
{
    core::string text;
    if (!ReadTextFile(text, path))
        return false;
    dynamic_array<core::string> parts(kMemTempAlloc);
    Split(text, '\n', parts);
    for (const core::string& part : parts)
        if (!part.empty())
            lines.push_back(part);
    return true;
}

// Writes the whole text, create-and-truncate, marked as not backed up.
bool WriteInfoText(const char* path, const core::string& text)
{
    File file;
    if (!file.Open(path, kWritePermission))
        return false;
    SetFileFlags(path, 10, 10);
    bool written = file.Write(text.c_str(), text.size());
    file.Close();
    return written;
}

bool IsDirectory(const char* path)
{
    FileEntryData entry(GetFileSystem().ResolvePath(path).c_str());
    return entry.IsDirectory();
}
} // namespace

uint64_t GetCacheTimeNow()
{
    time_t now = time(nullptr);
    return now > 0 ? static_cast<uint64_t>(now) : 0;
}

// ---- free helpers ----

bool IsSafeCacheRelativeName(core::string_ref name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = start;
        while (end < name.size() && name[end] != '/' && name[end] != '\\')
            ++end;
        core::string_ref component = name.substr(start, end - start);
        if (component.empty() || component == "." || component == "..")
            return false;
        if (end == name.size())
            break;
        start = end + 1;
    }
    return name.find(':') == core::string_ref::npos;
}

core::string GetCacheRelativePath(const char* url, const char* name, const Hash128& hash)
{
    core::string relative;
    if (name != nullptr && name[0] != '\0')
        relative = name;
    else
    {
        core::string path(url != nullptr ? url : "");
        ConvertSeparatorsToForwardSlash(path);
        size_t query = path.find('?');
        if (query != core::string::npos)
            path.resize(query);
        relative = DeletePathNameExtension(GetLastPathNameComponent(path));
    }
    // A script-given name such as "../x" would put the version (and its eviction) outside.
    if (!IsSafeCacheRelativeName(relative))
        return core::string();
    return AppendPathName(relative, Hash128ToString(hash));
}

core::string GetLegacyCacheName(const char* url, const Hash128& hash)
{
    core::string name = GetLastPathNameComponent(url != nullptr ? url : "");
    size_t query = name.find('?');
    if (query != core::string::npos)
        name.resize(query);
    if (hash.IsValid())
        name += Hash128ToString(hash);
    return ComputeSHA1HexString(name.c_str(), name.size());
}

bool ReadEntryInfo(const char* folder, uint64_t* time, dynamic_array<core::string>* fileNames)
{
    dynamic_array<core::string> lines(kMemTempAlloc);
    if (!ReadLines(AppendPathName(folder, "__info").c_str(), lines))
        return false;
    if (lines.empty() || StringToInt64(lines[0]) >= 0)
        return false;
    if (lines.size() > 1 && time != nullptr)
    {
        int64_t value = StringToInt64(lines[1]);
        *time = value > 0 ? static_cast<uint64_t>(value) : 0;
    }
    if (lines.size() < 3)
        return false;
    if (fileNames == nullptr)
        return true;
    int64_t count = StringToInt64(lines[2]);
    if (count < 0 || static_cast<uint64_t>(count) > lines.size() - 3)
        return false;
    fileNames->clear();
    for (int64_t i = 0; i < count; ++i)
        fileNames->push_back(lines[3 + i]);
    return true;
}

size_t WriteEntryInfo(const char* folder, const dynamic_array<core::string>& fileNames, uint64_t time)
{
    // The time is written in 64 bits so that it stays right after 2038.
    core::string text = FormatString("-1\n%llu\n%u\n", static_cast<unsigned long long>(time), static_cast<unsigned>(fileNames.size()));
    for (const core::string& name : fileNames)
    {
        text += name;
        text += "\n";
    }
    if (!WriteInfoText(AppendPathName(folder, "__info").c_str(), text))
        return 0;
    return text.size();
}

core::string ReadManifestValue(core::string_ref text, const char* const* keys, size_t keyCount)
{
    if (text.find("ManifestFileVersion") == core::string_ref::npos)
        return core::string();
    core::string_ref rest = text;
    for (size_t k = 0; k < keyCount; ++k)
    {
        core::string pattern(2 * k, ' ');
        pattern += keys[k];
        size_t at = rest.find(core::string_ref(pattern));
        if (at == core::string_ref::npos)
            return core::string();
        rest = rest.substr(at);
    }
    size_t colon = rest.find(core::string_ref(": "));
    if (colon == core::string_ref::npos)
        return core::string();
    rest = rest.substr(colon + 2);
    size_t end = rest.find('\n');
    if (end != core::string_ref::npos)
        rest = rest.substr(0, end);
    return core::string(rest);
}

core::string EnsureDirectoryExists(const char* path)
{
    if (IsDirectory(path))
        return core::string(path);
    Mutex::AutoLock lock(s_EnsureDirectoryLock);
    if (IsDirectory(path) || CreateDirectoryRecursive(path))
        return core::string(path);
    return core::string();
}

bool MoveCacheFile(const char* from, const char* to)
{
    FileEntryData source(GetFileSystem().ResolvePath(from).c_str());
    FileEntryData destination(GetFileSystem().ResolvePath(to).c_str());
    if (destination.Exists())
    {
        ErrorString(FormatString("Unable to move cache file '%s' to '%s': destination exists", from, to));
        return false;
    }
    if (!MoveFileOrDirectory(source, destination, kMoveFlagsNone))
    {
        ErrorString(FormatString("Unable to move cache file '%s' to '%s': error code - %d", from, to, destination.GetLastError() != 0 ? destination.GetLastError() : source.GetLastError()));
        return false;
    }
    SetFileFlags(to, 1, 0);
    return true;
}

bool MoveReplacingFolder(const char* from, const char* to)
{
    if (IsDirectory(to) && !DeleteFileOrDirectory(to))
        return false;
    core::string parent = DeleteLastPathNameComponent(to);
    if (!parent.empty() && EnsureDirectoryExists(parent.c_str()).empty())
        return false;
    return MoveCacheFile(from, to);
}

// ---- Cache ----

Cache::Cache(MemLabelId label)
    : m_Label(label), m_RefCount(1), m_Handle(__atomic_fetch_add(&s_NextCacheHandle, 1, __ATOMIC_RELAXED)),
      m_ReadOnly(false), m_ExpirationTime(0x7fffffff), m_UsedSpace(0), m_SpaceLimit(kUnlimitedSpace),
      m_ExpirationDelay(kExpirationDelay), m_Ready(false), m_Index(kMemDefault), m_InUse(kMemDefault)
{
}

Cache::~Cache()
{
    // Ends a scan early.
    __atomic_store_n(&m_Ready, true, __ATOMIC_RELEASE);
    // Joins a finished thread too, so its handle is not left behind.
    m_IndexThread.WaitForExit(true);
}

void Cache::Retain()
{
    __atomic_fetch_add(&m_RefCount, 1, __ATOMIC_ACQ_REL);
}

void Cache::Release()
{
    if (__atomic_sub_fetch(&m_RefCount, 1, __ATOMIC_ACQ_REL) == 0)
    {
        MemLabelId label = m_Label;
        DAVOR_DELETE(this, label);
    }
}

uint64_t Cache::GetUsedSpace()
{
    Mutex::AutoLock lock(m_Lock);
    return m_UsedSpace;
}

void Cache::WaitForIndex()
{
    m_IndexThread.WaitForExit(false);
}

core::string Cache::GetPath(const char* relativePath, bool create) const
{
    core::string path = AppendPathName(m_Folder, relativePath != nullptr ? relativePath : "");
    if (create)
        return EnsureDirectoryExists(path.c_str());
    return path;
}

uint64_t Cache::GetAvailableSpaceLocked() const
{
    uint64_t available = m_SpaceLimit > m_UsedSpace ? m_SpaceLimit - m_UsedSpace : 0;
    uint64_t disk = 0;
    if (!m_Folder.empty() && GetFileSystem().GetAvailableDiskSpace(m_Folder.c_str(), disk))
        available = std::min(available, disk);
    return available;
}

uint64_t Cache::GetAvailableSpace()
{
    Mutex::AutoLock lock(m_Lock);
    return GetAvailableSpaceLocked();
}

bool Cache::FreeSpace(uint64_t bytes)
{
    Mutex::AutoLock lock(m_Lock);
    uint64_t available = GetAvailableSpaceLocked();
    size_t i = 0;
    while (available < bytes && i < m_Index.size())
    {
        CacheEntry& entry = m_Index[i];
        FileEntryData folder(GetFileSystem().ResolvePath(entry.path.c_str()).c_str());
        bool evict = folder.IsDirectory() && !IsInUseLocked(entry.path.c_str()) && !folder.IsLocked() && folder.Delete(true);
        if (!evict)
        {
            ++i;
            continue;
        }
        m_UsedSpace = m_UsedSpace > entry.size ? m_UsedSpace - entry.size : 0;
        available += entry.size;
        m_Index.erase(m_Index.begin() + i);
    }
    return available >= bytes;
}

void Cache::InsertEntryLocked(const CacheEntry& entry)
{
    auto at = std::upper_bound(m_Index.begin(), m_Index.end(), entry.lastUsed,
                               [](uint64_t time, const CacheEntry& e) { return time < e.lastUsed; });
    m_Index.insert(at, entry);
}

void Cache::AddEntry(const char* folder, uint64_t size)
{
    AddEntryWithFile(folder, size, "");
}

void Cache::AddEntryWithFile(const char* folder, uint64_t size, const char* file)
{
    uint64_t time = 0;
    ReadEntryInfo(folder, &time, nullptr);
    uint64_t now = GetCacheTimeNow();
    if (time > 0 && static_cast<int64_t>(time) < static_cast<int64_t>(now) - m_ExpirationDelay)
    {
        DeleteFileOrDirectory(folder);
        return;
    }
    Mutex::AutoLock lock(m_Lock);
    m_UsedSpace += size;
    InsertEntryLocked(CacheEntry{core::string(folder), size, time, core::string(file)});
}

void Cache::UpdateEntryTime(const char* folder, uint64_t time)
{
    Mutex::AutoLock lock(m_Lock);
    for (size_t i = 0; i < m_Index.size(); ++i)
    {
        if (m_Index[i].path == folder)
        {
            CacheEntry entry = m_Index[i];
            entry.lastUsed = time;
            m_Index.erase(m_Index.begin() + i);
            InsertEntryLocked(entry);
            return;
        }
    }
}

bool Cache::IsInUseLocked(const char* folder) const
{
    return std::binary_search(m_InUse.begin(), m_InUse.end(), core::string(folder));
}

void Cache::MarkInUse(const char* folder)
{
    Mutex::AutoLock lock(m_Lock);
    core::string path(folder);
    auto at = std::lower_bound(m_InUse.begin(), m_InUse.end(), path);
    if (at == m_InUse.end() || *at != path)
        m_InUse.insert(at, path);
}

bool Cache::ReleaseInUse(const char* folder)
{
    Mutex::AutoLock lock(m_Lock);
    core::string path(folder);
    auto at = std::lower_bound(m_InUse.begin(), m_InUse.end(), path);
    if (at == m_InUse.end() || *at != path)
        return false;
    m_InUse.erase(at);
    return true;
}

bool Cache::IsInUse(const char* folder)
{
    Mutex::AutoLock lock(m_Lock);
    return IsInUseLocked(folder);
}

void Cache::GetEntries(dynamic_array<CacheEntry>& out)
{
    Mutex::AutoLock lock(m_Lock);
    out.assign(m_Index.begin(), m_Index.end());
}

bool Cache::Lookup(const char* relativePath, core::string& folder, dynamic_array<core::string>& fileNames)
{
    core::string relative(relativePath != nullptr ? relativePath : "");
    if (IsURL(relative))
        relative = AppendPathName(GetLastPathNameComponent(DeleteLastPathNameComponent(relative)), GetLastPathNameComponent(relative));
    core::string path = AppendPathName(m_Folder, relative);
    if (!m_ReadOnly)
    {
        folder = path;
        fileNames.clear();
        return ReadEntryInfo(folder.c_str(), nullptr, &fileNames);
    }
    // A read-only cache is indexed from manifests; a hit names the bundle file beside its manifest.
    Mutex::AutoLock lock(m_Lock);
    folder.clear();
    for (const CacheEntry& entry : m_Index)
    {
        if (entry.path == path)
        {
            folder = entry.file;
            fileNames.clear();
            return true;
        }
    }
    return false;
}

void Cache::StartIndexing()
{
    m_ExpirationTime = GetCacheTimeNow() + m_ExpirationDelay;
    dynamic_array<core::string> lines(kMemTempAlloc);
    if (ReadLines(AppendPathName(m_Folder, "__info").c_str(), lines) && !lines.empty())
    {
        int64_t stored = StringToInt64(lines[0]);
        m_ExpirationTime = stored > 0 ? static_cast<uint64_t>(stored) : 0;
    }
    __atomic_store_n(&m_Ready, false, __ATOMIC_RELEASE);
    {
        Mutex::AutoLock lock(m_Lock);
        m_UsedSpace = 0;
        m_Index.clear();
    }
    m_IndexThread.SetName("ReadCacheIndex");
    m_IndexThread.Run(&Cache::IndexThreadMain, this);
}

void* Cache::IndexThreadMain(void* userData)
{
    static_cast<Cache*>(userData)->ScanAndIndex();
    return nullptr;
}

void Cache::ScanAndIndex()
{
    std::map<core::string, uint64_t> totals;
    FileEntryInfoList folders;
    if (!m_Folder.empty())
        GetFileSystem().Enumerate(m_Folder.c_str(), folders, false, kEnumerateSkipHiddenFiles | kEnumerateSkipVisibleFiles);
    for (uint64_t i = 0; i < folders.Count(); ++i)
    {
        if (!folders[i].isDirectory)
            continue;
        core::string folder(folders[i].path);
        FileEntryInfoList below;
        GetFileSystem().Enumerate(folder.c_str(), below, true, kEnumerateAll);
        for (uint64_t j = 0; j < below.Count(); ++j)
        {
            if (below[j].isDirectory)
                continue;
            int64_t length = GetFileLength(below[j].path);
            if (length > 0)
                totals[DeleteLastPathNameComponent(below[j].path)] += static_cast<uint64_t>(length);
        }
    }
    for (const auto& folder : totals)
    {
        if (IsReady() || m_IndexThread.IsQuitSignaled())
            break;
        AddEntry(folder.first.c_str(), folder.second);
    }
    Mutex::AutoLock lock(m_Lock);
    WriteInfo();
    __atomic_store_n(&m_Ready, true, __ATOMIC_RELEASE);
}

void Cache::WriteInfo()
{
    if (m_ReadOnly || !IsDirectory(m_Folder.c_str()))
        return;
    uint64_t oldest = m_Index.empty() ? 0 : m_Index[0].lastUsed;
    core::string text = FormatString("%llu\n%d\n%llu\n", static_cast<unsigned long long>(m_ExpirationTime), 1,
                                     static_cast<unsigned long long>(oldest));
    WriteInfoText(AppendPathName(m_Folder, "__info").c_str(), text);
}

void Cache::IndexManifests()
{
    FileEntryInfoList files;
    GetFileSystem().Enumerate(m_Folder.c_str(), files, false, kEnumerateSkipHiddenFiles | kEnumerateSkipVisibleDirectories | kEnumerateSkipHiddenDirectories);
    static const char* const kKeys[] = {"Hashes", "AssetFileHash", "Hash"};
    for (uint64_t i = 0; i < files.Count(); ++i)
    {
        if (files[i].isDirectory)
            continue;
        core::string path(files[i].path);
        if (GetPathNameExtension(path) != "manifest")
            continue;
        core::string text;
        if (!ReadTextFile(text, path.c_str()))
            continue;
        core::string value = ReadManifestValue(text, kKeys, 3);
        if (value.empty())
            continue;
        Hash128 hash = StringToHash128(value);
        core::string bundle = DeletePathNameExtension(path);
        if (!IsFileCreated(bundle.c_str()))
            continue;
        int64_t size = GetFileLength(bundle.c_str());
        // Indexed under the folder joined with the relative path, which is what Lookup compares.
        core::string relative = GetCacheRelativePath(bundle.c_str(), "", hash);
        if (relative.empty())
            continue;
        AddEntryWithFile(AppendPathName(m_Folder, relative).c_str(), size > 0 ? static_cast<uint64_t>(size) : 0, bundle.c_str());
    }
}
