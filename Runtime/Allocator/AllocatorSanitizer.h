// Marks memory that an allocator holds but has not handed out, so that address-sanitizer
// builds catch overruns inside the engine's own blocks too. No effect in other builds.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
inline void PoisonAllocatorMemory(const void* ptr, size_t size) { ASAN_POISON_MEMORY_REGION(ptr, size); }
inline void UnpoisonAllocatorMemory(const void* ptr, size_t size) { ASAN_UNPOISON_MEMORY_REGION(ptr, size); }
#else
inline void PoisonAllocatorMemory(const void*, size_t) {}
inline void UnpoisonAllocatorMemory(const void*, size_t) {}
#endif
