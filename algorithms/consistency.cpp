#include "veltrane/algorithms/consistency.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "veltrane/model/coded.h"
#include "veltrane/model/messages.h"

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
    return h;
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
    ProgressMeter meter(progress, table.exampleCount);
    if (!meter.Step(0)) {
        result.stopped = true;
        return result;
    }
    const int n = table.exampleCount;
    const int columns = table.attributeCount;
    const int decision = table.decisionIndex;
    result.conflicts.assign(static_cast<size_t>(n), 0);
    auto decisionOf = [&](int k) { return table.row(k)[decision]; };

    std::vector<char> withUnknown(static_cast<size_t>(n), 0);
    std::vector<char> anyKnown(static_cast<size_t>(n), 0);
    bool unknownRowsToScan = false;
    for (int k = 0; k < n; ++k) {
        const int* r = table.row(k);
        for (int c = 0; c < columns; ++c) {
            if (c == decision)
                continue;
            if (r[c] == 0)
                withUnknown[static_cast<size_t>(k)] = 1;
            else
                anyKnown[static_cast<size_t>(k)] = 1;
        }
        if (withUnknown[static_cast<size_t>(k)] && anyKnown[static_cast<size_t>(k)])
            unknownRowsToScan = true;
    }

    // A row without unknown values covers exactly the rows equal to it outside
    // the decision column. Those rows form groups, each in example order; in a
    // group, skip[p] is the next place whose decision differs from place p's,
    // so that runs of equal decisions are stepped over and the work follows
    // the number of conflicts, not the square of the group size.
    std::vector<int> grouped;
    grouped.reserve(static_cast<size_t>(n));
    std::vector<uint64_t> hash(static_cast<size_t>(n), 0);
    for (int k = 0; k < n; ++k) {
        if (withUnknown[static_cast<size_t>(k)])
            continue;
        hash[static_cast<size_t>(k)] = RowHash(table.row(k), columns, decision);
        grouped.push_back(k);
    }
    std::sort(grouped.begin(), grouped.end(), [&](int a, int b) {
        if (hash[static_cast<size_t>(a)] != hash[static_cast<size_t>(b)])
            return hash[static_cast<size_t>(a)] < hash[static_cast<size_t>(b)];
        int order = CompareRows(table.row(a), table.row(b), columns, decision);
        return order != 0 ? order < 0 : a < b;
    });
    const int m = static_cast<int>(grouped.size());
    std::vector<int> place(static_cast<size_t>(n), -1);
    std::vector<int> groupEnd(static_cast<size_t>(m), m);
    std::vector<int> skip(static_cast<size_t>(m), m);
    for (int p = m - 1; p >= 0; --p) {
        const int k = grouped[static_cast<size_t>(p)];
        place[static_cast<size_t>(k)] = p;
        if (p + 1 < m) {
            const int next = grouped[static_cast<size_t>(p) + 1];
            bool same = hash[static_cast<size_t>(k)] == hash[static_cast<size_t>(next)] &&
                        CompareRows(table.row(k), table.row(next), columns, decision) == 0;
            if (same) {
                groupEnd[static_cast<size_t>(p)] = groupEnd[static_cast<size_t>(p) + 1];
                skip[static_cast<size_t>(p)] =
                    decisionOf(next) != decisionOf(k) ? p + 1 : skip[static_cast<size_t>(p) + 1];
            } else {
                groupEnd[static_cast<size_t>(p)] = p + 1;
                skip[static_cast<size_t>(p)] = p + 1;
            }
        }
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

    auto conflict = [&](int i, int j) {
        result.pairs.emplace_back(i, j);
        result.conflicts[static_cast<size_t>(i)] = 1;
        result.conflicts[static_cast<size_t>(j)] = 1;
    };
    for (int i = 0; i < n; ++i) {
        if (!meter.Step(i)) {
            result = ConsistencyResult();
            result.stopped = true;
            return result;
        }
        if (!anyKnown[static_cast<size_t>(i)])
            continue;
        const int* ri = table.row(i);
        const int di = ri[decision];
        if (!withUnknown[static_cast<size_t>(i)]) {
            const int p = place[static_cast<size_t>(i)];
            const int end = groupEnd[static_cast<size_t>(p)];
            for (int q = p + 1; q < end;) {
                const int j = grouped[static_cast<size_t>(q)];
                if (decisionOf(j) == di) {
                    q = skip[static_cast<size_t>(q)];
                    continue;
                }
                conflict(i, j);
                ++q;
            }
            continue;
        }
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
    table.AppendHeader(out);
    std::string line;
    ProgressMeter meter(progress, table.exampleCount);
    for (int k = 0; k < table.exampleCount; ++k) {
        if (!meter.Step(k))
            return std::string();
        if (static_cast<size_t>(k) < conflicts.size() && conflicts[static_cast<size_t>(k)])
            continue;
        table.ExampleText(line, k, true, true);
        out += line;
    }
    meter.Finish();
    return out;
}

}  // namespace veltrane
