#include "veltrane/algorithms/cn2.h"

#include <algorithm>
#include <cmath>

#include "veltrane/algorithms/aq.h"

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

int LargestDecisionCode(const dTable& table)
{
    int largest = 0;
    if (table.decisionIndex >= 0 && table.decisionIndex < static_cast<int>(table.valueLists.size()))
        largest = table.valueLists[static_cast<size_t>(table.decisionIndex)].size();
    for (int k = 0; k < table.exampleCount; ++k)
        largest = std::max(largest, table.code(k, table.decisionIndex));
    return largest;
}

}  // namespace

std::vector<int> ClassCounts(const dTable& table)
{
    std::vector<int> counts(static_cast<size_t>(LargestDecisionCode(table)) + 1, 0);
    for (int k = 0; k < table.exampleCount; ++k)
        ++counts[static_cast<size_t>(std::max(table.code(k, table.decisionIndex), 0))];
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
std::vector<std::pair<int, int>> CountDecisions(const dTable& table, const int* complex,
                                                const std::vector<char>* active, int& n)
{
    std::vector<int> counts(static_cast<size_t>(LargestDecisionCode(table)) + 1, 0);
    n = 0;
    for (int k = 0; k < table.exampleCount; ++k) {
        if (active && !(*active)[static_cast<size_t>(k)])
            continue;
        if (!Covers(complex, table.row(k), table.attributeCount, table.decisionIndex))
            continue;
        ++n;
        const int j = table.code(k, table.decisionIndex);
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

double Entropy(const dTable& table, const int* complex, const std::vector<char>& active)
{
    int n = 0;
    auto pairs = CountDecisions(table, complex, &active, n);
    return EntropyOfCounts(pairs, n);
}

double Significance(const dTable& table, const int* complex, const std::vector<int>& classCounts)
{
    int n = 0;
    auto pairs = CountDecisions(table, complex, nullptr, n);
    return SignificanceOfCounts(pairs, n, classCounts, table.exampleCount);
}

int MajorityDecision(const dTable& table, const ExampleSet& selection)
{
    std::vector<int> counts(static_cast<size_t>(LargestDecisionCode(table)) + 1, 0);
    int result = 0;
    int largest = 0;
    for (int k = selection.next(0); k >= 0; k = selection.next(k + 1)) {
        const int j = table.code(k, table.decisionIndex);
        if (j <= 0)
            continue;
        if (++counts[static_cast<size_t>(j)] > largest) {
            largest = counts[static_cast<size_t>(j)];
            result = j;
        }
    }
    return result;
}

std::vector<int> ChooseBeam(const std::vector<double>& entropy, const std::vector<double>& significance, int maxStar)
{
    const int count = static_cast<int>(entropy.size());
    const int places = std::min(std::max(maxStar, 1), count);
    std::vector<char> chosen(static_cast<size_t>(count), 0);
    std::vector<int> beam;
    beam.reserve(static_cast<size_t>(places));
    // chain holds the successive current choices of the scan. Taking the
    // last one out leaves the scan as it stood just before reaching it, so
    // the next place's scan goes on from there instead of starting over.
    std::vector<int> chain;
    int resume = 0;
    for (int place = 0; place < places; ++place) {
        int i = resume;
        if (chain.empty()) {
            while (chosen[static_cast<size_t>(i)])
                ++i;
            chain.push_back(i++);
        }
        for (; i < count; ++i) {
            if (chosen[static_cast<size_t>(i)])
                continue;
            const size_t cur = static_cast<size_t>(chain.back());
            if (entropy[static_cast<size_t>(i)] <= entropy[cur] && significance[static_cast<size_t>(i)] >= significance[cur])
                chain.push_back(i);
        }
        const int pick = chain.back();
        chain.pop_back();
        chosen[static_cast<size_t>(pick)] = 1;
        beam.push_back(pick);
        resume = pick + 1;
    }
    return beam;
}

Cn2Search::Cn2Search(const dTable& table, const TableOptions& options)
    : table_(table),
      options_(options),
      index_(table),
      columns_(table.attributeCount),
      decision_(table.decisionIndex),
      examples_(table.exampleCount),
      maxStar_(EffectiveMaxStar(table)),
      stored_(table.attributeCount),
      beam_(table.attributeCount)
{
    // 64-bit: the cap overflows an int already at a few thousand examples.
    cap_ = std::int64_t(3) * columns_ * std::int64_t(examples_) * std::int64_t(examples_);
    classCounts_ = ClassCounts(table);
    active_.assign(static_cast<size_t>(examples_), 1);
    activeCount_ = examples_;
    std::vector<int> largestCode(static_cast<size_t>(columns_), 0);
    for (int a = 0; a < columns_ && a < static_cast<int>(table.valueLists.size()); ++a)
        largestCode[static_cast<size_t>(a)] = table.valueLists[static_cast<size_t>(a)].size();
    for (int k = 0; k < examples_; ++k)
        for (int a = 0; a < columns_; ++a)
            largestCode[static_cast<size_t>(a)] = std::max(largestCode[static_cast<size_t>(a)], table.code(k, a));
    int largest = 0;
    wantedStart_.assign(static_cast<size_t>(columns_) + 1, 0);
    for (int a = 0; a < columns_; ++a) {
        largest = std::max(largest, largestCode[static_cast<size_t>(a)]);
        wantedStart_[static_cast<size_t>(a) + 1] = wantedStart_[static_cast<size_t>(a)] + largestCode[static_cast<size_t>(a)] + 1;
    }
    valueWanted_.assign(static_cast<size_t>(wantedStart_[static_cast<size_t>(columns_)]), 0);

    index_.BuildColumnCodes();
    slots_ = 2 * static_cast<int>(classCounts_.size());
    counts_.assign(static_cast<size_t>(largest + 1) * static_cast<size_t>(slots_), 0);
    baseCounts_.assign(static_cast<size_t>(wantedStart_[static_cast<size_t>(columns_)]) * static_cast<size_t>(slots_), 0);
    key_.resize(static_cast<size_t>(examples_));
    for (int k = 0; k < examples_; ++k) {
        const int* row = table_.row(k);
        key_[static_cast<size_t>(k)] = 2 * std::max(row[decision_], 0) + 1;
        for (int a = 0; a < columns_; ++a)
            ++baseCounts_[static_cast<size_t>(wantedStart_[static_cast<size_t>(a)] + std::max(row[a], 0)) *
                              static_cast<size_t>(slots_) +
                          static_cast<size_t>(key_[static_cast<size_t>(k)])];
    }
    // With few values in all, the counts of every pair of selectors are kept
    // too, so that a complex of one selector needs no counting pass either.
    const size_t selectors = static_cast<size_t>(wantedStart_[static_cast<size_t>(columns_)]);
    const size_t pairCells = selectors * selectors * static_cast<size_t>(slots_);
    const size_t upkeep = static_cast<size_t>(columns_) * static_cast<size_t>(columns_);
    if (pairCells <= (size_t(1) << 23) && upkeep <= 4096) {
        pairCounts_.assign(pairCells, 0);
        std::vector<size_t> at(static_cast<size_t>(columns_));
        for (int k = 0; k < examples_; ++k) {
            const int* row = table_.row(k);
            for (int a = 0; a < columns_; ++a)
                at[static_cast<size_t>(a)] = static_cast<size_t>(wantedStart_[static_cast<size_t>(a)] + std::max(row[a], 0));
            const size_t slot = static_cast<size_t>(key_[static_cast<size_t>(k)]);
            for (int b = 0; b < columns_; ++b) {
                int* base = pairCounts_.data() + at[static_cast<size_t>(b)] * selectors * static_cast<size_t>(slots_) + slot;
                for (int a = 0; a < columns_; ++a)
                    ++base[at[static_cast<size_t>(a)] * static_cast<size_t>(slots_)];
            }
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
    for (int k = covered.next(0); k >= 0; k = covered.next(k + 1)) {
        if (active_[static_cast<size_t>(k)]) {
            active_[static_cast<size_t>(k)] = 0;
            --activeCount_;
            // The example moves from its decision's active slot to the other one.
            const int* row = table_.row(k);
            const int activeSlot = key_[static_cast<size_t>(k)]--;
            for (int a = 0; a < columns_; ++a) {
                int* cell = baseCounts_.data() +
                            static_cast<size_t>(wantedStart_[static_cast<size_t>(a)] + std::max(row[a], 0)) *
                                static_cast<size_t>(slots_);
                --cell[activeSlot];
                ++cell[activeSlot - 1];
            }
            if (pairCounts_.empty())
                continue;
            const size_t selectors = static_cast<size_t>(wantedStart_[static_cast<size_t>(columns_)]);
            const size_t slots = static_cast<size_t>(slots_);
            for (int b = 0; b < columns_; ++b) {
                int* base = pairCounts_.data() +
                            static_cast<size_t>(wantedStart_[static_cast<size_t>(b)] + std::max(row[b], 0)) * selectors * slots;
                for (int a = 0; a < columns_; ++a) {
                    int* cell = base + static_cast<size_t>(wantedStart_[static_cast<size_t>(a)] + std::max(row[a], 0)) * slots;
                    --cell[activeSlot];
                    ++cell[activeSlot - 1];
                }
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

void Cn2Search::StartSearch()
{
    beam_ = ComplexList(columns_);
    beam_.push_zero();
    beamCovers_.assign(1, {});
    beamCovers_[0].resize(static_cast<size_t>(examples_));
    for (int k = 0; k < examples_; ++k)
        beamCovers_[0][static_cast<size_t>(k)] = k;
    beamHash_.assign(1, 0);

    // The values each column shows among the active examples, in the order
    // they first appear in the table. The counts say how many there are, so
    // the walk over a column's active examples ends once it has met them all.
    std::fill(valueWanted_.begin(), valueWanted_.end(), 0);
    activeValues_.assign(static_cast<size_t>(columns_), {});
    activeList_.clear();
    for (int k = 0; k < examples_; ++k)
        if (active_[static_cast<size_t>(k)])
            activeList_.push_back(k);
    for (int a = 0; a < columns_; ++a) {
        if (a == decision_)
            continue;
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
        std::vector<int>& values = activeValues_[static_cast<size_t>(a)];
        for (size_t i = 0; i < activeList_.size() && static_cast<int>(values.size()) < needed; ++i) {
            const int v = codes[activeList_[i]];
            if (v > 0 && !wanted[v]) {
                wanted[v] = 1;
                values.push_back(v);
            }
        }
    }
}

void Cn2Search::SetBeam(const ComplexList& beam)
{
    beam_ = beam;
    beamCovers_.assign(static_cast<size_t>(beam.size()), {});
    beamHash_.assign(static_cast<size_t>(beam.size()), 0);
    for (int i = 0; i < beam.size(); ++i) {
        for (int k = 0; k < examples_; ++k)
            if (Covers(beam.row(i), table_.row(k), columns_, decision_))
                beamCovers_[static_cast<size_t>(i)].push_back(k);
        beamHash_[static_cast<size_t>(i)] = HashOf(beam.row(i));
    }
}

void Cn2Search::CandidateComplex(const BeamCandidate& candidate, int* out) const
{
    std::copy(beam_.row(candidate.parent), beam_.row(candidate.parent) + columns_, out);
    out[candidate.column] = candidate.value;
}

void Cn2Search::Figures(const int* row, BeamCandidate& out)
{
    // row: per decision code j the covered examples of j, inactive at 2j and active at 2j + 1.
    pairsAll_.clear();
    pairsActive_.clear();
    int count = row[0] + row[1];
    int activeCovered = row[1];
    const int codes = slots_ / 2;
    for (int j = 1; j < codes; ++j) {
        const int active = row[2 * j + 1];
        const int all = row[2 * j] + active;
        count += all;
        activeCovered += active;
        if (all > 0)
            pairsAll_.emplace_back(j, all);
        if (active > 0)
            pairsActive_.emplace_back(j, active);
    }
    out.activeCovered = activeCovered;
    out.covered = count;
    out.entropy = EntropyOfCounts(pairsActive_, activeCovered);
    out.significance = SignificanceOfCounts(pairsAll_, count, classCounts_, examples_);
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
    const int beamSize = beam_.size();
    std::vector<char> skipped(static_cast<size_t>(beamSize), 0);
    std::vector<std::pair<int, int>> duplicates;
    std::vector<int> duplicateValues;
    for (int p = 0; p < beamSize; ++p) {
        const int* complex = beam_.row(p);
        if (EqualsStored(beamHash_[static_cast<size_t>(p)], complex, -1, 0)) {
            skipped[static_cast<size_t>(p)] = 1;
            continue;
        }
        // A candidate of this complex equals one of an earlier complex q
        // exactly when the two complexes differ by one selector each: then
        // adding q's extra selector here gives what adding this complex's
        // extra selector to q gave before.
        duplicates.clear();
        bool copyOfEarlier = false;
        for (int q = 0; q < p && !copyOfEarlier; ++q) {
            if (skipped[static_cast<size_t>(q)])
                continue;
            const int* other = beam_.row(q);
            int differences = 0, extraHere = -1, extraThere = -1;
            for (int c = 0; c < columns_ && differences <= 2; ++c) {
                if (c == decision_ || complex[c] == other[c])
                    continue;
                ++differences;
                if (complex[c] != 0 && other[c] == 0)
                    extraHere = c;
                else if (complex[c] == 0 && other[c] != 0)
                    extraThere = c;
            }
            if (differences == 0)
                copyOfEarlier = true;
            else if (differences == 2 && extraHere >= 0 && extraThere >= 0 && complex[extraHere] > 0 &&
                     Wanted(extraHere, complex[extraHere]))
                duplicates.emplace_back(extraThere, other[extraThere]);
        }
        if (copyOfEarlier)
            continue;
        const std::vector<int>& covered = beamCovers_[static_cast<size_t>(p)];
        // The empty complex covers every example, and a complex of one
        // selector the examples with its value: their counts are kept up to date.
        int conditions = 0, only = -1;
        for (int c = 0; c < columns_; ++c)
            if (c != decision_ && complex[c] != 0) {
                ++conditions;
                only = c;
            }
        const bool empty = conditions == 0 && static_cast<int>(covered.size()) == examples_;
        const size_t slots = static_cast<size_t>(slots_);
        const size_t selectors = static_cast<size_t>(wantedStart_[static_cast<size_t>(columns_)]);
        const int* pairRows = nullptr;
        if (conditions == 1 && complex[only] > 0 && !pairCounts_.empty() &&
            wantedStart_[static_cast<size_t>(only)] + complex[only] < wantedStart_[static_cast<size_t>(only) + 1])
            pairRows = pairCounts_.data() +
                       static_cast<size_t>(wantedStart_[static_cast<size_t>(only)] + complex[only]) * selectors * slots;
        const bool kept = empty || pairRows;
        for (int a = 0; a < columns_; ++a) {
            if (a == decision_ || complex[a] != 0)
                continue;
            const std::vector<int>& values = activeValues_[static_cast<size_t>(a)];
            if (values.empty())
                continue;
            // One pass over the cover counts every value of column a by decision and activity.
            const int* codes = index_.columnCodes(a);
            const int largest = wantedStart_[static_cast<size_t>(a) + 1] - wantedStart_[static_cast<size_t>(a)] - 1;
            const int* rows = counts_.data();
            if (empty) {
                rows = baseCounts_.data() + static_cast<size_t>(wantedStart_[static_cast<size_t>(a)]) * slots;
            } else if (pairRows) {
                rows = pairRows + static_cast<size_t>(wantedStart_[static_cast<size_t>(a)]) * slots;
            } else {
                int* cells = counts_.data();
                const int* key = key_.data();
                for (int k : covered)
                    ++cells[static_cast<size_t>(std::max(codes[k], 0)) * slots + static_cast<size_t>(key[k])];
            }

            duplicateValues.clear();
            for (const auto& [column, value] : duplicates)
                if (column == a)
                    duplicateValues.push_back(value);
            bool full = false;
            for (int v : values) {
                if (static_cast<std::int64_t>(out.size()) >= cap_) {
                    full = true;
                    break;
                }
                if (!duplicateValues.empty() &&
                    std::find(duplicateValues.begin(), duplicateValues.end(), v) != duplicateValues.end())
                    continue;
                if (EqualsStored(beamHash_[static_cast<size_t>(p)] + Mix(a, v), complex, a, v))
                    continue;
                BeamCandidate candidate;
                candidate.parent = p;
                candidate.column = a;
                candidate.value = v;
                Figures(rows + static_cast<size_t>(v) * slots, candidate);
                out.push_back(candidate);
            }
            if (!kept) {
                // Clear the scratch rows: cell by cell for a small cover, whole otherwise.
                const size_t cells = static_cast<size_t>(largest + 1) * slots;
                if (covered.size() * 4 < cells) {
                    for (int k : covered)
                        counts_[static_cast<size_t>(std::max(codes[k], 0)) * slots +
                                static_cast<size_t>(key_[static_cast<size_t>(k)])] = 0;
                } else {
                    std::fill(counts_.begin(), counts_.begin() + static_cast<std::ptrdiff_t>(cells), 0);
                }
            }
            if (full)
                return;
        }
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
    std::vector<double> entropy, significance;
    for (int pass = 0;; ++pass) {
        std::vector<BeamCandidate>& candidates = candidates_;
        SpecializeBeam(candidates);

        if (progress_ && progress_->StopRequested()) {
            stopped_ = true;
            break;
        }
        if (candidates.empty())
            break;
        entropy.resize(candidates.size());
        significance.resize(candidates.size());
        for (size_t i = 0; i < candidates.size(); ++i) {
            entropy[i] = candidates[i].entropy;
            significance[i] = candidates[i].significance;
        }
        std::vector<int> chosen = ChooseBeam(entropy, significance, maxStar_);

        ComplexList next(columns_);
        std::vector<std::vector<int>> covers(chosen.size());
        std::vector<uint64_t> hashes(chosen.size());
        std::vector<BeamCandidate> figures(chosen.size());
        for (size_t i = 0; i < chosen.size(); ++i) {
            const BeamCandidate& c = candidates[static_cast<size_t>(chosen[i])];
            CandidateComplex(c, complex.data());
            next.push_back(complex.data());
            const int* codes = index_.columnCodes(c.column);
            const std::vector<int>& from = beamCovers_[static_cast<size_t>(c.parent)];
            std::vector<int>& to = covers[i];
            if (static_cast<int>(from.size()) == examples_) {
                // Below a complex that covers everything: the examples of the value.
                to.reserve(static_cast<size_t>(c.covered));
                index_.AppendExamples(c.column, c.value, to);
            } else {
                to.resize(static_cast<size_t>(c.covered));
                int* out = to.data();
                for (int k : from)
                    if (codes[k] == c.value)
                        *out++ = k;
            }
            hashes[i] = beamHash_[static_cast<size_t>(c.parent)] + Mix(c.column, c.value);
            figures[i] = c;
        }
        beam_ = std::move(next);
        beamCovers_ = std::move(covers);
        beamHash_ = std::move(hashes);

        int pick = -1;
        for (int i = 0; i < beam_.size() && pick < 0; ++i) {
            if (stored_.empty()) {
                pick = i;
                break;
            }
            bool wasAccepted = false;
            for (int j = 0; j < accepted.size() && !wasAccepted; ++j)
                wasAccepted = SameVector(accepted.row(j), beam_.row(i), columns_) != 0;
            if (!wasAccepted && !EqualsStored(beamHash_[static_cast<size_t>(i)], beam_.row(i), -1, 0) &&
                figures[static_cast<size_t>(i)].activeCovered > 0)
                pick = i;
        }
        if (pick < 0)
            break;
        const BeamCandidate& picked = figures[static_cast<size_t>(pick)];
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
        if (beam_.empty())
            break;
    }
}

RuleList LearnCn2(const dTable& table, const TableOptions& options, MessageSink&, Progress* progress)
{
    RuleList rules(table.attributeCount);
    // A table without examples (a split's empty part) still gets its default
    // rule, whose decision is then unknown.
    if (table.attributeCount <= 0 || table.exampleCount < 0)
        return rules;
    const auto stop = [&table, progress]() {
        if (progress)
            progress->MarkStopped();
        return RuleList(table.attributeCount);
    };
    ProgressMeter meter(progress, table.exampleCount);
    if (!meter.Step(0))
        return stop();
    Cn2Search search(table, options);
    search.setProgress(progress);
    const CoverageIndex& index = search.index();
    const int defaultDecision = MajorityDecision(table, index.all());
    std::vector<int> best;
    ExampleSet cover;
    bool found = true;
    while (found && rules.size() < table.exampleCount && search.activeCount() > 0) {
        search.FindBestComplex(best);
        if (search.stopped())
            return stop();
        found = ConditionCount(best.data(), table.attributeCount, table.decisionIndex) >= 1;
        if (!found)
            break;
        index.Cover(best.data(), cover);
        search.Deactivate(cover);
        StoreLearnedRule(rules, best.data(), 0, index, options);
        // Later searches compare with the rule as stored, after any dropping.
        search.AddStoredRule(rules.row(rules.size() - 1));
        if (!meter.Step(table.exampleCount - search.activeCount()))
            return stop();
    }
    std::vector<int> empty(static_cast<size_t>(table.attributeCount), 0);
    StoreLearnedRule(rules, empty.data(), defaultDecision, index, options);
    meter.Finish();
    return rules;
}

}  // namespace veltrane
