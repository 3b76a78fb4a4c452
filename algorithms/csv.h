// CSV import: a comma-separated file becomes decision table text. The first
// line names the attributes, the last column is the decision, and every
// further line is one example.
#pragma once

#include <string>
#include <string_view>

#include "veltrane/model/messages.h"
#include "veltrane/model/progress.h"

namespace veltrane {

/// A field of CSV data that a decision table cannot hold as it stands.
struct CsvProblem {
    size_t line = 0;  ///< 1-based line of the first such field, 0 when there is none
    std::string field;
    size_t headerFields = 0;  ///< fields of the first line
    size_t raggedLine = 0;    ///< 1-based first later line with another number of fields, or 0
    size_t raggedFields = 0;  ///< the number of fields of that line
};

/// The decision table text of CSV data. Lines end at CR LF, LF or a lone CR;
/// a leading UTF-8 byte-order mark is dropped and a last line without a line
/// end is read. Fields are split at every comma (there is no quoting), spaces
/// become "_" and an empty field becomes "?"; an empty line stays a line
/// without values. The header gives the flags "A1" and, for the last column,
/// "D" (an empty first line gives no flags and no names). Lines of different
/// lengths are written as they are. Empty when the data holds no line, or
/// when stopped (progress is then marked stopped). A field that would not
/// load back as itself (see IsTableToken) is written all the same and
/// reported in problem.
std::string CsvTableText(std::string_view data, Progress* progress = nullptr, CsvProblem* problem = nullptr);

/// Whether the text that CSV data gave may become a table: false, after a
/// warning through sink naming the line, when a field cannot be held (see
/// CsvProblem) or when a line's number of fields differs from the first
/// line's and the text loads all the same (its examples would be out of
/// place without a word; a text that fails to load says so itself).
bool CsvTextIsSound(const CsvProblem& problem, const std::string& text, const std::string& path,
                    MessageSink& sink);

/// Reads the file at path and builds its table text. When the file cannot be
/// opened or read, or holds no line, shows the open or the data message
/// (warning icon) naming path and the cause (errno, 0 for none) and returns
/// false. What CsvTextIsSound refuses is refused the same way, so that no
/// example is lost without a word. path is shown as given: pass the full
/// path. A stopped run returns false without a message, text empty, and
/// marks progress stopped.
bool ImportCsvFile(const std::string& path, MessageSink& sink, std::string& text, Progress* progress = nullptr);

}  // namespace veltrane
