#include "Runtime/Utilities/UTF16String.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/UTF8.h"

UTF16String::UTF16String(MemLabelId label) : m_Data(nullptr), m_Length(0), m_Owns(false), m_Label(label)
{
}

UTF16String::UTF16String(const char* utf8, MemLabelId label) : UTF16String(label)
{
    if (utf8 != nullptr)
        CopyString(utf8, std::strlen(utf8));
}

UTF16String::UTF16String(const char* utf8, size_t length, MemLabelId label) : UTF16String(label)
{
    if (utf8 != nullptr)
        CopyString(utf8, length);
}

UTF16String::UTF16String(const UTF16String& other) : UTF16String(other.m_Label)
{
    CopyUnits(other.m_Data, other.m_Length);
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this != &other)
        CopyUnits(other.m_Data, other.m_Length);
    return *this;
}

UTF16String::~UTF16String()
{
    Release();
}

void UTF16String::Release()
{
    if (m_Owns && m_Data != nullptr)
        MemFreeLabeled(m_Data, m_Label);
    m_Data = nullptr;
    m_Length = 0;
    m_Owns = false;
}

void UTF16String::CopyString(const char* utf8, size_t length)
{
    // One unit per byte at most (a 4-byte sequence gives two units).
    uint16_t* units = static_cast<uint16_t*>(
        MemAllocAlignedLabeled((length + 1) * sizeof(uint16_t), 16, m_Label, kAllocateOptionNone, "", __LINE__));
    size_t count = 0;
    if (!ConvertUTF8toUTF16(utf8, length, units, count))
        count = ConvertUTF8toUTF16Lenient(utf8, length, units);
    units[count] = 0;
    Release();
    m_Data = units;
    m_Length = static_cast<uint32_t>(count);
    m_Owns = true;
}

void UTF16String::CopyUnits(const uint16_t* units, uint32_t length)
{
    uint16_t* copy = static_cast<uint16_t*>(
        MemAllocAlignedLabeled((size_t(length) + 1) * sizeof(uint16_t), 16, m_Label, kAllocateOptionNone, "", __LINE__));
    if (length != 0)
        std::memcpy(copy, units, length * sizeof(uint16_t));
    copy[length] = 0;
    Release();
    m_Data = copy;
    m_Length = length;
    m_Owns = true;
}

void UTF16String::BorrowUnits(const uint16_t* units, uint32_t length)
{
    Release();
    m_Data = const_cast<uint16_t*>(units);
    m_Length = units != nullptr ? length : 0;
    m_Owns = false;
}

core::string UTF16String::ToUTF8() const
{
    core::string result;
    ConvertUTF16toUTF8(m_Data, m_Length, result);
    return result;
}
