#pragma once
// The rows of a sheet and the cells of a row: kept by number in one sorted array, not in a tree,
// so that walking them (writing the sheet, summing a column, copying a row) reads memory in order
// and making them allocates once per array. It reads like std::map<int, V> (pairs of number and
// value, find, lower_bound, operator[]), with two differences: the number is not const in the pair
// (never change it), and adding or removing an element moves the ones after it, so references into
// the map do not outlive the next change of its elements' set.

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace fx::xls {

template <class V> class FlatMap {
public:
    using value_type = std::pair<int, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;
    using reverse_iterator = typename std::vector<value_type>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<value_type>::const_reverse_iterator;

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    reverse_iterator rbegin() { return items_.rbegin(); }
    reverse_iterator rend() { return items_.rend(); }
    const_reverse_iterator rbegin() const { return items_.rbegin(); }
    const_reverse_iterator rend() const { return items_.rend(); }

    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }
    void clear() { items_.clear(); }
    void reserve(std::size_t n) { items_.reserve(n); }

    iterator lower_bound(int key) { return items_.begin() + position(key); }
    const_iterator lower_bound(int key) const { return items_.begin() + position(key); }
    iterator upper_bound(int key) { return std::upper_bound(items_.begin(), items_.end(), key, greater); }
    const_iterator upper_bound(int key) const {
        return std::upper_bound(items_.begin(), items_.end(), key, greater);
    }
    iterator find(int key) {
        const iterator it = lower_bound(key);
        return it != items_.end() && it->first == key ? it : items_.end();
    }
    const_iterator find(int key) const {
        const const_iterator it = lower_bound(key);
        return it != items_.end() && it->first == key ? it : items_.end();
    }
    std::size_t count(int key) const { return find(key) == end() ? 0 : 1; }
    // The value of a key that is there.
    const V& at(int key) const { return find(key)->second; }
    V& at(int key) { return find(key)->second; }
    bool contains(int key) const { return find(key) != end(); }

    // The value of key, made empty when there is none; adding after the last is the quick case.
    V& operator[](int key) {
        if (items_.empty() || items_.back().first < key) return items_.emplace_back(key, V{}).second;
        const iterator it = lower_bound(key);
        if (it != items_.end() && it->first == key) return it->second;
        return items_.emplace(it, key, V{})->second;
    }
    std::pair<iterator, bool> emplace(int key, V value) {
        if (items_.empty() || items_.back().first < key) {
            items_.emplace_back(key, std::move(value));
            return {std::prev(items_.end()), true};
        }
        const iterator it = lower_bound(key);
        if (it != items_.end() && it->first == key) return {it, false};
        return {items_.emplace(it, key, std::move(value)), true};
    }
    iterator erase(iterator it) { return items_.erase(it); }
    std::size_t erase(int key) {
        const iterator it = find(key);
        if (it == items_.end()) return 0;
        items_.erase(it);
        return 1;
    }

    // Puts a run of elements, in order, before pos in one move; their numbers must fit there.
    void insertRun(iterator pos, std::vector<value_type>&& run) {
        items_.insert(pos, std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
    }

    bool operator==(const FlatMap&) const = default;

private:
    // Numbers that run without a gap from the first (a sheet's rows, a row's cells, the rows
    // copied by a fill) stand where their distance from the first says: one look instead of a
    // search through elements far apart in memory.
    std::ptrdiff_t position(int key) const {
        if (!items_.empty()) {
            const long long at = static_cast<long long>(key) - items_.front().first;
            if (at >= 0 && at < static_cast<long long>(items_.size()) && items_[std::size_t(at)].first == key)
                return std::ptrdiff_t(at);
        }
        return std::lower_bound(items_.begin(), items_.end(), key, less) - items_.begin();
    }
    static bool less(const value_type& a, int key) { return a.first < key; }
    static bool greater(int key, const value_type& a) { return key < a.first; }
    std::vector<value_type> items_;
};

} // namespace fx::xls
