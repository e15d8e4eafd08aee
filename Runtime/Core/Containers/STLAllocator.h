// An allocator that lets standard containers allocate through the memory manager under a
// fixed memory label and alignment (for records that live in standard vectors or maps).
#pragma once

#include <cstddef>

#include "Runtime/Allocator/MemoryMacros.h"

template <typename T, MemLabelIdentifier Label = kMemSTLId, size_t Align = kDefaultMemoryAlignment>
class stl_allocator
{
public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = ptrdiff_t;

    template <typename U>
    struct rebind
    {
        using other = stl_allocator<U, Label, Align>;
    };

    stl_allocator() = default;
    template <typename U>
    stl_allocator(const stl_allocator<U, Label, Align>&) noexcept {}

    static constexpr size_t alignment() { return Align < alignof(T) ? alignof(T) : Align; }
    static MemLabelId label() { return MemLabelId(Label); }

    T* allocate(size_t n)
    {
        size_t bytes = 0;
        if (__builtin_mul_overflow(n, sizeof(T), &bytes))
            bytes = static_cast<size_t>(-1);
        return static_cast<T*>(MemAllocAlignedLabeled(bytes, alignment(), MemLabelId(Label), kAllocateOptionNone, "", __LINE__));
    }
    void deallocate(T* p, size_t) { MemFreeLabeled(p, MemLabelId(Label)); }

    template <typename U>
    bool operator==(const stl_allocator<U, Label, Align>&) const noexcept { return true; }
};
