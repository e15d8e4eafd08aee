#include "Runtime/VirtualFileSystem/HandlerChain.h"

#include <cstring>

HandlerChain::HandlerChain()
    : m_Members(kMemFile)
{
}

void HandlerChain::Add(FileSystemHandler* handler)
{
    if (handler != nullptr)
        m_Members.push_back(handler);
}

template <typename Call>
bool HandlerChain::AnyMember(Call call) const
{
    for (size_t i = m_Members.size(); i-- > 0;)
        if (call(*m_Members[i]))
            return true;
    return false;
}

FileSystemHandler* HandlerChain::MemberWithEntry(FileEntryData& entry) const
{
    for (size_t i = m_Members.size(); i-- > 0;)
        if (m_Members[i]->Exists(entry))
            return m_Members[i];
    return nullptr;
}

bool HandlerChain::Open(FileEntryData& entry, FileOpenMode mode, uint32_t flags)
{
    for (size_t i = m_Members.size(); i-- > 0;)
    {
        if (m_Members[i]->Open(entry, mode, flags))
        {
            // Reads and the close must reach the member that opened the file.
            if (entry.GetAccessorHandler() == this)
            {
                entry.SetHandler(m_Members[i]);
                entry.SetAccessorHandler(m_Members[i]);
            }
            return true;
        }
        // A failed member may leave per-open state; let it release that before the next one tries.
        if (entry.GetFileData() != nullptr)
        {
            int32_t error = entry.GetLastError();
            m_Members[i]->Close(entry);
            entry.SetLastError(error);
        }
        entry.SetHandler(this);
        entry.SetAccessorHandler(this);
    }
    return false;
}

bool HandlerChain::ReadAt(FileEntryData&, uint64_t, uint64_t, void*, uint64_t* bytesRead)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    return false;
}

bool HandlerChain::Read(FileEntryData&, uint64_t, void*, uint64_t* bytesRead)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    return false;
}

bool HandlerChain::WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t* bytesWritten)
{
    if (bytesWritten != nullptr)
        *bytesWritten = 0;
    return false;
}

bool HandlerChain::Write(FileEntryData&, uint64_t, const void*, uint64_t* bytesWritten)
{
    if (bytesWritten != nullptr)
        *bytesWritten = 0;
    return false;
}

bool HandlerChain::Close(FileEntryData&) { return true; }
bool HandlerChain::Seek(FileEntryData&, int64_t, FileSeekOrigin) { return false; }
int64_t HandlerChain::Position(FileEntryData&) { return 0; }
bool HandlerChain::SetLength(FileEntryData&, uint64_t) { return false; }

uint64_t HandlerChain::Size(FileEntryData& entry)
{
    FileSystemHandler* member = MemberWithEntry(entry);
    return member != nullptr ? member->Size(entry) : 0;
}

bool HandlerChain::HandlesPath(const char* path) const
{
    return AnyMember([&](FileSystemHandler& h) { return h.HandlesPath(path); });
}

core::string HandlerChain::ToAbsolutePath(const char* path) const
{
    for (size_t i = m_Members.size(); i-- > 0;)
    {
        core::string answer = m_Members[i]->ToAbsolutePath(path);
        if (strcmp(answer.c_str(), path != nullptr ? path : "") != 0)
            return answer;
    }
    return core::string(path != nullptr ? path : "");
}

bool HandlerChain::IsAbsolutePath(const char* path) const
{
    return AnyMember([&](FileSystemHandler& h) { return h.IsAbsolutePath(path); });
}

void HandlerChain::AttachEntry(FileEntryData& entry)
{
    entry.SetHandler(this);
    entry.SetAccessorHandler(this);
}

void HandlerChain::DetachEntry(FileEntryData&)
{
}

bool HandlerChain::GetParentDirectory(const char* path, core::string& parent) const
{
    return AnyMember([&](FileSystemHandler& h) { return h.GetParentDirectory(path, parent); });
}

const char* HandlerChain::GetFileName(const char* path) const
{
    for (size_t i = m_Members.size(); i-- > 0;)
        if (const char* name = m_Members[i]->GetFileName(path))
            return name;
    return nullptr;
}

bool HandlerChain::IsDirectory(FileEntryData& entry)
{
    FileSystemHandler* member = MemberWithEntry(entry);
    return member != nullptr && member->IsDirectory(entry);
}

bool HandlerChain::TestFileFlag(FileEntryData& entry)
{
    FileSystemHandler* member = MemberWithEntry(entry);
    return member != nullptr && member->TestFileFlag(entry);
}

bool HandlerChain::IsSymLink(FileEntryData& entry)
{
    FileSystemHandler* member = MemberWithEntry(entry);
    return member != nullptr && member->IsSymLink(entry);
}

DateTime HandlerChain::GetLastModified(FileEntryData& entry)
{
    FileSystemHandler* member = MemberWithEntry(entry);
    return member != nullptr ? member->GetLastModified(entry) : DateTime();
}

bool HandlerChain::IsLocked(FileEntryData& entry)
{
    return AnyMember([&](FileSystemHandler& h) { return h.IsLocked(entry); });
}

bool HandlerChain::IgnoreEntryUpdate(FileEntryData& entry, bool value)
{
    return AnyMember([&](FileSystemHandler& h) { return h.IgnoreEntryUpdate(entry, value); });
}

bool HandlerChain::SetFileFlags(FileEntryData& entry, uint32_t mask, uint32_t flags)
{
    return AnyMember([&](FileSystemHandler& h) { return h.SetFileFlags(entry, mask, flags); });
}

bool HandlerChain::CreateFile(FileEntryData& entry)
{
    return AnyMember([&](FileSystemHandler& h) { return h.CreateFile(entry); });
}

bool HandlerChain::CreateDirectory(FileEntryData& entry)
{
    return AnyMember([&](FileSystemHandler& h) { return h.CreateDirectory(entry); });
}

bool HandlerChain::Delete(FileEntryData& entry, bool recursive)
{
    return AnyMember([&](FileSystemHandler& h) { return h.Delete(entry, recursive); });
}

bool HandlerChain::DeleteRecursive(FileEntryData& entry)
{
    return Delete(entry, true);
}

bool HandlerChain::GetRealPath(FileEntryData& entry, FileEntryData& realEntry)
{
    return AnyMember([&](FileSystemHandler& h) { return h.GetRealPath(entry, realEntry); });
}

bool HandlerChain::Lock(FileEntryData& entry, FileLockMode mode)
{
    return AnyMember([&](FileSystemHandler& h) { return h.Lock(entry, mode); });
}

bool HandlerChain::Copy(FileEntryData& source, FileEntryData& destination)
{
    return AnyMember([&](FileSystemHandler& h) { return h.Copy(source, destination); });
}

bool HandlerChain::Move(FileEntryData& source, FileEntryData& destination)
{
    return AnyMember([&](FileSystemHandler& h) { return h.Move(source, destination); });
}

FileEntryStamp HandlerChain::GetEntryStamp(FileEntryData& entry)
{
    for (size_t i = m_Members.size(); i-- > 0;)
    {
        FileEntryStamp stamp = m_Members[i]->GetEntryStamp(entry);
        for (uint8_t byte : stamp.bytes)
            if (byte != 0)
                return stamp;
    }
    return FileEntryStamp();
}

bool HandlerChain::CanAccess(FileEntryData& entry, uint32_t accessFlags)
{
    return AnyMember([&](FileSystemHandler& h) { return h.CanAccess(entry, accessFlags); });
}

bool HandlerChain::GetFileLocation(FileEntryData& entry, core::string& path, uint64_t& offset, uint64_t& size)
{
    return AnyMember([&](FileSystemHandler& h) { return h.GetFileLocation(entry, path, offset, size); });
}

bool HandlerChain::Enumerate(FileEntryData& entry, FileEntryInfoList& list, bool recursive, uint64_t& runningTotal,
    uint32_t filter)
{
    bool any = false;
    for (size_t i = m_Members.size(); i-- > 0;)
        any = m_Members[i]->Enumerate(entry, list, recursive, runningTotal, filter) || any;
    return any;
}

bool HandlerChain::Touch(FileEntryData&)
{
    return false;
}

bool HandlerChain::Exists(FileEntryData& entry)
{
    return AnyMember([&](FileSystemHandler& h) { return h.Exists(entry); });
}
