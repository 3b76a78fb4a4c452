#include "veltrane/algorithms/api.h"

#include "veltrane/algorithms/aq.h"
#include "veltrane/algorithms/aq_noise.h"
#include "veltrane/algorithms/cn2.h"
#include "veltrane/algorithms/distribution_vote.h"
#include "veltrane/algorithms/learning.h"
#include "veltrane/algorithms/rule_learners.h"
#include "veltrane/algorithms/simplify.h"

namespace veltrane {

namespace {

// Keeps what the operations underneath show, in order; questions get No.
class CollectingSink : public MessageSink {
public:
    std::vector<Message> shown;
    Answer show(MessageKind kind, const std::string&, const std::string& text) override
    {
        shown.push_back({kind, text});
        return kind == MessageKind::Question || kind == MessageKind::SaveQuestion ? Answer::No : Answer::Ok;
    }
};

// The last message shown is the refusal; the ones before it are notes.
template <typename T>
Outcome<T> Refused(CollectingSink& sink)
{
    Outcome<T> out(sink.shown.back());
    out.notes.assign(sink.shown.begin(), sink.shown.end() - 1);
    return out;
}

template <typename T>
Outcome<T> Refused(MessageKind kind, const std::string& text)
{
    return Outcome<T>(Message{kind, text});
}

template <typename T>
Outcome<T> Stopped()
{
    Outcome<T> out(Message{MessageKind::Information, std::string()});
    out.stopped = true;
    return out;
}

// The refusal that stops learner before it learns from data, if any; the
// order of the checks is the order in which a window reports them.
std::optional<Message> Refusal(Learner learner, const Dataset& data, const LearnOptions& options,
                               bool withoutExamplesRefused)
{
    const bool noColumns = data.empty() || data.columns() < 1;
    CollectingSink sink;
    if (learner != Learner::Aq && learner != Learner::Cn2) {
        if (noColumns || data.rows() < 1)
            return Message{MessageKind::Error, StringText(msg::kTableErrorsLearn)};
        // Their rules must read back as well; they write negated conditions
        // when their settings allow them.
        if (!CanWriteRulesOf(data.schema(), options.table.learners.negated, sink))
            return sink.shown.back();
        return std::nullopt;
    }
    const bool aq = learner == Learner::Aq;
    // With noise tolerance, AQ settles conflicts itself, and fills unknown
    // values where each column has a known one.
    const bool tolerant = aq && options.table.learners.aqNoiseStrength != 0;
    if (data.hasUnknowns() && !(tolerant && CanFillUnknowns(data)))
        return Message{MessageKind::Error, StringText(msg::kHasUnknowns)};
    if (noColumns || (withoutExamplesRefused && data.rows() < 1))
        return Message{MessageKind::Error, StringText(msg::kTableErrorsLearn)};
    // The dataset knows its conflicts, so AQ never learns from a conflicting
    // table, whether or not the caller ran the consistency check.
    if (aq && data.inconsistent() && !tolerant)
        return Message{MessageKind::Warning, StringText(msg::kInconsistent)};
    // What would not read back as rule text is refused before learning; only
    // AQ writes negated conditions, and only when negation is allowed.
    if (!CanWriteRulesOf(data.schema(), aq && options.table.allowNegation, sink))
        return sink.shown.back();
    return std::nullopt;
}

Outcome<RuleModel> LearnModel(Learner learner, const Dataset& data, const LearnOptions& options, Progress* progress,
                              const LearnHooks& hooks, bool withoutExamplesRefused)
{
    if (std::optional<Message> refusal = Refusal(learner, data, options, withoutExamplesRefused))
        return Outcome<RuleModel>(std::move(*refusal));
    if (hooks.started)
        hooks.started();
    CollectingSink collected;
    MessageSink& notes = hooks.notes ? *hooks.notes : collected;
    // A stopped run keeps the notes it met.
    const auto stopped = [&collected]() {
        Outcome<RuleModel> out = Stopped<RuleModel>();
        out.notes = std::move(collected.shown);
        return out;
    };
    TableOptions settings = options.table;
    if (options.maxStar)
        settings.maxStar = *options.maxStar;
    RuleList rules;
    switch (learner) {
    case Learner::Aq:
        rules = settings.learners.aqNoiseStrength != 0 ? LearnAqNoiseTolerant(data, settings, notes, progress)
                                                       : LearnAq(data, settings, notes, progress);
        break;
    case Learner::Cn2:
        rules = LearnCn2(data, settings, notes, progress);
        break;
    case Learner::Cn2Standard:
    case Learner::Cn2StandardUnordered:
    case Learner::Ripper: {
        std::optional<RuleList> learned = LearnRules(learner, data, settings, progress);
        if (!learned)
            return stopped();
        rules = std::move(*learned);
        break;
    }
    }
    if (progress && progress->stopped())
        return stopped();
    // The learners beside AQ and CN2 prune their rules themselves.
    if ((learner == Learner::Aq || learner == Learner::Cn2) && options.table.absorption) {
        // Absorption is unordered for AQ; CN2's default rule is protected.
        // It compares rules with rules and needs only the decision column.
        rules = Absorb(rules, data.decisionColumn(), learner == Learner::Cn2, progress);
        if (progress && progress->stopped())
            return stopped();
    }
    RuleModel model;
    model.schema = data.sharedSchema();
    model.unordered = UnorderedAsWritten(rules, data.decisionColumn());
    model.rules = std::move(rules);
    Outcome<RuleModel> out(std::move(model));
    out.notes = std::move(collected.shown);
    return out;
}

bool UnorderedFor(const RuleModel& model, const ClassifyOptions& options)
{
    return options.unordered ? *options.unordered : model.unordered;
}

}  // namespace

namespace {

// The dataset of the table that load(table, columns, sink) reads, its
// codes straight into columns, or its refusal.
template <class Load>
Outcome<Dataset> DatasetOfLoad(int unknownChar, Load load)
{
    dTable table;
    table.unknownChar = unknownChar;
    std::vector<std::vector<int>> columns;
    CollectingSink sink;
    if (!load(table, columns, sink))
        return Refused<Dataset>(sink);
    return Dataset::FromColumns(std::move(table), std::move(columns));
}

}  // namespace

Outcome<Dataset> ReadDataset(std::string_view text, int unknownChar)
{
    return DatasetOfLoad(unknownChar, [text](dTable& table, std::vector<std::vector<int>>& columns, MessageSink& sink) {
        return table.LoadColumns(text, columns, sink);
    });
}

Outcome<Dataset> ReadDatasetConsuming(std::string& text, int unknownChar)
{
    return DatasetOfLoad(unknownChar,
                         [&text](dTable& table, std::vector<std::vector<int>>& columns, MessageSink& sink) {
                             return table.LoadColumnsConsuming(text, columns, sink);
                         });
}

std::string WriteDataset(const Dataset& data) { return data.empty() ? std::string() : data.ToTable().TableText(); }

Outcome<RuleSet> ReadRules(const std::string& text)
{
    RuleSet rules;
    CollectingSink sink;
    if (!rules.Load(text, sink))
        return Refused<RuleSet>(sink);
    Outcome<RuleSet> out(std::move(rules));
    out.notes = std::move(sink.shown);
    return out;
}

Outcome<RuleModel> Learn(Learner learner, const Dataset& data, const LearnOptions& options, Progress* progress,
                         const LearnHooks& hooks)
{
    return LearnModel(learner, data, options, progress, hooks, false);
}

Outcome<RuleModel> LearnAq(const Dataset& data, const LearnOptions& options, Progress* progress)
{
    return LearnModel(Learner::Aq, data, options, progress, {}, true);
}

Outcome<RuleModel> LearnCn2(const Dataset& data, const LearnOptions& options, Progress* progress)
{
    return LearnModel(Learner::Cn2, data, options, progress, {}, true);
}

Outcome<RuleModel> CodeRuleSet(const RuleSet& rules, const Dataset& data)
{
    if (data.empty())
        return Refused<RuleModel>(MessageKind::Error, StringText(msg::kNoRuleApplies));
    FittedRules fitted;
    FitRules(rules, TestRows(data), rules.unordered == 1, fitted);
    // The dataset's own schema where the rules bring no decision of their
    // own, so that the model's codes are the dataset's; otherwise a copy
    // whose decision column holds the rules' decisions too.
    std::shared_ptr<const Schema> schema = data.sharedSchema();
    const int decision = schema->decision;
    if (fitted.decisionValues.size() != schema->values[static_cast<size_t>(decision)].size()) {
        auto own = std::make_shared<Schema>(data.schema());
        own->values[static_cast<size_t>(decision)] = fitted.decisionValues;
        schema = std::move(own);
    }
    RuleModel model;
    model.unordered = rules.unordered == 1;
    model.rules.reset(fitted.columns, 0);
    for (int i = 0; i < rules.ruleCount; ++i) {
        if (!fitted.fits[static_cast<size_t>(i)])
            continue;
        // A condition on a value that the dataset lacks has the code after
        // its column's last value, so that it stays unmet on every dataset
        // of this schema, a view of another part of the source included.
        model.rules.push_back(fitted.row(i), rules.strengths[static_cast<size_t>(i)], rules.spreads[static_cast<size_t>(i)],
                              rules.conditionCounts[static_cast<size_t>(i)]);
    }
    if (model.rules.empty())
        return Refused<RuleModel>(MessageKind::Error, StringText(msg::kNoRuleApplies));
    model.schema = std::move(schema);
    return model;
}

namespace {

// The figures of a classification of data.
Evaluation Figures(const TestRows& rows, Classification& classification)
{
    Evaluation evaluation;
    evaluation.counts = CountOutcomes(rows, classification.predicted);
    evaluation.predicted = std::move(classification.predicted);
    return evaluation;
}

// Evaluate with the model's rules fitted from their codes (FitModelDirect),
// refusing and deciding as the rule set's way does; std::nullopt where the
// codes cannot be taken as they are.
std::optional<Outcome<Evaluation>> EvaluateDirect(const RuleModel& model, const Dataset& data, bool unordered,
                                                  const ClassifyOptions& options, Progress* progress)
{
    DirectFit direct;
    if (!FitModelDirect(model, data, unordered, direct))
        return std::nullopt;
    if (unordered && !model.unordered && direct.anyDefaultRule)
        return Refused<Evaluation>(MessageKind::Error, text::kRemoveDefaultRule);
    const FittedRules& fitted = direct.fitted;
    if (fitted.anyUnfit && fitted.fitCount < 1)
        return Refused<Evaluation>(MessageKind::Error, StringText(msg::kNoRuleApplies));
    const TestRows rows(data);
    Classification classification;
    if (unordered) {
        const RuleList& list = model.rules;
        std::vector<float> weights(direct.specificity.size());
        for (size_t i = 0; i < weights.size(); ++i)
            weights[i] = RuleWeight(options.vote, direct.specificity[i], list.strengths[i], list.spreads[i]);
        ClassifyUnordered(std::move(weights), rows, fitted, options.vote, classification, progress);
    } else {
        ClassifyOrdered(direct.defaultRules, rows, fitted, options.allowDefaultRule, classification, progress);
    }
    if (progress && progress->stopped())
        return Stopped<Evaluation>();
    return Figures(rows, classification);
}

}  // namespace

Outcome<Evaluation> Evaluate(const RuleModel& model, const Dataset& data, const ClassifyOptions& options,
                             Progress* progress)
{
    // The vote by class distributions reads the rules unordered.
    const bool unordered = options.training || UnorderedFor(model, options);
    // Rules learned from this dataset (or coded against it) need no text.
    if (!options.training)
        if (std::optional<Outcome<Evaluation>> direct = EvaluateDirect(model, data, unordered, options, progress))
            return std::move(*direct);
    const RuleSet rules = ToRuleSet(model);
    if (data.empty())
        return Refused<Evaluation>(MessageKind::Warning, text::kTableNotLoaded);
    if (unordered && DefaultRuleBlocksUnordered(rules))
        return Refused<Evaluation>(MessageKind::Error, text::kRemoveDefaultRule);
    // The engine reads the dataset's codes where they lie.
    const TestRows rows(data);
    FittedRules fitted;
    FitRules(rules, rows, unordered, fitted);
    if (fitted.anyUnfit && fitted.fitCount < 1)
        return Refused<Evaluation>(MessageKind::Error, StringText(msg::kNoRuleApplies));
    Classification classification;
    if (unordered)
        ClassifyUnordered(rules, rows, fitted, options.training ? VoteFormula::Strength : options.vote, classification,
                          progress);
    else
        ClassifyOrdered(rules, rows, fitted, options.allowDefaultRule, classification, progress);
    if (progress && progress->stopped())
        return Stopped<Evaluation>();
    if (options.training)
        RedecideBySummedDistributions(rules, TestRows(*options.training), rows, options.allowDefaultRule,
                                      classification);
    return Figures(rows, classification);
}

Outcome<std::vector<int>> Classify(const RuleModel& model, const Dataset& data, const ClassifyOptions& options)
{
    Outcome<Evaluation> evaluation = Evaluate(model, data, options);
    if (!evaluation)
        return Outcome<std::vector<int>>(evaluation.refusal());
    return std::move(evaluation.value().predicted);
}

int Classify(const RuleModel& model, const Dataset& data, int row, const ClassifyOptions& options)
{
    // The rules tested on this row alone, where their codes are the dataset's.
    if (!options.training)
        if (std::optional<int> decided = ClassifyRowDirect(model, data, row, UnorderedFor(model, options), options.vote,
                                                           options.allowDefaultRule))
            return *decided;
    Outcome<std::vector<int>> decided = Classify(model, data.Rows({row}, Dataset::Facts::ofSource), options);
    return decided ? decided.value().front() : 0;
}

}  // namespace veltrane
