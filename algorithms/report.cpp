/*
 * Writes the text report of applying a rule set to a decision table. The report has a header
 * naming the matching mode, general statistics, and, as the options ask, the attribute and
 * decision value lists, per-concept counts and per-concept example lists. Every section appends to
 * the TextOut's text in that order, with CRLF line ends. Only the example lists check Progress and
 * can stop the run. They group examples by their own and their received decision code with a
 * counting sort, and they cache each rule's line, so a rule covering many examples is formatted
 * once.
 */
#include "veltrane/algorithms/report.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace veltrane {

namespace {

// The longest long long, minus sign included, is 20 characters, so the 24-byte buffer always holds
// it.
void AppendInt(std::string& out, long long n)
{
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    out.append(buffer, result.ptr);
}

// "%4.3f" of a single-precision figure widened to double, then tail.
void AppendFixed3(std::string& out, double value, const char* tail)
{
    // A float times 1000 is exact in a double (24 + 10 bits), so rounding it
    // to a whole number (halves to even, as printf rounds) gives the three
    // decimals printf writes; other figures go to printf itself.
    const double thousandths = value * 1000.0;
    // Fast path only for non-negative figures (signbit also turns away -0.0), below 2^53
    // thousandths so llrint is exact, and exactly representable as a float. The "%4.3f" width
    // never pads here, since the text is at least "0.000". For example, 0.0625 gives 62.5
    // thousandths, rounded to even 62, giving "0.062".
    if (!std::signbit(value) && thousandths < 9007199254740992.0 &&
        static_cast<double>(static_cast<float>(value)) == value) {
        // whole / 1000 is the integer part and whole % 1000 the three decimals with their leading
        // zeros: a whole of 7 writes "0.007", and 12500 writes "12.500".
        const long long whole = std::llrint(thousandths);
        char buffer[32];
        // The integer part gets at most 24 bytes, leaving 8 of the 32 for the point and three
        // digits.
        auto end = std::to_chars(buffer, buffer + 24, whole / 1000).ptr;
        const int part = static_cast<int>(whole % 1000);
        *end++ = '.';
        *end++ = static_cast<char>('0' + part / 100);
        *end++ = static_cast<char>('0' + part / 10 % 10);
        *end++ = static_cast<char>('0' + part % 10);
        out.append(buffer, end);
        out += tail;
        return;
    }
    // printf path: an encoding error (negative n) appends nothing, and text too long for 512 bytes
    // goes through AppendFormat instead.
    char buffer[512];
    int n = std::snprintf(buffer, sizeof buffer, "%4.3f%s", value, tail);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof buffer)
        out.append(buffer, static_cast<size_t>(n));
    else
        AppendFormat(out, "%4.3f%s", value, tail);
}

// One "label number CRLF" line of the statistics sections.
void AppendLine(std::string& out, const char* label, long long n)
{
    out += label;
    AppendInt(out, n);
    out += "\r\n";
}

// The column's value list as the model holds it: each value and a blank.
void AppendValueList(std::string& out, const dTable& table, int column)
{
    // An index outside the value lists, such as a decision index of -1, writes nothing.
    if (column < 0 || column >= static_cast<int>(table.valueLists.size()))
        return;
    for (const std::string& value : table.valueLists[static_cast<size_t>(column)].values()) {
        out += value;
        out += ' ';
    }
}

// Heading "Concept (decision name,value):" for concept code j; the value text comes from the
// decision column's code j, and the name is left out when the decision index is out of range.
void AppendConceptLine(std::string& out, const dTable& table, int j)
{
    out += "Concept (";
    if (table.decisionIndex >= 0 && table.decisionIndex < static_cast<int>(table.attributeNames.size()))
        out += table.attributeNames[static_cast<size_t>(table.decisionIndex)];
    out += ',';
    table.AppendValueText(out, table.decisionIndex, j);
    out += "):\r\n";
}

// The mode paragraph follows result.unordered: voting names the vote formula, while the ordered
// form states whether the default rule could fire.
void WriteHeader(std::string& out, const std::string& tableTitle, const std::string& rulesTitle,
                 const Classification& result)
{
    out += "Results of applying rule set in ";
    out += rulesTitle;
    out += " to decision table in ";
    out += tableTitle;
    out += " using\r\n";
    if (result.unordered) {
        out += "a matching_factor of 1 (i.e. complete matching) for an unordered\r\n"
               "rule set where class is determined by the support of other rules\r\n"
               "(i.e. voting) where each rule votes using the formula: ";
        out += VoteFormulaText(result.voteFormula);
        out += "\r\nfor each example that the rule covers.\r\n\r\n";
    } else {
        out += "a matching_factor of 1 (i.e. complete matching) for an ordered rule\r\n"
               "set where class is determined by the first rule encountered that covers\r\n"
               "the example (checking is done in a top down manner).  Default rule, if\r\n"
               "present, was ";
        out += result.allowDefaultRule ? "allowed" : "NOT allowed";
        out += " to fire.\r\n\r\n";
    }
}

// Conditions are summed as long long over the first ruleCount entries of conditionCounts; the
// attribute count excludes the decision column by subtracting one.
void WriteGeneral(std::string& out, const dTable& table, const RuleSet& rules, const OutcomeCounts& counts)
{
    long long conditions = 0;
    for (int i = 0; i < rules.ruleCount; ++i)
        conditions += rules.conditionCounts[static_cast<size_t>(i)];
    out += "********************* General Statistics *********************\r\n";
    AppendLine(out, "Total number of examples: ", table.exampleCount);
    out += "Total number of attributes in table: ";
    AppendInt(out, table.attributeCount - 1);
    out += " (excluding decision)\r\n";
    AppendLine(out, "Total number of rules: ", rules.ruleCount);
    AppendLine(out, "Total number of conditions: ", conditions);
    AppendLine(out, "Total number of examples that were not classified: ", counts.notClassifiedTotal);
    AppendLine(out, "Total number of examples that were incorrectly classified: ", counts.incorrectTotal);
    AppendLine(out, "The total number of examples that were correctly classified: ", counts.correctTotal);
    AppendLine(out, "Total number of examples that were not classified or incorrectly classified: ",
               counts.missedTotal);
    out += "Error rate: ";
    AppendFixed3(out, counts.errorRate, " percent\r\n");
}

// Each non-decision column is written as a tab, its name and its values, then the average values
// per attribute printed with %lf (six decimals), then the decision column alone.
void WriteAttributes(std::string& out, const dTable& table)
{
    out += "\r\n\r\n********************* Attributes/Decisions *********************\r\nAttributes:\r\n";
    for (int c = 0; c < table.attributeCount; ++c) {
        if (c == table.decisionIndex)
            continue;
        out += '\t';
        out += table.attributeNames[static_cast<size_t>(c)];
        out += ":\t";
        AppendValueList(out, table, c);
        out += "\r\n";
    }
    AppendFormat(out, "\r\nAvg Values/Attribute:\r\n\t%lf", AverageValuesPerAttribute(table));
    out += "\r\n\r\nDecision:\r\n\t";
    if (table.decisionIndex >= 0 && table.decisionIndex < static_cast<int>(table.attributeNames.size()))
        out += table.attributeNames[static_cast<size_t>(table.decisionIndex)];
    out += ":\t";
    AppendValueList(out, table, table.decisionIndex);
    out += "\r\n";
}

// Concept codes run 1..counts.concepts, and the count arrays are indexed by code, so entry 0 is
// never read here.
void WriteConcepts(std::string& out, const dTable& table, const OutcomeCounts& counts)
{
    out += "\r\n\r\n********************* Concepts *********************\r\n";
    for (int j = 1; j <= counts.concepts; ++j) {
        const size_t i = static_cast<size_t>(j);
        AppendConceptLine(out, table, j);
        AppendLine(out, "\tTotal number of examples that were not classified: ", counts.notClassified[i]);
        AppendLine(out, "\tTotal number of examples that were incorrectly classified: ", counts.incorrect[i]);
        AppendLine(out, "\tTotal number of examples that were correctly classified: ", counts.correct[i]);
        AppendLine(out, "\tTotal number of examples in the concept: ", counts.inConcept[i]);
    }
}

// Examples grouped by a code 1..concepts, each group in table order
// (a counting sort, so that listing every concept stays linear).
struct Groups {
    // After counting, start[c + 1] holds the size of group c; the prefix sums then make start[c]
    // the first slot of group c and start[c + 1] its end. For codes {2,1,2,0} with 2 concepts,
    // start becomes [0,0,1,3], group 1 is {1} and group 2 is {0,2}; code 0 and out-of-range codes
    // belong to no group.
    std::vector<size_t> start;
    std::vector<int> members;

    Groups(const std::vector<int>& code, int concepts)
    {
        start.assign(static_cast<size_t>(concepts) + 2, 0);
        for (int c : code)
            if (c >= 1 && c <= concepts)
                ++start[static_cast<size_t>(c) + 1];
        for (size_t j = 1; j < start.size(); ++j)
            start[j] += start[j - 1];
        members.resize(start.back());
        // One write cursor per code 0..concepts, starting at each group's first slot; advancing
        // them keeps table order inside a group.
        std::vector<size_t> next(start.begin(), start.end() - 1);
        for (size_t k = 0; k < code.size(); ++k) {
            int c = code[k];
            if (c >= 1 && c <= concepts)
                members[next[static_cast<size_t>(c)]++] = static_cast<int>(k);
        }
    }
};

// Writes example lines and rule lines into the stream's text. cells_ formats rows; ruleLines_
// holds one string per rule, empty until ruleLine first builds it.
class ExampleLists {
public:
    ExampleLists(TextOut& out, const dTable& table, const RuleSet& rules, const Classification& result)
        : stream_(out), out_(out.text()), table_(table), rules_(rules), result_(result), cells_(table),
          ruleLines_(static_cast<size_t>(rules.ruleCount))
    {
    }

    void heading(const char* text) { out_ += text; }
    void none() { out_ += "\t\t(none)\r\n"; }

    // A close upper bound of the lists' size, so that the report grows once.
    size_t estimate(const std::vector<int>& own, const std::vector<int>& received, int concepts)
    {
        // Per column, index 0 holds the unknown marker's length (1) and index c the length of
        // value code c; a row code of 0 or less counts as the marker, and a code past the list
        // counts 0, both plus one separator.
        std::vector<std::vector<size_t>> valueLength(static_cast<size_t>(table_.attributeCount));
        for (int a = 0; a < table_.attributeCount; ++a) {
            const ValueList& list = table_.valueLists[static_cast<size_t>(a)];
            valueLength[static_cast<size_t>(a)].push_back(1);  // the unknown value's marker
            for (const std::string& value : list.values())
                valueLength[static_cast<size_t>(a)].push_back(value.size());
        }
        constexpr size_t kLineOverhead = 32;  // tabs, number, score and line end (a longer score only regrows)
        // 256 bytes per concept for its heading, list headings and "(none)" lines.
        size_t total = static_cast<size_t>(concepts) * 256;
        for (size_t k = 0; k < own.size(); ++k) {
            const int a = own[k];
            const int p = received[k];
            const bool ownIsConcept = a >= 1 && a <= concepts;
            // These mirror the lists WriteExamples writes. An example with an in-range received
            // code is listed with its rules in the incorrect or correct list. An own-concept
            // example received elsewhere is also listed bare as not classified. Calling ruleLine
            // here fills the rule cache early, and the writing then reuses it.
            const bool listedClassified = (p >= 1 && p <= concepts) || (ownIsConcept && p == a);
            const bool listedNotClassified = ownIsConcept && p != a;
            if (!listedClassified && !listedNotClassified)
                continue;
            size_t text = 0;
            const int* row = table_.row(static_cast<int>(k));
            for (int c = 0; c < table_.attributeCount; ++c) {
                const auto& lengths = valueLength[static_cast<size_t>(c)];
                const size_t code = static_cast<size_t>(row[c] > 0 ? row[c] : 0);
                text += (code < lengths.size() ? lengths[code] : 0) + 1;
            }
            if (listedNotClassified)
                total += text + kLineOverhead;
            if (listedClassified) {
                total += text + kLineOverhead;
                for (CoverageMatrix::Cell cell : result_.coverage.covering(static_cast<int>(k)))
                    total += ruleLine(CoverageMatrix::RuleOf(cell)).size();
            }
        }
        return total;
    }

    // Starts one example line: a step of the stream, two tabs, the 1-based example number, ") "
    // and the row's cell texts; the caller ends the line.
    void exampleLine(int k)
    {
        stream_.Step();
        out_ += "\t\t";
        AppendInt(out_, k + 1);
        out_ += ") ";
        cells_.AppendRow(out_, k);
    }

    // An example with its score (unordered) and every rule whose cell is non-zero.
    void classified(int k)
    {
        exampleLine(k);
        if (result_.unordered) {
            out_ += ' ';
            AppendFixed3(out_, static_cast<double>(result_.exampleScore[static_cast<size_t>(k)]), "\r\n");
        } else
            out_ += " \r\n";
        for (CoverageMatrix::Cell cell : result_.coverage.covering(k))
            out_ += ruleLine(CoverageMatrix::RuleOf(cell));
    }

private:
    // Built on first use as two tabs, the rule text, and for unordered sets its weight to three
    // decimals. The returned reference stays valid because ruleLines_ is sized once in the
    // constructor and never resized.
    const std::string& ruleLine(int m)
    {
        std::string& line = ruleLines_[static_cast<size_t>(m)];
        if (line.empty()) {
            line = "\t\t";
            std::string text;
            rules_.RuleText(text, m, false, false);
            line += text;
            if (result_.unordered)
                AppendFixed3(line, static_cast<double>(result_.ruleWeight[static_cast<size_t>(m)]), "\r\n");
            else
                line += "\r\n";
        }
        return line;
    }

    TextOut& stream_;
    std::string& out_;
    const dTable& table_;
    const RuleSet& rules_;
    const Classification& result_;
    const CellTexts cells_;
    std::vector<std::string> ruleLines_;
};

// False when progress asked to stop.
bool WriteExamples(TextOut& stream, const dTable& table, const RuleSet& rules, const Classification& result,
                   const OutcomeCounts& counts, Progress* progress)
{
    // own holds each example's decision code; received holds its predicted code, 0 where
    // result.predicted is shorter than the table.
    std::string& out = stream.text();
    out += "\r\n\r\n********************* Concepts/Examples *********************\r\n";
    const int concepts = counts.concepts;
    std::vector<int> own(static_cast<size_t>(table.exampleCount));
    for (int k = 0; k < table.exampleCount; ++k)
        own[static_cast<size_t>(k)] = table.code(k, table.decisionIndex);
    std::vector<int> received(own.size(), 0);
    for (size_t k = 0; k < received.size() && k < result.predicted.size(); ++k)
        received[k] = result.predicted[k];
    Groups byOwn(own, concepts);
    Groups byReceived(received, concepts);
    ExampleLists lists(stream, table, rules, result);
    // Without streaming, the whole report is grown once: a new string is reserved through
    // ReserveLarge for the current text plus the estimate, and the text is copied in and swapped
    // back.
    if (!stream.streaming()) {
        std::string whole;
        ReserveLarge(whole, out.size() + lists.estimate(own, received, concepts));
        whole = out;
        out.swap(whole);
    }
    // Work: the example lines, one in the own concept's lists and one more
    // in another concept's list for an example that went there.
    std::int64_t lines = 0;
    // Each in-range own example is written once, in its own concept's not-classified or correct
    // list. An example received under another in-range concept is written once more in that
    // concept's incorrect list. So own 1 with received 2 counts 2 lines.
    for (size_t k = 0; k < own.size(); ++k) {
        lines += own[k] >= 1 && own[k] <= concepts ? 1 : 0;
        lines += received[k] != own[k] && received[k] >= 1 && received[k] <= concepts ? 1 : 0;
    }
    ProgressMeter meter(progress, lines);
    std::int64_t written = 0;

    for (int j = 1; j <= concepts; ++j) {
        AppendConceptLine(out, table, j);
        const size_t i = static_cast<size_t>(j);

        lists.heading("\tList of examples that were not classified:\r\n");
        bool any = false;
        for (size_t n = byOwn.start[i]; n < byOwn.start[i + 1]; ++n) {
            int k = byOwn.members[n];
            if (received[static_cast<size_t>(k)] == j)
                continue;
            // A refused step ends the run with the report half written; the string overload then
            // empties it.
            if (!meter.Step(written++))
                return false;
            lists.exampleLine(k);
            out += "\r\n";
            any = true;
        }
        if (!any)
            lists.none();

        lists.heading("\tList of examples that were incorrectly classified:\r\n");
        any = false;
        for (size_t n = byReceived.start[i]; n < byReceived.start[i + 1]; ++n) {
            int k = byReceived.members[n];
            if (own[static_cast<size_t>(k)] == j)
                continue;
            if (!meter.Step(written++))
                return false;
            lists.classified(k);
            any = true;
        }
        if (!any)
            lists.none();

        lists.heading("\tList of examples that were correctly classified:\r\n");
        any = false;
        for (size_t n = byOwn.start[i]; n < byOwn.start[i + 1]; ++n) {
            int k = byOwn.members[n];
            if (received[static_cast<size_t>(k)] != j)
                continue;
            if (!meter.Step(written++))
                return false;
            lists.classified(k);
            any = true;
        }
        if (!any)
            lists.none();
    }
    // Reached only when every list was written.
    meter.Finish();
    return true;
}

}  // namespace

// The mean of ValueCount over the attributeCount - 1 non-decision columns; 0 when the table has at
// most one column.
double AverageValuesPerAttribute(const dTable& table)
{
    const int others = table.attributeCount - 1;
    if (others <= 0)
        return 0.0;
    long long sum = 0;
    for (int c = 0; c < table.attributeCount; ++c)
        if (c != table.decisionIndex)
            sum += ValueCount(table, c);
    return static_cast<double>(sum) / static_cast<double>(others);
}

void WriteStatisticsReport(std::string& out, const dTable& table, const std::string& tableTitle,
                           const RuleSet& rules, const std::string& rulesTitle, const Classification& result,
                           const OutcomeCounts& counts, const CheckerOptions& options, Progress* progress)
{
    // Cleared first because the TextOut overload only appends; a stopped run leaves out empty with
    // its memory released.
    out.clear();
    TextOut whole(out);
    if (!WriteStatisticsReport(whole, table, tableTitle, rules, rulesTitle, result, counts, options, progress)) {
        out.clear();
        out.shrink_to_fit();
    }
}

// Sections run in report order, with attributes, concepts and examples each switched by options.
// Only the example lists can stop, returning false with the text partly written. The final
// stream.Step() follows the last section.
bool WriteStatisticsReport(TextOut& stream, const dTable& table, const std::string& tableTitle,
                           const RuleSet& rules, const std::string& rulesTitle, const Classification& result,
                           const OutcomeCounts& counts, const CheckerOptions& options, Progress* progress)
{
    std::string& out = stream.text();
    WriteHeader(out, tableTitle, rulesTitle, result);
    WriteGeneral(out, table, rules, counts);
    if (options.reportAttributes)
        WriteAttributes(out, table);
    if (options.reportConcepts)
        WriteConcepts(out, table, counts);
    if (options.reportExamples && !WriteExamples(stream, table, rules, result, counts, progress))
        return false;
    stream.Step();
    return true;
}

// The outcome counts come from CountOutcomes over the table and the predicted codes before the
// report is written.
void WriteStatisticsReport(std::string& out, const dTable& table, const std::string& tableTitle,
                           const RuleSet& rules, const std::string& rulesTitle, const Classification& result,
                           const CheckerOptions& options, Progress* progress)
{
    WriteStatisticsReport(out, table, tableTitle, rules, rulesTitle, result, CountOutcomes(table, result.predicted),
                          options, progress);
}

}  // namespace veltrane
