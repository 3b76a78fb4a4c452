/*
 * Parses ARFF text into an import table, one call chain sharing the reader's position and line
 * count: Read clears a leading byte order mark and rejects a blank file or one with a zero byte.
 * Header then gathers the @attribute declarations up to @data and picks the decision attribute.
 * Data splits each row at commas, checks every value against its attribute's type and hands the
 * cells to ImportTableWriter. Every failure is recorded as a message prefixed with the file and
 * line, and ImportArff passes it to the sink unless the user stopped the run.
 */
#include "veltrane/algorithms/arff.h"

#include <cctype>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "veltrane/algorithms/table_value.h"

namespace veltrane {

namespace {

// Check tests only Numeric and Nominal values; String and Date values are accepted as written.
enum class Kind { Numeric, Nominal, String, Date };

struct Attribute {
    std::string name;
    Kind kind = Kind::String;
    // A set, so a value declared twice counts once; unquoted empty items in the list are never
    // added.
    std::unordered_set<std::string> values;  // declared values of a nominal attribute
};

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && Blank(s.front()))
        s.remove_prefix(1);
    // Only the end drops a carriage return, since NextLine may leave one there.
    while (!s.empty() && (Blank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The keyword must be given in lower case; the line is compared case-insensitively, so "@DATA"
// matches "@data". The character after it must end the word, so "@attributes" is not "@attribute",
// while "@attribute{" is.
bool StartsWithKeyword(std::string_view line, std::string_view keyword)
{
    if (line.size() < keyword.size())
        return false;
    for (size_t i = 0; i < keyword.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != keyword[i])
            return false;
    return line.size() == keyword.size() || Blank(line[keyword.size()]) || line[keyword.size()] == '{';
}

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Reads one possibly quoted item starting at pos (blanks before it skipped):
// a quoted text up to its closing quote, with backslash escapes, or an
// unquoted text up to one of the stop characters, trimmed. Sets quoted.
// False for a quote that is not closed on the line.
bool ReadItem(std::string_view line, size_t& pos, std::string_view stops, std::string& out, bool& quoted)
{
    out.clear();
    quoted = false;
    while (pos < line.size() && Blank(line[pos]))
        ++pos;
    if (pos < line.size() && (line[pos] == '\'' || line[pos] == '"')) {
        const char q = line[pos++];
        quoted = true;
        while (pos < line.size() && line[pos] != q) {
            char c = line[pos++];
            // Only n, t and r become control characters; any other escaped character stands for
            // itself, so \' keeps a quote inside a quoted text.
            if (c == '\\' && pos < line.size()) {
                c = line[pos++];
                if (c == 'n')
                    c = '\n';
                else if (c == 't')
                    c = '\t';
                else if (c == 'r')
                    c = '\r';
            }
            out += c;
        }
        // The line ended before the closing quote.
        if (pos >= line.size())
            return false;
        ++pos;
        return true;
    }
    // The unquoted text stops before the stop character and leaves pos on it; callers step past
    // the comma themselves.
    const size_t start = pos;
    while (pos < line.size() && stops.find(line[pos]) == std::string_view::npos)
        ++pos;
    out.assign(Trim(line.substr(start, pos - start)));
    return true;
}

class ArffReader {
public:
    ArffReader(std::string_view data, const std::string& file, const ArffOptions& options, Progress* progress)
        : data_(data), file_(file), options_(options), progress_(progress)
    {
    }

    bool Read(std::string& text)
    {
        if (data_.size() >= 3 && data_.compare(0, 3, "\xEF\xBB\xBF") == 0)
            data_.remove_prefix(3);
        if (data_.find_first_not_of(" \t\r\n") == std::string_view::npos)
            return Fail(0, "the file is empty.");
        // The line of the zero byte is one plus the line ends before it.
        if (const void* zero = std::memchr(data_.data(), 0, data_.size())) {
            long line = 1;
            for (const char* p = data_.data(); p < static_cast<const char*>(zero); ++p)
                line += *p == '\n';
            return Fail(line, "the file holds a zero byte; it is not a text file.");
        }
        if (!Header())
            return false;
        return Data(text);
    }

    const std::string& error() const { return error_; }
    bool stopped() const { return stopped_; }

private:
    // Always false, so callers can return it directly.
    bool Fail(long line, const std::string& text)
    {
        error_ = FileLine(file_, line) + text;
        return false;
    }

    // The next line without its line end; false at the end of the data.
    bool NextLine(std::string_view& line)
    {
        if (pos_ >= data_.size())
            return false;
        const void* hit = std::memchr(data_.data() + pos_, '\n', data_.size() - pos_);
        const size_t end = hit ? static_cast<size_t>(static_cast<const char*>(hit) - data_.data()) : data_.size();
        line = data_.substr(pos_, end - pos_);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        pos_ = hit ? end + 1 : data_.size();
        // After each call line_ is the one-based number of the line just returned, which every
        // Fail reports.
        ++line_;
        return true;
    }

    bool Header()
    {
        std::string_view raw;
        bool sawData = false;
        while (!sawData && NextLine(raw)) {
            std::string_view line = Trim(raw);
            if (line.empty() || line[0] == '%')
                continue;
            // The relation's name is ignored; only its place before the first attribute is
            // checked.
            if (StartsWithKeyword(line, "@relation")) {
                if (!attributes_.empty())
                    return Fail(line_, "@relation must come before the attributes.");
            } else if (StartsWithKeyword(line, "@attribute")) {
                // Skips the ten characters of "@attribute".
                if (!DeclareAttribute(line.substr(10)))
                    return false;
            } else if (StartsWithKeyword(line, "@data")) {
                sawData = true;
            } else if (line[0] == '@') {
                std::string_view word = line.substr(0, line.find_first_of(" \t"));
                return Fail(line_, "unknown keyword '" + std::string(word) + "'.");
            } else {
                return Fail(line_, "expected @relation, @attribute or @data.");
            }
        }
        if (!sawData)
            return Fail(0, "the file has no @data section.");
        if (attributes_.empty())
            return Fail(line_, "no attributes are declared before @data.");
        // Without a named decision the last attribute decides; a named one must match a name
        // exactly.
        if (options_.decision.empty()) {
            decision_ = static_cast<int>(attributes_.size()) - 1;
        } else {
            for (size_t a = 0; a < attributes_.size() && decision_ < 0; ++a)
                if (attributes_[a].name == options_.decision)
                    decision_ = static_cast<int>(a);
            if (decision_ < 0)
                return Fail(0, "there is no attribute named '" + options_.decision + "'.");
        }
        return true;
    }

    bool DeclareAttribute(std::string_view rest)
    {
        size_t pos = 0;
        std::string name;
        bool quoted = false;
        // The name stops at a blank or '{', so "@attribute colour{red,blue}" still splits into
        // name and list.
        if (!ReadItem(rest, pos, " \t{", name, quoted))
            return Fail(line_, "a quoted attribute name is not closed.");
        if (name.empty())
            return Fail(line_, "an attribute has no name.");
        Attribute a;
        a.name = name;
        std::string_view type = Trim(rest.substr(pos));
        if (!type.empty() && type[0] == '{') {
            a.kind = Kind::Nominal;
            // The last '}' on the line closes the list; anything after it is ignored.
            const size_t close = type.rfind('}');
            if (close == std::string_view::npos)
                return Fail(line_, "the value list of attribute '" + name + "' has no closing '}'.");
            std::string_view list = type.substr(1, close - 1);
            size_t p = 0;
            std::string value;
            while (p < list.size()) {
                // Each item must be followed by a comma or the list's end. In "{a,,b}" the empty
                // middle item is dropped, while a quoted '' is kept as an empty value.
                if (!ReadItem(list, p, ",", value, quoted))
                    return Fail(line_, "a quoted value of attribute '" + name + "' is not closed.");
                while (p < list.size() && Blank(list[p]))
                    ++p;
                if (p < list.size() && list[p] != ',')
                    return Fail(line_, "text follows a quoted value of attribute '" + name + "'.");
                ++p;
                if (!value.empty() || quoted)
                    a.values.insert(value);
            }
        } else {
            // Only the first word names the type, so the format text after "date" is ignored.
            const std::string word = Lower(type.substr(0, type.find_first_of(" \t")));
            if (word == "numeric" || word == "real" || word == "integer")
                a.kind = Kind::Numeric;
            else if (word == "string")
                a.kind = Kind::String;
            else if (word == "date")
                a.kind = Kind::Date;
            else if (word == "relational")
                return Fail(line_, "relational attributes (such as '" + name + "') cannot be imported.");
            else if (word.empty())
                return Fail(line_, "the attribute '" + name + "' has no type.");
            else
                return Fail(line_, "the attribute '" + name + "' has the unknown type '" + std::string(type.substr(0, type.find_first_of(" \t"))) + "'.");
        }
        // Names are compared exactly, so "Age" and "age" may both be declared.
        for (const auto& other : attributes_)
            if (other.name == a.name)
                return Fail(line_, "the attribute name '" + name + "' appears twice.");
        attributes_.push_back(std::move(a));
        return true;
    }

    bool Data(std::string& text)
    {
        // Distinct ARFF names can become the same table token, which would make the columns
        // ambiguous, so clashes are rejected here.
        std::vector<std::string> names;
        names.reserve(attributes_.size());
        for (const auto& a : attributes_)
            names.push_back(TableToken(a.name));
        std::unordered_set<std::string> seen;
        for (const auto& n : names)
            if (!seen.insert(n).second)
                return Fail(0, "two attribute names become the same name '" + n + "' in the table.");
        // Capacity hint of the remaining bytes plus a quarter: 800 bytes left reserve 1000.
        ImportTableWriter writer(names, decision_, data_.size() - pos_ + (data_.size() - pos_) / 4);
        const size_t width = attributes_.size();
        std::string_view raw;
        std::string value;
        std::vector<std::string> cells(width);
        std::vector<char> missing(width);
        size_t nextReport = 0;
        while (NextLine(raw)) {
            std::string_view line = Trim(raw);
            if (line.empty() || line[0] == '%')
                continue;
            if (line[0] == '{')
                return Fail(line_, "sparse rows ('{' ... '}') cannot be imported; write every value of the row.");
            if (line[0] == '@')
                return Fail(line_, "a keyword inside the data section.");
            size_t pos = 0;
            size_t count = 0;
            // Values past the declared width are still counted, so the error can give the real
            // count. A trailing comma adds one more empty value, so "a,b," is three values.
            for (;;) {
                bool quoted = false;
                if (!ReadItem(line, pos, ",", value, quoted))
                    return Fail(line_, "a quoted value is not closed.");
                while (pos < line.size() && Blank(line[pos]))
                    ++pos;
                if (pos < line.size() && line[pos] != ',')
                    return Fail(line_, "text follows a quoted value.");
                if (count < width) {
                    if (!Check(count, value, quoted))
                        return false;
                    // Only an unquoted "?" or empty item is missing; a quoted '?' is an ordinary
                    // value.
                    missing[count] = !quoted && (value == "?" || value.empty());
                    // Swapping keeps both strings' buffers for reuse on the next row.
                    cells[count].swap(value);
                }
                ++count;
                if (pos >= line.size())
                    break;
                ++pos;
            }
            // For example, "3 values, where 4 attributes are declared."
            if (count != width)
                return Fail(line_, std::to_string(count) + (count == 1 ? " value" : " values") + ", where " +
                                       std::to_string(width) + (width == 1 ? " attribute is" : " attributes are") +
                                       " declared.");
            for (size_t c = 0; c < width; ++c)
                writer.Cell(missing[c] ? std::string_view() : std::string_view(cells[c]));
            writer.EndRow();
            // The stop request is checked and progress reported about once per mebibyte of input;
            // nextReport starts at zero, so the first row reports.
            if (progress_ && pos_ >= nextReport) {
                if (progress_->StopRequested()) {
                    stopped_ = true;
                    return false;
                }
                ReportProgress(progress_, static_cast<std::int64_t>(pos_), static_cast<std::int64_t>(data_.size()),
                               "reading the rows");
                nextReport = pos_ + (1u << 20);
            }
        }
        // A file with declarations but no data rows fails here, after the whole section is read.
        if (writer.rows() == 0)
            return Fail(0, "the file holds no examples.");
        text = writer.Take();
        return true;
    }

    // Whether a value fits its attribute's type.
    bool Check(size_t a, const std::string& value, bool quoted)
    {
        // A missing value fits every type.
        if (!quoted && (value == "?" || value.empty()))
            return true;
        const Attribute& at = attributes_[a];
        if (at.kind == Kind::Numeric) {
            double d = 0;
            if (!ParseNumber(value, d))
                return Fail(line_, "the attribute '" + at.name + "' is numeric, but the value is '" + value + "'.");
        } else if (at.kind == Kind::Nominal) {
            // Membership is exact and case-sensitive, compared after quotes and escapes are
            // removed.
            if (!at.values.count(value))
                return Fail(line_, "'" + value + "' is not one of the values declared for '" + at.name + "'.");
        }
        return true;
    }

    // The unread input; Read may shorten it by the byte order mark, and pos_ counts from that
    // shortened start.
    std::string_view data_;
    // file_ and options_ are references, so the reader must not outlive the caller's arguments, as
    // in ImportArff where it is local.
    const std::string& file_;
    const ArffOptions& options_;
    Progress* progress_;
    size_t pos_ = 0;
    long line_ = 0;
    std::vector<Attribute> attributes_;
    int decision_ = -1;
    std::string error_;
    bool stopped_ = false;
};

}  // namespace

// text is cleared before reading and again on failure, so the caller never receives a partial
// table. A stopped run returns false without a message.
bool ImportArff(std::string_view data, const std::string& fileName, const ArffOptions& options, MessageSink& sink,
                std::string& text, Progress* progress)
{
    text.clear();
    ArffReader reader(data, fileName, options, progress);
    if (reader.Read(text))
        return true;
    text.clear();
    if (!reader.stopped())
        sink.error(reader.error());
    return false;
}

}  // namespace veltrane
