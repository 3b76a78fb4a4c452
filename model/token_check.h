// Checks that a name or value survives being written into the program's
// text formats and read back: one place for every writer that takes names
// and values from outside (CSV, other data files) or from a table into rules.
#pragma once

#include <string_view>

namespace veltrane {

/// Whether text, written as one name or value token of a decision table,
/// loads back as exactly this text: not empty, and no byte the loader ends a
/// token at or drops (blanks, tabs, line ends, other control characters, ","
/// and "!", which starts a comment). Bytes above 0x7F are kept.
bool IsTableToken(std::string_view text);

/// Why a name or value cannot be written into rule set text and read back as
/// itself, or None.
enum class RuleTextFault {
    None,
    TooLong,       ///< longer than the 255 characters a rule set holds (254 with a "~" to come)
    Parenthesis,   ///< ")" ends a name or value in a rule
    Comma,         ///< "," ends a name in a rule
    Tilde,         ///< a leading "~" reads as negation
    TrueName,      ///< "TRUE" names the condition of a default rule
};

/// The fault of an attribute name in a rule; isDecision: the decision
/// attribute, whose name is never read as "TRUE".
RuleTextFault RuleNameFault(std::string_view name, bool isDecision);
/// The fault of a value in a rule; negatable: the value may be written
/// negated, with a "~" in front that counts towards the limit.
RuleTextFault RuleValueFault(std::string_view value, bool negatable);

}  // namespace veltrane
