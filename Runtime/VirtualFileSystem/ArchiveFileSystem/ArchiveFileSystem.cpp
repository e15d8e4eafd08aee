#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
bool StartsWith(core::string_ref text, core::string_ref prefix)
{
    return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

bool IsIgnoredName(core::string_ref name)
{
    if (name.empty())
        return false;
    if (name[0] == '.' || name.back() == '~')
        return true;
    return name.size() == 3 && StrICmp(core::string(name).c_str(), "cvs") == 0;
}
} // namespace

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode& node) : m_Reader(reader), m_Node(node)
{
    m_Reader->Retain();
}

ArchiveReadFile::~ArchiveReadFile()
{
    Close();
}

bool ArchiveReadFile::Close()
{
    if (m_Reader != nullptr)
    {
        m_Reader->CloseFile();
        m_Reader->Release();
        m_Reader = nullptr;
    }
    return true;
}

bool ArchiveReadFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    *bytesRead = 0;
    if (m_Reader == nullptr || position > m_Node.size)
        return false;
    uint64_t left = m_Node.size - position;
    uint64_t n = size < left ? size : left;
    uint64_t got = 0;
    bool ok = m_Reader->Read(m_Node.offset + position, n, buffer, &got);
    m_Position = ok ? position + got : position;
    *bytesRead = ok ? got : 0;
    return ok;
}

bool ArchiveReadFile::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool ArchiveReadFile::Seek(int64_t offset, FileSeekOrigin origin)
{
    int64_t target;
    switch (origin)
    {
        case kSeekBegin: target = offset; break;
        case kSeekCurrent: target = static_cast<int64_t>(m_Position) + offset; break;
        case kSeekEnd: target = static_cast<int64_t>(m_Node.size) - offset; break;
        default: return false;
    }
    if (target < 0 || static_cast<uint64_t>(target) >= m_Node.size)
        return false;
    m_Position = static_cast<uint64_t>(target);
    return true;
}

ArchiveFileSystem::ArchiveFileSystem(MemLabelId label, const char* root)
    : m_Root(root), m_Readers(label), m_Label(label), m_ArchivesByPath(label), m_NodeNames(label)
{
    if (!m_Root.empty() && m_Root[m_Root.size() - 1] == '/')
        m_Root.resize(m_Root.size() - 1);
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    for (MountedArchive& archive : m_ArchivesByPath)
        archive.reader->Release();
}

size_t ArchiveFileSystem::LowerBound(core::string_ref name) const
{
    size_t low = 0, high = m_NodeNames.size();
    while (low < high)
    {
        size_t middle = (low + high) / 2;
        if (core::string_ref(m_NodeNames[middle].name) < name)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

const ArchiveFileSystem::NodeName* ArchiveFileSystem::FindNameLocked(core::string_ref name) const
{
    size_t index = LowerBound(name);
    if (index < m_NodeNames.size() && core::string_ref(m_NodeNames[index].name) == name)
        return &m_NodeNames[index];
    return nullptr;
}

void ArchiveFileSystem::AddReaderLocked(ArchiveStorageReader* reader)
{
    m_Readers.push_back(reader);
    const dynamic_array<ArchiveNode>& nodes = reader->GetNodes();
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        core::string name = reader->GetMountPrefix();
        name += nodes[i].path;
        size_t index = LowerBound(name);
        if (index < m_NodeNames.size() && core::string_ref(m_NodeNames[index].name) == core::string_ref(name))
        {
            // A later mount's node replaces an earlier one of the same name.
            m_NodeNames[index].reader = reader;
            m_NodeNames[index].node = i;
            continue;
        }
        NodeName entry{name, reader, i};
        m_NodeNames.insert(m_NodeNames.begin() + index, entry);
    }
}

bool ArchiveFileSystem::MountArchive(const char* archivePath, const char* prefix)
{
    ArchiveStorageReader* reader = DAVOR_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    if (reader->OpenArchive(archivePath, 0, true, true) != 0)
    {
        reader->Release();
        return false;
    }
    reader->SetMountPrefix(prefix != nullptr ? prefix : "");
    Mutex::AutoLock lock(m_Lock);
    for (const MountedArchive& archive : m_ArchivesByPath)
    {
        if (archive.path == archivePath)
        {
            reader->CloseFile();
            reader->Release();
            return false;
        }
    }
    m_ArchivesByPath.push_back(MountedArchive{core::string_with_label<kMemFileId>(archivePath), reader});
    reader->SetArchiveFolder(DeleteLastPathNameComponent(archivePath).c_str());
    AddReaderLocked(reader);
    reader->CloseFile();
    return true;
}

bool ArchiveFileSystem::AddReader(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Lock);
    AddReaderLocked(reader);
    return true;
}

bool ArchiveFileSystem::RemoveReader(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Lock);
    for (size_t i = 0; i < m_Readers.size(); ++i)
    {
        if (m_Readers[i] != reader)
            continue;
        const dynamic_array<ArchiveNode>& nodes = reader->GetNodes();
        for (const ArchiveNode& node : nodes)
        {
            core::string name = reader->GetMountPrefix();
            name += node.path;
            size_t index = LowerBound(name);
            if (index < m_NodeNames.size() && core::string_ref(m_NodeNames[index].name) == core::string_ref(name))
                m_NodeNames.erase(m_NodeNames.begin() + index);
        }
        m_Readers.erase(m_Readers.begin() + i);
        break;
    }
    return true;
}

bool ArchiveFileSystem::HasReaders()
{
    Mutex::AutoLock lock(m_Lock);
    return !m_Readers.empty();
}

core::string ArchiveFileSystem::ToNodeNameLocked(const char* path) const
{
    core::string_ref text(path);
    if (StartsWith(text, m_Root))
    {
        text = text.substr(m_Root.size());
    }
    else
    {
        for (ArchiveStorageReader* reader : m_Readers)
        {
            if (StartsWith(text, reader->GetArchiveFolder()))
            {
                text = text.substr(reader->GetArchiveFolder().size());
                break;
            }
        }
    }
    if (!text.empty() && text[0] == '/')
        text = text.substr(1);
    return core::string(text);
}

core::string ArchiveFileSystem::ToNodeName(const char* path)
{
    Mutex::AutoLock lock(m_Lock);
    return ToNodeNameLocked(path);
}

bool ArchiveFileSystem::FindNode(const char* path, ArchiveStorageReader** reader, const ArchiveNode** node)
{
    Mutex::AutoLock lock(m_Lock);
    const NodeName* found = FindNameLocked(ToNodeNameLocked(path));
    if (found == nullptr)
        return false;
    *reader = found->reader;
    *node = &found->reader->GetNodes()[found->node];
    return true;
}

bool ArchiveFileSystem::Open(FileEntryData& entry, FileOpenMode mode, uint32_t)
{
    if (mode != kReadPermission)
        return false;
    ArchiveStorageReader* reader = nullptr;
    const ArchiveNode* node = nullptr;
    {
        Mutex::AutoLock lock(m_Lock);
        const NodeName* found = FindNameLocked(ToNodeNameLocked(entry.GetPath()));
        if (found == nullptr)
            return false;
        reader = found->reader;
        node = &reader->GetNodes()[found->node];
        reader->Retain();
    }
    // An archive whose file cannot be opened fails the open instead of every later read.
    if (!reader->OpenFile(true))
    {
        entry.SetLastError(kFileSystemErrorNotFound);
        reader->Release();
        return false;
    }
    ArchiveReadFile* file = DAVOR_NEW(ArchiveReadFile, m_Label)(reader, *node);
    reader->Release();
    entry.SetFileData(file);
    return true;
}

namespace
{
IFile* OpenFileOf(FileEntryData& entry)
{
    return static_cast<IFile*>(entry.GetFileData());
}
} // namespace

bool ArchiveFileSystem::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
}

bool ArchiveFileSystem::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool ArchiveFileSystem::WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->WriteAt(position, size, data, bytesWritten);
}

bool ArchiveFileSystem::Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Write(size, data, bytesWritten);
}

bool ArchiveFileSystem::Close(FileEntryData& entry)
{
    ArchiveReadFile* file = static_cast<ArchiveReadFile*>(entry.GetFileData());
    if (file == nullptr)
        return false;
    DAVOR_DELETE(file, m_Label);
    entry.SetFileData(nullptr);
    entry.SetLastError(kFileSystemErrorNone);
    return true;
}

bool ArchiveFileSystem::Seek(FileEntryData& entry, int64_t offset, FileSeekOrigin origin)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Seek(offset, origin);
}

int64_t ArchiveFileSystem::Position(FileEntryData& entry)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr ? static_cast<int64_t>(file->Position()) : 0;
}

bool ArchiveFileSystem::SetLength(FileEntryData&, uint64_t)
{
    return false;
}

uint64_t ArchiveFileSystem::Size(FileEntryData& entry)
{
    IFile* file = OpenFileOf(entry);
    if (file != nullptr)
        return file->Size();
    ArchiveStorageReader* reader;
    const ArchiveNode* node;
    return FindNode(entry.GetPath(), &reader, &node) ? node->size : 0;
}

bool ArchiveFileSystem::HandlesPath(const char* path) const
{
    core::string_ref text(path);
    if (StartsWith(text, m_Root))
        return true;
    Mutex::AutoLock lock(m_Lock);
    for (ArchiveStorageReader* reader : m_Readers)
    {
        if (StartsWith(text, reader->GetArchiveFolder()))
            return true;
    }
    return false;
}

core::string ArchiveFileSystem::ToAbsolutePath(const char* path) const
{
    return AppendPathName(m_Root, path);
}

bool ArchiveFileSystem::IsAbsolutePath(const char* path) const
{
    return HandlesPath(path);
}

void ArchiveFileSystem::AttachEntry(FileEntryData& entry)
{
    entry.SetHandler(this);
    entry.SetAccessorHandler(this);
}

bool ArchiveFileSystem::GetParentDirectory(const char* path, core::string& parent) const
{
    parent = DeleteLastPathNameComponent(path);
    Mutex::AutoLock lock(m_Lock);
    return FindNameLocked(ToNodeNameLocked(parent.c_str())) != nullptr;
}

bool ArchiveFileSystem::IsDirectory(FileEntryData& entry)
{
    ArchiveStorageReader* reader;
    const ArchiveNode* node;
    return FindNode(entry.GetPath(), &reader, &node) && (node->flags & kArchiveNodeDirectory) != 0;
}

bool ArchiveFileSystem::Exists(FileEntryData& entry)
{
    ArchiveStorageReader* reader;
    const ArchiveNode* node;
    return FindNode(entry.GetPath(), &reader, &node);
}

bool ArchiveFileSystem::GetFileLocation(FileEntryData& entry, core::string& path, uint64_t& offset, uint64_t& size)
{
    ArchiveStorageReader* reader;
    const ArchiveNode* node;
    if (!FindNode(entry.GetPath(), &reader, &node))
        return false;
    return reader->GetNodeFileLocation(*node, path, offset, size);
}

bool ArchiveFileSystem::Enumerate(FileEntryData& entry, FileEntryInfoList& list, bool recursive, uint64_t&, uint32_t filter)
{
    core::string name = ToNodeName(entry.GetPath());
    if (!name.empty() && name[name.size() - 1] == '/')
        name.resize(name.size() - 1);
    bool prefixed = IsAbsolutePath(entry.GetPath());
    Mutex::AutoLock lock(m_Lock);
    size_t index = 0;
    if (!name.empty())
    {
        index = LowerBound(name);
        if (index >= m_NodeNames.size() || core::string_ref(m_NodeNames[index].name) != core::string_ref(name))
            return false;
        ++index;
    }
    size_t childStart = name.empty() ? 0 : name.size() + 1;
    for (; index < m_NodeNames.size(); ++index)
    {
        const NodeName& candidate = m_NodeNames[index];
        core::string_ref text(candidate.name);
        // Children are the names under "name/": a sibling that merely shares the prefix
        // ("ab" next to "a") is not one of them.
        if (!name.empty() && (!StartsWith(text, name) || text.size() <= name.size() || text[name.size()] != '/'))
        {
            if (StartsWith(text, name))
                continue;
            break;
        }
        if (!recursive && text.size() > childStart && text.find('/', childStart) != core::string_ref::npos)
            continue;
        const ArchiveNode& node = candidate.reader->GetNodes()[candidate.node];
        bool isDirectory = (node.flags & kArchiveNodeDirectory) != 0;
        core::string_ref fileName = text.substr(text.rfind('/') == core::string_ref::npos ? 0 : text.rfind('/') + 1);
        if (filter != 0)
        {
            if (!isDirectory && (filter & kEnumerateSkipVisibleFiles) != 0)
                continue;
            if (isDirectory && (filter & kEnumerateSkipVisibleDirectories) != 0)
                continue;
            if ((filter & kEnumerateSkipIgnoredNames) != 0 && IsIgnoredName(fileName))
                continue;
            if (!isDirectory && (filter & kEnumerateSkipTemporaryFiles) != 0 && fileName.size() >= 4 &&
                fileName.substr(fileName.size() - 4) == ".tmp")
                continue;
        }
        core::string output;
        if (prefixed)
        {
            output = candidate.reader->GetArchiveFolder();
            output += "/";
        }
        output += text;
        // Rows keep at most the row's path size.
        if (output.size() >= FileEntryInfo::kPathSize)
            output.resize(FileEntryInfo::kPathSize - 1);
        list.Add(output.c_str(), isDirectory, false, false, DateTime());
    }
    return true;
}
