// The typed face of the core for programs that link it: learn a rule model
// from a dataset, classify examples with it, evaluate it on a dataset, and
// read and write the text formats. Refusals come back as values that carry
// the message a window would show; nothing here shows a message itself.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "veltrane/algorithms/checker.h"
#include "veltrane/algorithms/classify.h"
#include "veltrane/algorithms/dataset.h"
#include "veltrane/model/messages.h"
#include "veltrane/model/progress.h"
#include "veltrane/model/table_options.h"

namespace veltrane {

/// A message of the core: its kind (error, warning, ...) and its text.
struct Message {
    MessageKind kind = MessageKind::Error;
    std::string text;
};

/// A result or the refusal that stopped the work, plus the messages met on
/// the way that did not stop it (in the order they arose).
template <typename T>
class Outcome {
public:
    Outcome(T value) : value_(std::move(value)) {}
    Outcome(Message refusal) : value_(std::move(refusal)) {}

    bool ok() const { return value_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<0>(value_); }
    T& value() { return std::get<0>(value_); }
    const T& operator*() const { return value(); }
    const T* operator->() const { return &value(); }
    /// Why the work was refused (only when !ok()); an empty text when it was stopped.
    const Message& refusal() const { return std::get<1>(value_); }

    std::vector<Message> notes;
    /// The caller's progress hook asked the work to stop, and it did.
    bool stopped = false;

private:
    std::variant<T, Message> value_;
};

/// The learners: AQ and CN2 as they have always been, and beside them CN2
/// with the likelihood-ratio test (an ordered list or an unordered set) and
/// the RIPPER-style learner (see rule_learners.h).
enum class Learner { Aq, Cn2, Cn2Standard, Cn2StandardUnordered, Ripper };

/// The settings of learning: the table settings the Defaults dialog edits.
struct LearnOptions {
    TableOptions table;
    /// The star (AQ) and beam (CN2) width when set, in place of
    /// table.maxStar; below 1 counts as 1.
    std::optional<int> maxStar;
};

/// Reads decision table text into a dataset; unknownChar marks unknown values.
/// A text that is not a valid table is refused with the reason.
Outcome<Dataset> ReadDataset(std::string_view text, int unknownChar = '?');
/// The same read from a text that is needed no more: its memory is given
/// back as the examples are read, and the table's as they become columns,
/// so that the text, the table and the dataset are never held in full at
/// once. text is empty afterwards.
Outcome<Dataset> ReadDatasetConsuming(std::string& text, int unknownChar = '?');
/// The text of a dataset's table (CR LF line ends), which reads back into the same dataset.
std::string WriteDataset(const Dataset& data);

/// Reads rule set text; refused when it holds no rule or a rule it cannot read.
Outcome<RuleSet> ReadRules(const std::string& text);

/// A progress hook, where given, hears how far the work is and may stop it:
/// the outcome is then `stopped`, without a result.

/// What a front end may add to a learning run besides its settings.
struct LearnHooks {
    /// Called once every refusal is past, right before learning begins: a
    /// front end takes its start time there, or opens the window of the result.
    std::function<void()> started;
    /// Hears the notes as they arise; without it the outcome collects them.
    MessageSink* notes = nullptr;
};

/// Rules learned from data by learner, the one procedure behind every front
/// end. AQ and CN2 refuse as LearnAq and LearnCn2 do, except that a dataset
/// without examples (an empty part of a split) is learned from: AQ gives no
/// rule, CN2 its default rule alone. The other learners refuse only a
/// dataset without columns or examples, or whose names or values would not
/// read back from rule text (as every learner does): they learn from unknown values and
/// conflicting examples and prune their rules themselves, without the
/// simplification settings; their learner options must be valid
/// (CheckLearnerOptions).
Outcome<RuleModel> Learn(Learner learner, const Dataset& data, const LearnOptions& options = {},
                         Progress* progress = nullptr, const LearnHooks& hooks = {});

/// Unordered rules learned by AQ. Refused for a dataset with unknown values,
/// without examples, or with conflicting examples; absorption follows when
/// the options ask for it.
Outcome<RuleModel> LearnAq(const Dataset& data, const LearnOptions& options = {}, Progress* progress = nullptr);
/// A decision list learned by CN2, ending with a default rule. Refused for a
/// dataset with unknown values or without examples.
Outcome<RuleModel> LearnCn2(const Dataset& data, const LearnOptions& options = {}, Progress* progress = nullptr);

/// Rules of a rule set coded against the columns of a dataset, for
/// classifying it: a rule naming a column the dataset lacks is left out, a
/// condition on a value its column lacks is never met. Refused when no rule is left.
Outcome<RuleModel> CodeRuleSet(const RuleSet& rules, const Dataset& data);

/// How rules classify: the procedure (by default the model's own order), the
/// vote of unordered rules, and whether an ordered list's default rule fires.
struct ClassifyOptions {
    std::optional<bool> unordered;
    VoteFormula vote = VoteFormula::SpecificityStrength;
    bool allowDefaultRule = true;
    /// When given, the rules are read unordered and vote by their class
    /// distributions over these training examples (in place of vote); an
    /// example no rule covers then takes training's most frequent class
    /// when allowDefaultRule is set. Must outlive the call.
    const Dataset* training = nullptr;
};

/// The decision the model gives each example of data: a code of the decision
/// column, 0 when no rule decides. Refused as Evaluate refuses.
Outcome<std::vector<int>> Classify(const RuleModel& model, const Dataset& data, const ClassifyOptions& options = {});
/// The decision for one example (a row of the dataset), 0 when no rule
/// decides. The dataset is read in place, never copied.
int Classify(const RuleModel& model, const Dataset& data, int row, const ClassifyOptions& options = {});

/// The figures of a Rule Accuracy Test.
struct Evaluation {
    std::vector<int> predicted;  ///< per example, the decision code given (0: none)
    OutcomeCounts counts;        ///< the report's counts and its error rate
    double errorRate() const { return counts.errorRate; }
};

/// Tests the model on data as the Rule Accuracy Test does, reading the
/// dataset (or view) in place. Refused when no rule applies to the data, or
/// when an ordered list with a default rule is to be read as unordered.
Outcome<Evaluation> Evaluate(const RuleModel& model, const Dataset& data, const ClassifyOptions& options = {},
                             Progress* progress = nullptr);

}  // namespace veltrane
