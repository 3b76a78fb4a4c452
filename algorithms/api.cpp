#include "veltrane/algorithms/api.h"

#include "veltrane/algorithms/aq.h"
#include "veltrane/algorithms/aq_noise.h"
#include "veltrane/algorithms/cn2.h"
#include "veltrane/algorithms/learning.h"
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

Outcome<RuleModel> Learn(bool aq, const Dataset& data, const LearnOptions& options, Progress* progress)
{
    // With noise tolerance, AQ settles conflicts itself, and fills unknown
    // values where each column has a known one.
    const bool tolerant = aq && options.table.learners.aqNoiseStrength != 0;
    if (data.hasUnknowns() && !tolerant)
        return Refused<RuleModel>(MessageKind::Error, StringText(msg::kHasUnknowns));
    if (data.empty() || data.columns() < 1 || data.rows() < 1)
        return Refused<RuleModel>(MessageKind::Error, StringText(msg::kTableErrorsLearn));
    // The dataset knows its conflicts, so AQ never learns from a conflicting
    // table, whether or not the caller ran the consistency check.
    if (aq && data.inconsistent() && !tolerant)
        return Refused<RuleModel>(MessageKind::Warning, StringText(msg::kInconsistent));

    const dTable table = data.ToTable();
    TableOptions settings = options.table;
    if (options.maxStar)
        settings.maxStar = *options.maxStar;
    if (data.hasUnknowns() && !CanFillUnknowns(table))
        return Refused<RuleModel>(MessageKind::Error, StringText(msg::kHasUnknowns));
    CollectingSink sink;
    // What would not read back as rule text is refused before learning.
    if (!CanWriteRulesOf(table, aq && options.table.allowNegation, sink))
        return Refused<RuleModel>(sink);
    RuleList rules = tolerant ? LearnAqNoiseTolerant(table, settings, sink, progress)
                     : aq     ? LearnAq(table, settings, sink, progress)
                              : LearnCn2(table, settings, sink, progress);
    if (progress && progress->stopped())
        return Stopped<RuleModel>();
    if (options.table.absorption) {
        rules = Absorb(rules, table, !aq, progress);
        if (progress && progress->stopped())
            return Stopped<RuleModel>();
    }
    RuleModel model;
    model.schema = data.sharedSchema();
    model.unordered = UnorderedAsWritten(rules, data.decisionColumn());
    model.rules = std::move(rules);
    Outcome<RuleModel> out(std::move(model));
    out.notes = std::move(sink.shown);
    return out;
}

bool UnorderedFor(const RuleModel& model, const ClassifyOptions& options)
{
    return options.unordered ? *options.unordered : model.unordered;
}

}  // namespace

Outcome<Dataset> ReadDataset(std::string_view text, int unknownChar)
{
    dTable table;
    table.unknownChar = unknownChar;
    CollectingSink sink;
    if (!table.LoadTable(text, sink))
        return Refused<Dataset>(sink);
    return Dataset::FromTable(table);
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

Outcome<RuleModel> LearnAq(const Dataset& data, const LearnOptions& options, Progress* progress)
{
    return Learn(true, data, options, progress);
}

Outcome<RuleModel> LearnCn2(const Dataset& data, const LearnOptions& options, Progress* progress)
{
    return Learn(false, data, options, progress);
}

Outcome<RuleModel> CodeRuleSet(const RuleSet& rules, const Dataset& data)
{
    if (data.empty())
        return Refused<RuleModel>(MessageKind::Error, StringText(msg::kNoRuleApplies));
    const dTable table = data.ToTable();
    FittedRules fitted;
    FitRules(rules, table, rules.unordered == 1, fitted);
    auto schema = std::make_shared<Schema>(data.schema());
    const int decision = schema->decision;
    schema->values[static_cast<size_t>(decision)] = fitted.decisionValues;
    RuleModel model;
    model.unordered = rules.unordered == 1;
    model.rules.reset(fitted.columns, 0);
    for (int i = 0; i < rules.ruleCount; ++i) {
        if (!fitted.fits[static_cast<size_t>(i)])
            continue;
        std::vector<int> rule(fitted.row(i), fitted.row(i) + fitted.columns);
        // A condition that no example meets gets a code past every value of
        // its column, so that it stays unmet on every dataset of this schema.
        for (int c = 0; c < fitted.columns; ++c)
            if (c != decision && rule[static_cast<size_t>(c)] > data.schema().values[static_cast<size_t>(c)].size())
                rule[static_cast<size_t>(c)] = data.schema().values[static_cast<size_t>(c)].size() + 1;
        model.rules.push_back(rule.data(), rules.strengths[static_cast<size_t>(i)], rules.spreads[static_cast<size_t>(i)],
                              rules.conditionCounts[static_cast<size_t>(i)]);
    }
    if (model.rules.empty())
        return Refused<RuleModel>(MessageKind::Error, StringText(msg::kNoRuleApplies));
    model.schema = std::move(schema);
    return model;
}

Outcome<Evaluation> Evaluate(const RuleModel& model, const Dataset& data, const ClassifyOptions& options,
                             Progress* progress)
{
    const RuleSet rules = ToRuleSet(model);
    const bool unordered = UnorderedFor(model, options);
    if (data.empty())
        return Refused<Evaluation>(MessageKind::Warning, text::kTableNotLoaded);
    if (unordered && DefaultRuleBlocksUnordered(rules))
        return Refused<Evaluation>(MessageKind::Error, text::kRemoveDefaultRule);
    const dTable table = data.ToTable();
    FittedRules fitted;
    FitRules(rules, table, unordered, fitted);
    if (fitted.anyUnfit && fitted.fitCount < 1)
        return Refused<Evaluation>(MessageKind::Error, StringText(msg::kNoRuleApplies));
    Classification classification;
    if (unordered)
        ClassifyUnordered(rules, table, fitted, options.vote, classification, progress);
    else
        ClassifyOrdered(rules, table, fitted, options.allowDefaultRule, classification, progress);
    if (progress && progress->stopped())
        return Stopped<Evaluation>();
    Evaluation evaluation;
    evaluation.counts = CountOutcomes(table, classification.predicted);
    evaluation.predicted = std::move(classification.predicted);
    return evaluation;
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
    Outcome<std::vector<int>> decided = Classify(model, data.Rows({row}, Dataset::Facts::ofSource), options);
    return decided ? decided.value().front() : 0;
}

}  // namespace veltrane
