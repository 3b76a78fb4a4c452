// Delimited text as spreadsheets and scripts write it (RFC 4180): fields
// separated by commas, semicolons or tabs, quoted with double quotes when they
// hold a separator, a quote (doubled) or a line end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "veltrane/model/messages.h"
#include "veltrane/model/progress.h"

namespace veltrane {

struct DelimitedOptions {
    /// ',', ';' or '\t'; 0 detects it from the first lines.
    char separator = 0;
    /// Whether the first row names the columns (else they are column1 ...).
    bool header = true;
    /// The decision column: a column name, or its 1-based number; empty means
    /// the last column.
    std::string decision;
};

/// The separator that the first lines use most consistently: the candidate
/// (comma, semicolon, tab, in that order of preference) that appears the same
/// number of times, and at least once, in each of the first rows; failing
/// that the one that appears most in the first row; a comma when none does.
char DetectSeparator(std::string_view data);

/// The rows of a file as they will be read, for a preview: the separator
/// used, the column names (escaped as the table will hold them), the decision
/// column, and up to maxRows examples (raw field texts, "?" for an unknown).
struct DelimitedPreview {
    char separator = ',';
    std::vector<std::string> names;
    int decision = -1;
    std::vector<std::vector<std::string>> rows;
    std::string error;  ///< the message the import would show, or empty
};
DelimitedPreview PreviewDelimited(std::string_view data, const std::string& fileName, const DelimitedOptions& options,
                                  int maxRows);

/// Builds decision table text from delimited data. Unquoted fields lose the
/// blanks around them; an empty field, and an unquoted "?", is unknown; lines
/// that are wholly empty are skipped. Every row must have as many fields as
/// the first. On a malformed file shows one error naming fileName and the
/// line, leaves text empty and returns false; returns false without a message
/// when progress asked to stop.
bool ImportDelimited(std::string_view data, const std::string& fileName, const DelimitedOptions& options,
                     MessageSink& sink, std::string& text, Progress* progress = nullptr);

}  // namespace veltrane
