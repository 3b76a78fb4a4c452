#include "veltrane/algorithms/csv.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "veltrane/model/table.h"
#include "veltrane/model/token_check.h"

namespace veltrane {

namespace {

// Appends the fields of one line, separated by single blanks. In a line that
// holds anything, an empty field is an unknown value; an empty line has no
// values at all. Returns false, with the offending field in bad, when a field
// would not load back as the value written (a "!" would start a comment and
// hide the rest of the line; a tab or another control character would split
// or lose the value).
bool AppendFields(std::string& out, std::string_view line, std::string& bad)
{
    if (line.empty())
        return true;
    bool ok = true;
    size_t start = out.size();
    auto endField = [&]() {
        if (out.size() == start)
            out += '?';
        else if (ok && !IsTableToken(std::string_view(out).substr(start))) {
            ok = false;
            bad.assign(out, start);
        }
    };
    for (char c : line) {
        if (c == ',') {
            endField();
            out += ' ';
            start = out.size();
        } else {
            out += c == ' ' ? '_' : c;
        }
    }
    endField();
    return ok;
}

// Builds the table text from the data fed to it piece by piece, so that a
// file is converted while it is read and never held whole. A line may span
// pieces, and so may the CR LF that ends it.
class CsvTextBuilder {
public:
    void Reserve(size_t dataSize) { out_.reserve(dataSize + dataSize / 8 + 64); }

    void Feed(std::string_view data)
    {
        if (!begun_) {
            // The byte-order mark is checked once the first three bytes are in.
            if (pending_.empty() && data.size() >= 3) {
                begun_ = true;
                Process(WithoutMark(data));
                return;
            }
            pending_.append(data);
            if (pending_.size() >= 3)
                Begin();
            return;
        }
        Process(data);
    }

    const CsvProblem& problem() const { return problem_; }

    std::string Finish()
    {
        if (!begun_)
            Begin();
        // A last line without a line end.
        if (!pending_.empty())
            Line(pending_);
        pending_.clear();
        return std::move(out_);
    }

private:
    void Begin()
    {
        begun_ = true;
        std::string start;
        start.swap(pending_);
        Process(WithoutMark(start));
    }

    static std::string_view WithoutMark(std::string_view data)
    {
        if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0)
            data.remove_prefix(3);
        return data;
    }

    void Process(std::string_view data)
    {
        const size_t size = data.size();
        size_t pos = 0;
        if (afterCR_ && size > 0) {
            if (data[0] == '\n')
                pos = 1;
            afterCR_ = false;
        }
        while (pos < size) {
            size_t end = pos;
            while (end < size && data[end] != '\n' && data[end] != '\r')
                ++end;
            if (end == size) {
                pending_.append(data.substr(pos));
                return;
            }
            if (pending_.empty()) {
                Line(data.substr(pos, end - pos));
            } else {
                pending_.append(data.substr(pos, end - pos));
                Line(pending_);
                pending_.clear();
            }
            if (data[end] == '\r') {
                if (end + 1 == size)
                    afterCR_ = true;
                else if (data[end + 1] == '\n')
                    ++end;
            }
            pos = end + 1;
        }
    }

    void Line(std::string_view line)
    {
        ++lines_;
        std::string bad;
        bool ok;
        // An empty line has no fields, so an empty header has no flags.
        const size_t columns = line.empty() ? 0 : static_cast<size_t>(std::count(line.begin(), line.end(), ',')) + 1;
        if (header_) {
            header_ = false;
            problem_.headerFields = columns;
            out_ += "< ";
            for (size_t c = 1; c < columns; ++c)
                out_ += "A1 ";
            out_ += columns > 0 ? "D >\r\n[ " : " >\r\n[ ";
            ok = AppendFields(out_, line, bad);
            out_ += " ]\r\n";
        } else {
            ok = AppendFields(out_, line, bad);
            out_ += " ;\r\n";
            if (columns != problem_.headerFields && problem_.raggedLine == 0) {
                problem_.raggedLine = lines_;
                problem_.raggedFields = columns;
            }
        }
        if (!ok && problem_.line == 0) {
            problem_.line = lines_;
            problem_.field = std::move(bad);
        }
    }

    std::string out_;
    std::string pending_;  ///< the start of a line whose end is not yet in
    bool header_ = true;
    bool begun_ = false;
    bool afterCR_ = false;  ///< the last piece ended with a CR that ended a line
    size_t lines_ = 0;
    CsvProblem problem_;
};

}  // namespace

namespace {

// The phase text of reading: megabytes read of the whole.
std::string ReadPhase(std::int64_t done, std::int64_t total)
{
    return CountPhase("MB", done >> 20, (total + (1 << 20) - 1) >> 20);
}

}  // namespace

std::string CsvTableText(std::string_view data, Progress* progress, CsvProblem* problem)
{
    CsvTextBuilder builder;
    builder.Reserve(data.size());
    // Fed a piece at a time, so that a stop request is seen on the way.
    constexpr size_t kPiece = 1 << 20;
    ProgressMeter meter(progress, static_cast<std::int64_t>(data.size()));
    for (size_t at = 0; at < data.size(); at += kPiece) {
        if (!meter.Phase(static_cast<std::int64_t>(at), ReadPhase(static_cast<std::int64_t>(at), meter.total())))
            return std::string();
        builder.Feed(data.substr(at, kPiece));
    }
    meter.Finish();
    std::string text = builder.Finish();
    if (problem)
        *problem = builder.problem();
    return text;
}

bool CsvTextIsSound(const CsvProblem& problem, const std::string& text, const std::string& path,
                    MessageSink& sink)
{
    if (problem.line != 0) {
        sink.warning(Format(text::kCsvBadField, problem.line, path.c_str(), problem.field.c_str()));
        return false;
    }
    if (problem.raggedLine != 0) {
        // Lines of unequal length normally make the load fail, which tells
        // the user; only when the table loads anyway would its examples be
        // silently out of place.
        class Silent : public MessageSink {
        public:
            Answer show(MessageKind, const std::string&, const std::string&) override { return Answer::Ok; }
        } silent;
        dTable probe;
        if (probe.LoadTable(text, silent)) {
            sink.warning(Format(text::kCsvRaggedLine, problem.raggedLine, path.c_str(), problem.raggedFields,
                                problem.headerFields));
            return false;
        }
    }
    return true;
}

bool ImportCsvFile(const std::string& path, MessageSink& sink, std::string& text, Progress* progress)
{
    text.clear();
    auto openError = [&](int cause) {
        sink.warning(Format(text::kCsvOpenError, path.c_str(), static_cast<unsigned>(cause)));
        return false;
    };
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return openError(errno);

    CsvTextBuilder builder;
    std::error_code ec;
    std::int64_t fileSize = 0;
    if (std::filesystem::is_regular_file(path, ec)) {
        const auto length = std::filesystem::file_size(path, ec);
        if (!ec) {
            builder.Reserve(static_cast<size_t>(length));
            fileSize = static_cast<std::int64_t>(length);
        }
    }
    ProgressMeter meter(progress, fileSize);
    std::int64_t read = 0;
    constexpr size_t kPiece = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kPiece]);
    for (;;) {
        if (!meter.Phase(read, ReadPhase(read, fileSize)))
            return false;
        errno = 0;
        const size_t got = std::fread(buffer.get(), 1, kPiece, file.get());
        read += static_cast<std::int64_t>(got);
        builder.Feed(std::string_view(buffer.get(), got));
        if (got < kPiece) {
            if (std::ferror(file.get()))
                return openError(errno);
            break;
        }
    }
    file.reset();
    meter.Finish();
    text = builder.Finish();
    if (!CsvTextIsSound(builder.problem(), text, path, sink)) {
        text.clear();
        return false;
    }
    if (text.empty()) {
        sink.warning(Format(text::kCsvDataError, path.c_str(), 0u));
        return false;
    }
    return true;
}

}  // namespace veltrane
