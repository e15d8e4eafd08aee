#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

#include "Runtime/VirtualFileSystem/FileSystem.h"

FileEntryData::FileEntryData(const char* resolvedPath)
    : m_Path(resolvedPath ? resolvedPath : "")
    , m_Handler(GetFileSystem().GetHandlerForPath(m_Path.c_str()))
    , m_ErrorCode(kFileSystemErrorNone)
    , m_HandlerData(-1)
{
    if (m_Handler != nullptr)
        m_Handler->InitEntry(*this);
}

FileEntryData::~FileEntryData()
{
    if (m_Handler != nullptr)
        m_Handler->ReleaseEntry(*this);
}

bool FileEntryData::Exists()
{
    return m_Handler != nullptr && m_Handler->Exists(*this);
}

bool FileEntryData::IsDirectory()
{
    return m_Handler != nullptr && m_Handler->IsDirectory(*this);
}
