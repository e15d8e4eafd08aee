#include "Runtime/Serialize/ResourceImage.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/File.h"
#include "Runtime/Logging/LogAssert.h"

ResourceImage::ResourceImage(const char* path)
{
    int64_t length = GetFileLength(path);
    m_Size = length > 0 ? static_cast<size_t>(length) : 0;
    m_Data = static_cast<uint8_t*>(DAVOR_MALLOC_ALIGNED(kMemResource, m_Size == 0 ? 16 : m_Size, 16));
    m_Complete = length >= 0 && (m_Size == 0 || ReadFromFile(path, m_Data, 0, m_Size) == m_Size);
    if (!m_Complete)
        ErrorString("Resource image couldn't be loaded completely");
}

ResourceImage::~ResourceImage()
{
    DAVOR_FREE(kMemResource, m_Data);
}
