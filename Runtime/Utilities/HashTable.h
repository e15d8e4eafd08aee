// The engine's open-addressing hash table (core::hash_map and core::hash_set). Each bucket keeps
// the key's 32-bit hash with the two low bits cleared, so the values 0xFFFFFFFF (empty) and
// 0xFFFFFFFE (deleted) never collide with a live entry and most mismatches are rejected without
// comparing keys. Bucket counts are powers of two; a probe moves 1, 2, 3... buckets further; at
// most two thirds of the buckets hold entries or deletion marks. Iteration runs in bucket order
// and yields (first, second) references into the bucket: write `for (auto entry : table)`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/String.h"

namespace core
{
// Robert Jenkins' 32-bit integer hash: six shift/add/xor steps.
inline uint32_t HashInteger32(uint32_t a)
{
    a = (a + 0x7ed55d16u) + (a << 12);
    a = (a ^ 0xc761c23cu) ^ (a >> 19);
    a = (a + 0x165667b1u) + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = (a + 0xfd7046c5u) + (a << 3);
    a = (a ^ 0xb55a4f09u) ^ (a >> 16);
    return a;
}

// Hash of 32-bit integer keys (instance IDs, class IDs).
struct IntegerHash
{
    template <typename T>
    uint32_t operator()(T value) const
    {
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>);
        return HashInteger32(static_cast<uint32_t>(value));
    }
};

// Hash of pointer keys: the low 32 bits of the address times an odd constant.
struct PointerHash
{
    uint32_t operator()(const void* p) const
    {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) * 0x5497FDB5ull);
    }
};

// Hash of engine strings (32-bit FNV-1a of the bytes).
struct StringHash
{
    uint32_t operator()(const string& text) const { return HashString(text.ref()); }
    uint32_t operator()(string_ref text) const { return HashString(text); }
};

// Hash and equality of zero-terminated texts held by pointer (the texts must outlive the table).
struct CStringHash
{
    uint32_t operator()(const char* text) const { return HashString(string_ref(text ? text : "")); }
};
struct CStringEqual
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a ? a : "", b ? b : "") == 0; }
};

struct HashTableNoValue
{
};

namespace hashdetail
{
inline constexpr uint32_t kEmptyHash = 0xFFFFFFFFu;
inline constexpr uint32_t kDeletedHash = 0xFFFFFFFEu;
inline constexpr size_t kMinimumBucketCount = 64;
}

// Storage for a key or value that is constructed only while its bucket is live.
template <typename T>
struct HashSlot
{
    constexpr HashSlot() : unused(0) {}
    constexpr ~HashSlot() {}
    union
    {
        char unused;
        T object;
    };
};
// Sets store no value: the slot takes no room and every entry shares one empty object.
template <>
struct HashSlot<HashTableNoValue>
{
    static inline HashTableNoValue object{};
};

template <typename Key, typename Value, typename Hasher, typename Equal>
class hash_table
{
public:
    // An entry as iteration shows it: references into the bucket, so that the bucket itself
    // stays (stored hash, key, value) without padding between hash and key.
    template <bool IsConst>
    struct entry_reference
    {
        const Key& first;
        std::conditional_t<IsConst, const Value&, Value&> second;
        const entry_reference* operator->() const { return this; }
    };

private:
    struct Bucket
    {
        uint32_t hash;
        HashSlot<Key> key;
        [[no_unique_address]] HashSlot<Value> value;
        constexpr Bucket() : hash(hashdetail::kEmptyHash) {}
        bool IsLive() const { return hash < hashdetail::kDeletedHash; }
        void Destroy()
        {
            key.object.~Key();
            if constexpr (!std::is_same_v<Value, HashTableNoValue>)
                value.object.~Value();
        }
    };

    // Empty tables point here, so lookups need no null check; it is never written.
    static inline constinit Bucket s_EmptyBucket{};

public:
    template <bool IsConst>
    class iterator_base
    {
    public:
        using BucketPtr = std::conditional_t<IsConst, const Bucket*, Bucket*>;
        using reference = entry_reference<IsConst>;

        iterator_base() = default;
        iterator_base(BucketPtr at, BucketPtr end) : m_At(at), m_End(end) { SkipDead(); }
        template <bool C = IsConst, typename = std::enable_if_t<C>>
        iterator_base(const iterator_base<false>& other) : m_At(other.m_At), m_End(other.m_End)
        {
        }

        reference operator*() const { return reference{m_At->key.object, m_At->value.object}; }
        reference operator->() const { return **this; }
        iterator_base& operator++()
        {
            ++m_At;
            SkipDead();
            return *this;
        }
        friend bool operator==(const iterator_base& a, const iterator_base& b) { return a.m_At == b.m_At; }

    private:
        friend class hash_table;
        template <bool>
        friend class iterator_base;
        void SkipDead()
        {
            while (m_At != m_End && !m_At->IsLive())
                ++m_At;
        }
        BucketPtr m_At = nullptr;
        BucketPtr m_End = nullptr;
    };
    using iterator = iterator_base<false>;
    using const_iterator = iterator_base<true>;

    explicit hash_table(MemLabelId label = kMemHashMap) : m_Label(label) {}
    // A table with room for the given number of buckets (rounded up to a power of two).
    hash_table(size_t bucketCount, MemLabelId label) : m_Label(label) { Rebuild(RoundUpBuckets(bucketCount)); }
    ~hash_table() { FreeBuckets(); }

    hash_table(const hash_table&) = delete;
    hash_table& operator=(const hash_table&) = delete;
    hash_table(hash_table&& other) noexcept { TakeFrom(other); }
    hash_table& operator=(hash_table&& other) noexcept
    {
        if (this != &other)
        {
            FreeBuckets();
            TakeFrom(other);
        }
        return *this;
    }

    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    size_t bucket_count() const { return m_Buckets == &s_EmptyBucket ? 0 : m_Mask + 1; }
    // Insertions possible before the next rebuild.
    size_t free_slot_budget() const { return m_FreeSlots; }
    MemLabelId get_memory_label() const { return m_Label; }

    iterator begin() { return iterator(m_Buckets, BucketsEnd()); }
    iterator end() { return iterator(BucketsEnd(), BucketsEnd()); }
    const_iterator begin() const { return const_iterator(m_Buckets, BucketsEnd()); }
    const_iterator end() const { return const_iterator(BucketsEnd(), BucketsEnd()); }

    iterator find(const Key& key)
    {
        Bucket* b = FindBucket(key, Hasher()(key));
        return b != nullptr ? iterator(b, BucketsEnd()) : end();
    }
    const_iterator find(const Key& key) const
    {
        const Bucket* b = const_cast<hash_table*>(this)->FindBucket(key, Hasher()(key));
        return b != nullptr ? const_iterator(b, BucketsEnd()) : end();
    }
    bool contains(const Key& key) const { return find(key) != end(); }

    // Inserts (key, value) unless the key is present; returns the entry and whether it is new.
    template <typename... Args>
    std::pair<iterator, bool> emplace(const Key& key, Args&&... args)
    {
        const uint32_t fullHash = Hasher()(key);
        if (Bucket* found = FindBucket(key, fullHash))
            return {iterator(found, BucketsEnd()), false};
        if (m_FreeSlots == 0)
            GrowForInsert();
        Bucket* b = FindInsertBucket(fullHash);
        if (b->hash == hashdetail::kEmptyHash)
            --m_FreeSlots;
        new (&b->key.object) Key(key);
        if constexpr (!std::is_same_v<Value, HashTableNoValue>)
            new (&b->value.object) Value(std::forward<Args>(args)...);
        b->hash = StoredHash(fullHash);
        ++m_Count;
        return {iterator(b, BucketsEnd()), true};
    }
    std::pair<iterator, bool> insert(const Key& key, const Value& value) { return emplace(key, value); }
    std::pair<iterator, bool> insert(const Key& key)
    {
        static_assert(std::is_same_v<Value, HashTableNoValue>, "maps insert a key with its value");
        return emplace(key);
    }
    Value& operator[](const Key& key) { return emplace(key).first->second; }

    // Removes the key; returns the number of entries removed (0 or 1).
    size_t erase(const Key& key)
    {
        Bucket* b = FindBucket(key, Hasher()(key));
        if (b == nullptr)
            return 0;
        EraseBucket(b);
        return 1;
    }
    void erase(iterator it) { EraseBucket(it.m_At); }

    // Removes every entry and frees the buckets.
    void clear()
    {
        FreeBuckets();
        m_Buckets = &s_EmptyBucket;
        m_Mask = 0;
        m_Count = 0;
        m_FreeSlots = 0;
    }

    // Makes room for at least count entries without a further rebuild.
    void reserve(size_t count)
    {
        const size_t needed = RoundUpBuckets(count + count / 2 + 1);
        if (needed > bucket_count())
            Rebuild(needed);
    }

private:
    static uint32_t StoredHash(uint32_t fullHash) { return fullHash & ~3u; }
    static size_t MaxFilled(size_t buckets) { return buckets * 2 / 3; }
    static size_t RoundUpBuckets(size_t n)
    {
        size_t buckets = hashdetail::kMinimumBucketCount;
        while (buckets < n)
            buckets *= 2;
        return buckets;
    }

    Bucket* BucketsEnd() const { return m_Buckets == &s_EmptyBucket ? m_Buckets : m_Buckets + m_Mask + 1; }

    Bucket* FindBucket(const Key& key, uint32_t fullHash)
    {
        const uint32_t stored = StoredHash(fullHash);
        size_t index = fullHash & m_Mask;
        for (size_t step = 1;; ++step)
        {
            Bucket* b = m_Buckets + index;
            if (b->hash == stored && Equal()(b->key.object, key))
                return b;
            if (b->hash == hashdetail::kEmptyHash)
                return nullptr;
            index = (index + step) & m_Mask;
        }
    }

    // The first empty or deleted bucket on the key's probe path (the table has room).
    Bucket* FindInsertBucket(uint32_t fullHash)
    {
        size_t index = fullHash & m_Mask;
        for (size_t step = 1;; ++step)
        {
            Bucket* b = m_Buckets + index;
            if (!b->IsLive())
                return b;
            index = (index + step) & m_Mask;
        }
    }

    void EraseBucket(Bucket* b)
    {
        b->Destroy();
        b->hash = hashdetail::kDeletedHash;
        --m_Count;
    }

    void GrowForInsert()
    {
        const size_t buckets = bucket_count();
        if (buckets == 0)
            Rebuild(hashdetail::kMinimumBucketCount);
        else if (m_Count * 3 <= buckets)
            Rebuild(buckets); // only deletion marks used the budget
        else
            Rebuild(buckets * 2);
    }

    void Rebuild(size_t bucketCount)
    {
        Bucket* fresh = static_cast<Bucket*>(DAVOR_MALLOC_ALIGNED(m_Label, bucketCount * sizeof(Bucket), alignof(Bucket)));
        for (size_t i = 0; i < bucketCount; ++i)
            fresh[i].hash = hashdetail::kEmptyHash;
        Bucket* old = m_Buckets;
        Bucket* oldEnd = BucketsEnd();
        m_Buckets = fresh;
        m_Mask = bucketCount - 1;
        for (Bucket* b = old; b != oldEnd; ++b)
        {
            if (!b->IsLive())
                continue;
            Bucket* target = FindInsertBucket(Hasher()(b->key.object));
            new (&target->key.object) Key(std::move(b->key.object));
            if constexpr (!std::is_same_v<Value, HashTableNoValue>)
                new (&target->value.object) Value(std::move(b->value.object));
            target->hash = b->hash;
            b->Destroy();
        }
        if (old != &s_EmptyBucket)
            DAVOR_FREE(m_Label, old);
        m_FreeSlots = MaxFilled(bucketCount) - m_Count;
    }

    void FreeBuckets()
    {
        if (m_Buckets == &s_EmptyBucket)
            return;
        for (Bucket* b = m_Buckets; b != BucketsEnd(); ++b)
        {
            if (b->IsLive())
                b->Destroy();
        }
        DAVOR_FREE(m_Label, m_Buckets);
        m_Buckets = &s_EmptyBucket;
    }

    void TakeFrom(hash_table& other)
    {
        m_Buckets = other.m_Buckets;
        m_Mask = other.m_Mask;
        m_Count = other.m_Count;
        m_FreeSlots = other.m_FreeSlots;
        m_Label = other.m_Label;
        other.m_Buckets = &s_EmptyBucket;
        other.m_Mask = 0;
        other.m_Count = 0;
        other.m_FreeSlots = 0;
    }

    Bucket* m_Buckets = &s_EmptyBucket;
    size_t m_Mask = 0;
    size_t m_Count = 0;
    size_t m_FreeSlots = 0;
    MemLabelId m_Label = kMemHashMap;
};

template <typename Key, typename Value, typename Hasher = IntegerHash, typename Equal = std::equal_to<Key>>
using hash_map = hash_table<Key, Value, Hasher, Equal>;

template <typename Key, typename Hasher = IntegerHash, typename Equal = std::equal_to<Key>>
using hash_set = hash_table<Key, HashTableNoValue, Hasher, Equal>;
} // namespace core
