#pragma once
// value -> records of one column of a dBase table, as the SQL module keeps it: the distinct keys
// ascending, and for each the numbers of its records ascending (one array for all, cut by starts).
// Entries are only ever added: a record whose value changed keeps its old entry as well, which
// costs a read (every candidate is checked against the record) but never gives a wrong row.
//
//   ColumnIndexBuilder b;                      // while reading the file in record order
//   b.add(key, recNo); ...
//   ColumnIndex index = b.finish();
//   index.find(key, [&](quint32 rec) { ... });
//
// A column of few distinct values (the month of every application, say) is built by grouping
// the records of each value as they come, without sorting all (key, record) pairs; a column of
// many (a row number) keeps the pairs as they come, in order while the keys come ascending (row
// numbers given as the rows are appended), and sorts only those that came out of order.

#include <QtGlobal>

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fx::sql {

struct ColumnIndex {
    using Entry = std::pair<quint64, quint32>; // (key, record number)
    static constexpr size_t kRecentMax = 4096;

    std::vector<quint64> keys; // ascending, each once
    std::vector<quint32>
        starts;                // keys.size() + 1: the records of keys[i] are recs[starts[i] .. starts[i + 1])
    std::vector<quint32> recs; // ascending within each key
    std::vector<Entry> recent; // added since the last merge, in no order
    qint64 stale = 0;          // entries whose record holds another value now

    quint64 distinct() const { return qMax<quint64>(1, keys.size()); }
    size_t size() const { return recs.size() + recent.size(); }

    void add(quint64 key, quint32 rec) {
        recent.emplace_back(key, rec);
        if (recent.size() > kRecentMax) merge();
    }
    // The recent entries into the arrays.
    void merge() {
        if (recent.empty()) return;
        std::sort(recent.begin(), recent.end());
        std::vector<quint64> k;
        std::vector<quint32> s, r;
        k.reserve(keys.size() + recent.size());
        s.reserve(keys.size() + recent.size() + 1);
        r.reserve(recs.size() + recent.size());
        size_t i = 0, j = 0;
        while (i < keys.size() || j < recent.size()) {
            const quint64 key = j == recent.size() || (i < keys.size() && keys[i] <= recent[j].first)
                                    ? keys[i]
                                    : recent[j].first;
            k.push_back(key);
            s.push_back(quint32(r.size()));
            const quint32* a = nullptr;
            const quint32* aEnd = nullptr;
            if (i < keys.size() && keys[i] == key) {
                a = recs.data() + starts[i];
                aEnd = recs.data() + starts[i + 1];
                ++i;
            }
            while (a != aEnd || (j < recent.size() && recent[j].first == key)) {
                if (j < recent.size() && recent[j].first == key && (a == aEnd || recent[j].second < *a)) {
                    if (r.size() == s.back() || r.back() != recent[j].second) r.push_back(recent[j].second);
                    ++j;
                } else {
                    if (r.size() == s.back() || r.back() != *a) r.push_back(*a);
                    ++a;
                }
            }
        }
        s.push_back(quint32(r.size()));
        keys.swap(k);
        starts.swap(s);
        recs.swap(r);
        recent.clear();
    }
    // So many entries stale that a new index is cheaper than reading their records.
    bool worn() const { return stale > qint64(std::max<size_t>(1024, size() / 4)); }

    size_t count(quint64 key) const {
        size_t n = 0;
        const auto it = std::lower_bound(keys.begin(), keys.end(), key);
        if (it != keys.end() && *it == key)
            n = starts[size_t(it - keys.begin()) + 1] - starts[size_t(it - keys.begin())];
        for (const Entry& e : recent)
            n += e.first == key ? 1 : 0;
        return n;
    }
    template <typename F> void find(quint64 key, F f) const {
        const auto it = std::lower_bound(keys.begin(), keys.end(), key);
        if (it != keys.end() && *it == key) {
            const size_t i = size_t(it - keys.begin());
            for (quint32 p = starts[i]; p < starts[i + 1]; ++p)
                f(recs[p]);
        }
        for (const Entry& e : recent)
            if (e.first == key) f(e.second);
    }
};

class ColumnIndexBuilder {
public:
    static constexpr size_t kFewKeys = 4096; // beyond this many distinct keys: sort the pairs

    // Records in ascending order.
    void add(quint64 key, quint32 rec) {
        if (!pairs_.empty() || groups_.size() > kFewKeys) {
            if (pairs_.empty()) spill();
            // the pairs in order as long as the keys come ascending (the numbers of rows, given as
            // the rows are appended); only those that come late are sorted at the end
            if (key >= pairs_.back().first)
                pairs_.emplace_back(key, rec);
            else
                late_.emplace_back(key, rec);
            return;
        }
        if (last_ && lastKey_ == key) {
            last_->push_back(rec);
            return;
        }
        const auto [it, made] = groupOf_.try_emplace(key, groups_.size());
        if (made) groups_.emplace_back();
        last_ = &groups_[it->second];
        lastKey_ = key;
        last_->push_back(rec);
    }

    ColumnIndex finish() {
        ColumnIndex index;
        if (!pairs_.empty()) {
            if (!late_.empty()) {
                std::sort(late_.begin(), late_.end());
                std::vector<ColumnIndex::Entry> all;
                all.reserve(pairs_.size() + late_.size());
                std::merge(pairs_.begin(), pairs_.end(), late_.begin(), late_.end(), std::back_inserter(all));
                pairs_.swap(all);
                late_.clear();
            }
            index.recs.reserve(pairs_.size());
            for (size_t i = 0; i < pairs_.size(); ++i) {
                if (i == 0 || pairs_[i].first != pairs_[i - 1].first) {
                    index.keys.push_back(pairs_[i].first);
                    index.starts.push_back(quint32(index.recs.size()));
                }
                index.recs.push_back(pairs_[i].second);
            }
        } else {
            std::vector<std::pair<quint64, size_t>> order;
            order.reserve(groupOf_.size());
            for (const auto& [key, group] : groupOf_)
                order.emplace_back(key, group);
            std::sort(order.begin(), order.end());
            size_t total = 0;
            for (const auto& g : groups_)
                total += g.size();
            index.recs.reserve(total);
            for (const auto& [key, group] : order) {
                index.keys.push_back(key);
                index.starts.push_back(quint32(index.recs.size()));
                index.recs.insert(index.recs.end(), groups_[group].begin(), groups_[group].end());
            }
        }
        index.starts.push_back(quint32(index.recs.size()));
        return index;
    }

private:
    // The groups so far as pairs in order (keys ascending, each key's records ascending).
    void spill() {
        size_t total = 0;
        for (const auto& g : groups_)
            total += g.size();
        pairs_.reserve(total * 2);
        std::vector<std::pair<quint64, size_t>> order(groupOf_.begin(), groupOf_.end());
        std::sort(order.begin(), order.end());
        for (const auto& [key, group] : order)
            for (quint32 rec : groups_[group])
                pairs_.emplace_back(key, rec);
        groups_.clear();
        groupOf_.clear();
        last_ = nullptr;
    }

    std::unordered_map<quint64, size_t> groupOf_;
    std::vector<std::vector<quint32>> groups_;
    std::vector<quint32>* last_ = nullptr;
    quint64 lastKey_ = 0;
    std::vector<ColumnIndex::Entry> pairs_; // in order
    std::vector<ColumnIndex::Entry> late_;  // keys below the last of pairs_ when they came
};

} // namespace fx::sql
