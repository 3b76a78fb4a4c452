// Messages: the one catalogue of every text the program shows, and the sink
// through which every message box goes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

/// The icon of a message box; Plain is a box without an icon. Question asks
/// Yes or No; SaveQuestion (the question whether to save a modified document)
/// asks Yes, No or Cancel with the warning icon.
enum class MessageKind { Error, Warning, Information, Question, Plain, SaveQuestion };

/// The answer of a message box; boxes with only an OK button answer Ok.
enum class Answer { Ok, Yes, No, Cancel };

/// Every message box of the system goes through a sink. The desktop program
/// shows a QMessageBox on the user-interface thread, the command line writes
/// to standard error, and tests record what was shown and script answers.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual Answer show(MessageKind kind, const std::string& caption, const std::string& text) = 0;

    Answer error(const std::string& text) { return show(MessageKind::Error, kCaption, text); }
    Answer warning(const std::string& text) { return show(MessageKind::Warning, kCaption, text); }
    Answer plain(const std::string& text) { return show(MessageKind::Plain, kCaption, text); }

    static inline const std::string kCaption = "Veltrane";
};

/// A sink that swallows everything and answers No to questions.
class NullSink : public MessageSink {
public:
    Answer show(MessageKind kind, const std::string&, const std::string&) override
    {
        return kind == MessageKind::Question || kind == MessageKind::SaveQuestion ? Answer::No : Answer::Ok;
    }
};

/// A sink that records every message and answers questions from a script
/// (No once the script is used up).
class RecordingSink : public MessageSink {
public:
    struct Entry {
        MessageKind kind;
        std::string caption;
        std::string text;
    };
    std::vector<Entry> shown;
    std::vector<Answer> answers;

    Answer show(MessageKind kind, const std::string& caption, const std::string& text) override;
    std::vector<std::string> texts() const;
};

/// The string table: the text of a numeric message id (57682 to 57710), or
/// an empty text for an id the table does not hold.
const std::string& StringText(int id);

/// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Appends printf-style formatted text to out.
void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

/// The fixed texts of the program that have no numeric id.
namespace text {
// Rule sets
inline constexpr const char* kNoRuleSets = "No RuleSets found in file";
inline constexpr const char* kIncompleteStatistics =
    "The rule set you are loading contains incomplete statistics.  The value\n"
    "of 0 will be assigned to the strength (# of examples covered correctly)\n"
    "and spread (# of examples covered) where missing.  It is suggested that,\n"
    "if possible, run classification on the original table that was used to\n"
    "generate the rule set before classifying any new examples.";
inline constexpr const char* kNameTruncated = "Attribute names cannot exceed 255 characters.\nValue has been truncated.";
inline constexpr const char* kValueTruncated = "Attribute values cannot exceed 255 characters.\nValue has been truncated.";
inline constexpr const char* kRuleInfoCaption = "Rule Information";
inline constexpr const char* kRuleInfoFormat = "Rule Type:\t%s\r\nAvg. Specificity:\t%lf\r\nAvg. Strength:\t%lf\r\n";

// Combining a rule set with a table
inline constexpr const char* kNeedRuleSetAndTable =
    "You must have at least one rule set and one\ndecision table open to perform this task.";
inline constexpr const char* kTableNotLoaded = "The decision table has not completed\nthe loading process, please try again.";
inline constexpr const char* kTableHasErrors = "The decision table contains\nerrors and cannot be used.";
inline constexpr const char* kRulesNotLoaded = "The rules have not completed the\nloading process, please try again.";
inline constexpr const char* kRulesHaveErrors = "The rule set contains\nerrors and cannot be used.";
inline constexpr const char* kNoRulesAbsorbed = "Sorry, no rules could be absorbed.";
inline constexpr const char* kRulesRemoved = "%d rule(s) removed.";
inline constexpr const char* kNoComplexesDropped = "Sorry, no complexes could be dropped.";
inline constexpr const char* kComplexesRemoved = "%d complex(es) removed.";
inline constexpr const char* kRemoveDefaultRule =
    "In order to treat these rules as Unordered, you must first\n"
    "remove the default rule, save the rule file, then try again.";
inline constexpr const char* kChooseCaption = "Choose A Rule Set And A Decision Table";
inline constexpr const char* kCheckerCaption = "Rule Checker Parameters";
inline constexpr const char* kSpecifyOrder = "You must specify whether to treat the\nrules as Unordered or Ordered.";

// Tables
inline constexpr const char* kExampleError =
    "There is an error in example: %d (or the one before it).  There should\n"
    "be %d attribute values followed by a semi-colon for each example.";

// Consistency
inline constexpr const char* kConflictsHeader = "! *** There are conflicts in the table. ***\r\n";
inline constexpr const char* kConflictLine = "! Examples %06d and %06d conflict.\r\n";
inline constexpr const char* kNoInconsistentData = "No inconsistant data found.";
inline constexpr const char* kRemoveConflictsQuestion = "Conflicts were found.\nDo you want to remove them?";
inline constexpr const char* kQuestionCaption = "Kestrun";

// Learning
inline constexpr const char* kStartTime = "! Start Time: ";
inline constexpr const char* kStopTime = "! Stop Time: ";

// Defaults dialog
inline constexpr const char* kDefaultsCaption = "Defaults";
inline constexpr const char* kThresholdRange = "Threshold must be between 0.1 and 1.0.";
inline constexpr const char* kPercentTotal = "Train and Test percent must total 100 percent.";
inline constexpr const char* kPercentPositive = "Train and Test percent must be > 0.";
inline constexpr const char* kMaxStarAdjusted =
    "Value for maxstar cannot exceed the number of\nexamples in the table, adjusting maxstar...";

// CSV import
inline constexpr const char* kCsvOpenError = "Sorry, there was an issue opening the file %s , error : %u";
inline constexpr const char* kCsvDataError = "Sorry, there was an issue with the data in the file %s , error : %u";
inline constexpr const char* kCsvBadField =
    "Sorry, line %zu of the file %s holds the field \"%s\", which a decision table cannot hold:\n"
    "a \"!\" starts a comment there, and tabs and other control characters split or lose a value.";
inline constexpr const char* kCsvRaggedLine =
    "Sorry, line %zu of the file %s has %zu field(s), but the first line has %zu.\n"
    "The decision table would read its examples out of place.";

// Names and values that rule set text cannot hold
inline constexpr const char* kRuleNameFault =
    "The attribute name \"%s\" cannot be written in a rule set: %s.\nRename it in the table before generating rules.";
inline constexpr const char* kRuleValueFault =
    "The value \"%s\" of the attribute \"%s\" cannot be written in a rule set: %s.\n"
    "Change it in the table before generating rules.";
inline constexpr const char* kFaultTooLong = "it is longer than 255 characters";
inline constexpr const char* kFaultTooLongNegated =
    "it is longer than 254 characters, and its negation adds a \"~\" to it";
inline constexpr const char* kFaultParenthesis = "it contains \")\"";
inline constexpr const char* kFaultComma = "it contains \",\"";
inline constexpr const char* kFaultTilde = "it begins with \"~\", which a rule reads as negation";
inline constexpr const char* kFaultTrueName = "TRUE marks the condition of a default rule";

// Input files
inline constexpr const char* kEmptyFile = "The file %s is empty.";

// Discretizing
inline constexpr const char* kCannotDiscretize = "This table contains errors.  Cannot Discretize.";

}  // namespace text

/// Message ids of the string table.
namespace msg {
inline constexpr int kExampleCount = 57682;
inline constexpr int kNames = 57683;
inline constexpr int kFlags = 57684;
inline constexpr int kTableLoad = 57685;
inline constexpr int kRuleSetLoad = 57686;
inline constexpr int kNoComplexes = 57687;
inline constexpr int kComplexError = 57688;
inline constexpr int kCannotReplaceUnknowns = 57689;
inline constexpr int kCannotBinarize = 57690;
inline constexpr int kCannotCheckConsistency = 57691;
inline constexpr int kRuleSetPresentState = 57692;
inline constexpr int kTableErrorsLearn = 57693;
inline constexpr int kNoRuleApplies = 57694;
inline constexpr int kNoUnknowns = 57697;
inline constexpr int kAlreadyBinary = 57698;
inline constexpr int kHasUnknowns = 57700;
inline constexpr int kInconsistent = 57703;
inline constexpr int kCannotRandomize = 57704;
inline constexpr int kCannotSplit = 57705;
inline constexpr int kTooFewExamples = 57706;
inline constexpr int kInvalidSubTables = 57707;
inline constexpr int kGarbage = 57709;
inline constexpr int kEndlessLoop = 57710;
}  // namespace msg

}  // namespace veltrane
