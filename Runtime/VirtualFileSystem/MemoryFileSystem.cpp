#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"
#include "Runtime/VirtualFileSystem/MemoryFileData.h"

namespace
{
MemoryFile* OpenFile(const FileEntryData& entry)
{
    return static_cast<MemoryFile*>(entry.GetFileData());
}

bool IsInside(const core::string& key, const core::string& directoryKey)
{
    if (directoryKey.empty())
        return !key.empty();
    return key.size() > directoryKey.size() && strncmp(key.c_str(), directoryKey.c_str(), directoryKey.size()) == 0 &&
           key[directoryKey.size()] == '/';
}

bool IsDirectChild(const core::string& key, const core::string& directoryKey)
{
    size_t start = directoryKey.empty() ? 0 : directoryKey.size() + 1;
    return strchr(key.c_str() + start, '/') == nullptr;
}
}

MemoryFileSystem::MemoryFileSystem(const char* prefix)
    : m_Prefix(prefix != nullptr ? prefix : "")
{
    if (!m_Prefix.empty() && m_Prefix[m_Prefix.size() - 1] == '/')
        m_Prefix.resize(m_Prefix.size() - 1);
    m_Nodes[core::string()] = DAVOR_NEW(MemoryFileNode, kMemFile)();
}

MemoryFileSystem::~MemoryFileSystem()
{
    while (!m_Nodes.empty())
        DestroyNode(m_Nodes.begin());
}

void MemoryFileSystem::DestroyNode(NodeMap::iterator it)
{
    MemoryFileNode* node = it->second;
    if (node->data != nullptr)
        node->data->Release();
    DAVOR_DELETE(node, kMemFile);
    m_Nodes.erase(it);
}

core::string MemoryFileSystem::StripPrefix(const char* path) const
{
    if (path == nullptr)
        return core::string();
    const char* start = path;
    if (!m_Prefix.empty())
    {
        const char* found = strstr(path, m_Prefix.c_str());
        if (found != nullptr)
            start = found + m_Prefix.size();
    }
    while (*start == '/')
        ++start;
    core::string stripped(start);
    if (!stripped.empty() && stripped[stripped.size() - 1] == '/')
        stripped.resize(stripped.size() - 1);
    return stripped;
}

core::string MemoryFileSystem::KeyOf(const char* path) const
{
    core::string key = StripPrefix(path);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = ToLower(key[i]);
    return key;
}

MemoryFileNode* MemoryFileSystem::FindNode(const char* path)
{
    NodeMap::iterator it = m_Nodes.find(KeyOf(path));
    return it != m_Nodes.end() ? it->second : nullptr;
}

MemoryFileNode* MemoryFileSystem::FindOrMakeNode(const char* path, bool directory)
{
    core::string key = KeyOf(path);
    NodeMap::iterator it = m_Nodes.find(key);
    if (it != m_Nodes.end())
        return it->second;
    MemoryFileNode* node = DAVOR_NEW(MemoryFileNode, kMemFile)();
    if (!directory)
        node->data = DAVOR_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile);
    core::string given = StripPrefix(path);
    if (given != key)
        node->givenName = given;
    m_Nodes[key] = node;
    return node;
}

void MemoryFileSystem::UpdateState(MemoryFileNode& node)
{
    if (node.state != MemoryFileNode::kOpenForWriting)
        node.state = node.readers > 0 ? MemoryFileNode::kOpenForReading : MemoryFileNode::kIdle;
}

// ---- opened files ----

bool MemoryFileSystem::Open(FileEntryData& entry, FileOpenMode mode, uint32_t)
{
    MemoryFile* file = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (mode == kReadPermission)
        {
            MemoryFileNode* node = FindNode(entry.GetPath());
            if (node == nullptr)
            {
                entry.SetLastError(kFileSystemErrorNotFound);
                return false;
            }
            if (node->state == MemoryFileNode::kOpenForWriting)
                return false;
            if (node->data != nullptr)
                file = DAVOR_NEW(MemoryFile, kMemFile)(kMemFile, node->data, mode);
            else
                file = DAVOR_NEW(MemoryFile, kMemFile)(kMemFile, nullptr, mode);
            node->readers++;
            UpdateState(*node);
        }
        else if (mode == kWritePermission || mode == kReadWritePermission || mode == kAppendPermission)
        {
            MemoryFileNode* node = FindOrMakeNode(entry.GetPath(), false);
            if (node->data == nullptr || node->state == MemoryFileNode::kOpenForWriting)
                return false;
            if (node->cloneBeforeWriting)
            {
                MemoryFileData* copy = node->data->Clone();
                if (copy == nullptr)
                    return false;
                node->data->Release();
                node->data = copy;
                node->cloneBeforeWriting = false;
            }
            file = DAVOR_NEW(MemoryFile, kMemFile)(kMemFile, node->data, mode);
            node->state = MemoryFileNode::kOpenForWriting;
            bool ok = true;
            if (mode == kWritePermission)
                ok = file->SetLength(0);
            else if (mode == kAppendPermission)
                ok = file->Seek(0, kSeekEnd);
            if (!ok)
                file->Close();
        }
        else
            return false;
    }
    if (!file->IsOpen())
    {
        // Put the node's state back before giving up.
        entry.SetFileData(file);
        Close(entry);
        entry.SetLastError(kFileSystemErrorFailed);
        return false;
    }
    entry.SetHandler(this);
    entry.SetAccessorHandler(this);
    entry.SetFileData(file);
    return true;
}

bool MemoryFileSystem::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    MemoryFile* file = OpenFile(entry);
    if (file == nullptr)
    {
        if (bytesRead != nullptr)
            *bytesRead = 0;
        return false;
    }
    return file->ReadAt(position, size, buffer, bytesRead);
}

bool MemoryFileSystem::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    MemoryFile* file = OpenFile(entry);
    if (file == nullptr)
    {
        if (bytesRead != nullptr)
            *bytesRead = 0;
        return false;
    }
    return file->Read(size, buffer, bytesRead);
}

bool MemoryFileSystem::WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    MemoryFile* file = OpenFile(entry);
    if (file == nullptr)
    {
        if (bytesWritten != nullptr)
            *bytesWritten = 0;
        return false;
    }
    return file->WriteAt(position, size, data, bytesWritten);
}

bool MemoryFileSystem::Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    MemoryFile* file = OpenFile(entry);
    if (file == nullptr)
    {
        if (bytesWritten != nullptr)
            *bytesWritten = 0;
        return false;
    }
    return file->Write(size, data, bytesWritten);
}

bool MemoryFileSystem::Close(FileEntryData& entry)
{
    MemoryFile* file = OpenFile(entry);
    if (file == nullptr)
        return true;
    FileOpenMode mode = file->GetMode();
    DAVOR_DELETE(file, kMemFile);
    entry.SetFileData(nullptr);
    entry.SetLastError(kFileSystemErrorNone);
    Mutex::AutoLock lock(m_Mutex);
    // The state follows the node's own open files, not the store's holders: a store shared by a
    // copy must not keep the node locked after its writer is gone.
    if (MemoryFileNode* node = FindNode(entry.GetPath()))
    {
        if (mode == kReadPermission)
        {
            if (node->readers > 0)
                node->readers--;
        }
        else if (node->state == MemoryFileNode::kOpenForWriting)
            node->state = MemoryFileNode::kIdle;
        UpdateState(*node);
    }
    return true;
}

bool MemoryFileSystem::Seek(FileEntryData& entry, int64_t offset, FileSeekOrigin origin)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->Seek(offset, origin);
}

int64_t MemoryFileSystem::Position(FileEntryData& entry)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr ? static_cast<int64_t>(file->Position()) : 0;
}

bool MemoryFileSystem::SetLength(FileEntryData& entry, uint64_t length)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->SetLength(length);
}

uint64_t MemoryFileSystem::Size(FileEntryData& entry)
{
    if (MemoryFile* file = OpenFile(entry))
        return file->Size();
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.GetPath());
    return node != nullptr && node->data != nullptr ? node->data->GetSize() : 0;
}

// ---- paths ----

bool MemoryFileSystem::HandlesPath(const char* path) const
{
    return path != nullptr && strstr(path, m_Prefix.c_str()) != nullptr;
}

core::string MemoryFileSystem::ToAbsolutePath(const char* path) const
{
    return AppendPathName(m_Prefix, path != nullptr ? path : "");
}

bool MemoryFileSystem::IsAbsolutePath(const char* path) const
{
    return path != nullptr && strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

void MemoryFileSystem::AttachEntry(FileEntryData& entry)
{
    entry.SetHandler(this);
    entry.SetAccessorHandler(this);
}

void MemoryFileSystem::DetachEntry(FileEntryData&)
{
}

bool MemoryFileSystem::GetParentDirectory(const char* path, core::string& parent) const
{
    parent = DeleteLastPathNameComponent(path != nullptr ? path : "");
    Mutex::AutoLock lock(m_Mutex);
    return m_Nodes.find(KeyOf(parent.c_str())) != m_Nodes.end();
}

const char* MemoryFileSystem::GetFileName(const char* path) const
{
    if (path == nullptr)
        return nullptr;
    const char* slash = strrchr(path, '/');
    if (slash == nullptr)
        slash = strrchr(path, '\\');
    return slash != nullptr ? slash + 1 : path;
}

// ---- path operations ----

bool MemoryFileSystem::Exists(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(entry.GetPath()) != nullptr;
}

bool MemoryFileSystem::IsDirectory(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.GetPath());
    return node != nullptr && node->data == nullptr;
}

bool MemoryFileSystem::TestFileFlag(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.GetPath());
    return node != nullptr && (node->fileFlags & kFileFlagMarked) != 0;
}

bool MemoryFileSystem::IsSymLink(FileEntryData&) { return false; }
bool MemoryFileSystem::GetRealPath(FileEntryData&, FileEntryData&) { return false; }
bool MemoryFileSystem::CanAccess(FileEntryData&, uint32_t) { return false; }
bool MemoryFileSystem::DeleteRecursive(FileEntryData&) { return false; }
bool MemoryFileSystem::GetFileLocation(FileEntryData&, core::string&, uint64_t&, uint64_t&) { return false; }

DateTime MemoryFileSystem::GetLastModified(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.GetPath());
    return node != nullptr ? node->lastModified : DateTime();
}

bool MemoryFileSystem::IsLocked(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.GetPath());
    return node != nullptr && node->data != nullptr && node->state == MemoryFileNode::kOpenForWriting;
}

bool MemoryFileSystem::SetFileFlags(FileEntryData& entry, uint32_t mask, uint32_t flags)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.GetPath());
    if (node == nullptr)
        return false;
    node->fileFlags = (node->fileFlags & ~mask) | (flags & mask);
    return true;
}

bool MemoryFileSystem::CreateFile(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    if (FindNode(entry.GetPath()) != nullptr)
    {
        entry.SetLastError(kFileSystemErrorAlreadyExists);
        return false;
    }
    FindOrMakeNode(entry.GetPath(), false);
    return true;
}

bool MemoryFileSystem::CreateDirectory(FileEntryData& entry)
{
    const char* path = entry.GetPath();
    if (strlen(path) > 1 && path[0] == '/' && path[1] != '/')
        ++path;
    Mutex::AutoLock lock(m_Mutex);
    if (FindNode(path) != nullptr)
    {
        entry.SetLastError(kFileSystemErrorAlreadyExists);
        return false;
    }
    FindOrMakeNode(path, true);
    entry.SetLastError(kFileSystemErrorNone);
    return true;
}

bool MemoryFileSystem::Delete(FileEntryData& entry, bool recursive)
{
    core::string key = KeyOf(entry.GetPath());
    if (key.empty())
        return false;
    Mutex::AutoLock lock(m_Mutex);
    NodeMap::iterator it = m_Nodes.find(key);
    if (it == m_Nodes.end())
        return false;
    if (it->second->data == nullptr)
    {
        core::string childPrefix = key + "/";
        NodeMap::iterator child = m_Nodes.lower_bound(childPrefix);
        if (child != m_Nodes.end() && IsInside(child->first, key) && !recursive)
            return false;
        while (child != m_Nodes.end() && IsInside(child->first, key))
        {
            NodeMap::iterator next = std::next(child);
            DestroyNode(child);
            child = next;
        }
    }
    DestroyNode(m_Nodes.find(key));
    return true;
}

bool MemoryFileSystem::Lock(FileEntryData&, FileLockMode)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Touch(FileEntryData&)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Copy(FileEntryData& source, FileEntryData& destination)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* from = FindNode(source.GetPath());
    if (from == nullptr || from->data == nullptr || from->state == MemoryFileNode::kOpenForWriting)
        return false;
    MemoryFileNode* to = FindNode(destination.GetPath());
    if (to == from)
        return true;
    // A writer on the destination would write into the shared bytes.
    if (to != nullptr && to->state == MemoryFileNode::kOpenForWriting)
        return false;
    if (to == nullptr)
        to = FindOrMakeNode(destination.GetPath(), true);
    if (to->data != nullptr)
        to->data->Release();
    from->data->Retain();
    to->data = from->data;
    // Both sides share the bytes now; whichever is written first takes its own copy.
    to->cloneBeforeWriting = true;
    from->cloneBeforeWriting = true;
    return true;
}

bool MemoryFileSystem::Move(FileEntryData& source, FileEntryData& destination)
{
    core::string sourceKey = KeyOf(source.GetPath());
    if (sourceKey.empty())
        return false;
    core::string destinationKey = KeyOf(destination.GetPath());
    // A directory cannot move inside itself.
    if (IsInside(destinationKey, sourceKey))
        return false;
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* target = FindNode(destination.GetPath());
    if (target != nullptr && target->data == nullptr)
        return false;
    NodeMap::iterator from = m_Nodes.find(sourceKey);
    if (from == m_Nodes.end())
        return false;
    if (target != nullptr && (target == from->second || target->state == MemoryFileNode::kOpenForWriting))
        return false;

    dynamic_array<core::string> keys(kMemTempAlloc);
    keys.push_back(sourceKey);
    if (from->second->data == nullptr)
        for (NodeMap::iterator it = m_Nodes.lower_bound(sourceKey + "/"); it != m_Nodes.end() && IsInside(it->first, sourceKey); ++it)
            keys.push_back(it->first);
    for (const core::string& key : keys)
    {
        MemoryFileNode* node = m_Nodes[key];
        if (node->data != nullptr && node->state == MemoryFileNode::kOpenForWriting)
            return false;
    }

    for (const core::string& key : keys)
    {
        NodeMap::iterator moved = m_Nodes.find(key);
        core::string newKey = destinationKey + (key.c_str() + sourceKey.size());
        if (newKey == key)
            continue;
        MemoryFileNode* node = moved->second;
        NodeMap::iterator existing = m_Nodes.find(newKey);
        MemoryFileNode* to;
        if (existing != m_Nodes.end())
        {
            to = existing->second;
            if (to->data != nullptr)
                to->data->Release();
        }
        else
        {
            to = DAVOR_NEW(MemoryFileNode, kMemFile)();
            m_Nodes[newKey] = to;
        }
        to->data = node->data;
        to->lastModified = node->lastModified;
        to->fileFlags = node->fileFlags;
        to->cloneBeforeWriting = node->cloneBeforeWriting;
        node->data = nullptr;
        DestroyNode(m_Nodes.find(key));
    }
    return true;
}

bool MemoryFileSystem::Enumerate(FileEntryData& entry, FileEntryInfoList& list, bool recursive, uint64_t& runningTotal,
    uint32_t filter)
{
    bool absolute = IsAbsolutePath(entry.GetPath());
    core::string key = KeyOf(entry.GetPath());
    Mutex::AutoLock lock(m_Mutex);
    NodeMap::iterator directory = m_Nodes.find(key);
    if (directory == m_Nodes.end())
        return false;
    NodeMap::iterator it = key.empty() ? std::next(m_Nodes.begin()) : m_Nodes.lower_bound(key + "/");
    for (; it != m_Nodes.end() && IsInside(it->first, key); ++it)
    {
        if (!recursive && !IsDirectChild(it->first, key))
            continue;
        MemoryFileNode* node = it->second;
        const core::string& name = node->givenName.empty() ? it->first : node->givenName;
        bool isDirectory = node->data == nullptr;
        const char* slash = strrchr(name.c_str(), '/');
        const char* leaf = slash != nullptr ? slash + 1 : name.c_str();
        // No memory node counts as hidden.
        if (EnumerateFilterSkips(filter & ~(kEnumerateSkipHiddenFiles | kEnumerateSkipHiddenDirectories), leaf, isDirectory, false))
            continue;
        if (filter & kEnumerateSizesOnly)
        {
            if (!isDirectory)
                runningTotal += node->data->GetSize();
            continue;
        }
        core::string path = absolute ? m_Prefix + "/" + name : name;
        list.Add(path.c_str(), isDirectory, false, false, DateTime());
    }
    return true;
}
