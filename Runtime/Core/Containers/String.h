// The engine's text type. A core::string carries the memory label it allocates under and
// frees under; texts below 16 bytes live inline, and a string may borrow a text it does not
// own (it then never writes or frees it, and takes an owned copy before any change).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string_view>
#include <utility>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/Relocatable.h"

namespace core
{
// A read-only view of characters that the viewer does not own.
using string_ref = std::string_view;

template <typename TChar>
class StringStorageDefault;

// The storage of a byte string: inline (no data pointer, capacity 15), owned heap (data
// pointer, capacity >= 16, block of capacity + 1 bytes) or borrowed (data pointer, capacity 0).
template <>
class StringStorageDefault<char>
{
public:
    static constexpr size_t kInlineCapacity = 15;

    explicit StringStorageDefault(MemLabelId label) : m_data(nullptr), m_size(0), m_label(label)
    {
        std::memset(m_buffer, 0, sizeof(m_buffer));
    }
    ~StringStorageDefault();

    StringStorageDefault(const StringStorageDefault&) = delete;
    StringStorageDefault& operator=(const StringStorageDefault&) = delete;

    const char* data() const { return m_data ? m_data : m_buffer; }
    size_t size() const { return m_size; }
    // 15 inline, the heap block's capacity, 0 for a borrowed text.
    size_t capacity() const { return m_data ? m_capacity : kInlineCapacity; }
    MemLabelId get_memory_label() const { return m_label; }

    bool is_inline() const { return m_data == nullptr; }
    bool is_borrowed() const { return m_data != nullptr && m_capacity == 0; }
    bool owns_heap() const { return m_data != nullptr && m_capacity != 0; }

    // Replaces the text; the source may lie inside this string's own text.
    void assign(const char* text, size_t len);
    // Frees an owned block and borrows the text (nothing is copied).
    void assign_external(const char* text, size_t len);
    // Sets the size to len (new bytes uninitialised) with a terminating zero; growing past
    // the capacity reallocates to max(len, 2 * capacity) when grow is set, else to len.
    void resize(size_t len, bool grow);
    // Moves the text into storage for n characters (inline when n < 16); cuts it at n.
    void reallocate(size_t n);
    // Makes the text writable: a borrowed text is copied into owned storage.
    char* mutable_data();

protected:
    // The owned text (inline or heap); not for a borrowed string.
    char* owned_data() { return m_data ? m_data : m_buffer; }
    void set_size_unchecked(size_t size) { m_size = size; }
    void swap_storage(StringStorageDefault& other);
    void steal_storage(StringStorageDefault& other); // other must share this label
    void release_to_inline();
    void set_label(MemLabelId label) { m_label = label; }

private:
    char* inline_data() { return m_buffer; }
    void init_fresh(size_t len);

    char* m_data;
    union
    {
        size_t m_capacity;
        char m_buffer[16];
    };
    size_t m_size;
    MemLabelId m_label;
};

class string : public StringStorageDefault<char>
{
public:
    using value_type = char;
    using size_type = size_t;
    using iterator = char*;
    using const_iterator = const char*;
    static constexpr size_t npos = static_cast<size_t>(-1);

    string() : StringStorageDefault(kMemString) {}
    explicit string(MemLabelId label) : StringStorageDefault(label) {}
    string(const char* text) : StringStorageDefault(kMemString) { assign(text); }
    string(const char* text, MemLabelId label) : StringStorageDefault(label) { assign(text); }
    string(const char* text, size_t len, MemLabelId label = kMemString) : StringStorageDefault(label) { assign(text, len); }
    string(size_t count, char c, MemLabelId label = kMemString) : StringStorageDefault(label) { resize(count, c); }
    string(string_ref text, MemLabelId label) : StringStorageDefault(label) { assign(text.data(), text.size()); }
    explicit string(string_ref text) : StringStorageDefault(kMemString) { assign(text.data(), text.size()); }
    string(const string& other) : StringStorageDefault(other.get_memory_label()) { assign(other); }
    string(const string& other, MemLabelId label) : StringStorageDefault(label) { assign(other.data(), other.size()); }
    string(string&& other) noexcept : StringStorageDefault(other.get_memory_label()) { steal_storage(other); }
    template <typename It, typename = decltype(*std::declval<It&>()), typename = decltype(++std::declval<It&>())>
    string(It first, It last, MemLabelId label = kMemString) : StringStorageDefault(label)
    {
        for (; first != last; ++first)
            push_back(*first);
    }

    string& operator=(const string& other)
    {
        assign(other);
        return *this;
    }
    string& operator=(string&& other) noexcept;
    string& operator=(const char* text) { return assign(text); }
    string& operator=(string_ref text) { return assign(text.data(), text.size()); }
    string& operator=(char c) { return assign(&c, 1); }

    // Storage-level operations, returning *this for chaining.
    string& assign(const char* text, size_t len)
    {
        StringStorageDefault::assign(text, len);
        return *this;
    }
    string& assign(const char* text) { return text ? assign(text, std::strlen(text)) : assign("", 0); }
    string& assign(string_ref text) { return assign(text.data(), text.size()); }
    // A borrowed source stays borrowed (same pointer, same size).
    string& assign(const string& other);
    string& assign(const string& other, size_t pos, size_t len = npos);
    string& assign(size_t count, char c);
    using StringStorageDefault::assign_external;
    string& assign_external(string_ref text)
    {
        StringStorageDefault::assign_external(text.data(), text.size());
        return *this;
    }

    const char* c_str() const { return data(); }
    size_t length() const { return size(); }
    bool empty() const { return size() == 0; }
    static constexpr size_t max_size() { return npos / 2; }
    // The text is owned (inline or heap) rather than borrowed.
    bool owns_data() const { return !is_borrowed(); }
    // Changes the label of an empty string that holds no heap block.
    bool set_memory_label(MemLabelId label);

    operator string_ref() const { return string_ref(data(), size()); }
    string_ref ref() const { return string_ref(data(), size()); }

    // Writable iteration; a borrowed string first takes an owned copy.
    iterator begin() { return mutable_data(); }
    iterator end() { return mutable_data() + size(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    const_iterator cbegin() const { return data(); }
    const_iterator cend() const { return data() + size(); }

    char& operator[](size_t i) { return mutable_data()[i]; }
    char operator[](size_t i) const { return data()[i]; }
    char& front() { return mutable_data()[0]; }
    char front() const { return data()[0]; }
    char& back() { return mutable_data()[size() - 1]; }
    char back() const { return data()[size() - 1]; }

    void reserve(size_t n);
    void shrink_to_fit();
    void clear();
    // Resize with zero (or c) filling the new bytes.
    void resize(size_t n) { resize(n, '\0'); }
    void resize(size_t n, char c);
    // Resize leaving new bytes uninitialised; grow picks doubling over an exact fit.
    void resize_uninitialized(size_t n, bool grow = false) { StringStorageDefault::resize(n, grow); }

    string& append(const char* text, size_t len);
    string& append(const char* text) { return text ? append(text, std::strlen(text)) : *this; }
    string& append(string_ref text) { return append(text.data(), text.size()); }
    string& append(const string& text) { return append(text.data(), text.size()); }
    string& append(size_t count, char c);
    void push_back(char c)
    {
        size_t n = size();
        if (n < capacity() && !is_borrowed())
        {
            char* d = owned_data();
            d[n] = c;
            d[n + 1] = 0;
            set_size_unchecked(n + 1);
            return;
        }
        append(&c, 1);
    }
    void pop_back()
    {
        if (!empty())
            resize_uninitialized(size() - 1);
    }
    string& operator+=(const string& text) { return append(text.data(), text.size()); }
    string& operator+=(string_ref text) { return append(text.data(), text.size()); }
    string& operator+=(const char* text) { return append(text); }
    string& operator+=(char c) { return append(&c, 1); }

    // Positions past the end are clamped to the end.
    string& insert(size_t pos, const char* text, size_t len);
    string& insert(size_t pos, string_ref text) { return insert(pos, text.data(), text.size()); }
    string& insert(size_t pos, const char* text) { return insert(pos, string_ref(text ? text : "")); }
    string& insert(size_t pos, const string& text) { return insert(pos, text.data(), text.size()); }
    string& insert(size_t pos, size_t count, char c);
    iterator insert(const_iterator where, char c);
    string& erase(size_t pos = 0, size_t len = npos);
    iterator erase(const_iterator where);
    iterator erase(const_iterator first, const_iterator last);
    string& replace(size_t pos, size_t len, const char* text, size_t textLen);
    string& replace(size_t pos, size_t len, string_ref text) { return replace(pos, len, text.data(), text.size()); }

    string substr(size_t pos = 0, size_t len = npos) const;
    void swap(string& other) { swap_storage(other); }

    size_t find(string_ref text, size_t pos = 0) const { return ref().find(text, pos); }
    size_t find(const char* text, size_t pos = 0) const { return ref().find(text, pos); }
    size_t find(char c, size_t pos = 0) const { return ref().find(c, pos); }
    size_t rfind(string_ref text, size_t pos = npos) const { return ref().rfind(text, pos); }
    size_t rfind(const char* text, size_t pos = npos) const { return ref().rfind(text, pos); }
    size_t rfind(char c, size_t pos = npos) const { return ref().rfind(c, pos); }
    size_t find_first_of(string_ref set, size_t pos = 0) const { return ref().find_first_of(set, pos); }
    size_t find_first_of(char c, size_t pos = 0) const { return ref().find_first_of(c, pos); }
    size_t find_last_of(string_ref set, size_t pos = npos) const { return ref().find_last_of(set, pos); }
    size_t find_last_of(char c, size_t pos = npos) const { return ref().find_last_of(c, pos); }
    size_t find_first_not_of(string_ref set, size_t pos = 0) const { return ref().find_first_not_of(set, pos); }
    size_t find_last_not_of(string_ref set, size_t pos = npos) const { return ref().find_last_not_of(set, pos); }
    bool contains(string_ref text) const { return find(text) != npos; }
    bool starts_with(string_ref text) const { return ref().starts_with(text); }
    bool ends_with(string_ref text) const { return ref().ends_with(text); }

    int compare(string_ref text) const { return ref().compare(text); }
    int compare(const char* text) const { return ref().compare(text ? text : ""); }
    int compare(size_t pos, size_t len, string_ref text) const;

    friend bool operator==(const string& a, const string& b) { return a.ref() == b.ref(); }
    friend bool operator==(const string& a, string_ref b) { return a.ref() == b; }
    friend bool operator==(const string& a, const char* b) { return a.ref() == string_ref(b ? b : ""); }
    friend auto operator<=>(const string& a, const string& b) { return a.ref() <=> b.ref(); }
    friend auto operator<=>(const string& a, string_ref b) { return a.ref() <=> b; }
    friend auto operator<=>(const string& a, const char* b) { return a.ref() <=> string_ref(b ? b : ""); }
};

// Concatenations take the label of the left-hand string (String for plain texts).
string operator+(const string& a, string_ref b);
string operator+(const string& a, const char* b);
string operator+(const string& a, char b);
string operator+(string&& a, string_ref b);
string operator+(string&& a, const char* b);
string operator+(string&& a, char b);
string operator+(string_ref a, const string& b);
string operator+(const char* a, const string& b);
string operator+(char a, const string& b);
string operator+(const string& a, const string& b);
string operator+(string&& a, const string& b);

inline void swap(string& a, string& b) { a.swap(b); }

// Writes the text to a stream (test failure messages, tools).
std::ostream& operator<<(std::ostream& os, const string& text);

// Inline texts have no pointer to themselves, so a string may move by copying its bytes.
template <>
struct is_trivially_relocatable<string> : std::true_type
{
};

// A string that starts with a fixed label (for members and containers of one subsystem).
template <MemLabelIdentifier Label>
class string_with_label : public string
{
public:
    string_with_label() : string(MemLabelId(Label)) {}
    string_with_label(const char* text) : string(text, MemLabelId(Label)) {}
    string_with_label(string_ref text) : string(text, MemLabelId(Label)) {}
    string_with_label(const string& other) : string(other, MemLabelId(Label)) {}
    string_with_label(const string_with_label& other) : string(other, MemLabelId(Label)) {}
    string_with_label& operator=(const string& other)
    {
        string::operator=(other);
        return *this;
    }
    string_with_label& operator=(const string_with_label& other)
    {
        string::operator=(other);
        return *this;
    }
    using string::operator=;
};

template <MemLabelIdentifier Label>
struct is_trivially_relocatable<string_with_label<Label>> : std::true_type
{
};

// 32-bit FNV-1a over the bytes; used by the engine's hash maps keyed by texts.
inline uint32_t HashString(string_ref text)
{
    uint32_t h = 0x811c9dc5u;
    for (unsigned char c : text)
    {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// Hash functor usable with std:: and engine hash maps; accepts strings and views alike.
struct string_hash
{
    using is_transparent = void;
    size_t operator()(string_ref text) const { return std::hash<string_ref>()(text); }
    size_t operator()(const string& text) const { return std::hash<string_ref>()(text.ref()); }
    size_t operator()(const char* text) const { return std::hash<string_ref>()(string_ref(text ? text : "")); }
};
} // namespace core

template <>
struct std::hash<core::string>
{
    size_t operator()(const core::string& text) const { return std::hash<std::string_view>()(text.ref()); }
};
