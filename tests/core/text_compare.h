// Comparing long texts in tests: a difference is reported by its first
// differing line, shortened and with control characters made visible,
// instead of both texts whole (which for texts of megabytes takes minutes to
// format and says nothing).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace veltrane::testing_support {

namespace detail {

inline std::string Visible(std::string_view text)
{
    std::string out;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

/// The start of the line that holds byte at.
inline size_t LineStart(std::string_view text, size_t at)
{
    const size_t before = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    return before == std::string_view::npos ? 0 : before + 1;
}

/// text's line around byte at: from a little before at (or the line's
/// start) up to the line's end, at most 160 bytes.
inline std::string Excerpt(std::string_view text, size_t at)
{
    const size_t lineStart = LineStart(text, at);
    const size_t from = std::max(lineStart, at > 60 ? at - 60 : size_t{0});
    const size_t lineEnd = text.find('\n', from);
    const size_t end = std::min({lineEnd == std::string_view::npos ? text.size() : lineEnd + 1, text.size(), from + 160});
    std::string out = from > lineStart ? "..." : "";
    out += Visible(text.substr(std::min(from, text.size()), end > from ? end - from : 0));
    if (end < text.size() && (lineEnd == std::string_view::npos || end < lineEnd + 1))
        out += "...";
    return out;
}

}  // namespace detail

/// Success when got equals want byte for byte; otherwise a message naming
/// the first differing line and column (counted from 1), both versions of
/// that line around the difference, and the two sizes.
inline ::testing::AssertionResult SameText(std::string_view got, std::string_view want)
{
    if (got == want)
        return ::testing::AssertionSuccess();
    const size_t n = std::min(got.size(), want.size());
    const size_t at = static_cast<size_t>(
        std::mismatch(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(n), want.begin()).first - got.begin());
    const size_t line = 1 + static_cast<size_t>(std::count(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    return ::testing::AssertionFailure()
           << "texts differ at line " << line << ", column " << (at - detail::LineStart(got, at) + 1) << " (byte " << at
           << "; " << got.size() << " bytes against " << want.size() << " expected)\n  got:      \""
           << detail::Excerpt(got, at) << "\"\n  expected: \"" << detail::Excerpt(want, at) << "\"";
}

}  // namespace veltrane::testing_support
