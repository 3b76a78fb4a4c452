#include "veltrane/algorithms/consistency.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "veltrane/model/coded.h"
#include "veltrane/model/messages.h"
#include "veltrane/model/text_out.h"

namespace veltrane {

namespace {

uint64_t RowHash(const int* row, int columns, int decision)
{
    uint64_t h = 1469598103934665603ull;
    for (int c = 0; c < columns; ++c) {
        if (c == decision)
            continue;
        h ^= static_cast<uint32_t>(row[c]);
        h *= 1099511628211ull;
        h ^= h >> 29;
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 33);
}

// Whether two rows hold the same values outside the decision column, and
// their order when they do not.
int CompareRows(const int* a, const int* b, int columns, int decision)
{
    for (int c = 0; c < columns; ++c) {
        if (c == decision || a[c] == b[c])
            continue;
        return a[c] < b[c] ? -1 : 1;
    }
    return 0;
}

}  // namespace

ConsistencyResult CheckConsistency(dTable& table, Progress* progress)
{
    ConsistencyResult result;
    ProgressMeter meter(progress, 2 * static_cast<std::int64_t>(table.exampleCount));
    if (!meter.Step(0)) {
        result.stopped = true;
        return result;
    }
    const int n = table.exampleCount;
    const int columns = table.attributeCount;
    const int decision = table.decisionIndex;
    result.conflicts.assign(static_cast<size_t>(n), 0);
    auto decisionOf = [&](int k) { return table.row(k)[decision]; };
    // Whether a row holds an unknown value, and whether it holds a known one,
    // outside the decision column.
    auto kinds = [&](int k, bool& unknown, bool& known) {
        const int* r = table.row(k);
        unknown = known = false;
        for (int c = 0; c < columns; ++c) {
            if (c == decision)
                continue;
            if (r[c] == 0)
                unknown = true;
            else
                known = true;
        }
    };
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
    std::vector<std::pair<int, int>> repeats;  // (first row of the group, row)
    bool unknownRowsToScan = false;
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
        for (int k = 0; k < n; ++k) {
            if (!meter.Step(k))
                return stop();
            bool unknown, known;
            kinds(k, unknown, known);
            // A row without a known value covers nothing.
            if (unknown || !known) {
                unknownRowsToScan = unknownRowsToScan || (unknown && known);
                continue;
            }
            const int* r = table.row(k);
            const uint64_t h = RowHash(r, columns, decision);
            const unsigned char tag = static_cast<unsigned char>((h >> 57) | 0x80);
            for (size_t i = h & mask;; i = (i + 1) & mask) {
                if (tags[i] == 0) {
                    tags[i] = tag;
                    heads[i] = k;
                    break;
                }
                if (tags[i] == tag && CompareRows(r, table.row(heads[i]), columns, decision) == 0) {
                    repeats.emplace_back(heads[i], k);
                    break;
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
                    ++q;
                }
            }
        }
        std::vector<std::pair<int, int>>().swap(repeats);
        std::sort(groupPairs.begin(), groupPairs.end());
    }

    // A row with unknown values covers the later rows that hold each of its
    // known values. They are found from the rows holding each value: a short
    // list is scanned whole; when every list is long, bit sets of the lists
    // are intersected a word of 64 rows at a time.
    struct Posting {
        std::vector<int> rows;
        size_t bitset = SIZE_MAX;  // offset in `bits`, for a long list
    };
    std::vector<std::vector<Posting>> rowsWith;
    std::vector<uint64_t> bits;
    const size_t words = (static_cast<size_t>(n) + 63) / 64;
    const size_t longList = std::max<size_t>(words, 64);
    if (unknownRowsToScan) {
        rowsWith.resize(static_cast<size_t>(columns));
        for (int k = 0; k < n; ++k) {
            const int* r = table.row(k);
            for (int c = 0; c < columns; ++c) {
                if (c == decision || r[c] <= 0)
                    continue;
                auto& lists = rowsWith[static_cast<size_t>(c)];
                if (static_cast<size_t>(r[c]) >= lists.size())
                    lists.resize(static_cast<size_t>(r[c]) + 1);
                lists[static_cast<size_t>(r[c])].rows.push_back(k);
            }
        }
        // At most 64 lists per column are long, so the bit sets stay within
        // 64 x columns x words words; beyond a bound every list is scanned.
        size_t count = 0;
        for (auto& lists : rowsWith)
            for (auto& list : lists)
                count += list.rows.size() >= longList ? 1 : 0;
        if (count * words <= (size_t{1} << 24)) {
            bits.assign(count * words, 0);
            size_t next = 0;
            for (auto& lists : rowsWith)
                for (auto& list : lists) {
                    if (list.rows.size() < longList)
                        continue;
                    list.bitset = next;
                    next += words;
                    for (int k : list.rows)
                        bits[list.bitset + static_cast<size_t>(k) / 64] |= uint64_t{1} << (k % 64);
                }
        }
    }
    std::vector<const Posting*> known;

    // The pairs in the order of the first row, then of the second: each row
    // takes its pairs from its group or from the scan, never from both.
    auto conflict = [&](int i, int j) {
        result.pairs.emplace_back(i, j);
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
        if (!unknownRowsToScan)
            continue;
        bool unknown, anyKnown;
        kinds(i, unknown, anyKnown);
        if (!unknown || !anyKnown)
            continue;
        const int* ri = table.row(i);
        const int di = ri[decision];
        known.clear();
        for (int c = 0; c < columns; ++c)
            if (c != decision && ri[c] != 0)
                known.push_back(&rowsWith[static_cast<size_t>(c)][static_cast<size_t>(ri[c])]);
        std::sort(known.begin(), known.end(),
                  [](const Posting* a, const Posting* b) { return a->rows.size() < b->rows.size(); });
        if (known.front()->bitset == SIZE_MAX) {
            const std::vector<int>& shortest = known.front()->rows;
            for (auto it = std::upper_bound(shortest.begin(), shortest.end(), i); it != shortest.end(); ++it) {
                const int* rj = table.row(*it);
                if (rj[decision] != di && Covers(ri, rj, columns, decision))
                    conflict(i, *it);
            }
            continue;
        }
        const size_t first = static_cast<size_t>(i + 1);
        for (size_t w = first / 64; w < words; ++w) {
            uint64_t match = w == first / 64 ? ~uint64_t{0} << (first % 64) : ~uint64_t{0};
            for (size_t k = 0; k < known.size() && match != 0; ++k)
                match &= bits[known[k]->bitset + w];
            while (match != 0) {
                const int j = static_cast<int>(w * 64) + std::countr_zero(match);
                match &= match - 1;
                if (decisionOf(j) != di)
                    conflict(i, j);
            }
        }
    }
    meter.Finish();
    table.inconsistent = !result.pairs.empty();
    if (result.pairs.empty())
        return result;
    result.block = text::kConflictsHeader;
    result.block += "!\r\n";
    for (auto [i, j] : result.pairs)
        AppendFormat(result.block, text::kConflictLine, i + 1, j + 1);
    result.block += "!\r\n";
    return result;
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
