#include "veltrane/algorithms/prepare.h"

#include <algorithm>
#include <cstdint>

#include "veltrane/algorithms/classify.h"
#include "veltrane/algorithms/random.h"

namespace veltrane {

namespace {

// A table the commands cannot work on: none was ever built (the front ends
// refuse a table in error themselves).
bool Unusable(const dTable& table) { return table.empty(); }

// A copy of table that keeps only its first example: copies made from it
// take the names, flags and value lists without the cost of the
// whole example matrix, which the caller then replaces. (A copy of a table
// without examples would be an empty table, so one row stays.)
dTable Shell(const dTable& table)
{
    dTable head(table);
    if (head.exampleCount > 1) {
        head.examples.resize(static_cast<size_t>(head.attributeCount));
        head.examples.shrink_to_fit();
        head.exampleCount = 1;
    }
    return head;
}

// Makes target's examples the source rows named by order, in that order.
void TakeRows(const dTable& source, const std::vector<int>& order, dTable& target)
{
    const size_t width = static_cast<size_t>(source.attributeCount);
    target.examples.clear();
    target.examples.shrink_to_fit();
    target.examples.reserve(order.size() * width);
    for (int index : order) {
        const int* in = source.row(index);
        target.examples.insert(target.examples.end(), in, in + width);
    }
    target.exampleCount = static_cast<int>(order.size());
}

}  // namespace

bool WriteBinarizedText(TextOut& stream, const dTable& table, Progress* progress)
{
    const std::string unknownText(1, static_cast<char>(table.unknownChar));

    // Per source column: its value count, and for a column that is spread
    // over V columns, which of them marks unknown values instead of a value.
    struct Column {
        int count = 0;
        bool spread = false;
        std::vector<char> marksUnknown;  // index k - 1
    };
    std::vector<Column> columns(static_cast<size_t>(table.attributeCount));

    std::string flags;
    std::string names;
    for (int c = 0; c < table.attributeCount; ++c) {
        Column& col = columns[static_cast<size_t>(c)];
        col.count = ValueCount(table, c);
        col.spread = col.count > 2;
        const char* flag = c == table.decisionIndex ? "D " : "A ";
        const std::string& name = table.attributeNames[static_cast<size_t>(c)];
        if (!col.spread) {
            flags += flag;
            names += name;
            names += ' ';
            continue;
        }
        const ValueList& list = table.valueLists[static_cast<size_t>(c)];
        col.marksUnknown.assign(static_cast<size_t>(col.count), 0);
        for (int k = 1; k <= col.count; ++k) {
            // Past the end of the value list stands the unknown value itself.
            const std::string& t = k <= list.size() ? list[k - 1] : unknownText;
            col.marksUnknown[static_cast<size_t>(k - 1)] = t == unknownText;
            flags += flag;
            names += name;
            names += '_';
            names += t;
            names += ' ';
        }
    }

    std::string& out = stream.text();
    if (!stream.streaming()) {
        size_t perRow = 2;
        for (const Column& col : columns)
            perRow += col.spread ? static_cast<size_t>(col.count) * 2 : 8;
        std::string whole;
        ReserveLarge(whole, out.size() + flags.size() + names.size() + 16 + perRow * static_cast<size_t>(table.exampleCount));
        whole = out;
        out.swap(whole);
    }
    out += "< ";
    out += flags;
    out += "> \r\n[ ";
    out += names;
    out += "] \r\n";
    ProgressMeter meter(progress, table.exampleCount);
    for (int r = 0; r < table.exampleCount; ++r) {
        if (!meter.Step(r))
            return false;
        stream.Step();
        const int* row = table.row(r);
        for (int c = 0; c < table.attributeCount; ++c) {
            const Column& col = columns[static_cast<size_t>(c)];
            const int code = row[c];
            if (!col.spread) {
                table.AppendValueText(out, c, code);
                out += ' ';
                continue;
            }
            for (int k = 1; k <= col.count; ++k) {
                bool set = col.marksUnknown[static_cast<size_t>(k - 1)] ? code == 0 : code == k;
                out += set ? "1 " : "0 ";
            }
        }
        out += ";\r\n";
    }
    meter.Finish();
    return true;
}

std::string BinarizedText(const dTable& table, Progress* progress)
{
    std::string out;
    TextOut whole(out);
    if (!WriteBinarizedText(whole, table, progress))
        return std::string();
    return out;
}

namespace {

// A text the table loader reads back as exactly one token: token characters
// only, none of them one that ends a token or starts a comment.
bool PlainToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F || c == '!' || c == ',')
            return false;
    }
    return true;
}

}  // namespace

bool BinarizedTextLoads(const dTable& table)
{
    if (Unusable(table) || table.attributeCount < 1 || table.exampleCount < 1)
        return false;
    for (int c = 0; c < table.attributeCount; ++c) {
        const size_t a = static_cast<size_t>(c);
        // A name that began with "]" would end the name list.
        if (!PlainToken(table.attributeNames[a]) || table.attributeNames[a][0] == ']')
            return false;
        // Every text a column can write, the unknown value's included.
        const ValueList& list = table.valueLists[a];
        if (list.empty())
            return false;
        for (int code = 0; code <= list.size(); ++code)
            if (!PlainToken(table.ValueText(c, code)))
                return false;
    }
    // Every code must be one the value list writes.
    for (int k = 0; k < table.exampleCount; ++k) {
        const int* row = table.row(k);
        for (int c = 0; c < table.attributeCount; ++c)
            if (row[c] < 0 || row[c] > table.valueLists[static_cast<size_t>(c)].size())
                return false;
    }
    return true;
}

bool BinarizeTable(const dTable& table, MessageSink& sink, std::string& text, Progress* progress)
{
    if (Unusable(table)) {
        sink.error(StringText(msg::kCannotBinarize));
        return false;
    }
    if (!table.notBinary) {
        sink.warning(StringText(msg::kAlreadyBinary));
        return false;
    }
    text = BinarizedText(table, progress);
    return !(progress && progress->stopped());
}

int ColumnFill::Code() const
{
    // The first code with the highest count: the lowest code wins a tie.
    int code = 0;
    for (size_t v = 1; v < counts_.size(); ++v)
        if (counts_[v] > 0 && (code == 0 || counts_[v] > counts_[static_cast<size_t>(code)]))
            code = static_cast<int>(v);
    return code;
}

bool ReplaceUnknowns(const dTable& table, MessageSink& sink, dTable& result)
{
    return ReplaceUnknowns(table, sink, result, nullptr);
}

bool ReplaceUnknowns(const dTable& table, MessageSink& sink, dTable& result, Progress* progress)
{
    if (Unusable(table)) {
        sink.error(StringText(msg::kCannotReplaceUnknowns));
        return false;
    }
    if (!table.hasUnknowns) {
        sink.warning(StringText(msg::kNoUnknowns));
        return false;
    }
    ProgressMeter meter(progress, table.attributeCount, "column");
    if (!meter.Step(0))
        return false;
    result = table;
    bool stillUnknown = false;
    for (int c = 0; c < result.attributeCount; ++c) {
        if (!meter.Step(c)) {
            result = dTable();
            return false;
        }
        ColumnFill fill(result.valueLists[static_cast<size_t>(c)].size());
        for (int k = 0; k < result.exampleCount; ++k)
            fill.Add(result.code(k, c));
        if (!fill.unknownSeen())
            continue;
        const int replacement = fill.Code();
        if (replacement == 0) {
            stillUnknown = true;
            continue;
        }
        for (int k = 0; k < result.exampleCount; ++k) {
            int* row = result.row(k);
            if (row[c] == 0)
                row[c] = replacement;
        }
    }
    result.hasUnknowns = stillUnknown;
    meter.Finish();
    return true;
}

std::vector<int> RandomOrder(int n)
{
    std::vector<int> order;
    if (n <= 0)
        return order;
    order.reserve(static_cast<size_t>(n));
    // A flag per example says whether it was chosen already; scanning the
    // chosen indices one by one would give the same order at quadratic cost.
    std::vector<char> chosen(static_cast<size_t>(n), 0);
    RandomGenerator generator(1);
    const uint32_t count = static_cast<uint32_t>(n);
    // One draw reaches only 0..32767; beyond that two draws make one number.
    const bool wide = n > RandomGenerator::kMax + 1;
    for (int i = 0; i < n; ++i) {
        uint32_t index;
        do {
            uint32_t draw = static_cast<uint32_t>(generator.Next());
            if (wide) {
                uint32_t low = static_cast<uint32_t>(generator.Next());
                draw = (draw << 15) | low;
            }
            index = draw % count;
        } while (chosen[index]);
        chosen[index] = 1;
        order.push_back(static_cast<int>(index));
    }
    return order;
}

bool RandomizeTable(const dTable& table, MessageSink& sink, dTable& result)
{
    if (Unusable(table)) {
        sink.error(StringText(msg::kCannotRandomize));
        return false;
    }
    result = table;
    // Rows move along the cycles of the order, so the copy is the only
    // allocation of the size of the table.
    const std::vector<int> order = RandomOrder(result.exampleCount);
    const size_t width = static_cast<size_t>(result.attributeCount);
    std::vector<char> placed(order.size(), 0);
    std::vector<int> held(width);
    for (size_t start = 0; start < order.size(); ++start) {
        if (placed[start])
            continue;
        std::copy(result.row(static_cast<int>(start)), result.row(static_cast<int>(start)) + width, held.begin());
        size_t to = start;
        for (;;) {
            placed[to] = 1;
            const size_t from = static_cast<size_t>(order[to]);
            if (from == start) {
                std::copy(held.begin(), held.end(), result.row(static_cast<int>(to)));
                break;
            }
            std::copy(result.row(static_cast<int>(from)), result.row(static_cast<int>(from)) + width,
                      result.row(static_cast<int>(to)));
            to = from;
        }
    }
    return true;
}

int TrainingSize(int exampleCount, int trainPercent)
{
    const int percent = std::clamp(trainPercent, 0, 100);
    return static_cast<int>(static_cast<double>(exampleCount) * (static_cast<double>(percent) / 100.0) + 0.5);
}

std::string SubTableTitle(const std::string& sourceTitle, int r, bool testing)
{
    size_t length = 0;
    if (!sourceTitle.empty()) {
        const unsigned char lead = static_cast<unsigned char>(sourceTitle[0]);
        size_t want = 1;
        if (lead >= 0xC0 && lead <= 0xDF)
            want = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            want = 3;
        else if (lead >= 0xF0 && lead <= 0xF7)
            want = 4;
        length = 1;
        while (length < want && length < sourceTitle.size() &&
               (static_cast<unsigned char>(sourceTitle[length]) & 0xC0) == 0x80)
            ++length;
    }
    std::string title = sourceTitle.substr(0, length);
    title += std::to_string(r);
    if (testing)
        title += 'a';
    return title;
}

bool CanSplit(const dTable& table, int subTableCount, MessageSink& sink)
{
    if (Unusable(table)) {
        sink.error(StringText(msg::kCannotSplit));
        return false;
    }
    if (table.exampleCount < subTableCount) {
        sink.error(StringText(msg::kTooFewExamples));
        return false;
    }
    if (subTableCount <= 0) {
        sink.error(StringText(msg::kInvalidSubTables));
        return false;
    }
    return true;
}

namespace {

void FillSplit(const dTable& table, const dTable& shell, const std::string& sourceTitle, int r, int trainingSize,
               SplitPart& part)
{
    const int N = table.exampleCount;
    const int n = std::clamp(trainingSize, 0, N);
    // Split r starts n examples after split r - 1, so at r x n modulo N.
    int index = static_cast<int>(static_cast<int64_t>(r) * n % N);
    std::vector<int> training;
    std::vector<int> testing;
    training.reserve(static_cast<size_t>(n));
    testing.reserve(static_cast<size_t>(N - n));
    for (int i = 0; i < N; ++i) {
        (i < n ? training : testing).push_back(index);
        if (++index == N)
            index = 0;
    }
    part.training = shell;
    part.testing = shell;
    TakeRows(table, training, part.training);
    TakeRows(table, testing, part.testing);
    part.trainingTitle = SubTableTitle(sourceTitle, r, false);
    part.testingTitle = SubTableTitle(sourceTitle, r, true);
}

}  // namespace

void MakeSplit(const dTable& table, const std::string& sourceTitle, int r, int trainingSize, SplitPart& part)
{
    if (table.exampleCount < 1) {
        part = SplitPart();
        return;
    }
    FillSplit(table, Shell(table), sourceTitle, r, trainingSize, part);
}

dTable SubTableOf(const dTable& table, const std::vector<int>& rows)
{
    if (table.exampleCount < 1)
        return table;
    dTable part = Shell(table);
    TakeRows(table, rows, part);
    return part;
}

bool SplitTable(const dTable& table, const std::string& sourceTitle, int subTableCount, int trainPercent,
                MessageSink& sink, std::vector<SplitPart>& parts, Progress* progress)
{
    parts.clear();
    if (!CanSplit(table, subTableCount, sink))
        return false;
    const int n = TrainingSize(table.exampleCount, trainPercent);
    const dTable shell = Shell(table);
    parts.resize(static_cast<size_t>(subTableCount));
    ProgressMeter meter(progress, subTableCount, "split");
    for (int r = 0; r < subTableCount; ++r) {
        // Every split copies the whole table, so each one is reported.
        if (!meter.Phase(r, CountPhase("split", r + 1, subTableCount))) {
            parts.clear();
            return false;
        }
        FillSplit(table, shell, sourceTitle, r, n, parts[static_cast<size_t>(r)]);
    }
    meter.Finish();
    return true;
}

}  // namespace veltrane
