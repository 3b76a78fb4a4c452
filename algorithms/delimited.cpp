/*
 * Turns delimited text into decision table text. RecordReader splits the input into records of
 * fields, tracking line numbers for messages. DelimitedImport strips a UTF-8 byte order mark,
 * settles the separator, reads the first record as names (or as the first example), resolves the
 * decision column, then hands out the remaining records one at a time. PreviewDelimited and
 * ImportDelimited both drive it the same way: Begin first, then NextRow until it returns false,
 * then error() tells an error from the end. Fields are views into the data, so the data must
 * outlive the import.
 */
#include "veltrane/algorithms/delimited.h"

#include <cstring>
#include <unordered_set>

#include "veltrane/algorithms/table_value.h"

namespace veltrane {

namespace {

// Order sets preference: DetectSeparator replaces its pick only on a strictly greater count, so on
// a tie the earlier candidate stays.
constexpr char kCandidates[] = {',', ';', '\t'};

// One field of a record: a view into the data, or, for a quoted field that
// held a doubled quote, into the field's own copy.
struct Field {
    // Points into the input unless usesOwn is set.
    std::string_view view;
    std::string own;
    // Kept so that a quoted "?" stays text rather than the unknown value.
    bool quoted = false;
    bool usesOwn = false;
    std::string_view text() const { return usesOwn ? std::string_view(own) : view; }
};

// Reads records one after another, counting physical lines as it goes.
class RecordReader {
public:
    // Holds only a view of data, which must stay alive while records are read.
    RecordReader(std::string_view data, char separator) : data_(data), sep_(separator) {}

    enum Result { kRecord, kEnd, kError };

    // Reads the next record into fields (resized to its field count).
    // Lines that are wholly empty are skipped.
    Result Next(std::vector<Field>& fields, size_t& count)
    {
        // The fields vector is reused across records and only grows, so entries past count hold
        // stale fields from earlier records.
        count = 0;
        // Only line ends are skipped here: a line holding just blanks is not empty and yields a
        // record of one empty field.
        while (pos_ < data_.size() && (data_[pos_] == '\n' || data_[pos_] == '\r'))
            LineEnd();
        if (pos_ >= data_.size())
            return kEnd;
        // The line the record starts on, kept for messages even when a quoted field spans several
        // lines.
        recordLine_ = line_;
        for (;;) {
            if (count == fields.size())
                fields.emplace_back();
            Field& f = fields[count++];
            f.quoted = false;
            f.usesOwn = false;
            SkipBlanks();
            if (pos_ < data_.size() && data_[pos_] == '"') {
                if (!Quoted(f))
                    return kError;
            } else {
                Unquoted(f);
            }
            // Data ending without a line end still yields its last record.
            if (pos_ >= data_.size())
                return kRecord;
            const char c = data_[pos_];
            // After a separator another field is always read, so "a,b," gives three fields, the
            // last empty.
            if (c == sep_) {
                ++pos_;
                continue;
            }
            // Both field readers stop only at the separator or a line end, so here c is a line
            // end.
            LineEnd();
            return kRecord;
        }
    }

    long recordLine() const { return recordLine_; }
    long errorLine() const { return errorLine_; }
    const std::string& error() const { return error_; }
    size_t position() const { return pos_; }

private:
    // A tab counts as a blank only when it is not the separator, so empty tab-separated fields are
    // not swallowed.
    bool Blank(char c) const { return c == ' ' || (c == '\t' && sep_ != '\t'); }

    void SkipBlanks()
    {
        while (pos_ < data_.size() && Blank(data_[pos_]))
            ++pos_;
    }

    // Consumes a CR LF, LF or lone CR at pos_.
    void LineEnd()
    {
        // CR LF is consumed as one line end, so line_ rises once.
        if (data_[pos_] == '\r' && pos_ + 1 < data_.size() && data_[pos_ + 1] == '\n')
            ++pos_;
        ++pos_;
        ++line_;
    }

    // Leading blanks were skipped by the caller; trailing ones are trimmed here. Quotes inside an
    // unquoted field are kept as they are.
    void Unquoted(Field& f)
    {
        const size_t start = pos_;
        const char* p = data_.data();
        const size_t n = data_.size();
        size_t i = pos_;
        while (i < n) {
            const char c = p[i];
            if (c == sep_ || c == '\n' || c == '\r')
                break;
            ++i;
        }
        pos_ = i;
        size_t end = i;
        while (end > start && Blank(p[end - 1]))
            --end;
        f.view = data_.substr(start, end - start);
    }

    // Jumps from quote to quote with memchr, counting the line ends in between so line_ stays
    // right. For "a""b" the doubled quote copies a" into own, skips the second quote, and the
    // closing quote appends b, giving a"b.
    bool Quoted(Field& f)
    {
        const long openLine = line_;
        f.quoted = true;
        ++pos_;
        size_t start = pos_;
        for (;;) {
            const void* hit = std::memchr(data_.data() + pos_, '"', data_.size() - pos_);
            const size_t q = hit ? static_cast<size_t>(static_cast<const char*>(hit) - data_.data()) : data_.size();
            CountLines(pos_, q);
            if (q == data_.size()) {
                // Reported at the line where the quote opened, not where the data ended.
                errorLine_ = openLine;
                error_ = "a quoted field is not closed.";
                return false;
            }
            if (q + 1 < data_.size() && data_[q + 1] == '"') {
                // A doubled quote stands for one quote.
                if (!f.usesOwn) {
                    f.own.assign(data_.data() + start, q + 1 - start);
                    f.usesOwn = true;
                } else {
                    f.own.append(data_.data() + pos_, q + 1 - pos_);
                }
                pos_ = q + 2;
                continue;
            }
            if (f.usesOwn)
                f.own.append(data_.data() + pos_, q - pos_);
            else
                f.view = data_.substr(start, q - start);
            pos_ = q + 1;
            break;
        }
        // Blanks may follow the closing quote; anything else but a separator or line end is an
        // error.
        SkipBlanks();
        if (pos_ < data_.size()) {
            const char c = data_[pos_];
            if (c != sep_ && c != '\n' && c != '\r') {
                errorLine_ = line_;
                error_ = "text follows the closing quote of a field.";
                return false;
            }
        }
        return true;
    }

    // Counts the line ends in data_[from, to): LF, and CR not followed by LF.
    void CountLines(size_t from, size_t to)
    {
        for (size_t i = from; i < to; ++i) {
            const char c = data_[i];
            // A CR directly before an LF is skipped so that CR LF counts once, at the LF.
            if (c == '\n' || (c == '\r' && (i + 1 >= data_.size() || data_[i + 1] != '\n')))
                ++line_;
        }
    }

    std::string_view data_;
    char sep_;
    size_t pos_ = 0;
    long line_ = 1;
    long recordLine_ = 1;
    long errorLine_ = 0;
    std::string error_;
};

std::string_view WithoutMark(std::string_view data)
{
    // Removes the UTF-8 byte order mark.
    if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0)
        data.remove_prefix(3);
    return data;
}

// An empty field is unknown whether quoted or not; "?" is unknown only when unquoted.
bool Unknown(const Field& f) { return f.text().empty() || (!f.quoted && f.text() == "?"); }

// The work shared by the import and its preview: everything up to the
// examples, then the examples one by one.
class DelimitedImport {
public:
    // Members are initialised in declaration order: data_ is stripped before sep_ is detected from
    // it, and reader_ is built last from both.
    DelimitedImport(std::string_view data, std::string fileName, const DelimitedOptions& options)
        : data_(WithoutMark(data)),
          file_(std::move(fileName)),
          options_(options),
          sep_(options.separator ? options.separator : DetectSeparator(data_)),
          reader_(data_, sep_)
    {
    }

    char separator() const { return sep_; }
    const std::vector<std::string>& names() const { return names_; }
    int decision() const { return decision_; }
    const std::string& error() const { return error_; }

    // Reads the first row and settles the names and the decision column.
    bool Begin()
    {
        if (data_.empty()) {
            error_ = FileLine(file_, 0) + "the file is empty.";
            return false;
        }
        // The line is counted by LF alone, enough for locating the byte.
        if (const void* zero = std::memchr(data_.data(), 0, data_.size())) {
            const char* z = static_cast<const char*>(zero);
            long line = 1;
            for (const char* p = data_.data(); p < z; ++p)
                line += *p == '\n';
            error_ = FileLine(file_, line) + "the file holds a zero byte; it is not a text file.";
            return false;
        }
        size_t count = 0;
        RecordReader::Result r = reader_.Next(fields_, count);
        if (r == RecordReader::kError)
            return Fail(reader_.errorLine(), reader_.error());
        if (r == RecordReader::kEnd) {
            error_ = FileLine(file_, 0) + "the file holds no rows.";
            return false;
        }
        width_ = count;
        names_.resize(count);
        std::unordered_set<std::string> seen;
        for (size_t c = 0; c < count; ++c) {
            std::string_view raw = fields_[c].text();
            // Names are built from the escaped header text, or as columnN (1-based) when there is
            // no header or a cell is empty; a duplicate is rejected, including a given name
            // clashing with a generated one.
            if (!options_.header || raw.empty())
                names_[c] = "column" + std::to_string(c + 1);
            else
                names_[c] = TableToken(raw);
            if (!seen.insert(names_[c]).second)
                return Fail(reader_.recordLine(), "the column name '" + names_[c] + "' appears twice.");
        }
        // Needs width_ and names_ from above.
        if (!ResolveDecision())
            return false;
        // Without a header the first record, still in fields_, is the first example; NextRow hands
        // it out before reading on.
        firstIsData_ = !options_.header;
        return true;
    }

    // The next example's fields; false at the end or on an error (error()
    // says which).
    bool NextRow(const std::vector<Field>*& row, size_t& count)
    {
        // row points at fields_, which the next call overwrites, so a row must be used before
        // asking for another.
        row = &fields_;
        if (firstIsData_) {
            firstIsData_ = false;
            count = width_;
            line_ = reader_.recordLine();
            return true;
        }
        RecordReader::Result r = reader_.Next(fields_, count);
        if (r == RecordReader::kError)
            return Fail(reader_.errorLine(), reader_.error());
        if (r == RecordReader::kEnd)
            return false;
        line_ = reader_.recordLine();
        // For example "3 fields, where the first row has 4."
        if (count != width_)
            return Fail(line_, std::to_string(count) + (count == 1 ? " field" : " fields") + ", where the first row has " +
                                   std::to_string(width_) + ".");
        return true;
    }

    size_t position() const { return reader_.position(); }
    size_t size() const { return data_.size(); }

private:
    bool Fail(long line, const std::string& text)
    {
        error_ = FileLine(file_, line) + text;
        return false;
    }

    bool ResolveDecision()
    {
        // A name match wins over a number, so a column named "2" beats column number 2; the raw
        // header text or the escaped name may match.
        const std::string& want = options_.decision;
        if (want.empty()) {
            decision_ = static_cast<int>(width_) - 1;
            return true;
        }
        if (options_.header) {
            for (size_t c = 0; c < width_; ++c)
                if (fields_[c].text() == want || names_[c] == want) {
                    decision_ = static_cast<int>(c);
                    return true;
                }
        }
        // Fewer than ten digits keeps stol within range. With "3" and five columns decision_
        // becomes 2.
        if (want.find_first_not_of("0123456789") == std::string::npos && want.size() < 10) {
            const long n = std::stol(want);
            if (n >= 1 && n <= static_cast<long>(width_)) {
                decision_ = static_cast<int>(n - 1);
                return true;
            }
            error_ = FileLine(file_, 0) + "there is no column " + want + "; the file has " + std::to_string(width_) +
                     (width_ == 1 ? " column." : " columns.");
            return false;
        }
        error_ = FileLine(file_, 0) + "there is no column named '" + want + "'.";
        return false;
    }

    std::string_view data_;
    std::string file_;
    DelimitedOptions options_;
    char sep_;
    RecordReader reader_;
    std::vector<Field> fields_;
    std::vector<std::string> names_;
    size_t width_ = 0;
    int decision_ = -1;
    bool firstIsData_ = false;
    long line_ = 0;
    std::string error_;
};

}  // namespace

// Scans at most the first 64 KiB and ten non-empty rows. For "a;b,c\n1;2,3\n" comma and semicolon
// each appear once in every row; the comma, checked first, wins the tie.
char DetectSeparator(std::string_view data)
{
    data = WithoutMark(data);
    // Only the first rows matter; a quote toggles whether a candidate counts.
    constexpr int kRows = 10;
    const std::string_view head = data.substr(0, 1 << 16);
    char best = 0;
    int bestCount = 0;
    char firstRowBest = ',';
    int firstRowCount = 0;
    for (char cand : kCandidates) {
        int counts[kRows] = {};
        int rows = 0;
        bool inQuote = false;
        bool rowHasText = false;
        for (size_t i = 0; i < head.size() && rows < kRows; ++i) {
            const char c = head[i];
            // Any quote toggles, without regard to doubled quotes or where the quote stands.
            if (c == '"')
                inQuote = !inQuote;
            if (inQuote)
                continue;
            // A line end inside quotes does not end a row, and empty lines are not counted as
            // rows.
            if (c == '\n' || c == '\r') {
                if (rowHasText)
                    ++rows;
                rowHasText = false;
                continue;
            }
            rowHasText = true;
            if (c == cand)
                ++counts[rows];
        }
        // Counts a last row that has no line end after it.
        if (rowHasText && rows < kRows)
            ++rows;
        if (rows == 0)
            continue;
        // The candidate must appear in the first row and the same number of times in every row.
        bool same = counts[0] > 0;
        for (int r = 1; r < rows; ++r)
            same = same && counts[r] == counts[0];
        if (same && counts[0] > bestCount) {
            best = cand;
            bestCount = counts[0];
        }
        // Fallback: firstRowBest starts as a comma, so a comma is returned when no candidate
        // appears at all.
        if (counts[0] > firstRowCount) {
            firstRowBest = cand;
            firstRowCount = counts[0];
        }
    }
    return best ? best : firstRowBest;
}

// On a failed Begin only separator and error are set. Reading stops after maxRows examples, so
// errors further on go unreported.
DelimitedPreview PreviewDelimited(std::string_view data, const std::string& fileName, const DelimitedOptions& options,
                                  int maxRows)
{
    DelimitedPreview preview;
    DelimitedImport import(data, fileName, options);
    preview.separator = import.separator();
    if (!import.Begin()) {
        preview.error = import.error();
        return preview;
    }
    preview.names = import.names();
    preview.decision = import.decision();
    const std::vector<Field>* row = nullptr;
    size_t count = 0;
    while (static_cast<int>(preview.rows.size()) < maxRows && import.NextRow(row, count)) {
        std::vector<std::string> cells;
        for (size_t c = 0; c < count; ++c)
            cells.push_back(Unknown((*row)[c]) ? std::string("?") : std::string((*row)[c].text()));
        preview.rows.push_back(std::move(cells));
    }
    preview.error = import.error();
    return preview;
}

bool ImportDelimited(std::string_view data, const std::string& fileName, const DelimitedOptions& options,
                     MessageSink& sink, std::string& text, Progress* progress)
{
    text.clear();
    DelimitedImport import(data, fileName, options);
    if (!import.Begin()) {
        sink.error(import.error());
        return false;
    }
    // The reserve estimates the output as the input size plus a quarter.
    ImportTableWriter writer(import.names(), import.decision(), data.size() + data.size() / 4);
    const std::vector<Field>* row = nullptr;
    size_t count = 0;
    size_t nextReport = 0;
    while (import.NextRow(row, count)) {
        for (size_t c = 0; c < count; ++c) {
            const Field& f = (*row)[c];
            // An unknown field is written as empty text.
            writer.Cell(Unknown(f) ? std::string_view() : f.text());
        }
        writer.EndRow();
        // Progress is checked about once per MiB of input; nextReport starts at 0, so the first
        // row reports at once.
        if (progress && import.position() >= nextReport) {
            // Stopping returns false with no message, and text stays cleared.
            if (progress->StopRequested())
                return false;
            ReportProgress(progress, static_cast<std::int64_t>(import.position()),
                           static_cast<std::int64_t>(import.size()), "reading the rows");
            nextReport = import.position() + (1u << 20);
        }
    }
    // NextRow returns false both at the end and on an error; only a set error() means failure.
    if (!import.error().empty()) {
        sink.error(import.error());
        return false;
    }
    // With a header, a file of just that row gives no examples.
    if (writer.rows() == 0) {
        sink.error(FileLine(fileName, 0) + "the file holds no examples, only the header row.");
        return false;
    }
    text = writer.Take();
    return true;
}

}  // namespace veltrane
