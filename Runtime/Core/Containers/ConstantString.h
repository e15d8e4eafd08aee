// An immutable text held by one pointer. Texts equal to a built-in common string point into
// the common string table (never counted or freed); others live in one reference-counted block
// shared by all copies. Copies may be released on any thread.
#pragma once

#include <cstring>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/String.h"

class ConstantString
{
public:
    // The empty text of the common string table.
    ConstantString();
    explicit ConstantString(const char* text, MemLabelId label = kMemString);
    ConstantString(const ConstantString& other);
    ConstantString(ConstantString&& other) noexcept;
    ~ConstantString();

    ConstantString& operator=(const ConstantString& other);
    ConstantString& operator=(ConstantString&& other) noexcept;

    void assign(const char* text, MemLabelId label);
    void clear();

    const char* c_str() const { return m_Buffer != nullptr ? m_Buffer : ""; }
    size_t size() const { return std::strlen(c_str()); }
    bool empty() const { return c_str()[0] == 0; }
    core::string_ref ref() const { return core::string_ref(c_str()); }
    // Whether the text has a counted block of its own (rather than a place in the table).
    bool owns_memory() const;

    friend bool operator==(const ConstantString& a, const ConstantString& b)
    {
        return a.m_Buffer == b.m_Buffer || std::strcmp(a.c_str(), b.c_str()) == 0;
    }
    friend bool operator==(const ConstantString& a, const char* b) { return std::strcmp(a.c_str(), b ? b : "") == 0; }

private:
    void release();
    void retain();

    const char* m_Buffer;
};

template <>
struct core::is_trivially_relocatable<ConstantString> : std::true_type
{
};
