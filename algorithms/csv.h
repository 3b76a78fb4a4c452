// CSV import: a comma-separated file becomes decision table text. The first
// line names the attributes, the last column is the decision, and every
// further line is one example.
#pragma once

#include <string>
#include <string_view>

#include "model/messages.h"
#include "model/progress.h"

namespace veltrane {

/// The decision table text of CSV data. Lines end at CR LF, LF or a lone CR;
/// a leading UTF-8 byte-order mark is dropped and a last line without a line
/// end is read. Fields are split at every comma (there is no quoting), spaces
/// become "_" and an empty field becomes "?"; an empty line stays a line
/// without values. The header gives the flags "A1" and, for the last column,
/// "D". Lines of different lengths are written as they are. Empty when the
/// data holds no line, or when stopped (progress is then marked stopped).
std::string CsvTableText(std::string_view data, Progress* progress = nullptr);

/// Reads the file at path and builds its table text. When the file cannot be
/// opened or read, or holds no line, shows the open or the data message
/// (warning icon) naming path and the cause (errno, 0 for none) and returns
/// false. path is shown as given: pass the full path. A stopped run returns
/// false without a message, text empty, and marks progress stopped.
bool ImportCsvFile(const std::string& path, MessageSink& sink, std::string& text, Progress* progress = nullptr);

}  // namespace veltrane
