#include "algorithms/consistency.h"

#include <algorithm>
#include <cstdint>

#include "model/coded.h"
#include "model/messages.h"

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

}  // namespace

ConsistencyResult CheckConsistency(dTable& table)
{
    ConsistencyResult result;
    table.inconsistent = false;
    const int n = table.exampleCount;
    const int columns = table.attributeCount;
    const int decision = table.decisionIndex;
    result.conflicts.assign(static_cast<size_t>(n), 0);

    // Rows without unknown values can only cover identical rows, so those are
    // found through groups of equal hashes; a row with unknown values is
    // compared with every later row.
    std::vector<char> withUnknown(static_cast<size_t>(n), 0);
    std::vector<char> anyKnown(static_cast<size_t>(n), 0);
    std::vector<std::pair<uint64_t, int>> order;
    order.reserve(static_cast<size_t>(n));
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
        if (!withUnknown[static_cast<size_t>(k)])
            order.emplace_back(RowHash(r, columns, decision), k);
    }
    std::sort(order.begin(), order.end());
    // For each row without unknowns: its position in order, to walk its group.
    std::vector<int> place(static_cast<size_t>(n), -1);
    for (size_t p = 0; p < order.size(); ++p)
        place[static_cast<size_t>(order[p].second)] = static_cast<int>(p);

    std::vector<int> partners;
    for (int i = 0; i < n; ++i) {
        if (!anyKnown[static_cast<size_t>(i)])
            continue;
        const int* ri = table.row(i);
        partners.clear();
        if (withUnknown[static_cast<size_t>(i)]) {
            for (int j = i + 1; j < n; ++j) {
                const int* rj = table.row(j);
                if (rj[decision] != ri[decision] && Covers(ri, rj, columns, decision))
                    partners.push_back(j);
            }
        } else {
            const uint64_t h = order[static_cast<size_t>(place[static_cast<size_t>(i)])].first;
            for (size_t p = static_cast<size_t>(place[static_cast<size_t>(i)]) + 1;
                 p < order.size() && order[p].first == h; ++p) {
                int j = order[p].second;
                const int* rj = table.row(j);
                if (rj[decision] != ri[decision] && Covers(ri, rj, columns, decision))
                    partners.push_back(j);
            }
        }
        for (int j : partners) {
            result.pairs.emplace_back(i, j);
            result.conflicts[static_cast<size_t>(i)] = 1;
            result.conflicts[static_cast<size_t>(j)] = 1;
        }
    }
    if (result.pairs.empty())
        return result;
    table.inconsistent = true;
    result.block = text::kConflictsHeader;
    result.block += "!\r\n";
    for (auto [i, j] : result.pairs)
        AppendFormat(result.block, text::kConflictLine, i + 1, j + 1);
    result.block += "!\r\n";
    return result;
}

std::string ConflictFreeText(const dTable& table, const std::vector<int>& conflicts)
{
    std::string out;
    table.AppendHeader(out);
    std::string line;
    for (int k = 0; k < table.exampleCount; ++k) {
        if (static_cast<size_t>(k) < conflicts.size() && conflicts[static_cast<size_t>(k)])
            continue;
        table.ExampleText(line, k, true, true);
        out += line;
    }
    return out;
}

}  // namespace veltrane
