// ARFF files: a header that declares the relation and its attributes
// (nominal, numeric, string, date), then the data rows, comma-separated.
#pragma once

#include <string>
#include <string_view>

#include "veltrane/model/messages.h"
#include "veltrane/model/progress.h"

namespace veltrane {

struct ArffOptions {
    /// The decision attribute by name; empty means the last attribute.
    std::string decision;
};

/// Builds decision table text from ARFF data. Keywords are read in any case;
/// names and values may be quoted with ' or " (with backslash escapes);
/// lines starting with "%" are comments; an unquoted "?" is a missing value.
/// Numeric values must be numbers and nominal values must be declared.
/// Sparse rows ("{...}") and relational attributes are refused. On a
/// malformed file shows one error naming fileName and the line, leaves text
/// empty and returns false; returns false without a message when progress
/// asked to stop.
bool ImportArff(std::string_view data, const std::string& fileName, const ArffOptions& options, MessageSink& sink,
                std::string& text, Progress* progress = nullptr);

}  // namespace veltrane
