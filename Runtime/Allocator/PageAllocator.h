// Scratch space handed out in pages and released all at once: a page allocator, and a
// linear buffer that bumps through pages drawn from it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

class PageAllocator
{
public:
    static constexpr int kMaxPages = 8192;

    PageAllocator(const char* name, MemLabelId label);
    ~PageAllocator();
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    // May be called from several threads; null past the page limit.
    void* AllocatePage(size_t size);
    // Frees every page; must not run while pages are being taken.
    void ReleaseAll();

    int GetPageCount() const { return m_PageCount.load(); }

private:
    const char* m_Name;
    MemLabelId m_Label;
    void* m_Pages[kMaxPages];
    std::atomic<int> m_PageCount{0};
};

class LinearPageBuffer
{
public:
    static constexpr uint32_t kDefaultPageSize = 32768;

    explicit LinearPageBuffer(PageAllocator& pages);

    // size rounded up to 8; a request that does not fit starts a new page. Null when no page.
    void* Allocate(size_t size);
    void Reset(size_t size);

    uint32_t GetUsed() const { return m_Used; }
    uint32_t GetCapacity() const { return m_Capacity; }

private:
    char* m_Page = nullptr;
    uint32_t m_Used = 0;
    uint32_t m_Capacity = 0;
    PageAllocator& m_Pages;
};
