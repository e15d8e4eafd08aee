// Atomic helpers over plain machine words, plus the 16-byte word pair that the lock-free
// containers swap in one step. Plain integers stay plain so that structures keep their layout;
// every access that races goes through these functions.
#pragma once

#include <cstdint>

typedef int32_t atomic_int32;
typedef int64_t atomic_int64;

// One pointer-sized word and a 64-bit tag, read and written together (cmpxchg16b).
struct alignas(16) atomic_word2
{
    void* lo;
    uint64_t hi;
};

inline void AtomicMemoryBarrier()
{
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
}

// The processor's hint for a spin-wait loop.
inline void AtomicPauseHint()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

template <typename T>
inline T AtomicLoad(const T* p)
{
    return __atomic_load_n(p, __ATOMIC_SEQ_CST);
}

template <typename T>
inline T AtomicLoadAcquire(const T* p)
{
    return __atomic_load_n(p, __ATOMIC_ACQUIRE);
}

template <typename T>
inline T AtomicLoadRelaxed(const T* p)
{
    return __atomic_load_n(p, __ATOMIC_RELAXED);
}

template <typename T, typename V>
inline void AtomicStore(T* p, V value)
{
    __atomic_store_n(p, static_cast<T>(value), __ATOMIC_SEQ_CST);
}

template <typename T, typename V>
inline void AtomicStoreRelease(T* p, V value)
{
    __atomic_store_n(p, static_cast<T>(value), __ATOMIC_RELEASE);
}

template <typename T, typename V>
inline void AtomicStoreRelaxed(T* p, V value)
{
    __atomic_store_n(p, static_cast<T>(value), __ATOMIC_RELAXED);
}

// Returns the new value.
template <typename T, typename V>
inline T AtomicAdd(T* p, V value)
{
    return __atomic_add_fetch(p, static_cast<T>(value), __ATOMIC_SEQ_CST);
}

template <typename T, typename V>
inline T AtomicSub(T* p, V value)
{
    return __atomic_sub_fetch(p, static_cast<T>(value), __ATOMIC_SEQ_CST);
}

template <typename T>
inline T AtomicIncrement(T* p)
{
    return AtomicAdd(p, 1);
}

template <typename T>
inline T AtomicDecrement(T* p)
{
    return AtomicSub(p, 1);
}

// Returns the previous value.
template <typename T, typename V>
inline T AtomicExchange(T* p, V value)
{
    return __atomic_exchange_n(p, static_cast<T>(value), __ATOMIC_SEQ_CST);
}

// On failure `expected` receives the value found.
template <typename T>
inline bool AtomicCompareExchange(T* p, T* expected, T desired)
{
    return __atomic_compare_exchange_n(p, expected, desired, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

template <typename T>
inline bool AtomicCompareExchange(T* p, T expected, T desired)
{
    return __atomic_compare_exchange_n(p, &expected, desired, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

namespace atomicdetail
{
inline unsigned __int128 Pack(atomic_word2 w)
{
    return static_cast<unsigned __int128>(reinterpret_cast<uintptr_t>(w.lo)) |
           (static_cast<unsigned __int128>(w.hi) << 64);
}

inline atomic_word2 Unpack(unsigned __int128 v)
{
    atomic_word2 w;
    w.lo = reinterpret_cast<void*>(static_cast<uintptr_t>(v));
    w.hi = static_cast<uint64_t>(v >> 64);
    return w;
}
}

// Double-word compare-and-swap, a full barrier. On failure `expected` receives the pair found.
inline bool AtomicCompareExchange(atomic_word2* p, atomic_word2* expected, atomic_word2 desired)
{
    unsigned __int128 exp = atomicdetail::Pack(*expected);
    unsigned __int128 found = __sync_val_compare_and_swap(reinterpret_cast<unsigned __int128*>(p), exp, atomicdetail::Pack(desired));
    if (found == exp)
        return true;
    *expected = atomicdetail::Unpack(found);
    return false;
}

// Reads both words at once (a compare-and-swap that writes back what it found).
inline atomic_word2 AtomicLoad(const atomic_word2* p)
{
    unsigned __int128* q = reinterpret_cast<unsigned __int128*>(const_cast<atomic_word2*>(p));
    return atomicdetail::Unpack(__sync_val_compare_and_swap(q, 0, 0));
}

inline atomic_word2 AtomicExchange(atomic_word2* p, atomic_word2 desired)
{
    atomic_word2 current = AtomicLoad(p);
    while (!AtomicCompareExchange(p, &current, desired))
    {
    }
    return current;
}

inline void AtomicStore(atomic_word2* p, atomic_word2 value)
{
    AtomicExchange(p, value);
}
