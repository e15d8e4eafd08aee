#include "Runtime/Core/Containers/String.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"

namespace core
{
namespace
{
constexpr size_t kStringAlignment = 16;

char* AllocateText(size_t capacity, MemLabelId label)
{
    return static_cast<char*>(MemAllocAlignedLabeled(capacity + 1, kStringAlignment, label, kAllocateOptionNone, "", __LINE__));
}

bool PointsInto(const char* p, const char* begin, size_t size)
{
    // Compared as integers: the source may belong to an unrelated object.
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    uintptr_t b = reinterpret_cast<uintptr_t>(begin);
    return a >= b && a <= b + size;
}
} // namespace

StringStorageDefault<char>::~StringStorageDefault()
{
    if (owns_heap())
        MemFreeLabeled(m_data, m_label);
}

void StringStorageDefault<char>::release_to_inline()
{
    if (owns_heap())
        MemFreeLabeled(m_data, m_label);
    m_data = nullptr;
    std::memset(m_buffer, 0, sizeof(m_buffer));
    m_size = 0;
}

// Empty storage able to hold len characters; the caller copies the text in.
void StringStorageDefault<char>::init_fresh(size_t len)
{
    if (len <= kInlineCapacity)
    {
        m_data = nullptr;
        m_buffer[0] = 0;
    }
    else
    {
        m_data = AllocateText(len, m_label);
        m_capacity = len;
    }
}

void StringStorageDefault<char>::assign(const char* text, size_t len)
{
    if (text == nullptr)
        len = 0;
    if (text != nullptr && !is_borrowed() && PointsInto(text, data(), m_size))
    {
        // A piece of our own text: move it to the front.
        char* own = m_data ? m_data : m_buffer;
        size_t available = static_cast<size_t>(own + m_size - text);
        len = std::min(len, available);
        if (text != own)
            std::memmove(own, text, len);
        own[len] = 0;
        m_size = len;
        return;
    }
    // A borrowed text (even a piece of it) is copied into fresh storage; it is never written.
    if (is_borrowed())
    {
        init_fresh(len);
    }
    else if (capacity() < len)
    {
        if (owns_heap())
            MemFreeLabeled(m_data, m_label);
        init_fresh(len);
    }
    char* dst = m_data ? m_data : m_buffer;
    if (len != 0)
        std::memcpy(dst, text, len);
    dst[len] = 0;
    m_size = len;
}

void StringStorageDefault<char>::assign_external(const char* text, size_t len)
{
    if (owns_heap())
        MemFreeLabeled(m_data, m_label);
    if (text == nullptr)
    {
        m_data = nullptr;
        std::memset(m_buffer, 0, sizeof(m_buffer));
        m_size = 0;
        return;
    }
    m_data = const_cast<char*>(text);
    m_capacity = 0;
    m_size = len;
}

void StringStorageDefault<char>::reallocate(size_t n)
{
    const char* old = data();
    size_t keep = std::min(m_size, n);
    char* oldHeap = owns_heap() ? m_data : nullptr;
    if (n <= kInlineCapacity)
    {
        if (m_data == nullptr)
        {
            m_buffer[keep] = 0;
            m_size = keep;
            return;
        }
        char tmp[16];
        std::memcpy(tmp, old, keep);
        m_data = nullptr;
        std::memcpy(m_buffer, tmp, keep);
        m_buffer[keep] = 0;
    }
    else
    {
        char* block = AllocateText(n, m_label);
        std::memcpy(block, old, keep);
        block[keep] = 0;
        m_data = block;
        m_capacity = n;
    }
    m_size = keep;
    if (oldHeap)
        MemFreeLabeled(oldHeap, m_label);
}

void StringStorageDefault<char>::resize(size_t len, bool grow)
{
    if (is_borrowed())
    {
        // Writing the terminator would touch someone else's bytes: take an owned copy first.
        size_t want = len > m_size && grow ? std::max(len, 2 * m_size) : std::max(len, m_size);
        reallocate(want);
    }
    else if (len > capacity())
    {
        reallocate(grow ? std::max(len, 2 * capacity()) : len);
    }
    char* dst = m_data ? m_data : m_buffer;
    dst[len] = 0;
    m_size = len;
}

char* StringStorageDefault<char>::mutable_data()
{
    if (is_borrowed())
        reallocate(m_size);
    return m_data ? m_data : m_buffer;
}

void StringStorageDefault<char>::swap_storage(StringStorageDefault& other)
{
    std::swap(m_data, other.m_data);
    char tmp[16];
    std::memcpy(tmp, m_buffer, 16);
    std::memcpy(m_buffer, other.m_buffer, 16);
    std::memcpy(other.m_buffer, tmp, 16);
    std::swap(m_size, other.m_size);
    std::swap(m_label, other.m_label);
}

void StringStorageDefault<char>::steal_storage(StringStorageDefault& other)
{
    release_to_inline();
    m_data = other.m_data;
    std::memcpy(m_buffer, other.m_buffer, 16);
    m_size = other.m_size;
    other.m_data = nullptr;
    std::memset(other.m_buffer, 0, sizeof(other.m_buffer));
    other.m_size = 0;
}

string& string::operator=(string&& other) noexcept
{
    if (this == &other)
        return *this;
    // A block is freed under the label it was made with, so only a same-label block moves.
    if (other.get_memory_label() == get_memory_label())
        steal_storage(other);
    else
        assign(other);
    return *this;
}

string& string::assign(const string& other)
{
    if (this == &other)
        return *this;
    if (other.is_borrowed())
    {
        StringStorageDefault::assign_external(other.data(), other.size());
        return *this;
    }
    return assign(other.data(), other.size());
}

string& string::assign(const string& other, size_t pos, size_t len)
{
    string_ref r = other.ref();
    if (pos > r.size())
        pos = r.size();
    return assign(r.substr(pos, len));
}

string& string::assign(size_t count, char c)
{
    resize_uninitialized(0);
    return append(count, c);
}

bool string::set_memory_label(MemLabelId label)
{
    if (owns_heap())
        return false;
    set_label(label);
    return true;
}

void string::reserve(size_t n)
{
    if (is_borrowed())
        reallocate(std::max(n, size()));
    else if (n > capacity())
        reallocate(n);
}

void string::shrink_to_fit()
{
    if (owns_heap() && capacity() > size())
        reallocate(size());
}

void string::clear()
{
    if (is_borrowed())
        release_to_inline();
    else
        resize_uninitialized(0);
}

void string::resize(size_t n, char c)
{
    size_t old = size();
    resize_uninitialized(n);
    if (n > old)
        std::memset(mutable_data() + old, static_cast<unsigned char>(c), n - old);
}

string& string::append(const char* text, size_t len)
{
    if (len == 0 || text == nullptr)
        return *this;
    size_t old = size();
    // The source may be part of our own text and move when the storage grows.
    bool own = !is_borrowed() && PointsInto(text, data(), old);
    size_t offset = own ? static_cast<size_t>(text - data()) : 0;
    resize_uninitialized(old + len, true);
    char* dst = mutable_data();
    const char* src = own ? dst + offset : text;
    std::memmove(dst + old, src, len);
    return *this;
}

string& string::append(size_t count, char c)
{
    if (count == 0)
        return *this;
    size_t old = size();
    resize_uninitialized(old + count, true);
    std::memset(mutable_data() + old, static_cast<unsigned char>(c), count);
    return *this;
}

string& string::insert(size_t pos, const char* text, size_t len)
{
    return replace(pos, 0, text, len);
}

string& string::insert(size_t pos, size_t count, char c)
{
    string fill(count, c, get_memory_label());
    return replace(pos, 0, fill.data(), fill.size());
}

string::iterator string::insert(const_iterator where, char c)
{
    size_t pos = static_cast<size_t>(where - data());
    replace(pos, 0, &c, 1);
    return mutable_data() + pos;
}

string& string::erase(size_t pos, size_t len)
{
    return replace(pos, len, "", 0);
}

string::iterator string::erase(const_iterator where)
{
    size_t pos = static_cast<size_t>(where - data());
    replace(pos, 1, "", 0);
    return mutable_data() + std::min(pos, size());
}

string::iterator string::erase(const_iterator first, const_iterator last)
{
    size_t pos = static_cast<size_t>(first - data());
    replace(pos, static_cast<size_t>(last - first), "", 0);
    return mutable_data() + std::min(pos, size());
}

string& string::replace(size_t pos, size_t len, const char* text, size_t textLen)
{
    size_t old = size();
    pos = std::min(pos, old);
    len = std::min(len, old - pos);
    if (text == nullptr)
        textLen = 0;
    // A source inside our own text is copied aside first: the bytes shift under it.
    if (textLen != 0 && PointsInto(text, data(), old))
    {
        string copy(text, textLen, get_memory_label());
        return replace(pos, len, copy.data(), copy.size());
    }
    size_t newSize = old - len + textLen;
    if (newSize > old)
        resize_uninitialized(newSize, true);
    char* d = mutable_data();
    std::memmove(d + pos + textLen, d + pos + len, old - pos - len);
    if (textLen != 0)
        std::memcpy(d + pos, text, textLen);
    if (newSize < old)
        resize_uninitialized(newSize);
    return *this;
}

string string::substr(size_t pos, size_t len) const
{
    string_ref r = ref();
    if (pos > r.size())
        pos = r.size();
    return string(r.substr(pos, len), get_memory_label());
}

int string::compare(size_t pos, size_t len, string_ref text) const
{
    string_ref r = ref();
    if (pos > r.size())
        pos = r.size();
    return r.substr(pos, len).compare(text);
}

std::ostream& operator<<(std::ostream& os, const string& text)
{
    return os.write(text.data(), static_cast<std::streamsize>(text.size()));
}

string operator+(const string& a, string_ref b)
{
    string r(a.get_memory_label());
    r.reserve(a.size() + b.size());
    r.append(a.data(), a.size());
    r.append(b);
    return r;
}
string operator+(const string& a, const char* b) { return a + string_ref(b ? b : ""); }
string operator+(const string& a, char b) { return a + string_ref(&b, 1); }
string operator+(const string& a, const string& b) { return a + b.ref(); }
string operator+(string&& a, string_ref b)
{
    a.append(b);
    return std::move(a);
}
string operator+(string&& a, const char* b) { return std::move(a) + string_ref(b ? b : ""); }
string operator+(string&& a, char b) { return std::move(a) + string_ref(&b, 1); }
string operator+(string&& a, const string& b) { return std::move(a) + b.ref(); }
string operator+(string_ref a, const string& b)
{
    string r(kMemString);
    r.reserve(a.size() + b.size());
    r.append(a);
    r.append(b.data(), b.size());
    return r;
}
string operator+(const char* a, const string& b) { return string_ref(a ? a : "") + b; }
string operator+(char a, const string& b) { return string_ref(&a, 1) + b; }
} // namespace core
