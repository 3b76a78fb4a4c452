#include "veltrane/algorithms/cn2.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "veltrane/algorithms/aq.h"
#include "veltrane/model/parallel.h"

namespace veltrane {

namespace {

// Complexes are hashed as the sum of a mix of each selector, so that adding
// one selector to a hashed complex costs one addition.
uint64_t Mix(int column, int value)
{
    uint64_t x = (static_cast<uint64_t>(static_cast<uint32_t>(column)) << 32) | static_cast<uint32_t>(value);
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

int LargestDecisionCode(const Dataset& data)
{
    if (data.empty())
        return 0;
    const int decision = data.decisionColumn();
    int largest = 0;
    if (decision >= 0 && decision < static_cast<int>(data.schema().values.size()))
        largest = data.schema().values[static_cast<size_t>(decision)].size();
    for (int k = 0; k < data.rows(); ++k)
        largest = std::max(largest, data.code(k, decision));
    return largest;
}

}  // namespace

std::vector<int> ClassCounts(const Dataset& data)
{
    std::vector<int> counts(static_cast<size_t>(LargestDecisionCode(data)) + 1, 0);
    for (int k = 0; k < data.rows(); ++k)
        ++counts[static_cast<size_t>(std::max(data.code(k, data.decisionColumn()), 0))];
    counts[0] = 0;
    return counts;
}

double EntropyOfCounts(const std::vector<std::pair<int, int>>& counts, int n)
{
    if (n == 0)
        return 0;
    // Ties between candidates must fall the same way everywhere: the terms
    // are formed and summed exactly in this order and grouping.
    double sum = 0;
    for (const auto& [code, count] : counts) {
        const double p = static_cast<double>(count) / static_cast<double>(n);
        const double term = (p * std::log10(p)) * 3.32193;
        sum = sum + term;
    }
    return -sum;
}

double SignificanceOfCounts(const std::vector<std::pair<int, int>>& counts, int n, const std::vector<int>& classCounts,
                            int exampleCount)
{
    if (n == 0 || exampleCount == 0)
        return 0;
    double sum = 0;
    for (const auto& [code, count] : counts) {
        const double p = static_cast<double>(count) / static_cast<double>(n);
        const int classCount = code >= 0 && code < static_cast<int>(classCounts.size())
                                   ? classCounts[static_cast<size_t>(code)]
                                   : 0;
        const double q = static_cast<double>(classCount) / static_cast<double>(exampleCount);
        const double term = p * std::log10(p / q);
        sum = sum + term;
    }
    return 2 * sum;
}

namespace {

// (code, count) pairs in ascending code order of the decisions of the
// examples that complex covers, restricted to active ones when given.
std::vector<std::pair<int, int>> CountDecisions(const Dataset& data, const int* complex,
                                                const std::vector<char>* active, int& n)
{
    std::vector<int> counts(static_cast<size_t>(LargestDecisionCode(data)) + 1, 0);
    n = 0;
    for (int k = 0; k < data.rows(); ++k) {
        if (active && !(*active)[static_cast<size_t>(k)])
            continue;
        if (!Covers(complex, data.row(k).data(), data.columns(), data.decisionColumn()))
            continue;
        ++n;
        const int j = data.code(k, data.decisionColumn());
        if (j > 0)
            ++counts[static_cast<size_t>(j)];
    }
    std::vector<std::pair<int, int>> pairs;
    for (size_t j = 1; j < counts.size(); ++j)
        if (counts[j] > 0)
            pairs.emplace_back(static_cast<int>(j), counts[j]);
    return pairs;
}

}  // namespace

double Entropy(const Dataset& data, const int* complex, const std::vector<char>& active)
{
    int n = 0;
    auto pairs = CountDecisions(data, complex, &active, n);
    return EntropyOfCounts(pairs, n);
}

double Significance(const Dataset& data, const int* complex, const std::vector<int>& classCounts)
{
    int n = 0;
    auto pairs = CountDecisions(data, complex, nullptr, n);
    return SignificanceOfCounts(pairs, n, classCounts, data.rows());
}

int MajorityDecision(const CoverageIndex& index, const ExampleSet& selection)
{
    // Sized by the decision's largest code and grown for a code beyond it.
    const int decision = index.decisionColumn();
    size_t size = 1;
    if (decision >= 0 && decision < index.columns())
        size += static_cast<size_t>(index.valueCount(decision));
    std::vector<int> counts(size, 0);
    int result = 0;
    int largest = 0;
    for (int k = selection.next(0); k >= 0; k = selection.next(k + 1)) {
        const int j = index.code(k, decision);
        if (j <= 0)
            continue;
        if (static_cast<size_t>(j) >= counts.size())
            counts.resize(static_cast<size_t>(j) + 1, 0);
        if (++counts[static_cast<size_t>(j)] > largest) {
            largest = counts[static_cast<size_t>(j)];
            result = j;
        }
    }
    return result;
}

namespace {

// The beam choice over items that each stand for remaining[i] equal
// candidates in a row (equal figures), in list order. Each place is filled by
// a scan that starts at the first candidate not yet chosen and moves to every
// later one whose entropy is not larger and whose significance is not
// smaller; take(i) is called with the item of every place, in place order.
//
// Of equal candidates in a row the scan always ends on the last one left, so
// an item that is chosen keeps being chosen until it is used up. chain holds
// the successive current choices of the scan; taking the last one out leaves
// the scan as it stood just before reaching it, so the next place's scan goes
// on from there instead of starting over.
//
// A scan passes over a block of items whose smallest entropy is above the
// current one or whose largest significance is below it: none of them can
// be a step.
template <class Entropy, class Significance, class Take>
void ChooseChain(std::vector<int>& remaining, std::int64_t places, Entropy entropy, Significance significance,
                 Take take)
{
    constexpr int kBlock = 32;
    const int count = static_cast<int>(remaining.size());
    const size_t blocks = (static_cast<size_t>(count) + kBlock - 1) / kBlock;
    std::vector<double> lowest(blocks, std::numeric_limits<double>::infinity());
    std::vector<double> highest(blocks, -std::numeric_limits<double>::infinity());
    for (int i = 0; i < count; ++i) {
        const size_t b = static_cast<size_t>(i / kBlock);
        const double e = entropy(i), s = significance(i);
        if (e < lowest[b])
            lowest[b] = e;
        if (s > highest[b])
            highest[b] = s;
    }
    std::vector<int> chain;
    int resume = 0;
    while (places > 0) {
        int i = resume;
        if (chain.empty()) {
            while (remaining[static_cast<size_t>(i)] == 0)
                ++i;
            chain.push_back(i++);
        }
        double curEntropy = entropy(chain.back());
        double curSignificance = significance(chain.back());
        while (i < count) {
            if (i % kBlock == 0) {
                const size_t b = static_cast<size_t>(i / kBlock);
                if (!(lowest[b] <= curEntropy && highest[b] >= curSignificance)) {
                    i += kBlock;
                    continue;
                }
            }
            if (remaining[static_cast<size_t>(i)] != 0 && entropy(i) <= curEntropy &&
                significance(i) >= curSignificance) {
                chain.push_back(i);
                curEntropy = entropy(i);
                curSignificance = significance(i);
            }
            ++i;
        }
        const int pick = chain.back();
        while (places > 0 && remaining[static_cast<size_t>(pick)] > 0) {
            take(pick);
            --remaining[static_cast<size_t>(pick)];
            --places;
        }
        chain.pop_back();
        resume = pick + 1;
    }
}

}  // namespace

std::vector<int> ChooseBeam(const std::vector<double>& entropy, const std::vector<double>& significance, int maxStar)
{
    const int count = static_cast<int>(entropy.size());
    const int places = std::min(std::max(maxStar, 1), count);
    std::vector<int> remaining(static_cast<size_t>(count), 1);
    std::vector<int> beam;
    beam.reserve(static_cast<size_t>(std::max(places, 0)));
    ChooseChain(
        remaining, places, [&](int i) { return entropy[static_cast<size_t>(i)]; },
        [&](int i) { return significance[static_cast<size_t>(i)]; }, [&](int i) { beam.push_back(i); });
    return beam;
}

Cn2Search::Cn2Search(const Dataset& data, const TableOptions& options)
    : options_(options),
      index_(data),
      columns_(data.columns()),
      decision_(data.decisionColumn()),
      examples_(data.rows()),
      maxStar_(EffectiveMaxStar(options)),
      stored_(data.columns()),
      beam_(data.columns())
{
    // Kept count tables take at most eight times the table's own size, within 64 MB.
    cacheLimit_ = std::min<size_t>(size_t(64) << 20,
                                   std::max<size_t>(size_t(1) << 20, size_t(32) * static_cast<size_t>(examples_) *
                                                                         static_cast<size_t>(std::max(columns_, 1))));
    // 64-bit: the cap overflows an int already at a few thousand examples.
    cap_ = std::int64_t(3) * columns_ * std::int64_t(examples_) * std::int64_t(examples_);
    classCounts_ = ClassCounts(data);
    active_.assign(static_cast<size_t>(examples_), 1);
    activeCount_ = examples_;
    columnCodes_.resize(static_cast<size_t>(columns_));
    std::vector<int> largestCode(static_cast<size_t>(columns_), 0);
    for (int a = 0; a < columns_; ++a) {
        columnCodes_[static_cast<size_t>(a)] = index_.columnCodes(a);
        largestCode[static_cast<size_t>(a)] = index_.valueCount(a);
    }
    int largest = 0;
    wantedStart_.assign(static_cast<size_t>(columns_) + 1, 0);
    for (int a = 0; a < columns_; ++a) {
        largest = std::max(largest, largestCode[static_cast<size_t>(a)]);
        wantedStart_[static_cast<size_t>(a) + 1] = wantedStart_[static_cast<size_t>(a)] + largestCode[static_cast<size_t>(a)] + 1;
    }
    valueWanted_.assign(static_cast<size_t>(wantedStart_[static_cast<size_t>(columns_)]), 0);

    slots_ = 2 * static_cast<int>(classCounts_.size());
    largestValue_ = largest;
    // The terms of small counts are worked out once: the same expressions,
    // so the same values, as when they are formed on the spot.
    // The significance of examples of one decision alone: p is exactly 1
    // whatever their number, so this is the very value ComputeFigures forms.
    pureSignificance_.assign(classCounts_.size(), 0);
    for (size_t j = 1; j < classCounts_.size(); ++j)
        if (classCounts_[j] > 0)
            pureSignificance_[j] = 2 * SignificanceTerm(1, 1, static_cast<int>(j));
    memoLimit_ = std::min(examples_, 256);
    memoSize_ = Triangle(memoLimit_ + 1);
    entropyMemo_.assign(memoSize_, 0);
    significanceMemo_.assign(memoSize_ * static_cast<size_t>(std::max(0, slots_ / 2 - 1)), 0);
    for (int n = 1; n <= memoLimit_; ++n)
        for (int c = 1; c <= n; ++c) {
            entropyMemo_[Triangle(n) + static_cast<size_t>(c)] = EntropyTerm(c, n);
            for (int j = 1; j < slots_ / 2; ++j)
                if (classCounts_[static_cast<size_t>(j)] > 0)
                    significanceMemo_[static_cast<size_t>(j - 1) * memoSize_ + Triangle(n) + static_cast<size_t>(c)] =
                        SignificanceTerm(c, n, j);
        }
    baseCounts_.assign(static_cast<size_t>(wantedStart_[static_cast<size_t>(columns_)]) * static_cast<size_t>(slots_), 0);
    key_.resize(static_cast<size_t>(examples_));
    for (int k = 0; k < examples_; ++k)
        key_[static_cast<size_t>(k)] = 2 * std::max(Code(k, decision_), 0) + 1;
    for (int a = 0; a < columns_; ++a) {
        const int* codes = columnCodes_[static_cast<size_t>(a)];
        int* counts = baseCounts_.data() + static_cast<size_t>(wantedStart_[static_cast<size_t>(a)]) * static_cast<size_t>(slots_);
        for (int k = 0; k < examples_; ++k)
            ++counts[static_cast<size_t>(std::max(codes[k], 0)) * static_cast<size_t>(slots_) +
                     static_cast<size_t>(key_[static_cast<size_t>(k)])];
    }
    deactivatedAt_.assign(static_cast<size_t>(examples_), std::numeric_limits<int>::max());
    // Small codes are also kept a byte each, row by row for the counting
    // passes and column by column for thinning covers.
    if (largest < 256 && columns_ > 0) {
        columnBytes_.resize(static_cast<size_t>(examples_) * static_cast<size_t>(columns_));
        uint8_t* out = columnBytes_.data();
        for (int a = 0; a < columns_; ++a) {
            const int* codes = columnCodes_[static_cast<size_t>(a)];
            for (int k = 0; k < examples_; ++k)
                *out++ = static_cast<uint8_t>(std::max(codes[k], 0));
        }
        // Rows in blocks, so that the columns read stay in cache.
        smallCodes_.resize(columnBytes_.size());
        const size_t columns = static_cast<size_t>(columns_);
        constexpr int kBlock = 4096;
        for (int k0 = 0; k0 < examples_; k0 += kBlock) {
            const int k1 = std::min(examples_, k0 + kBlock);
            for (size_t a = 0; a < columns; ++a) {
                const uint8_t* codes = columnBytes_.data() + a * static_cast<size_t>(examples_);
                for (int k = k0; k < k1; ++k)
                    smallCodes_[static_cast<size_t>(k) * columns + a] = codes[k];
            }
        }
    }
    // With few values in all, the counts of every pair of selectors are kept
    // too, so that a complex of one selector needs no counting pass either.
    const size_t selectors = static_cast<size_t>(wantedStart_[static_cast<size_t>(columns_)]);
    const size_t pairCells = selectors * selectors * static_cast<size_t>(slots_);
    const size_t upkeep = static_cast<size_t>(columns_) * static_cast<size_t>(columns_);
    if (pairCells <= (size_t(1) << 23) && upkeep <= 4096) {
        // A selector's rows are counted when first asked for, and brought
        // up to date with the examples gone inactive since when asked again.
        pairCounts_.assign(pairCells, 0);
        pairSynced_.assign(selectors, -1);
        // Their figures too, where they take little room.
        if (selectors * selectors <= (size_t(1) << 19)) {
            pairFigures_.resize(selectors * selectors);
            pairDirty_.assign(selectors * selectors, 1);
        }
    }
}

bool Cn2Search::Wanted(int column, int value) const
{
    const int from = wantedStart_[static_cast<size_t>(column)];
    return value > 0 && from + value < wantedStart_[static_cast<size_t>(column) + 1] &&
           valueWanted_[static_cast<size_t>(from + value)] != 0;
}

void Cn2Search::Deactivate(const ExampleSet& covered)
{
    const int columns = columns_;
    const int* const start = wantedStart_.data();
    int* const base = baseCounts_.data();
    const size_t slots = static_cast<size_t>(slots_);
    const int* const first = firstActive_.empty() ? nullptr : firstActive_.data();
    char* const rootDirty = rootDirty_.empty() ? nullptr : rootDirty_.data();
    const uint8_t* const small = smallCodes_.empty() ? nullptr : smallCodes_.data();
    for (int k = covered.next(0); k >= 0; k = covered.next(k + 1)) {
        if (!active_[static_cast<size_t>(k)])
            continue;
        active_[static_cast<size_t>(k)] = 0;
        --activeCount_;
        deactivatedAt_[static_cast<size_t>(k)] = static_cast<int>(deactivated_.size());
        deactivated_.push_back(k);
        // The example moves from its decision's active slot to the other one.
        const int activeSlot = key_[static_cast<size_t>(k)]--;
        const uint8_t* const row = small ? small + static_cast<size_t>(k) * static_cast<size_t>(columns) : nullptr;
        for (int a = 0; a < columns; ++a) {
            const int v = row ? row[a] : std::max(Code(k, a), 0);
            const size_t selector = static_cast<size_t>(start[a] + v);
            int* const cell = base + selector * slots;
            --cell[activeSlot];
            ++cell[activeSlot - 1];
            // The column's order of values may change when its value's first active example goes.
            if (first && first[selector] == k)
                moved_.emplace_back(a, v);
            if (rootDirty && !rootDirty[selector]) {
                rootDirty[selector] = 1;
                rootDirtyList_.push_back(static_cast<int>(selector));
            }
        }
    }
}

uint64_t Cn2Search::HashOf(const int* complex) const
{
    uint64_t h = 0;
    for (int c = 0; c < columns_; ++c)
        if (c != decision_ && complex[c] != 0)
            h += Mix(c, complex[c]);
    return h;
}

void Cn2Search::AddStoredRule(const int* rule)
{
    const int i = stored_.push_back(rule);
    const uint64_t hash = HashOf(rule);
    storedIndex_.emplace(hash, i);
    for (int c = 0; c < columns_; ++c)
        if (c != decision_ && rule[c] != 0)
            storedParents_.emplace(hash - Mix(c, rule[c]), std::make_pair(i, c));
    if (ConditionCount(rule, columns_, decision_) == 1) {
        int c = 0;
        while (c == decision_ || rule[c] == 0)
            ++c;
        const std::pair<int, int> single(c, rule[c]);
        auto at = std::lower_bound(storedSingles_.begin(), storedSingles_.end(), single);
        if (at == storedSingles_.end() || *at != single)
            storedSingles_.insert(at, single);
    }
    // A bit per hash slot, eight slots or more per stored rule, lets most
    // complexes pass without a lookup.
    if (storedFilter_.size() * 64 < static_cast<size_t>(stored_.size()) * 8) {
        size_t bits = 1024;
        while (bits < static_cast<size_t>(stored_.size()) * 16)
            bits *= 2;
        storedFilter_.assign(bits / 64, 0);
        filterMask_ = bits - 1;
        for (const auto& entry : storedIndex_)
            storedFilter_[(entry.first & filterMask_) >> 6] |= uint64_t(1) << (entry.first & 63);
    } else {
        storedFilter_[(hash & filterMask_) >> 6] |= uint64_t(1) << (hash & 63);
    }
}

bool Cn2Search::EqualsStored(uint64_t hash, const int* complex, int column, int value) const
{
    if (storedFilter_.empty() || !((storedFilter_[(hash & filterMask_) >> 6] >> (hash & 63)) & 1))
        return false;
    auto range = storedIndex_.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        const int* rule = stored_.row(it->second);
        bool same = true;
        for (int c = 0; c < columns_ && same; ++c)
            same = c == decision_ || (c == column ? value : complex[c]) == rule[c];
        if (same)
            return true;
    }
    return false;
}

int Cn2Search::Rank(int column, int value) const
{
    const int from = wantedStart_[static_cast<size_t>(column)];
    if (value <= 0 || from + value >= wantedStart_[static_cast<size_t>(column) + 1])
        return 0;
    return rank_[static_cast<size_t>(from + value)];
}

void Cn2Search::StartSearch()
{
    beam_ = ComplexList(columns_);
    beam_.push_zero();
    members_.assign(1, Member{});
    // The empty complex: its cover is never listed, and its counts are those
    // of the decision column's values.
    Member& root = members_[0];
    std::vector<int> row(static_cast<size_t>(slots_), 0);
    if (decision_ >= 0 && decision_ < columns_) {
        const int from = wantedStart_[static_cast<size_t>(decision_)];
        for (int v = from; v < wantedStart_[static_cast<size_t>(decision_) + 1]; ++v)
            for (int slot = 0; slot < slots_; ++slot)
                row[static_cast<size_t>(slot)] += baseCounts_[static_cast<size_t>(v) * static_cast<size_t>(slots_) + static_cast<size_t>(slot)];
    }
    ComputeFigures(row.data(), root.activeCovered, root.covered, root.entropy, root.significance);
    distance_.assign(1, 0);
    differing_.assign(1, {-1, -1});

    // The values each column shows among the active examples, in the order
    // they first appear in the table. Only columns in which an example that
    // was the first active one of its value has gone inactive can change.
    // The counts say how many values there are, so the walk over a column's
    // active examples ends once it has met them all.
    if (rank_.size() != valueWanted_.size()) {
        rank_.assign(valueWanted_.size(), 0);
        firstActive_.assign(valueWanted_.size(), -1);
        rootDirty_.assign(valueWanted_.size(), 1);
        rootColumnStale_.assign(static_cast<size_t>(columns_), 0);
        rootFigures_.assign(valueWanted_.size(), Figures{});
        activeValues_.assign(static_cast<size_t>(columns_), {});
        valuesDirty_.assign(static_cast<size_t>(columns_), 1);
    }
    // A value whose first active example went inactive moves back to where
    // its next active example stands, or leaves the list.
    std::sort(moved_.begin(), moved_.end());
    moved_.erase(std::unique(moved_.begin(), moved_.end()), moved_.end());
    for (size_t i = 0; i < moved_.size();) {
        const int a = moved_[i].first;
        size_t end = i;
        while (end < moved_.size() && moved_[end].first == a)
            ++end;
        if (!valuesDirty_[static_cast<size_t>(a)]) {
            const int from = wantedStart_[static_cast<size_t>(a)];
            const int* codes = index_.columnCodes(a);
            int* first = firstActive_.data() + from;
            std::vector<int>& values = activeValues_[static_cast<size_t>(a)];
            std::vector<int> back, holding;
            for (size_t m = i; m < end; ++m) {
                const int v = moved_[m].second;
                int k = first[v];
                if (v <= 0 || k < 0 || active_[static_cast<size_t>(k)])
                    continue;
                values.erase(std::find(values.begin(), values.end(), v));
                if (index_.isDense(a)) {
                    do
                        ++k;
                    while (k < examples_ && (codes[k] != v || !active_[static_cast<size_t>(k)]));
                } else {
                    // A value of a column of many values is rare: its own
                    // examples are looked through instead of the column.
                    holding.clear();
                    index_.AppendExamples(a, v, holding);
                    auto next = std::upper_bound(holding.begin(), holding.end(), k);
                    while (next != holding.end() && !active_[static_cast<size_t>(*next)])
                        ++next;
                    k = next == holding.end() ? examples_ : *next;
                }
                if (k < examples_) {
                    first[v] = k;
                    back.push_back(v);
                } else {
                    first[v] = -1;
                    valueWanted_[static_cast<size_t>(from + v)] = 0;
                    rank_[static_cast<size_t>(from + v)] = 0;
                }
            }
            for (int v : back)
                values.insert(std::upper_bound(values.begin(), values.end(), first[v],
                                               [&](int k, int w) { return k < first[w]; }),
                              v);
            for (size_t r = 0; r < values.size(); ++r)
                rank_[static_cast<size_t>(from + values[r])] = static_cast<int>(r) + 1;
            rootColumnStale_[static_cast<size_t>(a)] = 1;
        }
        i = end;
    }
    moved_.clear();
    std::vector<int> activeList;
    bool listed = false;
    for (int a = 0; a < columns_; ++a) {
        if (a == decision_ || !valuesDirty_[static_cast<size_t>(a)])
            continue;
        valuesDirty_[static_cast<size_t>(a)] = 0;
        rootStale_ = true;
        if (!listed) {
            for (int k = 0; k < examples_; ++k)
                if (active_[static_cast<size_t>(k)])
                    activeList.push_back(k);
            listed = true;
        }
        const int from = wantedStart_[static_cast<size_t>(a)];
        const int largest = wantedStart_[static_cast<size_t>(a) + 1] - from - 1;
        const int* counts = baseCounts_.data() + static_cast<size_t>(from) * static_cast<size_t>(slots_);
        int needed = 0;
        for (int v = 1; v <= largest; ++v) {
            const int* row = counts + static_cast<size_t>(v) * static_cast<size_t>(slots_);
            for (int slot = 1; slot < slots_; slot += 2)
                if (row[slot] > 0) {
                    ++needed;
                    break;
                }
        }
        const int* codes = index_.columnCodes(a);
        char* wanted = valueWanted_.data() + from;
        int* rank = rank_.data() + from;
        int* first = firstActive_.data() + from;
        std::vector<int>& values = activeValues_[static_cast<size_t>(a)];
        for (int v : values) {
            wanted[v] = 0;
            rank[v] = 0;
            first[v] = -1;
        }
        values.clear();
        for (size_t i = 0; i < activeList.size() && static_cast<int>(values.size()) < needed; ++i) {
            const int v = codes[activeList[i]];
            if (v > 0 && !wanted[v]) {
                wanted[v] = 1;
                values.push_back(v);
                rank[v] = static_cast<int>(values.size());
                first[v] = activeList[i];
            }
        }
    }
}

void Cn2Search::MemberFigures(Member& member) const
{
    std::vector<int> row(static_cast<size_t>(slots_), 0);
    for (int k : member.cover)
        ++row[static_cast<size_t>(key_[static_cast<size_t>(k)])];
    ComputeFigures(row.data(), member.activeCovered, member.covered, member.entropy, member.significance);
}

namespace {

// The number of non-decision columns in which x and y differ, counted up to
// 3, and the first two such columns.
int Difference(const int* x, const int* y, int columns, int decision, std::pair<int, int>& differing)
{
    int d = 0;
    differing = {-1, -1};
    for (int c = 0; c < columns && d <= 2; ++c) {
        if (c == decision || x[c] == y[c])
            continue;
        if (d == 0)
            differing.first = c;
        else if (d == 1)
            differing.second = c;
        ++d;
    }
    return d;
}

}  // namespace

void Cn2Search::FullDistances()
{
    const size_t n = static_cast<size_t>(beam_.size());
    distance_.assign(n * n, 0);
    differing_.assign(n * n, {-1, -1});
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < i; ++j) {
            std::pair<int, int> cols;
            const int d = Difference(beam_.row(static_cast<int>(i)), beam_.row(static_cast<int>(j)), columns_, decision_, cols);
            distance_[i * n + j] = distance_[j * n + i] = d;
            differing_[i * n + j] = differing_[j * n + i] = cols;
        }
}

void Cn2Search::NextDistances(const ComplexList& next, const std::vector<int>& parents, const std::vector<int>& columns)
{
    // A child differs from another child where their parents differed, except
    // in the two columns that the children added; only those are looked at
    // again. Distances above 2 are kept as counts (at least 3).
    const size_t old = static_cast<size_t>(beam_.size());
    const size_t n = static_cast<size_t>(next.size());
    std::vector<int> distance(n * n, 0);
    std::vector<std::pair<int, int>> differing(n * n, {-1, -1});
    for (size_t i = 0; i < n; ++i) {
        const int* x = next.row(static_cast<int>(i));
        const int a = columns[i];
        const size_t pi = static_cast<size_t>(parents[i]);
        for (size_t j = 0; j < i; ++j) {
            const int* y = next.row(static_cast<int>(j));
            const int b = columns[j];
            const size_t pj = static_cast<size_t>(parents[j]);
            const int parentDistance = distance_[pi * old + pj];
            // The parents: x without column a, y without column b.
            const int pxa = 0, pya = a == b ? 0 : y[a];
            const int pxb = a == b ? 0 : x[b], pyb = 0;
            int d = parentDistance - (pxa != pya) + (x[a] != y[a]);
            if (a != b)
                d += -(pxb != pyb) + (x[b] != y[b]);
            std::pair<int, int> cols{-1, -1};
            if (d <= 2) {
                if (parentDistance <= 2) {
                    int found[4];
                    int count = 0;
                    const std::pair<int, int> was = differing_[pi * old + pj];
                    for (int c : {was.first, was.second})
                        if (c >= 0 && c != a && c != b)
                            found[count++] = c;
                    if (x[a] != y[a])
                        found[count++] = a;
                    if (a != b && x[b] != y[b])
                        found[count++] = b;
                    for (int u = 1; u < count; ++u)
                        for (int w = u; w > 0 && found[w - 1] > found[w]; --w)
                            std::swap(found[w - 1], found[w]);
                    if (count > 0)
                        cols.first = found[0];
                    if (count > 1)
                        cols.second = found[1];
                } else {
                    d = Difference(x, y, columns_, decision_, cols);
                }
            }
            distance[i * n + j] = distance[j * n + i] = std::max(d, 0);
            differing[i * n + j] = differing[j * n + i] = cols;
        }
    }
    distance_ = std::move(distance);
    differing_ = std::move(differing);
}

void Cn2Search::SetBeam(const ComplexList& beam)
{
    beam_ = beam;
    members_.assign(static_cast<size_t>(beam.size()), Member{});
    for (int i = 0; i < beam.size(); ++i) {
        Member& m = members_[static_cast<size_t>(i)];
        ExampleSet cover;
        index_.Cover(beam.row(i), cover);
        cover.appendTo(m.cover);
        m.hash = HashOf(beam.row(i));
        m.conditions = ConditionCount(beam.row(i), columns_, decision_);
        MemberFigures(m);
    }
    FullDistances();
}

void Cn2Search::CandidateComplex(const BeamCandidate& candidate, int* out) const
{
    std::copy(beam_.row(candidate.parent), beam_.row(candidate.parent) + columns_, out);
    out[candidate.column] = candidate.value;
}

void Cn2Search::EntropyFigures(const int* row, int& activeCovered, double& entropy) const
{
    // row: per decision code j the covered examples of j, inactive at 2j and active at 2j + 1.
    // The terms are formed and summed exactly as EntropyOfCounts does, so that ties fall the same way.
    const int codes = slots_ / 2;
    int active = row[1];
    for (int j = 1; j < codes; ++j)
        active += row[2 * j + 1];
    activeCovered = active;
    if (active > 0) {
        double sum = 0;
        const double* memo = active <= memoLimit_ ? entropyMemo_.data() + Triangle(active) : nullptr;
        for (int j = 1; j < codes; ++j) {
            const int c = row[2 * j + 1];
            if (c <= 0)
                continue;
            sum = sum + (memo ? memo[c] : EntropyTerm(c, active));
        }
        entropy = -sum;
    } else {
        entropy = 0;
    }
}

void Cn2Search::ComputeFigures(const int* row, int& activeCovered, int& covered, double& entropy,
                               double& significance) const
{
    // The significance terms are formed and summed exactly as
    // SignificanceOfCounts does, over every covered example of each decision.
    EntropyFigures(row, activeCovered, entropy);
    const int codes = slots_ / 2;
    int count = row[0] + row[1];
    for (int j = 1; j < codes; ++j)
        count += row[2 * j] + row[2 * j + 1];
    covered = count;
    if (count == 0 || examples_ == 0) {
        significance = 0;
        return;
    }
    double sum = 0;
    const bool memo = count <= memoLimit_;
    for (int j = 1; j < codes; ++j) {
        const int c = row[2 * j] + row[2 * j + 1];
        if (c <= 0)
            continue;
        sum = sum + (memo ? significanceMemo_[static_cast<size_t>(j - 1) * memoSize_ + Triangle(count) + static_cast<size_t>(c)]
                          : SignificanceTerm(c, count, j));
    }
    significance = 2 * sum;
}

void Cn2Search::RefreshFigures(const int* row, Figures& f) const
{
    if (f.fixed) {
        EntropyFigures(row, f.activeCovered, f.entropy);
        return;
    }
    ComputeFigures(row, f.activeCovered, f.covered, f.entropy, f.significance);
    f.fixed = true;
}

double Cn2Search::EntropyTerm(int c, int n) const
{
    const double p = static_cast<double>(c) / static_cast<double>(n);
    return (p * std::log10(p)) * 3.32193;
}

double Cn2Search::SignificanceTerm(int c, int n, int j) const
{
    const double p = static_cast<double>(c) / static_cast<double>(n);
    const int classCount = j < static_cast<int>(classCounts_.size()) ? classCounts_[static_cast<size_t>(j)] : 0;
    const double q = static_cast<double>(classCount) / static_cast<double>(examples_);
    return p * std::log10(p / q);
}

void Cn2Search::FillCover(Member& child) const
{
    // Until then the cover holds whatever an earlier complex left there: it
    // is overwritten, and only the part beyond it is cleared on the way.
    if (child.parent < 0)
        return;
    const Member& parent = previous_[static_cast<size_t>(child.parent)];
    child.parent = -1;
    if (child.covered == 0) {
        child.cover.clear();
        return;
    }
    if (parent.covered == examples_) {
        // Below a complex that covers everything: the examples of the value.
        child.cover.clear();
        child.cover.reserve(static_cast<size_t>(child.covered));
        index_.AppendExamples(child.column, child.value, child.cover);
        return;
    }
    const int* from = nullptr;
    size_t size = 0;
    if (parent.parent >= 0) {
        // The parent was counted without its cover: one selector below the
        // empty complex, so its cover is the examples of that selector.
        const ExampleSet* mine = index_.equalSet(child.column, child.value);
        const ExampleSet* theirs = index_.equalSet(parent.column, parent.value);
        child.cover.clear();
        if (mine && theirs) {
            // Both selectors kept as bit sets: the examples of both.
            child.cover.reserve(static_cast<size_t>(child.covered));
            const ExampleSet::Word* a = mine->data();
            const ExampleSet::Word* b = theirs->data();
            const int words = std::min(mine->wordCount(), theirs->wordCount());
            for (int i = 0; i < words; ++i)
                for (ExampleSet::Word w = a[i] & b[i]; w != 0; w &= w - 1)
                    child.cover.push_back(i * 64 + std::countr_zero(w));
            return;
        }
        // Otherwise the parent's examples are listed in place and thinned out there.
        index_.AppendExamples(parent.column, parent.value, child.cover);
        from = child.cover.data();
        size = child.cover.size();
    } else {
        size = parent.cover.size();
        if (child.cover.size() < size)
            child.cover.resize(size);
        from = parent.cover.data();
    }
    int* out = child.cover.data();
    if (!columnBytes_.empty() && child.value > 0) {
        const uint8_t* codes = columnBytes_.data() + static_cast<size_t>(child.column) * static_cast<size_t>(examples_);
        const uint8_t value = static_cast<uint8_t>(child.value);
        for (size_t i = 0; i < size; ++i) {
            const int k = from[i];
            *out = k;
            out += codes[k] == value;
        }
    } else {
        const int* codes = index_.columnCodes(child.column);
        for (size_t i = 0; i < size; ++i) {
            const int k = from[i];
            *out = k;
            out += codes[k] == child.value;
        }
    }
    child.cover.resize(static_cast<size_t>(out - child.cover.data()));
}

const int* Cn2Search::PairRows(const Member& m, const int* complex) const
{
    if (m.conditions != 1 || pairCounts_.empty())
        return nullptr;
    int only = 0;
    while (only == decision_ || complex[only] == 0)
        ++only;
    const int from = wantedStart_[static_cast<size_t>(only)];
    if (complex[only] <= 0 || from + complex[only] >= wantedStart_[static_cast<size_t>(only) + 1])
        return nullptr;
    const size_t selectors = static_cast<size_t>(wantedStart_[static_cast<size_t>(columns_)]);
    return pairCounts_.data() + static_cast<size_t>(from + complex[only]) * selectors * static_cast<size_t>(slots_);
}

void Cn2Search::SyncPairRows(const int* complex)
{
    int column = 0;
    while (column == decision_ || complex[column] == 0)
        ++column;
    const int value = complex[column];
    const size_t b = static_cast<size_t>(wantedStart_[static_cast<size_t>(column)] + value);
    const size_t selectors = static_cast<size_t>(wantedStart_[static_cast<size_t>(columns_)]);
    const size_t slots = static_cast<size_t>(slots_);
    int* const rows = pairCounts_.data() + b * selectors * slots;
    char* const dirty = pairDirty_.empty() ? nullptr : pairDirty_.data() + b * selectors;
    const int* const start = wantedStart_.data();
    const int* const key = key_.data();
    const int columns = columns_;
    const uint8_t* const small = smallCodes_.empty() ? nullptr : smallCodes_.data();
    const size_t stride = static_cast<size_t>(columns);
    std::int64_t& synced = pairSynced_[b];
    const std::int64_t gone = static_cast<std::int64_t>(deactivated_.size());
    if (synced < 0) {
        // Counted for the first time: every example of the selector, into
        // rows whose figures have never been worked out (all marked dirty).
        std::vector<int> examples;
        index_.AppendExamples(column, value, examples);
        constexpr size_t kAhead = 8;
        const size_t size = examples.size();
        for (size_t i = 0; i < size; ++i) {
            const int k = examples[i];
            int* const cells = rows + key[k];
            if (small) {
                if (i + kAhead < size)
                    __builtin_prefetch(small + static_cast<size_t>(examples[i + kAhead]) * stride);
                const uint8_t* const row = small + static_cast<size_t>(k) * stride;
                for (int c = 0; c < columns; ++c)
                    ++cells[(static_cast<size_t>(start[c]) + row[c]) * slots];
            } else {
                for (int c = 0; c < columns; ++c)
                    ++cells[static_cast<size_t>(start[c] + std::max(Code(k, c), 0)) * slots];
            }
        }
    } else if (synced < gone) {
        // Examples gone inactive since move from their active slot (one
        // above their key now) to their inactive one.
        const uint8_t* const has =
            columnBytes_.empty() ? nullptr : columnBytes_.data() + static_cast<size_t>(column) * static_cast<size_t>(examples_);
        const int* const codes = index_.columnCodes(column);
        for (std::int64_t i = synced; i < gone; ++i) {
            const int k = deactivated_[static_cast<size_t>(i)];
            if (has ? has[k] != value : codes[k] != value)
                continue;
            int* const cells = rows + key[k];
            for (int c = 0; c < columns; ++c) {
                const size_t selector = small ? static_cast<size_t>(start[c]) + small[static_cast<size_t>(k) * stride + static_cast<size_t>(c)]
                                              : static_cast<size_t>(start[c] + std::max(Code(k, c), 0));
                int* const cell = cells + selector * slots;
                ++cell[0];
                --cell[1];
            }
            if (dirty)
                for (int c = 0; c < columns; ++c)
                    dirty[small ? static_cast<size_t>(start[c]) + small[static_cast<size_t>(k) * stride + static_cast<size_t>(c)]
                                : static_cast<size_t>(start[c] + std::max(Code(k, c), 0))] = 1;
        }
    }
    synced = gone;
}

bool Cn2Search::CountsWhole(const Member& m, const int* complex) const
{
    // The empty complex covers every example, and with few values a complex
    // of one selector the examples with its value: their counts are kept up
    // to date. Otherwise a large cover is counted in one pass over its rows
    // into a table of every selector, a small one column by column, touching
    // only the values it meets.
    if ((m.conditions == 0 && m.covered == examples_) || PairRows(m, complex))
        return false;
    const std::int64_t selectors = wantedStart_[static_cast<size_t>(columns_)];
    return static_cast<std::int64_t>(m.covered) * (columns_ - m.conditions) >= selectors * slots_ / 8;
}

void Cn2Search::AssignCountTable(int p, Scratch& sc)
{
    sc.entry = -1;
    sc.fresh = false;
    const Member& m = members_[static_cast<size_t>(p)];
    const int* complex = beam_.row(p);
    if (!CountsWhole(m, complex))
        return;
    // Beams repeat from one search to the next, and between searches only
    // the examples of the last rule go inactive: the table of a complex seen
    // before is brought up to date instead of counted again.
    auto range = cacheIndex_.equal_range(m.hash);
    for (auto it = range.first; it != range.second; ++it) {
        CountTable& e = cache_[static_cast<size_t>(it->second)];
        if (std::equal(e.complex.begin(), e.complex.end(), complex)) {
            e.used = passStamp_;
            sc.entry = it->second;
            return;
        }
    }
    const size_t slots = static_cast<size_t>(slots_);
    const size_t cells = static_cast<size_t>(wantedStart_[static_cast<size_t>(columns_)]) * slots;
    const size_t bytes = (cells + static_cast<size_t>(m.covered) + static_cast<size_t>(columns_)) * sizeof(int) +
                         cells / slots * (sizeof(Figures) + 1);
    int victim = -1;
    if (cacheBytes_ + bytes <= cacheLimit_) {
        victim = static_cast<int>(cache_.size());
        cache_.emplace_back();
    } else {
        uint64_t oldest = passStamp_;
        for (size_t i = 0; i < cache_.size(); ++i)
            if (cache_[i].used < oldest) {
                oldest = cache_[i].used;
                victim = static_cast<int>(i);
            }
        if (victim < 0)
            return;
        CountTable& e = cache_[static_cast<size_t>(victim)];
        auto old = cacheIndex_.equal_range(e.hash);
        for (auto it = old.first; it != old.second; ++it)
            if (it->second == victim) {
                cacheIndex_.erase(it);
                break;
            }
        cacheBytes_ -= (e.table.size() + e.cover.size() + e.complex.size()) * sizeof(int) +
                       e.figures.size() * (sizeof(Figures) + 1);
    }
    CountTable& e = cache_[static_cast<size_t>(victim)];
    e.hash = m.hash;
    e.complex.assign(complex, complex + columns_);
    e.conditions.clear();
    e.conditionCodes.clear();
    e.plain = true;
    for (int c = 0; c < columns_; ++c)
        if (c != decision_ && complex[c] != 0) {
            e.conditions.emplace_back(c, complex[c]);
            e.conditionCodes.push_back(columnBytes_.empty() ? ColumnCodes{index_.columnCodes(c), nullptr}
                                                            : ColumnCodes{nullptr, columnBytes_.data() + static_cast<size_t>(c) * static_cast<size_t>(examples_)});
            e.plain = e.plain && complex[c] > 0;
        }
    e.cover.clear();
    e.table.assign(cells, 0);
    e.figures.assign(cells / slots, Figures{});
    e.dirty.assign(cells / slots, 1);
    e.used = passStamp_;
    cacheBytes_ += bytes;
    cacheIndex_.emplace(m.hash, victim);
    sc.entry = victim;
    sc.fresh = true;
}

void Cn2Search::SpecializeMember(int p, Scratch& sc, std::vector<Run>& out, int onlyColumn)
{
    const int* complex = beam_.row(p);
    Member& member = members_[static_cast<size_t>(p)];
    CountTable* entry = sc.entry >= 0 ? &cache_[static_cast<size_t>(sc.entry)] : nullptr;
    if (entry && !sc.fresh && member.parent >= 0) {
        member.cover = entry->cover;
        member.parent = -1;
    }
    const Member& m = member;
    const std::vector<int>& covered = m.cover;
    const int coverSize = m.covered;
    const bool empty = m.conditions == 0 && coverSize == examples_;
    const size_t slots = static_cast<size_t>(slots_);
    const size_t selectors = static_cast<size_t>(wantedStart_[static_cast<size_t>(columns_)]);
    const int* pairRows = PairRows(m, complex);
    const bool kept = empty || pairRows;
    // Kept counts need no cover; a child lists its own from its parent's selector.
    if (!kept)
        FillCover(member);
    const int* key = key_.data();
    const bool whole = CountsWhole(m, complex);
    int* table = nullptr;
    if (whole) {
        const int* start = wantedStart_.data();
        const int columns = columns_;
        if (entry && !sc.fresh) {
            // Examples that went inactive since the table was made move to their inactive slots.
            table = entry->table.data();
            // An example is in the cover exactly when it has every selector's
            // value; the columns' codes are read rather than the rows, as
            // they lie closer together.
            const size_t conditionCount = entry->conditions.size();
            const bool byCodes = entry->plain && conditionCount >= 1;
            const auto* codes = entry->conditionCodes.data();
            const auto* wanted = entry->conditions.data();
            char* dirty = entry->dirty.data();
            const auto moveInactive = [&](int k) {
                int* cells = table + key[k];
                if (!smallCodes_.empty()) {
                    const uint8_t* row = smallCodes_.data() + static_cast<size_t>(k) * static_cast<size_t>(columns);
                    for (int c = 0; c < columns; ++c) {
                        const size_t selector = static_cast<size_t>(start[c]) + row[c];
                        int* cell = cells + selector * slots;
                        ++cell[0];
                        --cell[1];
                        dirty[selector] = 1;
                    }
                    return;
                }
                for (int c = 0; c < columns; ++c) {
                    const size_t selector = static_cast<size_t>(start[c] + std::max(Code(k, c), 0));
                    int* cell = cells + selector * slots;
                    ++cell[0];
                    --cell[1];
                    dirty[selector] = 1;
                }
            };
            const size_t since = deactivated_.size() - entry->synced;
            // A look at the codes mostly ends at the first selector; a search in the cover takes several steps.
            if (since > 0 && entry->cover.size() <= since * (byCodes ? 1 : 8)) {
                // Fewer examples covered than gone inactive: the cover is
                // walked, looking up when each example went inactive.
                const int* order = deactivatedAt_.data();
                const int synced = static_cast<int>(entry->synced);
                const int end = static_cast<int>(deactivated_.size());
                for (int k : entry->cover)
                    if (order[k] >= synced && order[k] < end)
                        moveInactive(k);
            } else {
                for (size_t i = entry->synced; i < deactivated_.size(); ++i) {
                    const int k = deactivated_[i];
                    if (byCodes) {
                        size_t held = 0;
                        while (held < conditionCount && codes[held].at(k) == wanted[held].second)
                            ++held;
                        if (held < conditionCount)
                            continue;
                    } else if (!std::binary_search(entry->cover.begin(), entry->cover.end(), k)) {
                        continue;
                    }
                    moveInactive(k);
                }
            }
        } else {
            if (entry) {
                table = entry->table.data();
                entry->cover = covered;
            } else {
                if (sc.table.size() != selectors * slots)
                    sc.table.assign(selectors * slots, 0);
                table = sc.table.data();
            }
            if (!smallCodes_.empty()) {
                const uint8_t* codes = smallCodes_.data();
                const size_t stride = static_cast<size_t>(columns);
                // The rows of a cover lie apart: each is asked for a few rows ahead.
                constexpr size_t kAhead = 8;
                const size_t size = covered.size();
                const int* list = covered.data();
                for (size_t i = 0; i < size; ++i) {
                    if (i + kAhead < size) {
                        const int ahead = list[i + kAhead];
                        __builtin_prefetch(codes + static_cast<size_t>(ahead) * stride);
                        __builtin_prefetch(key + ahead);
                    }
                    const int k = list[i];
                    const uint8_t* row = codes + static_cast<size_t>(k) * stride;
                    int* cells = table + key[k];
                    for (int c = 0; c < columns; ++c)
                        ++cells[(static_cast<size_t>(start[c]) + row[c]) * slots];
                }
            } else {
                for (int k : covered) {
                    int* cells = table + key[k];
                    for (int c = 0; c < columns; ++c)
                        ++cells[static_cast<size_t>(start[c] + std::max(Code(k, c), 0)) * slots];
                }
            }
        }
        if (entry)
            entry->synced = deactivated_.size();
    } else if (!kept && sc.counts.empty()) {
        sc.counts.assign(static_cast<size_t>(largestValue_ + 1) * slots, 0);
        sc.seen.assign(static_cast<size_t>(largestValue_ + 1), 0);
    }
    // Figures kept with the counts: below the empty complex, and with a kept table.
    Figures* known = nullptr;
    char* knownDirty = nullptr;
    if (empty && !rootDirty_.empty()) {
        known = rootFigures_.data();
        knownDirty = rootDirty_.data();
    } else if (entry) {
        known = entry->figures.data();
        knownDirty = entry->dirty.data();
    } else if (pairRows && !pairDirty_.empty()) {
        const size_t at = static_cast<size_t>(pairRows - pairCounts_.data()) / slots;
        known = pairFigures_.data() + at;
        knownDirty = pairDirty_.data() + at;
    }
    size_t nextExcluded = 0;
    for (int a = onlyColumn < 0 ? 0 : onlyColumn; a < (onlyColumn < 0 ? columns_ : onlyColumn + 1); ++a) {
        if (a == decision_ || complex[a] != 0)
            continue;
        const std::vector<int>& values = activeValues_[static_cast<size_t>(a)];
        if (values.empty())
            continue;
        // The excluded values of this column.
        while (nextExcluded < sc.excluded.size() && sc.excluded[nextExcluded].first < a)
            ++nextExcluded;
        size_t excludedEnd = nextExcluded;
        while (excludedEnd < sc.excluded.size() && sc.excluded[excludedEnd].first == a)
            ++excludedEnd;
        const auto isExcluded = [&](int v) {
            for (size_t e = nextExcluded; e < excludedEnd; ++e)
                if (sc.excluded[e].second == v)
                    return true;
            return false;
        };
        const int* rows = sc.counts.data();
        if (empty) {
            rows = baseCounts_.data() + static_cast<size_t>(wantedStart_[static_cast<size_t>(a)]) * slots;
        } else if (pairRows) {
            rows = pairRows + static_cast<size_t>(wantedStart_[static_cast<size_t>(a)]) * slots;
        } else if (whole) {
            rows = table + static_cast<size_t>(wantedStart_[static_cast<size_t>(a)]) * slots;
        } else {
            // One pass over the cover counts every value of column a by decision and activity.
            int* cells = sc.counts.data();
            char* seen = sc.seen.data();
            sc.touched.clear();
            // The rows of a small cover stay in cache from one column to the next.
            const auto countValue = [&](int k, int v) {
                if (!seen[v]) {
                    seen[v] = 1;
                    sc.touched.push_back(v);
                }
                ++cells[static_cast<size_t>(v) * slots + static_cast<size_t>(key[k])];
            };
            if (!smallCodes_.empty()) {
                const uint8_t* codes = smallCodes_.data() + a;
                const size_t stride = static_cast<size_t>(columns_);
                for (int k : covered)
                    countValue(k, codes[static_cast<size_t>(k) * stride]);
            } else {
                const int* codes = columnCodes_[static_cast<size_t>(a)];
                for (int k : covered)
                    countValue(k, std::max(codes[k], 0));
            }
        }
        // One candidate that covers some example.
        const auto single = [&](int v, const int* row) {
            Run run;
            int cov = 0;
            for (size_t slot = 0; slot < slots; ++slot)
                cov += row[slot];
            if (known) {
                // Kept figures change only when one of the selector's examples goes inactive.
                const size_t selector = static_cast<size_t>(wantedStart_[static_cast<size_t>(a)] + v);
                Figures& f = known[selector];
                if (knownDirty[selector]) {
                    RefreshFigures(row, f);
                    knownDirty[selector] = 0;
                }
                run.entropy = f.entropy;
                run.significance = f.significance;
                run.activeCovered = f.activeCovered;
                run.covered = f.covered;
            } else if (cov == coverSize) {
                // The value holds on the whole cover: the complex's own figures.
                run.entropy = m.entropy;
                run.significance = m.significance;
                run.activeCovered = m.activeCovered;
                run.covered = cov;
            } else {
                ComputeFigures(row, run.activeCovered, run.covered, run.entropy, run.significance);
            }
            run.parent = p;
            run.column = a;
            run.value = v;
            run.count = 1;
            out.push_back(run);
        };
        // A run of count candidates that cover nothing, from rank `from` (0-based) on.
        const auto nothing = [&](int from, int count) {
            if (count <= 0)
                return;
            Run run;
            run.parent = p;
            run.column = a;
            run.value = -from;
            run.count = count;
            out.push_back(run);
        };
        if (kept || whole || sc.touched.size() * 4 >= values.size()) {
            // Value by value in list order; neighbouring candidates that cover
            // nothing are joined into one run.
            int openFrom = -1, openCount = 0;
            const int columnStart = wantedStart_[static_cast<size_t>(a)];
            for (int r = 0; r < static_cast<int>(values.size()); ++r) {
                const int v = values[static_cast<size_t>(r)];
                if (excludedEnd > nextExcluded && isExcluded(v))
                    continue;
                const int* row = rows + static_cast<size_t>(v) * slots;
                const size_t selector = static_cast<size_t>(columnStart + v);
                int any = 0;
                if (known && !knownDirty[selector]) {
                    any = known[selector].covered;
                } else {
                    for (size_t slot = 0; slot < slots; ++slot)
                        any |= row[slot];
                }
                if (!any) {
                    if (openFrom < 0)
                        openFrom = r;
                    ++openCount;
                    continue;
                }
                if (openFrom >= 0) {
                    nothing(openFrom, openCount);
                    openFrom = -1;
                    openCount = 0;
                }
                if (known && !knownDirty[selector]) {
                    const Figures& f = known[selector];
                    Run& run = out.emplace_back();
                    run.entropy = f.entropy;
                    run.significance = f.significance;
                    run.activeCovered = f.activeCovered;
                    run.covered = f.covered;
                    run.parent = p;
                    run.column = a;
                    run.value = v;
                    run.count = 1;
                    continue;
                }
                single(v, row);
            }
            if (openFrom >= 0)
                nothing(openFrom, openCount);
        } else {
            // Few values met: the candidates between them cover nothing.
            std::vector<int>& met = sc.met;
            met.clear();
            for (int v : sc.touched)
                if (Rank(a, v) > 0)
                    met.push_back(Rank(a, v) - 1);
            std::sort(met.begin(), met.end());
            const auto excludedIn = [&](int from, int to) {
                int n = 0;
                for (size_t e = nextExcluded; e < excludedEnd; ++e) {
                    const int r = Rank(a, sc.excluded[e].second) - 1;
                    if (r >= from && r < to)
                        ++n;
                }
                return n;
            };
            int from = 0;
            for (int r : met) {
                const int v = values[static_cast<size_t>(r)];
                nothing(from, (r - from) - excludedIn(from, r));
                if (!isExcluded(v))
                    single(v, rows + static_cast<size_t>(v) * slots);
                from = r + 1;
            }
            const int end = static_cast<int>(values.size());
            nothing(from, (end - from) - excludedIn(from, end));
        }
        if (!kept && !whole) {
            // Clear the rows that were counted.
            char* seen = sc.seen.data();
            int* cells = sc.counts.data();
            for (int v : sc.touched) {
                seen[v] = 0;
                std::fill(cells + static_cast<size_t>(v) * slots, cells + static_cast<size_t>(v + 1) * slots, 0);
            }
        }
    }
    if (whole && !entry)
        std::fill(sc.table.begin(), sc.table.end(), 0);
}

const std::vector<Cn2Search::Run>* Cn2Search::BuildRuns(std::vector<Run>& runs)
{
    runs.clear();
    const int beamSize = beam_.size();
    const size_t n = static_cast<size_t>(beamSize);
    if (scratch_.size() < n)
        scratch_.resize(n);
    std::vector<char> skipped(n, 0), used(n, 0);
    for (int p = 0; p < beamSize; ++p) {
        const int* complex = beam_.row(p);
        const Member& m = members_[static_cast<size_t>(p)];
        Scratch& sc = scratch_[static_cast<size_t>(p)];
        sc.excluded.clear();
        if (EqualsStored(m.hash, complex, -1, 0)) {
            skipped[static_cast<size_t>(p)] = 1;
            continue;
        }
        // A candidate of this complex equals one of an earlier complex q
        // exactly when the two complexes differ by one selector each: then
        // adding q's extra selector here gives what adding this complex's
        // extra selector to q gave before.
        bool copyOfEarlier = false;
        for (int q = 0; q < p && !copyOfEarlier; ++q) {
            if (skipped[static_cast<size_t>(q)])
                continue;
            const size_t at = static_cast<size_t>(p) * n + static_cast<size_t>(q);
            const int d = distance_[at];
            if (d == 0) {
                copyOfEarlier = true;
            } else if (d == 2) {
                const int* other = beam_.row(q);
                int extraHere = -1, extraThere = -1;
                for (int c : {differing_[at].first, differing_[at].second}) {
                    if (complex[c] != 0 && other[c] == 0)
                        extraHere = c;
                    else if (complex[c] == 0 && other[c] != 0)
                        extraThere = c;
                }
                if (extraHere >= 0 && extraThere >= 0 && complex[extraHere] > 0 && Wanted(extraHere, complex[extraHere]))
                    sc.excluded.emplace_back(extraThere, other[extraThere]);
            }
        }
        if (copyOfEarlier)
            continue;
        // Candidates equal to a stored rule: the stored rules that are this
        // complex with one more selector.
        if (m.conditions == 0) {
            // Below the empty complex: the stored rules of one selector.
            sc.excluded.insert(sc.excluded.end(), storedSingles_.begin(), storedSingles_.end());
        }
        auto range = m.conditions == 0 ? decltype(storedParents_.equal_range(m.hash))()
                                       : storedParents_.equal_range(m.hash);
        for (auto it = range.first; it != range.second; ++it) {
            const int* rule = stored_.row(it->second.first);
            const int column = it->second.second;
            bool same = complex[column] == 0;
            for (int c = 0; c < columns_ && same; ++c)
                same = c == decision_ || c == column || rule[c] == complex[c];
            if (same)
                sc.excluded.emplace_back(column, rule[column]);
        }
        size_t keep = 0;
        for (const auto& e : sc.excluded)
            if (Wanted(e.first, e.second))
                sc.excluded[keep++] = e;
        sc.excluded.resize(keep);
        if (!std::is_sorted(sc.excluded.begin(), sc.excluded.end()))
            std::sort(sc.excluded.begin(), sc.excluded.end());
        sc.excluded.erase(std::unique(sc.excluded.begin(), sc.excluded.end()), sc.excluded.end());
        used[static_cast<size_t>(p)] = 1;
    }
    std::vector<int> work;
    for (int p = 0; p < beamSize; ++p)
        if (used[static_cast<size_t>(p)])
            work.push_back(p);
    if (work.size() == 1 && members_[static_cast<size_t>(work[0])].conditions == 0 &&
        members_[static_cast<size_t>(work[0])].covered == examples_ && !rootDirty_.empty()) {
        // The empty complex: its candidates stay in place from one search to
        // the next while the value orders and the stored rules of one selector
        // do; only the figures of selectors whose examples went inactive change.
        Scratch& sc = scratch_[static_cast<size_t>(work[0])];
        const size_t selectors = rootDirty_.size();
        if (rootStale_) {
            rootRuns_.clear();
            rootSeg_.assign(static_cast<size_t>(columns_) + 1, 0);
            for (int a = 0; a < columns_; ++a) {
                rootSeg_[static_cast<size_t>(a)] = static_cast<int>(rootRuns_.size());
                SpecializeMember(work[0], sc, rootRuns_, a);
            }
            rootSeg_[static_cast<size_t>(columns_)] = static_cast<int>(rootRuns_.size());
            rootStale_ = false;
            rootRunOf_.assign(selectors, -1);
            for (size_t i = 0; i < rootRuns_.size(); ++i)
                rootRunOf_[static_cast<size_t>(wantedStart_[static_cast<size_t>(rootRuns_[i].column)] + rootRuns_[i].value)] =
                    static_cast<int>(i);
        } else {
            // Columns whose exclusions changed are made again too.
            std::vector<std::pair<int, int>> changed;
            std::set_symmetric_difference(sc.excluded.begin(), sc.excluded.end(), rootExcluded_.begin(),
                                          rootExcluded_.end(), std::back_inserter(changed));
            for (const auto& e : changed)
                rootColumnStale_[static_cast<size_t>(e.first)] = 1;
            std::vector<Run> part;
            int shiftedFrom = -1;
            for (int a = 0; a < columns_; ++a) {
                if (!rootColumnStale_[static_cast<size_t>(a)])
                    continue;
                rootColumnStale_[static_cast<size_t>(a)] = 0;
                part.clear();
                SpecializeMember(work[0], sc, part, a);
                const int from = rootSeg_[static_cast<size_t>(a)];
                const int to = rootSeg_[static_cast<size_t>(a) + 1];
                for (int i = from; i < to; ++i)
                    rootRunOf_[static_cast<size_t>(wantedStart_[static_cast<size_t>(a)] + rootRuns_[static_cast<size_t>(i)].value)] = -1;
                const int delta = static_cast<int>(part.size()) - (to - from);
                if (delta == 0) {
                    std::copy(part.begin(), part.end(), rootRuns_.begin() + from);
                } else {
                    rootRuns_.erase(rootRuns_.begin() + from, rootRuns_.begin() + to);
                    rootRuns_.insert(rootRuns_.begin() + from, part.begin(), part.end());
                    for (int c = a + 1; c <= columns_; ++c)
                        rootSeg_[static_cast<size_t>(c)] += delta;
                    if (shiftedFrom < 0)
                        shiftedFrom = from;
                }
                for (int i = from; i < from + static_cast<int>(part.size()); ++i)
                    rootRunOf_[static_cast<size_t>(wantedStart_[static_cast<size_t>(a)] + rootRuns_[static_cast<size_t>(i)].value)] = i;
            }
            if (shiftedFrom >= 0)
                for (size_t i = static_cast<size_t>(shiftedFrom); i < rootRuns_.size(); ++i)
                    rootRunOf_[static_cast<size_t>(wantedStart_[static_cast<size_t>(rootRuns_[i].column)] + rootRuns_[i].value)] =
                        static_cast<int>(i);
            for (int selector : rootDirtyList_) {
                if (!rootDirty_[static_cast<size_t>(selector)])
                    continue;
                rootDirty_[static_cast<size_t>(selector)] = 0;
                const int i = rootRunOf_[static_cast<size_t>(selector)];
                if (i < 0)
                    continue;
                Figures& f = rootFigures_[static_cast<size_t>(selector)];
                RefreshFigures(baseCounts_.data() + static_cast<size_t>(selector) * static_cast<size_t>(slots_), f);
                Run& run = rootRuns_[static_cast<size_t>(i)];
                run.entropy = f.entropy;
                run.significance = f.significance;
                run.activeCovered = f.activeCovered;
                run.covered = f.covered;
            }
        }
        rootExcluded_ = sc.excluded;
        rootDirtyList_.clear();
        if (static_cast<std::int64_t>(rootRuns_.size()) <= cap_)
            return &rootRuns_;
        runs.assign(rootRuns_.begin(), rootRuns_.begin() + static_cast<std::ptrdiff_t>(cap_));
        return &runs;
    }
    // The complexes are specialised independently; their runs join in beam order.
    ++passStamp_;
    for (int p : work) {
        AssignCountTable(p, scratch_[static_cast<size_t>(p)]);
        if (PairRows(members_[static_cast<size_t>(p)], beam_.row(p)))
            SyncPairRows(beam_.row(p));
    }
    // Threads pay off only for large covers.
    std::int64_t effort = 0;
    for (int p : work) {
        const Member& m = members_[static_cast<size_t>(p)];
        effort += static_cast<std::int64_t>(m.covered) * (columns_ - m.conditions);
    }
    if (effort >= (std::int64_t(1) << 21) && work.size() > 1) {
        ParallelFor(work.size(), [&](size_t i) {
            Scratch& sc = scratch_[static_cast<size_t>(work[i])];
            sc.runs.clear();
            SpecializeMember(work[i], sc, sc.runs);
        });
        for (int p : work) {
            const std::vector<Run>& part = scratch_[static_cast<size_t>(p)].runs;
            runs.insert(runs.end(), part.begin(), part.end());
        }
    } else {
        for (int p : work)
            SpecializeMember(p, scratch_[static_cast<size_t>(p)], runs);
    }
    // The list holds at most cap_ candidates: the first ones. A complex has
    // at most one candidate per selector.
    std::int64_t total = 0;
    const std::int64_t most = static_cast<std::int64_t>(work.size()) * wantedStart_[static_cast<size_t>(columns_)];
    for (size_t i = 0; i < runs.size() && most >= cap_; ++i) {
        if (total + runs[i].count >= cap_) {
            runs[i].count = static_cast<int>(cap_ - total);
            runs.resize(runs[i].count > 0 ? i + 1 : i);
            break;
        }
        total += runs[i].count;
    }
    return &runs;
}

int Cn2Search::RunValue(const Run& run, int offset) const
{
    if (run.value > 0)
        return run.value;
    const Scratch& sc = scratch_[static_cast<size_t>(run.parent)];
    const std::vector<int>& values = activeValues_[static_cast<size_t>(run.column)];
    for (size_t r = static_cast<size_t>(-run.value); r < values.size(); ++r) {
        const int v = values[r];
        if (std::binary_search(sc.excluded.begin(), sc.excluded.end(), std::make_pair(run.column, v)))
            continue;
        if (offset == 0)
            return v;
        --offset;
    }
    return 0;
}

std::vector<BeamCandidate> Cn2Search::SpecializeBeam()
{
    std::vector<BeamCandidate> out;
    SpecializeBeam(out);
    return out;
}

void Cn2Search::SpecializeBeam(std::vector<BeamCandidate>& out)
{
    out.clear();
    for (const Run& run : *BuildRuns(runs_))
        for (int i = 0; i < run.count; ++i) {
            BeamCandidate candidate;
            candidate.parent = run.parent;
            candidate.column = run.column;
            candidate.value = RunValue(run, i);
            candidate.activeCovered = run.activeCovered;
            candidate.covered = run.covered;
            candidate.entropy = run.entropy;
            candidate.significance = run.significance;
            out.push_back(candidate);
        }
}

void Cn2Search::FindBestComplex(std::vector<int>& best)
{
    best.assign(static_cast<size_t>(columns_), 0);
    double bestEntropy = 0;
    double bestSignificance = 0;
    StartSearch();
    ComplexList accepted(columns_);
    std::vector<int> complex(static_cast<size_t>(columns_));
    std::vector<int> remaining;
    std::vector<std::pair<int, int>> picks;
    std::vector<int> parents, addedColumns;
    for (int pass = 0;; ++pass) {
        const std::vector<Run>& list = *BuildRuns(runs_);

        if (progress_ && progress_->StopRequested()) {
            stopped_ = true;
            break;
        }
        std::int64_t total = 0;
        remaining.resize(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            remaining[i] = list[i].count;
            total += list[i].count;
        }
        if (total == 0)
            break;
        picks.clear();
        ChooseChain(
            remaining, std::min<std::int64_t>(std::max(maxStar_, 1), total),
            [&](int i) { return list[static_cast<size_t>(i)].entropy; },
            [&](int i) { return list[static_cast<size_t>(i)].significance; },
            [&](int i) { picks.emplace_back(i, remaining[static_cast<size_t>(i)] - 1); });

        ComplexList next(columns_);
        // The members of the beam before last lend their storage.
        std::vector<Member>& members = spare_;
        members.resize(picks.size());
        parents.clear();
        addedColumns.clear();
        for (size_t i = 0; i < picks.size(); ++i) {
            const Run& run = list[static_cast<size_t>(picks[i].first)];
            const int value = RunValue(run, picks[i].second);
            const Member& parent = members_[static_cast<size_t>(run.parent)];
            std::copy(beam_.row(run.parent), beam_.row(run.parent) + columns_, complex.begin());
            complex[static_cast<size_t>(run.column)] = value;
            next.push_back(complex.data());
            Member& child = members[i];
            // The cover is filled when the child is specialised.
            child.parent = run.parent;
            child.column = run.column;
            child.value = value;
            child.covered = run.covered;
            child.hash = parent.hash + Mix(run.column, value);
            child.conditions = parent.conditions + 1;
            child.activeCovered = run.activeCovered;
            child.entropy = run.entropy;
            child.significance = run.significance;
            parents.push_back(run.parent);
            addedColumns.push_back(run.column);
        }
        NextDistances(next, parents, addedColumns);
        beam_ = std::move(next);
        std::swap(previous_, members_);
        std::swap(members_, spare_);

        int pick = -1;
        for (int i = 0; i < beam_.size() && pick < 0; ++i) {
            if (stored_.empty()) {
                pick = i;
                break;
            }
            bool wasAccepted = false;
            for (int j = 0; j < accepted.size() && !wasAccepted; ++j)
                wasAccepted = SameVector(accepted.row(j), beam_.row(i), columns_) != 0;
            const Member& m = members_[static_cast<size_t>(i)];
            if (!wasAccepted && !EqualsStored(m.hash, beam_.row(i), -1, 0) && m.activeCovered > 0)
                pick = i;
        }
        if (pick < 0)
            break;
        const Member& picked = members_[static_cast<size_t>(pick)];
        if (pass == 0) {
            std::copy(beam_.row(pick), beam_.row(pick) + columns_, best.begin());
            bestEntropy = picked.entropy;
            bestSignificance = picked.significance;
        } else if (picked.entropy <= bestEntropy && picked.significance >= options_.significanceThreshold &&
                   picked.significance > bestSignificance) {
            std::copy(beam_.row(pick), beam_.row(pick) + columns_, best.begin());
            bestEntropy = picked.entropy;
            bestSignificance = picked.significance;
            accepted.push_back(beam_.row(pick));
        }
        if (beam_.empty() || CannotImprove(bestSignificance))
            break;
    }
}

bool Cn2Search::CannotImprove(double bestSignificance)
{
    // Later passes only add selectors to the complexes of the beam, so they
    // cover subsets of its covers. Over a set of examples, significance
    // (2 x the divergence of its decisions from the table's) is largest for
    // examples of a single decision, where it is pureSignificance_ of that
    // decision; a set that mixes decisions stays below the largest of those
    // of its decisions by far more than rounding can make up. A complex
    // that covers nothing has significance 0.
    const double threshold = options_.significanceThreshold;
    const auto hopeless = [&](double s) { return !(s > bestSignificance && s >= threshold); };
    if (!hopeless(0))
        return false;
    bool allHopeless = true;
    for (size_t j = 1; j < pureSignificance_.size() && allHopeless; ++j)
        allHopeless = classCounts_[j] == 0 || hopeless(pureSignificance_[j]);
    if (allHopeless)
        return true;
    const size_t slots = static_cast<size_t>(slots_);
    for (Member& m : members_) {
        if (m.covered == 0)
            continue;
        if (m.conditions == 0)
            return false;
        const int from = m.conditions == 1 ? wantedStart_[static_cast<size_t>(m.column)] : 0;
        if (m.conditions == 1 && m.value > 0 && from + m.value < wantedStart_[static_cast<size_t>(m.column) + 1]) {
            // One selector: its counts over every example are kept.
            const int* row = baseCounts_.data() + static_cast<size_t>(from + m.value) * slots;
            for (size_t j = 1; j < pureSignificance_.size(); ++j)
                if (row[2 * j] + row[2 * j + 1] > 0 && !hopeless(pureSignificance_[j]))
                    return false;
            continue;
        }
        FillCover(m);
        for (int k : m.cover)
            if (!hopeless(pureSignificance_[static_cast<size_t>(key_[static_cast<size_t>(k)] >> 1)]))
                return false;
    }
    return true;
}

RuleList LearnCn2(const Dataset& data, const TableOptions& options, MessageSink&, Progress* progress)
{
    const int columns = data.columns();
    const int examples = data.rows();
    RuleList rules(columns);
    // A dataset without examples (a split's empty part) still gets its
    // default rule, whose decision is then unknown.
    if (columns <= 0)
        return rules;
    const auto stop = [columns, progress]() {
        if (progress)
            progress->MarkStopped();
        return RuleList(columns);
    };
    ProgressMeter meter(progress, examples);
    if (!meter.Step(0))
        return stop();
    Cn2Search search(data, options);
    search.setProgress(progress);
    const CoverageIndex& index = search.index();
    const int defaultDecision = MajorityDecision(index, index.all());
    std::vector<int> best;
    ExampleSet cover;
    bool found = true;
    while (found && rules.size() < examples && search.activeCount() > 0) {
        search.FindBestComplex(best);
        if (search.stopped())
            return stop();
        found = ConditionCount(best.data(), columns, data.decisionColumn()) >= 1;
        if (!found)
            break;
        index.Cover(best.data(), cover);
        search.Deactivate(cover);
        StoreLearnedRule(rules, best.data(), 0, index, options);
        // Later searches compare with the rule as stored, after any dropping.
        search.AddStoredRule(rules.row(rules.size() - 1));
        if (!meter.Step(examples - search.activeCount()))
            return stop();
    }
    std::vector<int> empty(static_cast<size_t>(columns), 0);
    StoreLearnedRule(rules, empty.data(), defaultDecision, index, options);
    meter.Finish();
    return rules;
}

}  // namespace veltrane
