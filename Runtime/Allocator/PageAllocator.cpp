#include "Runtime/Allocator/PageAllocator.h"

#include <cstdio>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

PageAllocator::PageAllocator(const char* name, MemLabelId label) : m_Name(name), m_Label(label) {}

PageAllocator::~PageAllocator()
{
    ReleaseAll();
}

void* PageAllocator::AllocatePage(size_t size)
{
    int index = m_PageCount.fetch_add(1);
    if (index >= kMaxPages)
    {
        char message[256];
        snprintf(message, sizeof(message), "%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name, FormatBytes(268435456).c_str());
        DebugStringToFile(message, "", __LINE__, kLogModeError | kLogModeBreak);
        return nullptr;
    }
    void* page = MemAllocAlignedLabeled(size, 64, m_Label, kAllocateOptionNone, "", __LINE__);
    m_Pages[index] = page;
    return page;
}

void PageAllocator::ReleaseAll()
{
    int count = m_PageCount.load();
    if (count > kMaxPages)
        count = kMaxPages;
    for (int i = 0; i < count; ++i)
        MemFreeLabeled(m_Pages[i], m_Label);
    m_PageCount.store(0);
}

LinearPageBuffer::LinearPageBuffer(PageAllocator& pages) : m_Pages(pages)
{
    Reset(kDefaultPageSize);
}

void* LinearPageBuffer::Allocate(size_t size)
{
    if (size > UINT32_MAX - 7)
        return nullptr;
    size = (size + 7) & ~size_t(7);
    if (!m_Page || m_Used + size > m_Capacity)
    {
        Reset(size > kDefaultPageSize ? size : kDefaultPageSize);
        if (!m_Page)
            return nullptr;
    }
    char* ptr = m_Page + m_Used;
    m_Used += static_cast<uint32_t>(size);
    return ptr;
}

void LinearPageBuffer::Reset(size_t size)
{
    m_Page = static_cast<char*>(m_Pages.AllocatePage(size));
    m_Used = 0;
    m_Capacity = m_Page ? static_cast<uint32_t>(size) : 0;
}
