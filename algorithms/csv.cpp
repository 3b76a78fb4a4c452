#include "algorithms/csv.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace veltrane {

namespace {

// Appends the fields of one line, separated by single blanks. In a line that
// holds anything, an empty field is an unknown value; an empty line has no
// values at all.
void AppendFields(std::string& out, std::string_view line)
{
    if (line.empty())
        return;
    size_t start = 0;
    for (;;) {
        size_t end = line.find(',', start);
        if (end == std::string_view::npos)
            end = line.size();
        if (end == start) {
            out += '?';
        } else {
            const size_t at = out.size();
            out.append(line.data() + start, end - start);
            std::replace(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), ' ', '_');
        }
        if (end == line.size())
            break;
        out += ' ';
        start = end + 1;
    }
}

}  // namespace

std::string CsvTableText(std::string_view data)
{
    std::string out;
    if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0)
        data.remove_prefix(3);
    // Each line grows by its separator and line end; empty fields add one byte.
    out.reserve(data.size() + data.size() / 8 + 64);
    const size_t size = data.size();
    size_t pos = 0;
    bool header = true;
    while (pos < size) {
        size_t end = pos;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        const std::string_view line = data.substr(pos, end - pos);
        if (end < size)
            end += (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n') ? 2 : 1;
        pos = end;
        if (header) {
            header = false;
            const size_t columns = static_cast<size_t>(std::count(line.begin(), line.end(), ',')) + 1;
            out += "< ";
            for (size_t c = 1; c < columns; ++c)
                out += "A1 ";
            out += "D >\r\n[ ";
            AppendFields(out, line);
            out += " ]\r\n";
        } else {
            AppendFields(out, line);
            out += " ;\r\n";
        }
    }
    return out;
}

bool ImportCsvFile(const std::string& path, MessageSink& sink, std::string& text)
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

    std::string data;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        const auto length = std::filesystem::file_size(path, ec);
        if (!ec)
            data.reserve(static_cast<size_t>(length));
    }
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    for (;;) {
        errno = 0;
        size_t got = std::fread(buffer.get(), 1, 1 << 20, file.get());
        data.append(buffer.get(), got);
        if (got < (1 << 20)) {
            if (std::ferror(file.get()))
                return openError(errno);
            break;
        }
    }
    file.reset();

    text = CsvTableText(data);
    if (text.empty()) {
        sink.warning(Format(text::kCsvDataError, path.c_str(), 0u));
        return false;
    }
    return true;
}

}  // namespace veltrane
