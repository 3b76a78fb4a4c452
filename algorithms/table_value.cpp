#include "veltrane/algorithms/table_value.h"

#include <charconv>
#include <cmath>

#include "veltrane/model/table.h"

namespace veltrane {

namespace {

// Characters that need care anywhere in a token: control characters, the
// blank, and what the two text formats read as syntax.
constexpr bool Special(unsigned char c)
{
    return c < 0x20 || c == 0x7F || c == ' ' || c == ',' || c == '!' || c == ')' || c == '%';
}

struct SpecialTable {
    bool is[256] = {};
    constexpr SpecialTable()
    {
        for (int c = 0; c < 256; ++c)
            is[c] = Special(static_cast<unsigned char>(c));
    }
};
constexpr SpecialTable kSpecial;

void AppendEscaped(std::string& out, unsigned char c)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

}  // namespace

void AppendTableToken(std::string& out, std::string_view text)
{
    if (text == "?") {
        out += "%3F";
        return;
    }
    size_t i = 0;
    if (!text.empty() && (text[0] == '~' || text[0] == ']')) {
        AppendEscaped(out, static_cast<unsigned char>(text[0]));
        i = 1;
    }
    while (i < text.size()) {
        // Copy the run of ordinary characters in one go.
        size_t j = i;
        while (j < text.size() && !kSpecial.is[static_cast<unsigned char>(text[j])])
            ++j;
        out.append(text.data() + i, j - i);
        if (j == text.size())
            break;
        const unsigned char c = static_cast<unsigned char>(text[j]);
        if (c == ' ')
            out += '_';
        else
            AppendEscaped(out, c);
        i = j + 1;
    }
}

std::string TableToken(std::string_view text)
{
    std::string s;
    AppendTableToken(s, text);
    return s;
}

std::string FileLine(const std::string& file, long line)
{
    return line > 0 ? file + ", line " + std::to_string(line) + ": " : file + ": ";
}

bool ParseNumber(std::string_view text, double& value)
{
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    if (text.empty() || text[0] == '+')
        return false;
    // Only decimal digits, a sign, a point and an exponent: no "inf", "nan"
    // or hexadecimal forms.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

ImportTableWriter::ImportTableWriter(const std::vector<std::string>& names, int decision, size_t reserve)
{
    out_.reserve(reserve + 256);
    // The header is written exactly as the table writer writes it, so that a
    // loaded and rewritten import reads the same.
    dTable header;
    header.attributeCount = static_cast<int>(names.size());
    header.attributeNames = names;
    header.flagLetters.assign(names.size(), 'A');
    if (decision >= 0 && decision < header.attributeCount)
        header.flagLetters[static_cast<size_t>(decision)] = 'D';
    header.AppendHeader(out_);
}

}  // namespace veltrane
