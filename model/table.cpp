#include "veltrane/model/table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace veltrane {

namespace {

inline uint64_t Mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

}  // namespace

uint64_t ValueList::LongKey(std::string_view text)
{
    const char* p = text.data();
    size_t n = text.size();
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    while (n >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = Mix(h ^ w);
        p += 8;
        n -= 8;
    }
    uint64_t w = 0;
    for (size_t i = 0; i < n; ++i)
        w |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return Mix(h ^ w) | (1ull << 63);
}

int ValueList::append(std::string_view text, uint64_t key)
{
    values_.emplace_back(text);
    keys_.push_back(key);
    if (values_.size() * 2 > slots_.size())
        Rehash(slots_.empty() ? 16 : slots_.size() * 2);
    else
        Rehash(0);
    return static_cast<int>(values_.size());
}

// With slotCount 0 enters the last value only; otherwise rebuilds the index
// with slotCount slots (a power of two).
void ValueList::Rehash(size_t slotCount)
{
    size_t first = values_.size() - 1;
    if (slotCount != 0) {
        slots_.assign(slotCount, Slot{});
        shift_ = 64 - std::countr_zero(slotCount);
        first = 0;
    }
    const size_t mask = slots_.size() - 1;
    for (size_t v = first; v < values_.size(); ++v) {
        size_t i = SlotOf(keys_[v]);
        while (slots_[i].position != 0)
            i = (i + 1) & mask;
        slots_[i] = Slot{keys_[v], static_cast<int>(v) + 1};
    }
}

void ValueList::clear()
{
    values_.clear();
    keys_.clear();
    slots_.clear();
    shift_ = 63;
}

namespace {

constexpr int kEnd = -1;

inline int At(std::string_view text, size_t pos)
{
    return pos < text.size() ? static_cast<unsigned char>(text[pos]) : kEnd;
}

constexpr bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Printable ASCII other than space, and every byte above 0x7F.
constexpr bool IsTokenChar(int c) { return (c >= 0x21 && c <= 0x7E) || c >= 0x80; }

// Skips up to and including the next line feed, or to the end of the text.
inline void SkipComment(std::string_view text, size_t& pos)
{
    while (pos < text.size()) {
        char ch = text[pos++];
        if (ch == '\n')
            break;
    }
}

// Whether only blanks and comments follow pos before L: a comment after the
// last example ends the examples, as one between examples is skipped.
bool OnlyCommentsFrom(std::string_view text, size_t pos, size_t L)
{
    while (pos < L) {
        const char c = text[pos];
        if (IsBlank(c))
            ++pos;
        else if (c == '!')
            SkipComment(text, pos);
        else
            return false;
    }
    return true;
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

namespace {

enum : unsigned char { kOther = 0, kPlain = 1, kBlankChar = 2 };

// kPlain: a token character that neither ends a token (",") nor starts a
// comment ("!"); kBlankChar: white space that ends a token.
constexpr auto kCharClass = [] {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        if (IsTokenChar(c) && c != '!' && c != ',')
            classes[static_cast<size_t>(c)] = kPlain;
        else if (IsBlank(c))
            classes[static_cast<size_t>(c)] = kBlankChar;
    }
    return classes;
}();

// The bytes of w, eight bytes of text read in the machine's order, that are
// not plain (control characters, blanks, "!", "," and DEL): the high bit of
// each such byte's place is set, exactly so for the first one (a byte after
// it may be marked too).
inline uint64_t NotPlainBytes(uint64_t w)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    const uint64_t below = (w - kOnes * 0x22) & ~w;  // bytes under 0x22, when under 0x80
    const uint64_t comma = w ^ (kOnes * ',');
    const uint64_t del = w ^ (kOnes * 0x7F);
    return (below | ((comma - kOnes) & ~comma) | ((del - kOnes) & ~del)) & kHighs;
}

// The bytes that end a plain run as a token of the examples: white space
// and the comma, as a set of bits by byte value.
constexpr uint64_t kTokenEnds = (1ull << ' ') | (1ull << '\t') | (1ull << '\r') | (1ull << '\n') | (1ull << ',');

// A token of the examples as ExampleToken reads it: its text (a view of the
// table's text or of the scratch string), its ValueList key, where reading
// goes on, and whether a token was read. Handed back by value, so that the
// reading loop keeps it and its position in registers.
struct ExampleTok {
    std::string_view text;
    uint64_t key = 0;
    size_t next = 0;
    bool ok = false;
};

// ExampleToken past its blanks (p is the first byte that is not one): a
// plain run taken byte by byte, else NextToken from pos.
[[gnu::noinline]] ExampleTok ExampleTokenRest(std::string_view text, size_t pos, size_t p, std::string& scratch)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    if (p < n && kCharClass[s[p]] == kPlain) {
        const size_t start = p++;
        while (p < n && kCharClass[s[p]] == kPlain)
            ++p;
        if (p == n || kCharClass[s[p]] == kBlankChar || s[p] == ',') {
            const std::string_view token = text.substr(start, p - start);
            // Past the end of the text too, as NextToken leaves it.
            return {token, ValueList::KeyOf(token), p + 1, true};
        }
    }
    const bool ok = NextToken(text, pos, scratch);
    return {scratch, ValueList::KeyOf(scratch), pos, ok};
}

// NextToken for the examples from pos: a run of plain characters ended by
// white space, a comma or the end of the text is taken as a view of the text
// in one sweep; anything else (comments, control characters, a lone comma)
// is left to NextToken, which the result always equals.
[[gnu::always_inline]] inline ExampleTok ExampleToken(std::string_view text, size_t pos, std::string& scratch)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t p = pos;
    while (p < n && kCharClass[s[p]] == kBlankChar)
        ++p;
    if constexpr (std::endian::native == std::endian::little) {
        // A token of up to seven characters read as one word, which is its key.
        if (p + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, s + p, 8);
            const uint64_t stops = NotPlainBytes(w);
            const unsigned length = static_cast<unsigned>(std::countr_zero(stops)) >> 3;  // 8 when none
            const unsigned after = s[p + (length & 7)];
            if (length - 1 < 7 && after < 64 && ((kTokenEnds >> after) & 1) != 0) {
                const uint64_t key = (w & ((uint64_t{1} << (8 * length)) - 1)) | (static_cast<uint64_t>(length) << 56);
                return {std::string_view(text.data() + p, length), key, p + length + 1, true};
            }
        }
    }
    return ExampleTokenRest(text, pos, p, scratch);
}

// Codes handed on row after row, into the table's examples.
struct RowCodes {
    std::vector<int>& examples;

    void RowStart() {}
    void Put(int code) { examples.push_back(code); }
    void Finish() {}
};

// Codes handed on row after row, gathered a block of rows at a time where
// the cache holds them and then moved to the ends of the columns one column
// after the other, so that each column is written in one sweep rather than
// all of them a code at a time.
class ColumnCodes {
public:
    explicit ColumnCodes(std::vector<std::vector<int>>& columns) : columns_(columns)
    {
        constexpr size_t kBlockCells = size_t{1} << 14;
        const size_t width = std::max<size_t>(columns.size(), 1);
        cells_ = std::max(kBlockCells / width, size_t{1}) * width;
        block_.reserve(cells_ + width);
    }

    /// A row begins: the rows before it are whole.
    void RowStart()
    {
        if (block_.size() >= cells_)
            Flush();
    }
    void Put(int code) { block_.push_back(code); }
    /// The last row is whole.
    void Finish() { Flush(); }

private:
    void Flush()
    {
        const size_t width = columns_.size();
        const size_t rows = width == 0 ? 0 : block_.size() / width;
        const int* in = block_.data();
        for (size_t c = 0; c < width; ++c) {
            std::vector<int>& column = columns_[c];
            const size_t at = column.size();
            column.resize(at + rows);
            int* out = column.data() + at;
            for (size_t r = 0; r < rows; ++r)
                out[r] = in[r * width + c];
        }
        block_.clear();
    }

    std::vector<std::vector<int>>& columns_;
    std::vector<int> block_;  // whole rows, row after row
    size_t cells_ = 0;        // a block is moved once it holds this many codes
};

}  // namespace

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
    unknownChar = other.unknownChar;
    return *this;
}

void dTable::ClearTable()
{
    attributeCount = exampleCount = decisionIndex = valueTotal = decisionValueCount = 0;
    hasUnknowns = notBinary = inconsistent = false;
    attributeNames.clear();
    flagLetters.clear();
    valueLists.clear();
    examples.clear();
}

bool dTable::LoadTable(std::string_view text, MessageSink& sink, Progress* progress)
{
    return Load(text, sink, progress, false, nullptr);
}

bool dTable::LoadTableConsuming(std::string& text, MessageSink& sink, Progress* progress)
{
    const bool ok = Load(text, sink, progress, true, nullptr);
    std::string().swap(text);
    return ok;
}

bool dTable::LoadColumns(std::string_view text, std::vector<std::vector<int>>& columns, MessageSink& sink,
                         Progress* progress)
{
    return Load(text, sink, progress, false, &columns);
}

bool dTable::LoadColumnsConsuming(std::string& text, std::vector<std::vector<int>>& columns, MessageSink& sink,
                                  Progress* progress)
{
    const bool ok = Load(text, sink, progress, true, &columns);
    std::string().swap(text);
    return ok;
}

bool dTable::Load(std::string_view text, MessageSink& sink, Progress* progress, bool consume,
                  std::vector<std::vector<int>>* columns)
{
    if (columns)
        columns->clear();
    auto fail = [&](int id, bool clear) {
        if (clear)
            ClearTable();
        sink.error(StringText(id));
        return false;
    };

    if (text.size() < 18) {
        sink.error(StringText(msg::kTableLoad));
        return false;
    }
    while (!text.empty()) {
        unsigned char last = static_cast<unsigned char>(text.back());
        if (last == ' ' || last == '\t' || last == '\r' || last == '\n' || last == 0xFF)
            text.remove_suffix(1);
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

    // The examples: counted and coded in one sweep. A failure further on
    // clears whatever was coded; on success every counted example holds all
    // F values and its separator, so the codes are those of a second pass.
    // Each token takes at least two characters, which bounds the rows;
    // reserved pages that are never written cost no memory.
    const size_t bound = (L - std::min(L, pos)) / (2 * static_cast<size_t>(F) + 2) + 1;
    if (columns) {
        columns->assign(static_cast<size_t>(kept), std::vector<int>());
        for (std::vector<int>& column : *columns)
            column.reserve(bound);
        ColumnCodes codes(*columns);
        if (ReadExamples(t, pos, F, excluded, sink, progress, consume, codes))
            return true;
        columns->clear();
        return false;
    }
    ReserveLarge(examples, bound * static_cast<size_t>(kept));
    RowCodes codes{examples};
    return ReadExamples(t, pos, F, excluded, sink, progress, consume, codes);
}

template <class Codes>
bool dTable::ReadExamples(std::string_view t, size_t pos, int F, const std::vector<char>& excluded,
                          MessageSink& sink, Progress* progress, bool consume, Codes& codes)
{
    const size_t L = t.size();
    int E = 0;
    int S = 0;
    int got = F;
    bool lastValue = true;
    const bool anyExcluded = std::find(excluded.begin(), excluded.end(), char{1}) != excluded.end();
    // The key of the unknown value's one-character text; a key no text has
    // when the marker is no byte a token can hold.
    const uint64_t unknownKey = unknownChar > 0 && unknownChar < 256
                                    ? (uint64_t{1} << 56) | static_cast<uint64_t>(unknownChar)
                                    : (uint64_t{1} << 56) | 0x100;
    std::vector<int> counters(static_cast<size_t>(attributeCount), 0);
    std::string scratch;
    // Progress goes by the share of the text read, a two-hundredth at a time.
    ProgressMeter meter(progress, static_cast<std::int64_t>(L));
    const size_t stride = std::max<size_t>(L / 200, 1);
    size_t nextReport = meter.active() ? 0 : SIZE_MAX;
    // The examples are read strictly forward: a consuming load gives back
    // the text behind the position every few megabytes.
    constexpr size_t kReleaseStride = size_t{4} << 20;
    size_t released = 0;
    size_t nextRelease = consume ? kReleaseStride : SIZE_MAX;
    while (pos < L && lastValue && S == 0 && !OnlyCommentsFrom(t, pos, L)) {
        if (pos >= nextRelease) {
            ReleasePages(t.data() + released, pos - released);
            released = pos;
            nextRelease = pos + kReleaseStride;
        }
        if (pos >= nextReport) {
            nextReport = pos + stride;
            if (!meter.Phase(static_cast<std::int64_t>(pos), "example " + GroupedNumber(E + 1))) {
                ClearTable();
                return false;
            }
        }
        codes.RowStart();
        got = 0;
        int column = 0;
        for (int k = 0; k < F; ++k) {
            if (pos >= L)
                break;
            const ExampleTok token = ExampleToken(t, pos, scratch);
            pos = token.next;
            lastValue = token.ok;
            if (!lastValue)
                break;
            const std::string_view value = token.text;
            const uint64_t key = token.key;
            ++got;
            if (anyExcluded && excluded[static_cast<size_t>(k)])
                continue;
            ValueList& list = valueLists[static_cast<size_t>(column)];
            int code = list.find(value, key);
            if (code == 0) {
                code = list.append(value, key);
                ++valueTotal;
                if (column == decisionIndex)
                    ++decisionValueCount;
                if (++counters[static_cast<size_t>(column)] > 2)
                    notBinary = true;
            }
            if (key == unknownKey) {
                hasUnknowns = true;
                code = 0;
            }
            codes.Put(code);
            ++column;
        }
        if (lastValue)
            ++E;
        const ExampleTok separator = ExampleToken(t, pos, scratch);
        pos = separator.next;
        if (separator.text.empty() || separator.text[0] != ';')
            S = E;
        if (got < F)
            break;
    }
    if (got < F || !lastValue || E == 0 || S != 0) {
        ClearTable();
        if (S != 0)
            sink.error(Format(text::kExampleError, S, F));
        else
            sink.error(StringText(msg::kExampleCount));
        return false;
    }
    codes.Finish();
    exampleCount = E;
    meter.Finish();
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
    if (empty())
        return;
    // Room for the longest possible rows, so that the text never moves while
    // it grows (room that is never written costs no memory).
    AppendHeader(out);
    const size_t longest = CellTexts(*this).LongestRow() + 3;
    if (exampleCount > 0 && longest <= (SIZE_MAX / 2) / static_cast<size_t>(exampleCount)) {
        std::string whole;
        ReserveLarge(whole, out.size() + longest * static_cast<size_t>(exampleCount));
        whole = out;
        out.swap(whole);
    }
    TextOut text(out);
    if (!WriteExampleLines(text, ";\r\n", nullptr, progress))
        out.clear();
}

bool dTable::TableText(TextOut& out, Progress* progress) const
{
    if (empty())
        return true;
    AppendHeader(out.text());
    return WriteExampleLines(out, ";\r\n", nullptr, progress);
}

bool dTable::WriteExampleLines(TextOut& out, std::string_view rowEnd, const std::vector<int>* skip,
                               Progress* progress) const
{
    const CellTexts cells(*this);
    std::string& text = out.text();
    ProgressMeter meter(progress, exampleCount);
    const size_t room = cells.LongestRow() + rowEnd.size();
    // Rows go in blocks: room for the longest rows, then each row copied into place.
    constexpr int kBlock = 256;
    for (int first = 0; first < exampleCount; first += kBlock) {
        if (!meter.Step(first))
            return false;
        const int last = std::min(exampleCount, first + kBlock);
        size_t at = text.size();
        text.resize(at + room * static_cast<size_t>(last - first));
        char* begin = text.data();
        char* dst = begin + at;
        for (int k = first; k < last; ++k) {
            if (skip && static_cast<size_t>(k) < skip->size() && (*skip)[static_cast<size_t>(k)])
                continue;
            char* end = cells.WriteKnownRow(dst, row(k));
            if (!end) {
                // A code no value list holds (only a hand-made model has one):
                // written value by value as ValueText writes it.
                text.resize(static_cast<size_t>(dst - begin));
                cells.AppendRow(text, k);
                text += rowEnd;
                at = text.size();
                text.resize(at + room * static_cast<size_t>(last - k));
                begin = text.data();
                dst = begin + at;
                continue;
            }
            std::memcpy(end, rowEnd.data(), rowEnd.size());
            dst = end + rowEnd.size();
        }
        text.resize(static_cast<size_t>(dst - begin));
        out.Step();
    }
    meter.Finish();
    return true;
}

CellTexts::CellTexts(const dTable& table) : table_(table)
{
    const size_t columns = static_cast<size_t>(std::max(table.attributeCount, 0));
    base_.resize(columns);
    codes_.resize(columns);
    for (size_t a = 0; a < columns; ++a) {
        base_[a] = start_.size();
        const int n = a < table.valueLists.size() ? table.valueLists[a].size() : 0;
        codes_[a] = static_cast<unsigned>(n) + 1;
        size_t longest = 0;
        for (int code = 0; code <= n; ++code) {
            start_.push_back(chars_.size());
            table.AppendValueText(chars_, static_cast<int>(a), code);
            chars_ += ' ';
            longest = std::max(longest, chars_.size() - start_.back());
        }
        start_.push_back(chars_.size());
        longestRow_ += longest;
    }
}

size_t CellTexts::RowLength(const int* row) const
{
    size_t n = 0;
    for (size_t a = 0; a < base_.size(); ++a) {
        const unsigned code = static_cast<unsigned>(row[a]);
        if (code >= codes_[a])
            return SIZE_MAX;
        const size_t at = base_[a] + code;
        n += start_[at + 1] - start_[at];
    }
    return n;
}

char* CellTexts::WriteRow(char* out, const int* row) const
{
    const char* chars = chars_.data();
    for (size_t a = 0; a < base_.size(); ++a) {
        const size_t at = base_[a] + static_cast<size_t>(row[a]);
        const size_t begin = start_[at];
        const size_t length = start_[at + 1] - begin;
        std::memcpy(out, chars + begin, length);
        out += length;
    }
    return out;
}

char* CellTexts::WriteKnownRow(char* out, const int* row) const
{
    const char* chars = chars_.data();
    for (size_t a = 0; a < base_.size(); ++a) {
        const unsigned code = static_cast<unsigned>(row[a]);
        if (code >= codes_[a])
            return nullptr;
        const size_t at = base_[a] + code;
        const size_t begin = start_[at];
        const size_t length = start_[at + 1] - begin;
        std::memcpy(out, chars + begin, length);
        out += length;
    }
    return out;
}

void CellTexts::AppendRow(std::string& out, int r) const
{
    const int* values = table_.row(r);
    const size_t at = out.size();
    out.resize(at + longestRow_);
    if (char* end = WriteKnownRow(out.data() + at, values)) {
        out.resize(static_cast<size_t>(end - out.data()));
        return;
    }
    out.resize(at);
    for (int a = 0; a < table_.attributeCount; ++a) {
        table_.AppendValueText(out, a, values[a]);
        out += ' ';
    }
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
