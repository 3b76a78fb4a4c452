#include "veltrane/algorithms/consistency.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>

#include "veltrane/algorithms/coverage.h"
#include "veltrane/algorithms/dataset.h"
#include "veltrane/model/coded.h"
#include "veltrane/model/messages.h"
#include "veltrane/model/text_out.h"

namespace veltrane {

namespace {

uint64_t Mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

// What a row holds outside the decision column.
enum RowKind : unsigned char {
    kNothingKnown,  // only unknown values: covers nothing
    kAllKnown,      // no unknown value: covers the rows equal to it
    kWildcards,     // known and unknown values: covers the rows holding its known values
};

// The hash of a row's values outside the decision column: two interleaved
// chains keep the multiplier busy, the columns taking turns between them.
struct RowHash {
    uint64_t a = 0x9E3779B97F4A7C15ull;
    uint64_t b = 0xD6E8FEB86659FD93ull;

    void Add(int v, bool second)
    {
        const uint64_t x = static_cast<uint32_t>(v) + 1ull;
        if (second)
            b = (b + x) * 0xA0761D6478BD642Full;
        else
            a = (a + x) * 0xE7037ED1A0B428DBull;
    }
    uint64_t Value() const { return Mix(a ^ (b >> 1) ^ (b << 63)); }
};

RowKind KindOf(bool known, bool unknown)
{
    if (!known)
        return kNothingKnown;
    return unknown ? kWildcards : kAllKnown;
}

// The examples of a table, read where they lie row by row.
class TableRows {
public:
    /// The rows hashed at a time, a batch of probes.
    static constexpr int kHashChunk = 16;
    static constexpr int kFetchBatch = kHashChunk;

    explicit TableRows(const dTable& table) : table_(table) {}

    int size() const { return table_.exampleCount; }
    int columns() const { return table_.attributeCount; }
    int decision() const { return table_.decisionIndex; }
    int code(int k, int c) const { return table_.row(k)[c]; }
    /// The codes of row k, one per column (scratch is not needed here).
    const int* row(int k, std::vector<int>&) const { return table_.row(k); }

    /// The kinds and hashes of rows [begin, end), at kinds[k] and hashes[k -
    /// begin]; fetch(hash) is called for each row without unknown values as
    /// soon as it is hashed.
    template <class Fetch>
    void KindsAndHashes(int begin, int end, unsigned char* kinds, uint64_t* hashes, Fetch fetch) const
    {
        const int columns = this->columns();
        const int decision = this->decision();
        for (int k = begin; k < end; ++k) {
            const int* row = table_.row(k);
            RowHash h;
            bool unknown = false;
            bool known = false;
            int lane = 0;
            for (int c = 0; c < columns; ++c) {
                if (c == decision)
                    continue;
                const int v = row[c];
                unknown = unknown || v == 0;
                known = known || v != 0;
                h.Add(v, lane++ & 1);
            }
            hashes[k - begin] = h.Value();
            kinds[k] = KindOf(known, unknown);
            if (kinds[k] == kAllKnown)
                fetch(hashes[k - begin]);
        }
    }

    bool Same(int x, int y) const
    {
        const int* a = table_.row(x);
        const int* b = table_.row(y);
        for (int c = 0; c < columns(); ++c)
            if (c != decision() && a[c] != b[c])
                return false;
        return true;
    }

    /// f(k, c, code) for every code, in the order the codes lie.
    template <class F>
    void Each(F f) const
    {
        for (int k = 0; k < size(); ++k) {
            const int* row = table_.row(k);
            for (int c = 0; c < columns(); ++c)
                f(k, c, row[c]);
        }
    }

    std::unique_ptr<CoverageIndex> Coverage() const { return std::make_unique<CoverageIndex>(table_); }

private:
    const dTable& table_;
};

// The examples of a dataset (or a view of one), read where they lie column
// by column: row k of the view is row rows[k] of the columns (k itself for
// a view of its source's first rows in order).
class ColumnRows {
public:
    /// The rows hashed at a time: enough for a column's codes to be read a
    /// stretch at a time.
    static constexpr int kHashChunk = 256;
    /// The rows whose slots are fetched at a time, before their probes.
    static constexpr int kFetchBatch = 16;

    explicit ColumnRows(const Dataset& data)
        : data_(data), size_(data.rows()), decision_(data.decisionColumn())
    {
        for (int c = 0; c < data.columns(); ++c)
            columns_.push_back(data.sourceColumn(c));
        rows_ = data.sourceRows();
    }

    int size() const { return size_; }
    int columns() const { return static_cast<int>(columns_.size()); }
    int decision() const { return decision_; }
    int code(int k, int c) const
    {
        return columns_[static_cast<size_t>(c)][static_cast<size_t>(rows_ ? rows_[k] : k)];
    }
    const int* row(int k, std::vector<int>& scratch) const
    {
        scratch.resize(columns_.size());
        for (int c = 0; c < columns(); ++c)
            scratch[static_cast<size_t>(c)] = code(k, c);
        return scratch.data();
    }

    template <class Fetch>
    void KindsAndHashes(int begin, int end, unsigned char* kinds, uint64_t* hashes, Fetch) const
    {
        RowHash h[kHashChunk];
        unsigned char seen[kHashChunk];  // bit 0: a known value, bit 1: an unknown one
        const int n = end - begin;
        for (int k = 0; k < n; ++k) {
            h[k] = RowHash();
            seen[k] = 0;
        }
        // Column by column, each column's codes read in one piece.
        int lane = 0;
        for (int c = 0; c < columns(); ++c) {
            if (c == decision_)
                continue;
            const int* column = columns_[static_cast<size_t>(c)];
            const bool second = lane++ & 1;
            const auto add = [&](int k, int v) {
                seen[k] |= v == 0 ? 2 : 1;
                h[k].Add(v, second);
            };
            if (rows_) {
                for (int k = 0; k < n; ++k)
                    add(k, column[rows_[begin + k]]);
            } else {
                for (int k = 0; k < n; ++k)
                    add(k, column[begin + k]);
            }
        }
        for (int k = 0; k < n; ++k) {
            hashes[k] = h[k].Value();
            kinds[begin + k] = KindOf(seen[k] & 1, seen[k] & 2);
        }
    }

    bool Same(int x, int y) const
    {
        for (int c = 0; c < columns(); ++c)
            if (c != decision_ && code(x, c) != code(y, c))
                return false;
        return true;
    }

    template <class F>
    void Each(F f) const
    {
        for (int c = 0; c < columns(); ++c)
            for (int k = 0; k < size_; ++k)
                f(k, c, code(k, c));
    }

    std::unique_ptr<CoverageIndex> Coverage() const { return std::make_unique<CoverageIndex>(data_); }

private:
    const Dataset& data_;
    const int size_;
    const int decision_;
    std::vector<const int*> columns_;
    const int* rows_ = nullptr;
};

// The rows that a row with unknown values covers, found without comparing it
// with every later row. The rows that hold a known value are sorted as the
// paths of a trie over the condition columns (columns where the covering
// rows rarely miss a value come first, then columns of many values): a
// covering row follows one branch where it knows its value and every branch
// where it does not. A row whose walk would cost more than reading the
// rows holding its values from the coverage engine reads those instead.
template <class Rows>
class WildcardIndex {
public:
    WildcardIndex(const Rows& rows, const std::vector<unsigned char>& kinds, ProgressMeter& meter)
        : examples_(rows), columns_(rows.columns()), decision_(rows.decision())
    {
        const int n = rows.size();
        // The number of rows holding each value, and how often the covering
        // rows miss a value, per column.
        valueBase_.assign(static_cast<size_t>(columns_) + 1, 0);
        std::vector<int> largest(static_cast<size_t>(columns_), 0);
        std::vector<std::int64_t> missing(static_cast<size_t>(columns_), 0);
        rows.Each([&](int k, int c, int v) {
            largest[static_cast<size_t>(c)] = std::max(largest[static_cast<size_t>(c)], v);
            if (v == 0 && kinds[static_cast<size_t>(k)] == kWildcards)
                ++missing[static_cast<size_t>(c)];
        });
        for (int c = 0; c < columns_; ++c)
            valueBase_[static_cast<size_t>(c) + 1] =
                valueBase_[static_cast<size_t>(c)] + static_cast<size_t>(largest[static_cast<size_t>(c)]) + 1;
        holding_.assign(valueBase_.back(), 0);
        rows.Each([&](int, int c, int v) { ++holding_[valueBase_[static_cast<size_t>(c)] + static_cast<size_t>(v)]; });
        for (int c = 0; c < columns_; ++c)
            if (c != decision_)
                order_.push_back(c);
        std::sort(order_.begin(), order_.end(), [&](int x, int y) {
            if (missing[static_cast<size_t>(x)] != missing[static_cast<size_t>(y)])
                return missing[static_cast<size_t>(x)] < missing[static_cast<size_t>(y)];
            if (largest[static_cast<size_t>(x)] != largest[static_cast<size_t>(y)])
                return largest[static_cast<size_t>(x)] > largest[static_cast<size_t>(y)];
            return x < y;
        });
        for (int k = 0; k < n; ++k)
            if (kinds[static_cast<size_t>(k)] != kNothingKnown)
                rows_.push_back(k);
        longList_ = std::max<size_t>((static_cast<size_t>(n) + 63) / 64, 64);
        BuildTrie(meter);
        if (stopped_)
            return;
        // The rows' codes level by level in trie order, so that a leaf is
        // checked without reaching into the table.
        const size_t levels = order_.size();
        cells_.resize(rows_.size() * levels);
        decisions_.resize(rows_.size());
        std::vector<int> scratch;
        for (size_t k = 0; k < rows_.size(); ++k) {
            const int* r = rows.row(rows_[k], scratch);
            decisions_[k] = r[decision_];
            for (size_t d = 0; d < levels; ++d)
                cells_[k * levels + d] = r[order_[d]];
        }
    }

    bool stopped() const { return stopped_; }

    /// Appends to out the rows j > i that row i covers and whose decision
    /// differs from i's, ascending.
    void Covered(int i, std::vector<int>& out)
    {
        out.clear();
        const int* ri = examples_.row(i, query_);
        const int di = ri[decision_];
        // i's known values level by level, and the shortest list of rows
        // holding one of them.
        known_.clear();
        size_t shortest = SIZE_MAX;
        for (int d = 0; d < static_cast<int>(order_.size()); ++d) {
            const int c = order_[static_cast<size_t>(d)];
            if (ri[c] == 0)
                continue;
            known_.emplace_back(d, c);
            shortest = std::min(shortest, holding_[valueBase_[static_cast<size_t>(c)] + static_cast<size_t>(ri[c])]);
        }
        // What reading the rows from the engine would cost: the shortest
        // list row by row, or, when every list is long, the sets word by
        // word. A word is left at its first empty AND, so that about four
        // sets are read per word however many values i knows, and a word
        // costs about a 32nd of a step of the walk.
        size_t listCost = shortest;
        if (shortest >= longList_) {
            const size_t words = (static_cast<size_t>(examples_.size()) - static_cast<size_t>(i)) / 64 + 1;
            listCost = std::min(listCost, std::min<size_t>(known_.size(), 4) * words / 32);
        }
        if (!Walk(i, ri, di, 2 * listCost + 32, out)) {
            out.clear();
            ReadLists(i, ri, di, out);
        }
        std::sort(out.begin(), out.end());
    }

private:
    struct Node {
        int value = 0;  // the code of the column that leads here
        int lo = 0;     // the node's rows are rows_[lo, hi)
        int hi = 0;
        int first = 0;  // its branches, by ascending value: nodes_[first, first + count)
        int count = 0;  // 0 for a leaf, whose rows are not sorted further
    };
    static constexpr int kLeafRows = 8;

    void BuildTrie(ProgressMeter& meter)
    {
        const int levels = static_cast<int>(order_.size());
        nodes_.push_back(Node{0, 0, static_cast<int>(rows_.size()), 0, 0});
        std::vector<std::pair<int, int>> pending{{0, 0}};  // (node, level)
        std::vector<int> keys, sorted, counts, moved;
        std::int64_t work = 0;
        while (!pending.empty()) {
            const auto [at, level] = pending.back();
            pending.pop_back();
            const int lo = nodes_[static_cast<size_t>(at)].lo;
            const int hi = nodes_[static_cast<size_t>(at)].hi;
            if (hi - lo <= kLeafRows || level == levels)
                continue;
            work += hi - lo;
            if (work > (std::int64_t{1} << 20)) {
                work = 0;
                if (!meter.Check()) {
                    stopped_ = true;
                    return;
                }
            }
            const int c = order_[static_cast<size_t>(level)];
            const int size = hi - lo;
            keys.resize(static_cast<size_t>(size));
            for (int k = 0; k < size; ++k)
                keys[static_cast<size_t>(k)] = examples_.code(rows_[static_cast<size_t>(lo + k)], c);
            const int values = static_cast<int>(valueBase_[static_cast<size_t>(c) + 1] - valueBase_[static_cast<size_t>(c)]);
            // A counting sort by the column's code where the range is long
            // against the number of codes, a comparison sort elsewhere.
            sorted.resize(static_cast<size_t>(size));
            if (size >= values / 4) {
                counts.assign(static_cast<size_t>(values) + 1, 0);
                for (int key : keys)
                    ++counts[static_cast<size_t>(key) + 1];
                for (int v = 0; v < values; ++v)
                    counts[static_cast<size_t>(v) + 1] += counts[static_cast<size_t>(v)];
                for (int k = 0; k < size; ++k)
                    sorted[static_cast<size_t>(counts[static_cast<size_t>(keys[static_cast<size_t>(k)])]++)] = k;
            } else {
                for (int k = 0; k < size; ++k)
                    sorted[static_cast<size_t>(k)] = k;
                std::stable_sort(sorted.begin(), sorted.end(), [&](int x, int y) {
                    return keys[static_cast<size_t>(x)] < keys[static_cast<size_t>(y)];
                });
            }
            moved.resize(static_cast<size_t>(size));
            for (int k = 0; k < size; ++k)
                moved[static_cast<size_t>(k)] = rows_[static_cast<size_t>(lo + sorted[static_cast<size_t>(k)])];
            std::copy(moved.begin(), moved.end(), rows_.begin() + lo);
            const int first = static_cast<int>(nodes_.size());
            for (int k = 0; k < size;) {
                const int value = keys[static_cast<size_t>(sorted[static_cast<size_t>(k)])];
                int end = k + 1;
                while (end < size && keys[static_cast<size_t>(sorted[static_cast<size_t>(end)])] == value)
                    ++end;
                nodes_.push_back(Node{value, lo + k, lo + end, 0, 0});
                pending.emplace_back(static_cast<int>(nodes_.size()) - 1, level + 1);
                k = end;
            }
            nodes_[static_cast<size_t>(at)].first = first;
            nodes_[static_cast<size_t>(at)].count = static_cast<int>(nodes_.size()) - first;
        }
    }

    // The walk down the trie; false once it has cost more than budget.
    bool Walk(int i, const int* ri, int di, size_t budget, std::vector<int>& out)
    {
        const int lastKnown = known_.back().first;
        size_t work = 0;
        walk_.assign(1, {0, 0});
        while (!walk_.empty()) {
            const auto [at, level] = walk_.back();
            walk_.pop_back();
            const Node& node = nodes_[static_cast<size_t>(at)];
            if (++work > budget)
                return false;
            // Below the last value that i knows, or in a leaf, every row is
            // a candidate; in a leaf it must still be checked.
            if (level > lastKnown || node.count == 0) {
                work += static_cast<size_t>(node.hi - node.lo);
                if (work > budget)
                    return false;
                // The values above the node's level are those of its path.
                const auto from = std::lower_bound(known_.begin(), known_.end(), std::make_pair(level, -1));
                for (int k = node.lo; k < node.hi; ++k) {
                    const int j = rows_[static_cast<size_t>(k)];
                    if (j <= i || decisions_[static_cast<size_t>(k)] == di)
                        continue;
                    const int* cells = cells_.data() + static_cast<size_t>(k) * order_.size();
                    bool covered = true;
                    for (auto at = from; at != known_.end() && covered; ++at)
                        covered = cells[at->first] == ri[at->second];
                    if (covered)
                        out.push_back(j);
                }
                continue;
            }
            const int v = ri[order_[static_cast<size_t>(level)]];
            const Node* begin = nodes_.data() + node.first;
            const Node* end = begin + node.count;
            if (v != 0) {
                const Node* branch =
                    std::lower_bound(begin, end, v, [](const Node& a, int value) { return a.value < value; });
                if (branch != end && branch->value == v)
                    walk_.emplace_back(static_cast<int>(branch - nodes_.data()), level + 1);
            } else {
                for (const Node* branch = begin; branch != end; ++branch)
                    walk_.emplace_back(static_cast<int>(branch - nodes_.data()), level + 1);
            }
        }
        return true;
    }

    // The later rows that i covers, from the coverage engine's index of the
    // table (made when first needed), less those of i's decision.
    void ReadLists(int i, const int* ri, int di, std::vector<int>& out)
    {
        if (!coverage_)
            coverage_ = examples_.Coverage();
        coverage_->AppendCovered(ri, i + 1, out);
        out.erase(std::remove_if(out.begin(), out.end(), [&](int j) { return examples_.code(j, decision_) == di; }),
                  out.end());
    }

    const Rows& examples_;  // the table's or the dataset's rows
    const int columns_;
    const int decision_;
    std::vector<size_t> valueBase_;  // column c's codes count from valueBase_[c]
    std::vector<size_t> holding_;    // rows per (column, code)
    std::vector<int> order_;         // the condition columns, level by level
    std::vector<int> rows_;          // the rows with a known value, in trie order
    std::vector<Node> nodes_;
    std::vector<int> cells_;      // rows_[k]'s code at level d is cells_[k * levels + d]
    std::vector<int> decisions_;  // and its decision decisions_[k]
    std::vector<std::pair<int, int>> walk_;
    std::vector<std::pair<int, int>> known_;  // the query's (level, column) of its known values
    std::vector<int> query_;                  // the query's codes, where they do not lie row by row
    size_t longList_ = 0;                      // a list this long is read faster as a bit set
    std::unique_ptr<CoverageIndex> coverage_;
    bool stopped_ = false;
};

// The check on the rows of a table or of a dataset. With firstOnly it stops
// at the first conflict it meets, which is then its only pair, and marks no
// example: enough to tell whether there is one.
template <class Rows>
ConsistencyResult Check(const Rows& rows, Progress* progress, bool firstOnly)
{
    ConsistencyResult result;
    ProgressMeter meter(progress, 2 * static_cast<std::int64_t>(rows.size()));
    if (!meter.Step(0)) {
        result.stopped = true;
        return result;
    }
    const int n = rows.size();
    const int decision = rows.decision();
    if (!firstOnly)
        result.conflicts.assign(static_cast<size_t>(n), 0);
    auto decisionOf = [&](int k) { return rows.code(k, decision); };
    const auto stop = [&result]() {
        result = ConsistencyResult();
        result.stopped = true;
        return result;
    };

    // A row without unknown values covers exactly the later rows equal to it
    // outside the decision column. A hash table of the distinct rows (a byte
    // of each row's hash beside its first row, so that most probes read no
    // row) finds each row's group; a row that is not the first of its group
    // is noted with that first row, so that only repeated rows take memory.
    // Rows are hashed a chunk at a time (the codes of a dataset's columns a
    // stretch of each column at a time), and the slots of a batch of rows are
    // fetched before its probes.
    std::vector<unsigned char> kinds(static_cast<size_t>(n));
    std::vector<std::pair<int, int>> repeats;  // (first row of the group, row)
    bool wildcards = false;
    {
        size_t slotCount = 16;
        while (slotCount < 2 * static_cast<size_t>(n))
            slotCount *= 2;
        std::vector<int> heads;
        std::vector<unsigned char> tags;
        ReserveLarge(heads, slotCount);
        heads.resize(slotCount);
        tags.assign(slotCount, 0);
        const size_t mask = slotCount - 1;
        constexpr int kChunk = Rows::kHashChunk;
        constexpr int kBatch = Rows::kFetchBatch;
        uint64_t hashes[kChunk];
        const auto fetch = [&](uint64_t h) {
            __builtin_prefetch(&tags[h & mask]);
            __builtin_prefetch(&heads[h & mask]);
        };
        for (int chunk = 0; chunk < n; chunk += kChunk) {
            const int chunkEnd = std::min(n, chunk + kChunk);
            // A table's rows fetch their slots as they are hashed; a
            // dataset's, hashed a chunk at a time, a batch before its probes.
            rows.KindsAndHashes(chunk, chunkEnd, kinds.data(), hashes, fetch);
            for (int base = chunk; base < chunkEnd; base += kBatch) {
                const int end = std::min(chunkEnd, base + kBatch);
                if (kBatch < kChunk) {
                    for (int k = base; k < end; ++k)
                        if (kinds[static_cast<size_t>(k)] == kAllKnown)
                            fetch(hashes[k - chunk]);
                }
                for (int k = base; k < end; ++k) {
                    if (!meter.Step(k))
                        return stop();
                    if (kinds[static_cast<size_t>(k)] != kAllKnown) {
                        wildcards = wildcards || kinds[static_cast<size_t>(k)] == kWildcards;
                        continue;
                    }
                    const uint64_t h = hashes[k - chunk];
                    const unsigned char tag = static_cast<unsigned char>((h >> 57) | 0x80);
                    for (size_t i = h & mask;; i = (i + 1) & mask) {
                        if (tags[i] == 0) {
                            tags[i] = tag;
                            heads[i] = k;
                            break;
                        }
                        if (tags[i] == tag && rows.Same(k, heads[i])) {
                            repeats.emplace_back(heads[i], k);
                            break;
                        }
                    }
                }
            }
        }
    }

    // The pairs within each group, group by group: the rows of a group in
    // example order, and for each place the next place whose decision
    // differs from its own, so that runs of equal decisions are stepped over
    // and the work follows the number of conflicts, not the square of the
    // group size.
    std::vector<std::pair<int, int>> groupPairs;
    if (!repeats.empty()) {
        std::stable_sort(repeats.begin(), repeats.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<int> members;
        std::vector<int> other;
        for (size_t at = 0; at < repeats.size();) {
            members.assign(1, repeats[at].first);
            for (; at < repeats.size() && repeats[at].first == members[0]; ++at)
                members.push_back(repeats[at].second);
            const size_t g = members.size();
            other.assign(g, static_cast<int>(g));
            for (size_t p = g - 1; p-- > 0;)
                other[p] = decisionOf(members[p + 1]) != decisionOf(members[p]) ? static_cast<int>(p + 1)
                                                                               : other[p + 1];
            for (size_t p = 0; p + 1 < g; ++p) {
                const int di = decisionOf(members[p]);
                for (size_t q = static_cast<size_t>(other[p]); q < g;) {
                    if (decisionOf(members[q]) == di) {
                        q = static_cast<size_t>(other[q]);
                        continue;
                    }
                    groupPairs.emplace_back(members[p], members[q]);
                    if (firstOnly) {
                        result.pairs.push_back(groupPairs.back());
                        return result;
                    }
                    ++q;
                }
            }
        }
        std::vector<std::pair<int, int>>().swap(repeats);
        std::sort(groupPairs.begin(), groupPairs.end());
    }

    std::unique_ptr<WildcardIndex<Rows>> index;
    if (wildcards) {
        index = std::make_unique<WildcardIndex<Rows>>(rows, kinds, meter);
        if (index->stopped())
            return stop();
    }
    std::vector<int> covered;

    // The pairs in the order of the first row, then of the second: each row
    // takes its pairs from its group or from the index, never from both.
    auto conflict = [&](int i, int j) {
        result.pairs.emplace_back(i, j);
        if (firstOnly)
            return;
        result.conflicts[static_cast<size_t>(i)] = 1;
        result.conflicts[static_cast<size_t>(j)] = 1;
    };
    size_t fromGroups = 0;
    for (int i = 0; i < n; ++i) {
        if (!meter.Step(static_cast<std::int64_t>(n) + i))
            return stop();
        while (fromGroups < groupPairs.size() && groupPairs[fromGroups].first == i) {
            conflict(i, groupPairs[fromGroups].second);
            ++fromGroups;
        }
        if (kinds[static_cast<size_t>(i)] != kWildcards)
            continue;
        index->Covered(i, covered);
        for (int j : covered)
            conflict(i, j);
        if (firstOnly && !result.pairs.empty()) {
            result.pairs.resize(1);
            return result;
        }
    }
    meter.Finish();
    if (result.pairs.empty() || firstOnly)
        return result;
    result.block = text::kConflictsHeader;
    result.block += "!\r\n";
    for (auto [i, j] : result.pairs)
        AppendFormat(result.block, text::kConflictLine, i + 1, j + 1);
    result.block += "!\r\n";
    return result;
}

}  // namespace

ConsistencyResult CheckConsistency(dTable& table, Progress* progress)
{
    ConsistencyResult result = Check(TableRows(table), progress, false);
    if (!result.stopped)
        table.inconsistent = result.inconsistent();
    return result;
}

ConsistencyResult CheckConsistency(const Dataset& data, Progress* progress)
{
    return Check(ColumnRows(data), progress, false);
}

bool HasConflicts(const Dataset& data)
{
    return Check(ColumnRows(data), nullptr, true).inconsistent();
}

std::string ConflictFreeText(const dTable& table, const std::vector<int>& conflicts, Progress* progress)
{
    std::string out;
    TextOut text(out);
    if (!WriteConflictFreeText(text, table, conflicts, progress))
        return std::string();
    return out;
}

bool WriteConflictFreeText(TextOut& out, const dTable& table, const std::vector<int>& conflicts, Progress* progress)
{
    table.AppendHeader(out.text());
    return table.WriteExampleLines(out, "; \r\n", &conflicts, progress);
}

}  // namespace veltrane
