// The engine's growable array. It allocates its elements with a fixed alignment under its
// memory label and frees them under it; it can also wrap memory lent from elsewhere (never
// freed, replaced by an owned copy when it must grow).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/Relocatable.h"

namespace dynamic_array_detail
{
// The untyped core: growth moves the elements' bytes (MemReallocLabeled for an owned buffer,
// a copy into a new owned block for a lent one).
struct dynamic_array_data
{
    void* m_ptr = nullptr;
    MemLabelId m_label;
    size_t m_size = 0;
    size_t m_capacity = 0; // capacity << 1; bit 0 set when the buffer is not owned

    size_t capacity() const { return m_capacity >> 1; }
    bool owns_data() const { return (m_capacity & 1) == 0; }

    // Capacity doubles (1 when 0).
    void grow(size_t elementSize, size_t align);
    // New capacity n when exact or n >= 2 * capacity, else 2 * capacity.
    void reserve(size_t n, bool exact, size_t elementSize, size_t align);
    // Capacity exactly n.
    void reallocate(size_t n, size_t elementSize, size_t align);
    void deallocate();

    static size_t GrowCapacity(size_t capacity) { return capacity == 0 ? 1 : capacity * 2; }
    static size_t ReserveCapacity(size_t n, bool exact, size_t capacity) { return exact || n >= 2 * capacity ? n : 2 * capacity; }
    static void* Allocate(size_t count, size_t elementSize, size_t align, MemLabelId label);
    static void Free(void* p, MemLabelId label);
};
} // namespace dynamic_array_detail

template <typename T, size_t Align = alignof(T)>
class dynamic_array
{
    static constexpr bool kRelocatable = core::is_trivially_relocatable_v<T>;
    static constexpr size_t kAlign = Align < alignof(T) ? alignof(T) : Align;

public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;

    dynamic_array() { m_data.m_label = kMemDynamicArray; }
    explicit dynamic_array(MemLabelId label) { m_data.m_label = label; }
    explicit dynamic_array(size_t count, MemLabelId label = kMemDynamicArray)
    {
        m_data.m_label = label;
        resize_initialized(count);
    }
    dynamic_array(size_t count, const T& value, MemLabelId label = kMemDynamicArray)
    {
        m_data.m_label = label;
        resize_initialized(count, value);
    }
    dynamic_array(std::initializer_list<T> items, MemLabelId label = kMemDynamicArray)
    {
        m_data.m_label = label;
        assign(items.begin(), items.end());
    }
    // A copy keeps the source's label and owns its elements.
    dynamic_array(const dynamic_array& other)
    {
        m_data.m_label = other.m_data.m_label;
        assign(other.begin(), other.end());
    }
    dynamic_array(const dynamic_array& other, MemLabelId label)
    {
        m_data.m_label = label;
        assign(other.begin(), other.end());
    }
    dynamic_array(dynamic_array&& other) noexcept
    {
        m_data = other.m_data;
        other.m_data.m_ptr = nullptr;
        other.m_data.m_size = 0;
        other.m_data.m_capacity = 0;
    }
    ~dynamic_array()
    {
        if (m_data.owns_data())
        {
            destroy_range(begin(), end());
            m_data.deallocate();
        }
        m_data.m_ptr = nullptr;
    }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this == &other)
            return *this;
        if (other.m_data.m_label == m_data.m_label)
        {
            dynamic_array tmp(std::move(other));
            swap(tmp);
        }
        else
        {
            assign_move(other.begin(), other.end());
            other.clear();
        }
        return *this;
    }
    dynamic_array& operator=(std::initializer_list<T> items)
    {
        assign(items.begin(), items.end());
        return *this;
    }

    // Replaces the contents with a copy of [first, last); reserves exactly when short.
    template <typename It>
    void assign(It first, It last)
    {
        if constexpr (std::is_pointer_v<It>)
        {
            // A range of our own elements is copied aside before they are destroyed.
            if (size() != 0 && !(first >= end() || last <= begin()))
            {
                dynamic_array copy(m_data.m_label);
                copy.assign(first, last);
                assign_move(copy.begin(), copy.end());
                return;
            }
        }
        size_t count = static_cast<size_t>(std::distance(first, last));
        clear();
        if (count > capacity())
            set_capacity(count);
        T* dst = data();
        for (; first != last; ++first, ++dst)
            new (dst) T(*first);
        m_data.m_size = count;
    }

    // Wraps memory the array does not own: never freed, copied into an owned block on growth.
    void assign_external(T* first, T* last)
    {
        if (m_data.owns_data())
        {
            destroy_range(begin(), end());
            m_data.deallocate();
        }
        size_t count = static_cast<size_t>(last - first);
        m_data.m_ptr = first;
        m_data.m_size = count;
        m_data.m_capacity = (count << 1) | 1;
    }
    void set_owns_data(bool owns)
    {
        m_data.m_capacity = (m_data.m_capacity & ~size_t(1)) | (owns ? 0 : 1);
    }

    T* data() { return static_cast<T*>(m_data.m_ptr); }
    const T* data() const { return static_cast<const T*>(m_data.m_ptr); }
    size_t size() const { return m_data.m_size; }
    size_t capacity() const { return m_data.capacity(); }
    bool empty() const { return m_data.m_size == 0; }
    bool owns_data() const { return m_data.owns_data(); }
    MemLabelId get_memory_label() const { return m_data.m_label; }
    // Changes the label of an array that holds no owned block.
    bool set_memory_label(MemLabelId label)
    {
        if (m_data.owns_data() && m_data.m_ptr != nullptr)
            return false;
        m_data.m_label = label;
        return true;
    }

    iterator begin() { return data(); }
    iterator end() { return data() + size(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    const_iterator cbegin() const { return data(); }
    const_iterator cend() const { return data() + size(); }

    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size() - 1]; }
    const T& back() const { return data()[size() - 1]; }

    void push_back(const T& value)
    {
        if (size() + 1 > capacity())
        {
            if (&value >= begin() && &value < end())
            {
                T copy(value);
                grow();
                new (end()) T(std::move(copy));
                ++m_data.m_size;
                return;
            }
            grow();
        }
        new (end()) T(value);
        ++m_data.m_size;
    }
    void push_back(T&& value)
    {
        if (size() + 1 > capacity())
        {
            if (&value >= begin() && &value < end())
            {
                T moved(std::move(value));
                grow();
                new (end()) T(std::move(moved));
                ++m_data.m_size;
                return;
            }
            grow();
        }
        new (end()) T(std::move(value));
        ++m_data.m_size;
    }
    // Appends a value-initialised element and returns it.
    T& push_back()
    {
        if (size() + 1 > capacity())
            grow();
        T* p = new (end()) T();
        ++m_data.m_size;
        return *p;
    }
    template <typename... Args>
    T& emplace_back(Args&&... args)
    {
        if (size() + 1 > capacity())
        {
            T value(std::forward<Args>(args)...);
            grow();
            T* p = new (end()) T(std::move(value));
            ++m_data.m_size;
            return *p;
        }
        T* p = new (end()) T(std::forward<Args>(args)...);
        ++m_data.m_size;
        return *p;
    }
    void pop_back()
    {
        if (empty())
            return;
        --m_data.m_size;
        end()->~T();
    }

    iterator insert(const_iterator where, const T& value) { return insert(where, &value, &value + 1); }
    iterator insert(const_iterator where, size_t count, const T& value)
    {
        dynamic_array fill(count, value, m_data.m_label);
        return insert(where, fill.begin(), fill.end());
    }
    template <typename It, typename = decltype(*std::declval<It&>())>
    iterator insert(const_iterator where, It first, It last)
    {
        size_t pos = static_cast<size_t>(where - begin());
        size_t count = static_cast<size_t>(std::distance(first, last));
        if (count == 0)
            return begin() + pos;
        // Copy the new elements aside first: they may come from this array.
        dynamic_array items(m_data.m_label);
        items.set_capacity(count);
        for (; first != last; ++first)
            items.push_back(*first);
        size_t oldSize = size();
        if (oldSize + count > capacity())
            reserve(oldSize + count, false);
        T* base = data();
        // Open a gap of count elements at pos.
        for (size_t i = oldSize; i > pos; --i)
        {
            new (base + i - 1 + count) T(std::move(base[i - 1]));
            base[i - 1].~T();
        }
        for (size_t i = 0; i < count; ++i)
            new (base + pos + i) T(std::move(items[i]));
        m_data.m_size = oldSize + count;
        return base + pos;
    }
    iterator erase(const_iterator where) { return erase(where, where + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        T* base = data();
        size_t pos = static_cast<size_t>(first - base);
        size_t count = static_cast<size_t>(last - first);
        if (count == 0)
            return base + pos;
        std::move(base + pos + count, base + size(), base + pos);
        destroy_range(base + size() - count, base + size());
        m_data.m_size -= count;
        return base + pos;
    }
    // Removes one element by moving the last one into its place (order not kept).
    iterator erase_swap_back(const_iterator where)
    {
        T* base = data();
        size_t pos = static_cast<size_t>(where - base);
        if (pos + 1 != size())
            base[pos] = std::move(back());
        pop_back();
        return base + pos;
    }

    void clear()
    {
        destroy_range(begin(), end());
        m_data.m_size = 0;
    }
    // Clears and frees the owned block.
    void clear_dealloc()
    {
        clear();
        if (m_data.owns_data())
            m_data.deallocate();
        m_data.m_ptr = nullptr;
        m_data.m_capacity = 0;
    }

    void reserve(size_t n) { reserve(n, true); }
    void reserve(size_t n, bool exact)
    {
        if (n <= capacity())
            return;
        if constexpr (kRelocatable)
            m_data.reserve(n, exact, sizeof(T), kAlign);
        else
            set_capacity(dynamic_array_detail::dynamic_array_data::ReserveCapacity(n, exact, capacity()));
    }
    void shrink_to_fit()
    {
        if (m_data.owns_data() && capacity() != size())
            set_capacity(size());
    }
    // New elements are value-initialised (zero for plain types).
    void resize_initialized(size_t n, const T& value = T())
    {
        size_t old = size();
        if (n > capacity())
        {
            if (&value >= begin() && &value < end())
            {
                // The value is one of our elements, which move when the buffer grows.
                T copy(value);
                reserve(n, false);
                resize_initialized(n, copy);
                return;
            }
            reserve(n, false);
        }
        for (size_t i = old; i < n; ++i)
            new (data() + i) T(value);
        if (n < old)
            destroy_range(data() + n, data() + old);
        m_data.m_size = n;
    }
    void resize(size_t n) { resize_initialized(n); }
    void resize(size_t n, const T& value) { resize_initialized(n, value); }
    // New elements are left as they are (plain types only).
    void resize_uninitialized(size_t n)
    {
        static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>,
                      "resize_uninitialized is for plain element types");
        if (n > capacity())
            reserve(n, false);
        m_data.m_size = n;
    }

    void swap(dynamic_array& other) { std::swap(m_data, other.m_data); }
    friend void swap(dynamic_array& a, dynamic_array& b) { a.swap(b); }

    friend bool operator==(const dynamic_array& a, const dynamic_array& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    static void destroy_range(T* first, T* last)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (; first != last; ++first)
                first->~T();
    }

    template <typename It>
    void assign_move(It first, It last)
    {
        size_t count = static_cast<size_t>(last - first);
        clear();
        if (count > capacity())
            set_capacity(count);
        T* dst = data();
        for (; first != last; ++first, ++dst)
            new (dst) T(std::move(*first));
        m_data.m_size = count;
    }

    void grow()
    {
        if constexpr (kRelocatable)
            m_data.grow(sizeof(T), kAlign);
        else
            set_capacity(dynamic_array_detail::dynamic_array_data::GrowCapacity(capacity()));
    }

    // Capacity exactly n (n >= size()).
    void set_capacity(size_t n)
    {
        if constexpr (kRelocatable)
        {
            m_data.reallocate(n, sizeof(T), kAlign);
        }
        else
        {
            using Data = dynamic_array_detail::dynamic_array_data;
            T* block = static_cast<T*>(Data::Allocate(n, sizeof(T), kAlign, m_data.m_label));
            T* old = data();
            bool owned = m_data.owns_data();
            for (size_t i = 0; i < size(); ++i)
            {
                // Lent elements belong to the lender: copy them, and leave them alone.
                if (owned)
                {
                    new (block + i) T(std::move(old[i]));
                    old[i].~T();
                }
                else if constexpr (std::is_copy_constructible_v<T>)
                {
                    new (block + i) T(old[i]);
                }
                else
                {
                    new (block + i) T(std::move(old[i]));
                }
            }
            if (owned)
                Data::Free(old, m_data.m_label);
            m_data.m_ptr = block;
            m_data.m_capacity = n << 1;
        }
    }

    dynamic_array_detail::dynamic_array_data m_data;
};

namespace core
{
template <typename T, size_t Align>
struct is_trivially_relocatable<dynamic_array<T, Align>> : std::true_type
{
};
} // namespace core
