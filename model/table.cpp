#include "model/table.h"

namespace veltrane {

int ValueList::find(std::string_view text) const
{
    auto it = index_.find(std::string(text));
    return it == index_.end() ? 0 : it->second;
}

int ValueList::append(std::string_view text)
{
    values_.emplace_back(text);
    int pos = static_cast<int>(values_.size());
    index_.emplace(values_.back(), pos);
    return pos;
}

void ValueList::clear()
{
    values_.clear();
    index_.clear();
}

namespace {

constexpr int kEnd = -1;

inline int At(std::string_view text, size_t pos)
{
    return pos < text.size() ? static_cast<unsigned char>(text[pos]) : kEnd;
}

inline bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Printable ASCII other than space, and every byte above 0x7F.
inline bool IsTokenChar(int c) { return (c >= 0x21 && c <= 0x7E) || c >= 0x80; }

// Skips up to and including the next line feed, or to the end of the text.
inline void SkipComment(std::string_view text, size_t& pos)
{
    while (pos < text.size()) {
        char ch = text[pos++];
        if (ch == '\n')
            break;
    }
}

inline bool StartsWith(const std::string& t, char a) { return !t.empty() && t[0] == a; }
inline bool StartsWith(const std::string& t, char a, char b) { return !t.empty() && (t[0] == a || t[0] == b); }

}  // namespace

bool NextToken(std::string_view text, size_t& pos, std::string& token)
{
    token.clear();
    if (At(text, pos) == kEnd)
        return false;
    int c = At(text, pos++);
    if (IsBlank(c)) {
        do
            c = At(text, pos++);
        while (IsBlank(c));
    }
    // Comment lines between two tokens are skipped, however many there are.
    while (c == '!') {
        SkipComment(text, pos);
        c = At(text, pos++);
    }
    // A last character that cannot start a token (a comma included) gives an
    // empty token that still counts as read.
    if ((!IsTokenChar(c) || c == ',') && At(text, pos) == kEnd)
        return true;
    if (c == ' ')
        return false;
    for (;;) {
        if (c == ',' || c == kEnd || c == '\r' || c == '\n' || c == '\t')
            break;
        if (c == '!') {
            // A comment inside a token glues the token to the next line's start.
            SkipComment(text, pos);
            c = At(text, pos++);
        }
        if (IsTokenChar(c))
            token.push_back(static_cast<char>(c));
        c = At(text, pos++);
        if (c == ' ')
            break;
    }
    return !token.empty();
}

dTable::dTable(const dTable& other) { *this = other; }

dTable& dTable::operator=(const dTable& other)
{
    if (this == &other)
        return *this;
    if (other.attributeCount == 0 || other.exampleCount == 0 || other.attributeNames.empty() ||
        other.flagLetters.empty() || other.examples.empty() || other.valueLists.empty()) {
        *this = dTable();
        return *this;
    }
    attributeCount = other.attributeCount;
    exampleCount = other.exampleCount;
    decisionIndex = other.decisionIndex;
    valueTotal = other.valueTotal;
    decisionValueCount = other.decisionValueCount;
    hasUnknowns = other.hasUnknowns;
    notBinary = other.notBinary;
    inconsistent = other.inconsistent;
    attributeNames = other.attributeNames;
    flagLetters = other.flagLetters;
    valueLists = other.valueLists;
    examples = other.examples;
    maxStar = other.maxStar;
    unknownChar = other.unknownChar;
    loaded = true;
    inError = false;
    return *this;
}

void dTable::ClearTable()
{
    attributeCount = exampleCount = decisionIndex = valueTotal = decisionValueCount = 0;
    loaded = inError = hasUnknowns = notBinary = inconsistent = false;
    attributeNames.clear();
    flagLetters.clear();
    valueLists.clear();
    examples.clear();
}

bool dTable::LoadTable(std::string text, MessageSink& sink, Progress* progress)
{
    auto fail = [&](int id, bool clear) {
        if (clear)
            ClearTable();
        loaded = false;
        sink.error(StringText(id));
        return false;
    };

    if (text.size() < 18) {
        loaded = false;
        sink.error(StringText(msg::kTableLoad));
        return false;
    }
    while (!text.empty()) {
        unsigned char last = static_cast<unsigned char>(text.back());
        if (last == ' ' || last == '\t' || last == '\r' || last == '\n' || last == 0xFF)
            text.pop_back();
        else
            break;
    }
    const std::string_view t(text);
    const size_t L = t.size();
    ClearTable();

    std::string tok;
    size_t pos = 0;
    if (!NextToken(t, pos, tok) || !StartsWith(tok, '<'))
        return fail(msg::kGarbage, true);

    // Flag scan: count the flags and find the decision column. The closing
    // ">" and the "[" token are counted too and taken off afterwards.
    int F = 0;
    int kept = 0;
    int decision = 0;
    int closers = 0;  // ">" tokens seen
    bool lastWasCloser = false;
    bool ok = true;
    for (;;) {
        ok = NextToken(t, pos, tok);
        if (StartsWith(tok, 'D', 'd'))
            decision = kept;
        ++F;
        if (!StartsWith(tok, 'X', 'x'))
            ++kept;
        if (tok.empty() || pos > L)
            return fail(msg::kFlags, true);
        if (StartsWith(tok, '['))
            break;
        lastWasCloser = StartsWith(tok, '>');
        if (lastWasCloser)
            ++closers;
    }
    F -= 2;
    kept -= 2;
    if (!ok || kept < 1 || !lastWasCloser || closers != 1)
        return fail(msg::kFlags, true);

    // Flag record: which columns are excluded, and the kept flag letters.
    std::vector<char> excluded;
    excluded.reserve(static_cast<size_t>(F));
    pos = 0;
    NextToken(t, pos, tok);
    for (;;) {
        NextToken(t, pos, tok);
        if (tok.empty() || StartsWith(tok, '['))
            break;
        if (StartsWith(tok, '>'))
            continue;
        bool x = StartsWith(tok, 'X', 'x');
        excluded.push_back(x);
        if (!x)
            flagLetters.push_back(tok[0]);
    }

    attributeCount = kept;
    decisionIndex = decision;
    attributeNames.assign(static_cast<size_t>(kept), std::string());
    valueLists.assign(static_cast<size_t>(kept), ValueList());

    // Names.
    int names = 0;
    ok = NextToken(t, pos, tok);
    if (!StartsWith(tok, ']')) {
        int column = 0;
        for (;;) {
            if (!ok)
                return fail(msg::kNames, true);
            if (pos >= L)
                break;
            if (names >= F)
                return fail(msg::kNames, true);
            if (!excluded[static_cast<size_t>(names)])
                attributeNames[static_cast<size_t>(column++)] = tok;
            ++names;
            ok = NextToken(t, pos, tok);
            if (StartsWith(tok, ']'))
                break;
        }
    }
    if (names < F)
        return fail(msg::kNames, true);
    const size_t examplesStart = pos;

    // Count the examples.
    int E = 0;
    int S = 0;
    int got = F;
    bool lastValue = true;
    while (pos < L && lastValue && S == 0) {
        got = 0;
        for (int k = 0; k < F; ++k) {
            if (pos >= L)
                break;
            lastValue = NextToken(t, pos, tok);
            if (!lastValue)
                break;
            ++got;
        }
        if (lastValue)
            ++E;
        NextToken(t, pos, tok);
        if (!StartsWith(tok, ';'))
            S = E;
        if (got < F)
            break;
    }
    if (got < F || !lastValue || E == 0 || S != 0) {
        ClearTable();
        loaded = false;
        if (S != 0)
            sink.error(Format(text::kExampleError, S, F));
        else
            sink.error(StringText(msg::kExampleCount));
        return false;
    }

    // Fill.
    exampleCount = E;
    examples.assign(static_cast<size_t>(E) * static_cast<size_t>(kept), 0);
    std::vector<int> counters(static_cast<size_t>(kept), 0);
    pos = examplesStart;
    int* cell = examples.data();
    ProgressMeter meter(progress, E);
    for (int e = 0; e < E; ++e) {
        if (!meter.Step(e)) {
            ClearTable();
            loaded = false;
            return false;
        }
        int column = 0;
        for (int k = 0; k < F; ++k) {
            NextToken(t, pos, tok);
            if (excluded[static_cast<size_t>(k)])
                continue;
            ValueList& list = valueLists[static_cast<size_t>(column)];
            int code = list.find(tok);
            if (code == 0) {
                code = list.append(tok);
                ++valueTotal;
                if (column == decisionIndex)
                    ++decisionValueCount;
                if (++counters[static_cast<size_t>(column)] > 2)
                    notBinary = true;
            }
            if (tok.size() == 1 && static_cast<unsigned char>(tok[0]) == unknownChar) {
                hasUnknowns = true;
                *cell++ = 0;
            } else {
                *cell++ = code;
            }
            ++column;
        }
        NextToken(t, pos, tok);
    }
    meter.Finish();
    loaded = true;
    return true;
}

void dTable::AppendHeader(std::string& out) const
{
    out += "< ";
    int counter = 0;
    for (int a = 0; a < attributeCount; ++a) {
        out += flagLetters[static_cast<size_t>(a)];
        out += ' ';
        counter += 2;
        if (counter > 80) {
            out += "\r\n ";
            counter = 0;
        }
    }
    out += "> \r\n[ ";
    counter = 0;
    for (int a = 0; a < attributeCount; ++a) {
        const std::string& name = attributeNames[static_cast<size_t>(a)];
        out += name;
        out += ' ';
        counter += static_cast<int>(name.size()) + 1;
        if (counter > 80) {
            out += " \r\n";
            counter = 0;
        }
    }
    out += "]\r\n";
}

void dTable::TableText(std::string& out, Progress* progress) const
{
    out.clear();
    if (!loaded)
        return;
    if (inError) {
        out = "Error";
        return;
    }
    size_t estimate = 64;
    for (const auto& name : attributeNames)
        estimate += name.size() + 4;
    estimate += static_cast<size_t>(exampleCount) * (static_cast<size_t>(attributeCount) * 4 + 3);
    out.reserve(estimate);
    AppendHeader(out);
    ProgressMeter meter(progress, exampleCount);
    for (int k = 0; k < exampleCount; ++k) {
        if (!meter.Step(k)) {
            out.clear();
            return;
        }
        const int* r = row(k);
        for (int a = 0; a < attributeCount; ++a) {
            AppendValueText(out, a, r[a]);
            out += ' ';
        }
        out += ";\r\n";
    }
    meter.Finish();
}

void dTable::ExampleText(std::string& out, int r, bool withSeparator, bool withLineEnd) const
{
    out.clear();
    const int* values = row(r);
    for (int a = 0; a < attributeCount; ++a) {
        AppendValueText(out, a, values[a]);
        out += ' ';
    }
    if (withSeparator)
        out += "; ";
    if (withLineEnd)
        out += "\r\n";
}

void dTable::AppendValueText(std::string& out, int a, int code) const
{
    if (a < 0 || a >= static_cast<int>(valueLists.size()))
        return;
    const ValueList& list = valueLists[static_cast<size_t>(a)];
    if (list.empty())
        return;
    if (code == 0) {
        // The table's own unknown marker, so that a written table reads back.
        if (unknownChar != 0)
            out += static_cast<char>(unknownChar);
        return;
    }
    if (code < 0) {
        out += '~';
        code = -code;
    }
    if (code <= list.size())
        out += list[code - 1];
}

int dTable::AttributeIndex(std::string_view name) const
{
    for (int a = 0; a < attributeCount; ++a)
        if (attributeNames[static_cast<size_t>(a)] == name)
            return a;
    return -1;
}

int dTable::CodeOfValue(std::string_view text, int a) const
{
    if (a < 0 || a >= static_cast<int>(valueLists.size()))
        return -1;
    const ValueList& list = valueLists[static_cast<size_t>(a)];
    if (list.empty())
        return (text.size() == 1 && static_cast<unsigned char>(text[0]) == unknownChar) ? 0 : -1;
    bool negated = !text.empty() && text[0] == '~';
    if (negated)
        text.remove_prefix(1);
    int code = list.find(text);
    if (code == 0)
        return -1;
    return negated ? -code : code;
}

}  // namespace veltrane
