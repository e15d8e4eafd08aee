// A UTF-16 text holder for text rendering and the script layer: it owns its units (freed
// under its label) or borrows units that belong to someone else, such as a script string.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/String.h"

class UTF16String
{
public:
    explicit UTF16String(MemLabelId label = kMemUTF16String);
    // From UTF-8; invalid bytes become U+FFFD.
    explicit UTF16String(const char* utf8, MemLabelId label = kMemUTF16String);
    UTF16String(const char* utf8, size_t length, MemLabelId label = kMemUTF16String);
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    void CopyString(const char* utf8, size_t length);
    void CopyUnits(const uint16_t* units, uint32_t length);
    // Refers to units owned elsewhere (a script string's characters); they are not freed.
    void BorrowUnits(const uint16_t* units, uint32_t length);

    const uint16_t* GetData() const { return m_Data; }
    uint32_t GetLength() const { return m_Length; }
    bool OwnsData() const { return m_Owns; }
    MemLabelId GetLabel() const { return m_Label; }
    core::string ToUTF8() const;

private:
    void Release();

    uint16_t* m_Data;
    uint32_t m_Length;
    bool m_Owns;
    MemLabelId m_Label;
};
