/*
 * Turns numeric columns of a loaded table into interval columns. FindCuts picks the columns, reads
 * each column's codes back as numbers through ColumnNumbers, sorts the known values with their
 * decision codes, and hands them to the equal width, equal frequency or MDL search, which each
 * return cut texts made by CutText. ApplyCuts maps every number of a copy of the table to the
 * interval between two cuts and writes the cut comment block before the table text. ReadCuts
 * parses such a block back, so cuts found on one table can be applied to another. Cuts travel as
 * decimal text and are parsed again wherever they are compared.
 */
#include "veltrane/algorithms/discretize.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "veltrane/algorithms/table_value.h"

namespace veltrane {

namespace {

// The numbers of a column's values by code (index 0, the unknown value,
// unused); false, with the first value that is not a number, when one is not.
bool ColumnNumbers(const dTable& table, int c, std::vector<double>& numbers, std::string& bad)
{
    const ValueList& list = table.valueLists[static_cast<size_t>(c)];
    // numbers is indexed by value code, so code v reads list[v - 1]; entry 0 stays 0.0 and is
    // never looked up for a known value.
    numbers.assign(static_cast<size_t>(list.size()) + 1, 0.0);
    // The loader lists the unknown marker among the values but codes it 0.
    std::vector<char> used(static_cast<size_t>(list.size()) + 1, 0);
    for (int k = 0; k < table.exampleCount; ++k)
        used[static_cast<size_t>(table.code(k, c))] = 1;
    // Codes that no example carries, the unknown marker's among them, are not parsed, so they
    // never make a column count as non-numeric.
    for (int v = 1; v <= list.size(); ++v) {
        if (!used[static_cast<size_t>(v)])
            continue;
        if (!ParseNumber(list[v - 1], numbers[static_cast<size_t>(v)])) {
            bad = list[v - 1];
            return false;
        }
    }
    return true;
}

// True when at least one example has a known value (a code other than 0) in column c, so
// NumericColumns passes over a column that is all unknown.
bool HasKnown(const dTable& table, int c)
{
    for (int k = 0; k < table.exampleCount; ++k)
        if (table.code(k, c) != 0)
            return true;
    return false;
}

// The known values of column c with their examples' decisions, sorted by
// value (decision codes break ties, so the order is the same everywhere).
std::vector<std::pair<double, int>> SortedColumn(const dTable& table, int c, const std::vector<double>& numbers,
                                                 bool needDecision)
{
    std::vector<std::pair<double, int>> v;
    v.reserve(static_cast<size_t>(table.exampleCount));
    const int d = table.decisionIndex;
    for (int k = 0; k < table.exampleCount; ++k) {
        const int code = table.code(k, c);
        const int cls = table.code(k, d);
        // Unknown values are always dropped. Examples with an unknown decision are dropped only
        // when needDecision is set, which FindCuts does for MDL alone, so the equal width and
        // equal frequency methods still count them.
        if (code == 0 || (needDecision && cls == 0))
            continue;
        v.emplace_back(numbers[static_cast<size_t>(code)], cls);
    }
    std::sort(v.begin(), v.end());
    return v;
}

// Aims at the midpoint and asks for a text strictly above below and strictly under above: for
// MidCut(1, 2), zero decimals fail whichever way 1.5 rounds, and "1.5" is returned.
std::string MidCut(double below, double above) { return CutText(below + (above - below) / 2, below, above, false); }

// Needs v sorted by value and returns no cuts for an empty column or one holding a single value.
// Example: values 1, 2 and 10 with 3 bins give the targets 4 and 7. Both fall between 2 and 10, so
// only "4" is kept.
std::vector<std::string> WidthCuts(const std::vector<std::pair<double, int>>& v, int bins)
{
    std::vector<std::string> cuts;
    if (v.empty() || v.front().first == v.back().first)
        return cuts;
    const double lo = v.front().first;
    const double hi = v.back().first;
    auto last = v.begin();
    for (int i = 1; i < bins; ++i) {
        // The i-th of bins - 1 equally spaced targets, strictly between lo and hi.
        const double w = lo + (hi - lo) * i / bins;
        // The neighbouring values on either side of the cut. Cuts that fall
        // between the same two values would make intervals that no example
        // of this table holds: the first of them stays.
        auto above = std::upper_bound(v.begin(), v.end(), std::pair{w, 1 << 30});
        // above is the first pair whose value exceeds w, since the large second member makes pairs
        // whose value equals w compare lower. last marks the gap that the previous cut already
        // took.
        if (above == v.begin() || above == v.end() || above == last)
            continue;
        last = above;
        // lowInclusive lets the cut text equal the lower neighbour, because a value equal to a cut
        // belongs to the interval below it.
        cuts.push_back(CutText(w, std::prev(above)->first, above->first, true));
    }
    return cuts;
}

// Needs v sorted. Cuts land only between unequal values, so fewer than bins - 1 cuts come back
// when values repeat, and none when all values are equal.
std::vector<std::string> FrequencyCuts(const std::vector<std::pair<double, int>>& v, int bins)
{
    std::vector<std::string> cuts;
    const size_t n = v.size();
    size_t last = 0;
    for (int i = 1; i < bins; ++i) {
        // Bin i should start at example t; the cut goes to the nearest place
        // between two different values (the lower one on a tie), so that
        // equal values always share an interval.
        const size_t t = (static_cast<size_t>(i) * n + static_cast<size_t>(bins) / 2) / static_cast<size_t>(bins);
        if (t == 0 || t >= n)
            continue;
        auto boundary = [&](size_t j) { return j >= 1 && j < n && v[j - 1].first < v[j].first; };
        size_t j = 0;
        // Widens by d each step, trying t - d before t + d. It stops once both sides have left the
        // range [1, n), leaving j at 0.
        for (size_t d = 0; d < n; ++d) {
            if (t >= d && boundary(t - d)) {
                j = t - d;
                break;
            }
            if (boundary(t + d)) {
                j = t + d;
                break;
            }
            if (t < d && t + d >= n)
                break;
        }
        // A boundary at or below the last cut was already used by an earlier target; cutting there
        // again would make an empty interval.
        if (j == 0 || j <= last)
            continue;
        last = j;
        cuts.push_back(MidCut(v[j - 1].first, v[j].first));
    }
    return cuts;
}

// Entropy cuts with the MDL stopping rule over sorted (value, class) pairs.
class MdlSearch {
public:
    // clog_ holds c log2 c for every count up to the number of examples, with clog_[0] at 0, so
    // entropies come from lookups. left_ and total_ are per-class counters indexed by decision
    // code, so every code in v must be at most classes. v is kept by reference and must outlive
    // the search.
    MdlSearch(const std::vector<std::pair<double, int>>& v, int classes) : v_(v)
    {
        clog_.resize(v.size() + 1);
        for (size_t c = 1; c <= v.size(); ++c)
            clog_[c] = static_cast<double>(c) * std::log2(static_cast<double>(c));
        left_.resize(static_cast<size_t>(classes) + 1);
        total_.resize(static_cast<size_t>(classes) + 1);
    }

    // Each position j found satisfies v[j - 1] < v[j], so MidCut always has room. The positions
    // come out in stack order and are sorted so the texts ascend.
    std::vector<std::string> Run()
    {
        Split(0, v_.size());
        std::sort(cutAt_.begin(), cutAt_.end());
        std::vector<std::string> cuts;
        for (size_t j : cutAt_)
            cuts.push_back(MidCut(v_[j - 1].first, v_[j].first));
        return cuts;
    }

private:
    // n times the entropy of counts summing to n, from the sum of c log2 c.
    double Weighted(size_t n, double sumClog) const { return clog_[n] - sumClog; }

    // Entropy and number of classes present of the examples [lo, hi).
    void Describe(size_t lo, size_t hi, double& entropy, int& present)
    {
        // total_ keeps these counts after the call. Accept reads them for the whole range before
        // it describes the two halves, which overwrite them.
        std::fill(total_.begin(), total_.end(), 0);
        for (size_t i = lo; i < hi; ++i)
            ++total_[static_cast<size_t>(v_[i].second)];
        double s = 0;
        present = 0;
        for (size_t c : total_)
            if (c) {
                s += clog_[c];
                ++present;
            }
        // Weighted gives n times the entropy, so dividing by the count gives the entropy in bits.
        entropy = Weighted(hi - lo, s) / static_cast<double>(hi - lo);
    }

    void Split(size_t lo, size_t hi)
    {
        // Explicit stack: a sorted column of a million values may split deeply.
        std::vector<std::pair<size_t, size_t>> work{{lo, hi}};
        while (!work.empty()) {
            auto [a, b] = work.back();
            work.pop_back();
            size_t cut = 0;
            // Each half of an accepted cut is searched again. The right half is pushed first so
            // the left half is examined next, and a range is dropped as soon as Accept refuses it.
            if (Accept(a, b, cut)) {
                cutAt_.push_back(cut);
                work.emplace_back(cut, b);
                work.emplace_back(a, cut);
            }
        }
    }

    // Finds the boundary of least class entropy in [lo, hi) and says whether
    // its gain passes the MDL test.
    bool Accept(size_t lo, size_t hi, size_t& cutAt)
    {
        const size_t n = hi - lo;
        // Ranges of fewer than two examples, or holding a single class, are never cut.
        if (n < 2)
            return false;
        double entropy = 0;
        int k = 0;
        Describe(lo, hi, entropy, k);
        if (k < 2)
            return false;
        std::vector<size_t>& left = left_;
        std::fill(left.begin(), left.end(), 0);
        double sumLeft = 0;
        double sumRight = 0;
        // sumRight starts as the sum over the whole range and sumLeft at zero.
        for (size_t c : total_)
            sumRight += clog_[c];
        double best = 0;
        size_t bestAt = 0;
        for (size_t i = lo; i + 1 < hi; ++i) {
            const size_t cls = static_cast<size_t>(v_[i].second);
            // Moving example i from right to left changes one class's terms: its left count l
            // becomes l + 1 and its right count r becomes r - 1. Each candidate therefore costs
            // constant time.
            const size_t l = left[cls]++;
            sumLeft += clog_[l + 1] - clog_[l];
            const size_t r = total_[cls] - l;
            sumRight += clog_[r - 1] - clog_[r];
            // Examples move even between equal values, but a cut is scored only where the value
            // changes, so equal values are never split.
            if (v_[i].first == v_[i + 1].first)
                continue;
            const size_t nl = i + 1 - lo;
            // e is n times the mean entropy of the two sides, and ties keep the leftmost boundary.
            // bestAt is at least lo + 1, so 0 can mark that no boundary was seen.
            const double e = Weighted(nl, sumLeft) + Weighted(n - nl, sumRight);
            if (bestAt == 0 || e < best) {
                best = e;
                bestAt = i + 1;
            }
        }
        // No boundary means every value in the range is equal.
        if (bestAt == 0)
            return false;
        double e1 = 0;
        double e2 = 0;
        int k1 = 0;
        int k2 = 0;
        Describe(lo, bestAt, e1, k1);
        Describe(bestAt, hi, e2, k2);
        const double dn = static_cast<double>(n);
        // gain is the drop from the range's entropy to the weighted mean entropy of the two sides.
        // delta also uses the classes present on each side, k1 and k2, from the fresh
        // descriptions. The cut is taken only when gain exceeds (log2(n - 1) + delta) / n.
        const double gain = entropy - best / dn;
        const double delta = std::log2(std::pow(3.0, k) - 2) - (k * entropy - k1 * e1 - k2 * e2);
        if (gain <= (std::log2(dn - 1) + delta) / dn)
            return false;
        cutAt = bestAt;
        return true;
    }

    const std::vector<std::pair<double, int>>& v_;

    std::vector<double> clog_;
    std::vector<size_t> left_;
    std::vector<size_t> total_;
    std::vector<size_t> cutAt_;
};

// Checks that column c may be cut and returns its numbers.
bool Cuttable(const dTable& table, const std::string& name, int& c, std::vector<double>& numbers, MessageSink& sink)
{
    // c keeps whatever AttributeIndex returned, even on refusal; each refusal writes exactly one
    // error to sink.
    c = table.AttributeIndex(name);
    if (c < 0) {
        sink.error("The table has no column named '" + name + "'.");
        return false;
    }
    if (c == table.decisionIndex) {
        sink.error("'" + name + "' is the decision column; it is never discretized.");
        return false;
    }
    std::string bad;
    if (!ColumnNumbers(table, c, numbers, bad)) {
        sink.error("The column '" + name + "' holds the value '" + bad + "', which is not a number.");
        return false;
    }
    return true;
}

}  // namespace

// Columns come in index order; numbers and bad are scratch space reused across columns.
std::vector<int> NumericColumns(const dTable& table)
{
    std::vector<int> columns;
    std::vector<double> numbers;
    std::string bad;
    for (int c = 0; c < table.attributeCount; ++c)
        if (c != table.decisionIndex && HasKnown(table, c) && ColumnNumbers(table, c, numbers, bad))
            columns.push_back(c);
    return columns;
}

// Mdl, and any value other than the two bin methods, falls through to "mdl".
const char* MethodName(DiscretizeMethod method)
{
    switch (method) {
    case DiscretizeMethod::EqualWidth:
        return "width";
    case DiscretizeMethod::EqualFrequency:
        return "frequency";
    case DiscretizeMethod::Mdl:
        break;
    }
    return "mdl";
}

std::string CutText(double target, double below, double above, bool lowInclusive)
{
    char buf[64];
    // Fixed decimals read best; very large numbers take the exponent form.
    const bool fixed = std::fabs(target) < 1e15;
    // Tries 0 to 17 decimals and returns the first text whose parsed value lies in the allowed
    // range, so the shortest wins: target 4 between 2 and 10 gives "4" at the first try.
    for (int d = 0; d <= 17; ++d) {
        // In exponent form d + 1 counts significant digits, so the first try keeps one.
        std::snprintf(buf, sizeof buf, fixed ? "%.*f" : "%.*g", fixed ? d : d + 1, target);
        double r = 0;
        if (!ParseNumber(buf, r))
            break;
        if ((lowInclusive ? below <= r : below < r) && r < above) {
            std::string s(buf);
            // A negative target that rounds to zero prints "-0", which is returned as "0".
            return s == "-0" ? std::string("0") : s;
        }
    }
    // Values too close for fixed decimals: the lower neighbour itself
    // separates them, as a cut belongs to the interval below it.
    std::snprintf(buf, sizeof buf, "%.17g", below);
    return buf;
}

std::string IntervalText(const std::string& low, const std::string& high)
{
    return "(" + (low.empty() ? std::string("-inf") : low) + "-" + (high.empty() ? std::string("inf") : high) + "]";
}

bool FindCuts(const dTable& table, const DiscretizeOptions& options, MessageSink& sink, CutSet& cuts,
              Progress* progress)
{
    // cuts is reset first, so nothing from an earlier call survives; a stop request partway leaves
    // the columns done so far.
    cuts = CutSet();
    if (table.empty()) {
        sink.error(text::kCannotDiscretize);
        return false;
    }
    cuts.origin = MethodName(options.method);
    // origin reads, for instance, "frequency 4"; the bin count is left out for MDL.
    if (options.method != DiscretizeMethod::Mdl)
        cuts.origin += " " + std::to_string(options.bins);
    std::vector<int> columns;
    std::vector<double> numbers;
    if (options.columns.empty()) {
        columns = NumericColumns(table);
        if (columns.empty()) {
            sink.error("The table has no numeric column to discretize.");
            return false;
        }
    } else {
        // Named columns are checked one by one, and the first refusal ends the call. Duplicates
        // are kept once and the list is sorted, so cuts follow column order whatever order the
        // names came in.
        for (const std::string& name : options.columns) {
            int c = -1;
            if (!Cuttable(table, name, c, numbers, sink))
                return false;
            if (std::find(columns.begin(), columns.end(), c) == columns.end())
                columns.push_back(c);
        }
        std::sort(columns.begin(), columns.end());
    }
    // The decision's value count sizes the MDL class counters.
    const int classes = table.valueLists[static_cast<size_t>(table.decisionIndex)].size();
    for (size_t i = 0; i < columns.size(); ++i) {
        // A stop request is checked before each column and returns false with no message.
        if (ShouldStop(progress))
            return false;
        ReportProgress(progress, static_cast<std::int64_t>(i), static_cast<std::int64_t>(columns.size()),
                       "column " + std::to_string(i + 1) + " of " + std::to_string(columns.size()));
        const int c = columns[i];
        std::string bad;
        // Each column was checked already, so only the numbers are wanted here and the result is
        // not read.
        ColumnNumbers(table, c, numbers, bad);
        const bool mdl = options.method == DiscretizeMethod::Mdl;
        const auto sorted = SortedColumn(table, c, numbers, mdl);
        ColumnCuts column;
        column.name = table.attributeNames[static_cast<size_t>(c)];
        if (options.method == DiscretizeMethod::EqualWidth)
            column.cuts = WidthCuts(sorted, options.bins);
        else if (options.method == DiscretizeMethod::EqualFrequency)
            column.cuts = FrequencyCuts(sorted, options.bins);
        else
            column.cuts = MdlSearch(sorted, classes).Run();
        cuts.columns.push_back(std::move(column));
    }
    ReportProgress(progress, static_cast<std::int64_t>(columns.size()), static_cast<std::int64_t>(columns.size()),
                   "done");
    return true;
}

bool ApplyCuts(const dTable& table, const CutSet& cuts, MessageSink& sink, std::string& text, Progress* progress)
{
    text.clear();
    if (table.empty()) {
        sink.error(text::kCannotDiscretize);
        return false;
    }
    // The copy changes only result's value lists and codes; numbers and checks come from the
    // unchanged table.
    dTable result(table);
    std::vector<double> numbers;
    for (size_t i = 0; i < cuts.columns.size(); ++i) {
        if (ShouldStop(progress))
            return false;
        ReportProgress(progress, static_cast<std::int64_t>(i), static_cast<std::int64_t>(cuts.columns.size()),
                       "column " + std::to_string(i + 1) + " of " + std::to_string(cuts.columns.size()));
        const ColumnCuts& column = cuts.columns[i];
        int c = -1;
        if (!Cuttable(table, column.name, c, numbers, sink))
            return false;
        std::vector<double> at;
        for (const std::string& cut : column.cuts) {
            double x = 0;
            // lower_bound needs at ascending, as ReadCuts checks when it reads cuts from text.
            ParseNumber(cut, x);
            at.push_back(x);
        }
        // Interval codes in order of first appearance, as a load of the
        // written text would number them.
        std::vector<int> codeOfInterval(at.size() + 1, 0);
        std::vector<int> codeOfValue(numbers.size(), 0);
        ValueList& list = result.valueLists[static_cast<size_t>(c)];
        list.clear();
        bool unknown = false;
        for (int k = 0; k < result.exampleCount; ++k) {
            int& code = result.row(k)[c];
            if (code == 0) {
                unknown = true;
                continue;
            }
            // codeOfValue caches by old code, so each distinct value is placed once. New codes are
            // those list.append returns.
            int& mapped = codeOfValue[static_cast<size_t>(code)];
            if (mapped == 0) {
                const double x = numbers[static_cast<size_t>(code)];
                // b is the index of the first cut not below x, so a value equal to a cut joins the
                // interval under it: with the single cut "4", 4 maps to "(-inf-4]" and 10 to
                // "(4-inf]".
                const size_t b = static_cast<size_t>(std::lower_bound(at.begin(), at.end(), x) - at.begin());
                int& interval = codeOfInterval[b];
                if (interval == 0)
                    interval = list.append(IntervalText(b == 0 ? std::string() : column.cuts[b - 1],
                                                        b == at.size() ? std::string() : column.cuts[b]));
                mapped = interval;
            }
            code = mapped;
        }
        // A table read from text lists its unknown marker among the values.
        if (unknown)
            list.append(std::string(1, static_cast<char>(table.unknownChar)));
    }
    // valueTotal is recounted because the rebuilt lists may hold more or fewer values than before.
    result.valueTotal = 0;
    for (const ValueList& list : result.valueLists)
        result.valueTotal += list.size();
    text = CutsComment(cuts);
    text += result.TableText();
    return true;
}

std::string CutsComment(const CutSet& cuts)
{
    // This line starts "! Cut points", not "! Cuts:", so ReadCuts skips it.
    std::string out = "! Cut points (" + cuts.origin + "): a value up to a cut falls below it.\r\n";
    for (const ColumnCuts& column : cuts.columns) {
        out += "! Cuts: " + column.name;
        for (const std::string& cut : column.cuts)
            out += " " + cut;
        out += "\r\n";
    }
    return out;
}

bool ReadCuts(std::string_view text, const std::string& fileName, MessageSink& sink, CutSet& cuts)
{
    cuts = CutSet();
    cuts.origin = "from " + fileName;
    static constexpr std::string_view kMark = "! Cuts:";
    long line = 0;
    size_t pos = 0;
    // Lines split on '\n' only, and '\r' counts as blank inside a line, so \r\n endings read the
    // same. line counts from 1 for messages.
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view l = text.substr(pos, end - pos);
        pos = end + 1;
        ++line;
        // Only lines with the mark at their first character count; all others, the table included,
        // are skipped.
        if (l.substr(0, kMark.size()) != kMark)
            continue;
        l.remove_prefix(kMark.size());
        std::vector<std::string> words;
        size_t p = 0;
        while (p < l.size()) {
            while (p < l.size() && (l[p] == ' ' || l[p] == '\t' || l[p] == '\r'))
                ++p;
            size_t q = p;
            while (q < l.size() && l[q] != ' ' && l[q] != '\t' && l[q] != '\r')
                ++q;
            if (q > p)
                words.emplace_back(l.substr(p, q - p));
            p = q;
        }
        if (words.empty()) {
            sink.error(FileLine(fileName, line) + "a line of cuts names no column.");
            return false;
        }
        ColumnCuts column;
        column.name = words[0];
        double previous = 0;
        // Cuts keep their original texts and must be strictly ascending. A name with no cuts is
        // accepted and later gives the single interval "(-inf-inf]".
        for (size_t i = 1; i < words.size(); ++i) {
            double x = 0;
            if (!ParseNumber(words[i], x)) {
                sink.error(FileLine(fileName, line) + "the cut '" + words[i] + "' is not a number.");
                return false;
            }
            if (i > 1 && !(previous < x)) {
                sink.error(FileLine(fileName, line) + "the cuts of '" + column.name + "' are not in ascending order.");
                return false;
            }
            previous = x;
            column.cuts.push_back(words[i]);
        }
        for (const ColumnCuts& other : cuts.columns)
            if (other.name == column.name) {
                sink.error(FileLine(fileName, line) + "the column '" + column.name + "' has cuts twice.");
                return false;
            }
        cuts.columns.push_back(std::move(column));
    }
    if (cuts.columns.empty()) {
        sink.error(FileLine(fileName, 0) + "no cut points found (lines beginning \"! Cuts:\").");
        return false;
    }
    return true;
}

}  // namespace veltrane
