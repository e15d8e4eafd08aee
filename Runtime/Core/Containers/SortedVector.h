// A set kept as a sorted vector: cheap iteration and binary-search lookups for small sets of
// integers and other ordered values.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

template <typename T, typename Compare = std::less<T>, typename Container = std::vector<T>>
class sorted_vector
{
public:
    using container_type = Container;
    using iterator = typename Container::iterator;
    using const_iterator = typename Container::const_iterator;

    // Inserts value into the sorted container c unless an equal value is there already;
    // returns its position and whether it was inserted.
    static std::pair<iterator, bool> insert_one(Container& c, const T& value)
    {
        Compare less;
        iterator it = std::lower_bound(c.begin(), c.end(), value, less);
        if (it != c.end() && !less(value, *it))
            return {it, false};
        return {c.insert(it, value), true};
    }

    std::pair<iterator, bool> insert_one(const T& value) { return insert_one(c, value); }
    iterator find(const T& value)
    {
        Compare less;
        iterator it = std::lower_bound(c.begin(), c.end(), value, less);
        return it != c.end() && !less(value, *it) ? it : c.end();
    }
    bool contains(const T& value) const
    {
        return std::binary_search(c.begin(), c.end(), value, Compare());
    }
    size_t erase_one(const T& value)
    {
        iterator it = find(value);
        if (it == c.end())
            return 0;
        c.erase(it);
        return 1;
    }

    iterator begin() { return c.begin(); }
    iterator end() { return c.end(); }
    const_iterator begin() const { return c.begin(); }
    const_iterator end() const { return c.end(); }
    size_t size() const { return c.size(); }
    bool empty() const { return c.empty(); }
    void clear() { c.clear(); }

    Container c;
};
