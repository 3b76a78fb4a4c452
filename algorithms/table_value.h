// Writing names and values that come from outside files (ARFF, delimited
// text) into decision table text, so that they survive a save and a reload
// and can stand in rule set text as well.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

/// Appends text as one table token. A space becomes "_"; a character that
/// the table or rule set text would read as syntax is written as "%" and two
/// upper-case hex digits: control characters, ",", "!", ")", "%" itself, a
/// leading "~" (negation in rules), a leading "]" (the end of the name list)
/// and a lone "?" (the unknown value). text must not be empty: an empty
/// field is an unknown value, written by the caller.
void AppendTableToken(std::string& out, std::string_view text);

/// The token that AppendTableToken writes for text.
std::string TableToken(std::string_view text);

/// "file, line n: " (or "file: " for line 0), the start of an import error.
std::string FileLine(const std::string& file, long line);

/// Parses text as a finite decimal number (an optional sign, digits, a
/// point, an exponent); false for anything else, "inf" and "nan" included.
bool ParseNumber(std::string_view text, double& value);

/// Builds the text of an imported decision table: the header from the
/// column names (the decision flag on one column, "A" on the others), then
/// one line per example. Cells are appended one by one; an empty cell is the
/// unknown value "?".
class ImportTableWriter {
public:
    /// names are written as given (pass them through TableToken first).
    ImportTableWriter(const std::vector<std::string>& names, int decision, size_t reserve = 0);

    void Cell(std::string_view text)
    {
        if (text.empty())
            out_ += "? ";
        else {
            AppendTableToken(out_, text);
            out_ += ' ';
        }
    }
    void EndRow()
    {
        out_ += ";\r\n";
        ++rows_;
    }
    long rows() const { return rows_; }
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
    long rows_ = 0;
};

}  // namespace veltrane
