#include "Runtime/Core/Containers/ConstantString.h"

#include <atomic>
#include <cstdint>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/CommonStringSet.h"
#include "Runtime/Serialize/CommonStrings.h"

namespace
{
// A counted block: 32-bit count, 32-bit label, then the text; the string points at the text.
constexpr size_t kHeaderSize = 8;

std::atomic<int32_t>& CountOf(const char* text)
{
    return *std::launder(reinterpret_cast<std::atomic<int32_t>*>(const_cast<char*>(text) - kHeaderSize));
}

MemLabelId LabelOf(const char* text)
{
    int32_t id;
    std::memcpy(&id, text - 4, sizeof(id));
    return MemLabelId(id);
}

static_assert(sizeof(std::atomic<int32_t>) == 4 && std::atomic<int32_t>::is_always_lock_free);
} // namespace

ConstantString::ConstantString() : m_Buffer(GetCommonStringEmpty())
{
}

ConstantString::ConstantString(const char* text, MemLabelId label) : m_Buffer(nullptr)
{
    assign(text, label);
}

ConstantString::ConstantString(const ConstantString& other) : m_Buffer(other.m_Buffer)
{
    retain();
}

ConstantString::ConstantString(ConstantString&& other) noexcept : m_Buffer(other.m_Buffer)
{
    other.m_Buffer = GetCommonStringEmpty();
}

ConstantString::~ConstantString()
{
    release();
}

bool ConstantString::owns_memory() const
{
    return m_Buffer != nullptr && !IsCommonStringPointer(m_Buffer);
}

void ConstantString::retain()
{
    if (owns_memory())
        CountOf(m_Buffer).fetch_add(1, std::memory_order_relaxed);
}

void ConstantString::release()
{
    if (owns_memory() && CountOf(m_Buffer).fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        char* block = const_cast<char*>(m_Buffer) - kHeaderSize;
        MemLabelId label = LabelOf(m_Buffer);
        CountOf(m_Buffer).~atomic();
        MemFreeLabeled(block, label);
    }
    m_Buffer = nullptr;
}

void ConstantString::assign(const char* text, MemLabelId label)
{
    if (text == nullptr)
        text = "";
    // The new text is made before the old one is released: it may be the old text itself.
    const char* result = text[0] == 0 ? GetCommonStringEmpty() : CommonStringSet::Find(text);
    if (result == nullptr)
    {
        size_t len = std::strlen(text);
        char* block = static_cast<char*>(MemAllocAlignedLabeled(len + 9, 16, label, kAllocateOptionNone, "", __LINE__));
        new (block) std::atomic<int32_t>(1);
        std::memcpy(block + 4, &label.identifier, sizeof(int32_t));
        std::memcpy(block + kHeaderSize, text, len + 1);
        result = block + kHeaderSize;
    }
    release();
    m_Buffer = result;
}

ConstantString& ConstantString::operator=(const ConstantString& other)
{
    if (m_Buffer == other.m_Buffer)
        return *this;
    release();
    m_Buffer = other.m_Buffer;
    retain();
    return *this;
}

ConstantString& ConstantString::operator=(ConstantString&& other) noexcept
{
    if (this == &other)
        return *this;
    release();
    m_Buffer = other.m_Buffer;
    other.m_Buffer = GetCommonStringEmpty();
    return *this;
}

void ConstantString::clear()
{
    release();
    m_Buffer = GetCommonStringEmpty();
}
