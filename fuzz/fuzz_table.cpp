// Fuzz target: decision table text. Whatever the bytes, loading either
// refuses with one message or builds a model that keeps its invariants,
// writes a text that reads back to itself, and checks consistently, as a
// table and as a dataset.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "veltrane/algorithms/consistency.h"
#include "veltrane/algorithms/dataset.h"
#include "veltrane/model/coded.h"
#include "veltrane/model/table.h"

using namespace veltrane;

namespace {

// A failed check traps so the fuzzer records the input as a crash.
void Require(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// Counts every message; a refused load must show exactly one.
class CountingSink : public MessageSink {
public:
    int count = 0;
    Answer show(MessageKind, const std::string&, const std::string&) override
    {
        ++count;
        return Answer::Ok;
    }
};

// Structural invariants of a loaded table. examples is a flat array of attributeCount ×
// exampleCount codes. Each code runs from 0 to the size of its column's value list. valueTotal is
// the sum of all list sizes.
void CheckModel(const dTable& t)
{
    Require(t.attributeCount >= 1 && t.exampleCount >= 1);
    Require(t.decisionIndex >= 0 && t.decisionIndex < t.attributeCount);
    Require(t.attributeNames.size() == static_cast<size_t>(t.attributeCount));
    Require(t.flagLetters.size() == static_cast<size_t>(t.attributeCount));
    Require(t.examples.size() == static_cast<size_t>(t.attributeCount) * static_cast<size_t>(t.exampleCount));
    int total = 0;
    for (int c = 0; c < t.attributeCount; ++c) {
        const ValueList& list = t.valueLists[static_cast<size_t>(c)];
        Require(!t.attributeNames[static_cast<size_t>(c)].empty());
        total += list.size();
        for (const std::string& v : list.values())
            Require(!v.empty() && v.find_first_of(std::string(" \t\r\n\0", 6)) == std::string::npos);
        for (int k = 0; k < t.exampleCount; ++k)
            Require(t.code(k, c) >= 0 && t.code(k, c) <= list.size());
    }
    Require(total == t.valueTotal);
    Require(t.decisionValueCount == t.valueLists[static_cast<size_t>(t.decisionIndex)].size());
}

// True when any name or value contains '!' or ','. For such tables the written text is not
// required to read back unchanged.
bool GluedComment(const dTable& t)
{
    auto odd = [](const std::string& s) { return s.find_first_of("!,") != std::string::npos; };
    for (int c = 0; c < t.attributeCount; ++c) {
        if (odd(t.attributeNames[static_cast<size_t>(c)]))
            return true;
        for (const std::string& v : t.valueLists[static_cast<size_t>(c)].values())
            if (odd(v))
                return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    // The same bytes are loaded with both unknown characters, since that choice changes how tokens
    // are read.
    for (int unknownChar : {'?', '*'}) {
        dTable t;
        t.unknownChar = unknownChar;
        CountingSink sink;
        bool ok = t.LoadTable(text, sink);
        Require(sink.count == (ok ? 0 : 1));
        // The load by column reads the same outcome, the codes of the rows
        // column by column.
        dTable byColumn;
        byColumn.unknownChar = unknownChar;
        std::vector<std::vector<int>> columns;
        CountingSink columnSink;
        // The column-wise load must agree on success and on the number of messages shown.
        Require(byColumn.LoadColumns(text, columns, columnSink) == ok && columnSink.count == sink.count);
        if (!ok) {
            Require(t.empty());
            Require(byColumn.empty() && columns.empty());
            continue;
        }
        CheckModel(t);
        // The column load leaves examples empty and returns the codes in columns[c][k], which must
        // equal t.code(k, c).
        Require(columns.size() == static_cast<size_t>(t.attributeCount) && byColumn.examples.empty());
        for (int c = 0; c < t.attributeCount; ++c) {
            Require(columns[static_cast<size_t>(c)].size() == static_cast<size_t>(t.exampleCount));
            for (int k = 0; k < t.exampleCount; ++k)
                Require(columns[static_cast<size_t>(c)][static_cast<size_t>(k)] == t.code(k, c));
        }
        Require(byColumn.exampleCount == t.exampleCount && byColumn.hasUnknowns == t.hasUnknowns &&
                byColumn.notBinary == t.notBinary && byColumn.valueTotal == t.valueTotal);

        // The written text reads back to itself, unless a token took in a
        // "!" or "," as the first character after a comment inside it.
        const std::string written = t.TableText();
        if (!GluedComment(t)) {
            dTable back;
            back.unknownChar = unknownChar;
            Require(back.LoadTable(written, sink));
            Require(back.TableText() == written);
        }
        // The copy must write the same text as the original.
        dTable copy(t);
        Require(copy.TableText() == written);

        ConsistencyResult r = CheckConsistency(t);
        // Brute force, limited to 300 examples because it is quadratic. A pair (i, j) with i < j
        // counts when the decisions differ, row i has at least one nonzero non-decision code, and
        // row i covers row j. The pairs are collected in order of i, then j, so CheckConsistency
        // must report them in that same order.
        if (t.exampleCount <= 300) {
            std::vector<std::pair<int, int>> pairs;
            const int d = t.decisionIndex;
            for (int i = 0; i < t.exampleCount; ++i) {
                bool known = false;
                for (int c = 0; c < t.attributeCount; ++c)
                    known = known || (c != d && t.code(i, c) != 0);
                for (int j = i + 1; known && j < t.exampleCount; ++j)
                    if (t.code(i, d) != t.code(j, d) && Covers(t.row(i), t.row(j), t.attributeCount, d))
                        pairs.emplace_back(i, j);
            }
            Require(pairs == r.pairs);
        }
        // The table's inconsistent flag must match whether any conflicting pair exists.
        Require(t.inconsistent == !r.pairs.empty());
        // The text is discarded; the call is only checked for crashes.
        ConflictFreeText(t, r.conflicts);

        // The dataset of the table finds the same pairs in its columns, and
        // a table handed over gives the same dataset.
        const Dataset data = Dataset::FromTable(t);
        Require(data.inconsistent() == t.inconsistent && data.hasUnknowns() == t.hasUnknowns);
        Require(CheckConsistency(data).pairs == r.pairs);
        // copy is moved here after its text was checked above. The dataset taken over must equal
        // the one built from t.
        const Dataset taken = Dataset::FromTable(std::move(copy));
        Require(taken.RowCodes() == data.RowCodes() && taken.inconsistent() == data.inconsistent());
        // byColumn and columns are moved into the dataset; the result must match the row-wise
        // dataset.
        const Dataset read = Dataset::FromColumns(std::move(byColumn), std::move(columns));
        Require(read.RowCodes() == data.RowCodes() && read.inconsistent() == data.inconsistent() &&
                read.hasUnknowns() == data.hasUnknowns());
    }
    return 0;
}
