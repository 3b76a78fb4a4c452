/*
 * Shared helpers for the rule learners: chi-square statistics built on the log-gamma and
 * regularized incomplete gamma functions, a per-column count of value and category pairs, decision
 * codes per example, turning learned rules into a RuleList, and the choice of learner. A learner
 * takes DecisionCodes as example categories, refills one ValueTally for each candidate step to
 * score conditions, and hands its LearnedRule list to StoreRules. LearnRules chooses the learner
 * and turns a stopped run into nullopt with progress marked stopped.
 */
#include "veltrane/algorithms/rule_learners.h"

#include <algorithm>
#include <cmath>

#include "veltrane/algorithms/cn2_standard.h"
#include "veltrane/algorithms/ripper.h"

namespace veltrane {

double LogGamma(double x)
{
#if defined(__GLIBC__) || defined(__APPLE__)
    // lgamma_r puts the sign in a local rather than in the global signgam. The sign is dropped, so
    // only the magnitude is returned.
    int sign = 0;
    return lgamma_r(x, &sign);
#else
    return std::lgamma(x);
#endif
}

namespace {

// The regularized lower incomplete gamma function P(a, x): by its series
// below a + 1, by the continued fraction of its complement above.
double LowerGammaRegularized(double a, double x)
{
    if (x <= 0)
        return 0;
    // The log of x^a e^-x / Gamma(a), the factor shared by both forms below.
    const double logFront = a * std::log(x) - x - LogGamma(a);
    if (x < a + 1) {
        // Series sum of x^n / (a (a+1) ... (a+n)); it ends when a term falls below 1e-15 of the
        // sum or after 1000 terms. The min keeps rounding from going above 1.
        double term = 1.0 / a;
        double sum = term;
        for (int n = 1; n < 1000; ++n) {
            term *= x / (a + n);
            sum += term;
            if (std::fabs(term) < std::fabs(sum) * 1e-15)
                break;
        }
        return std::min(1.0, sum * std::exp(logFront));
    }
    // Modified Lentz evaluation of the continued fraction for Q(a, x).
    const double tiny = 1e-300;
    double b = x + 1 - a;
    double c = 1 / tiny;
    double d = 1 / b;
    double h = d;
    for (int i = 1; i < 1000; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < tiny)
            d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny)
            c = tiny;
        d = 1 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1) < 1e-15)
            break;
    }
    // The continued fraction gives Q(a, x), so P is 1 - Q; the max keeps rounding from going below
    // 0.
    return std::max(0.0, 1.0 - std::exp(logFront) * h);
}

}  // namespace

// The G statistic 2 sum o ln(o / e), where e spreads the observed total over the prior
// proportions. Zero counts add nothing, as o ln o tends to 0. For example, observed {3, 1} and
// prior {1, 1} give e = {2, 2} and 2 (3 ln 1.5 + ln 0.5), about 1.05. prior must be at least as
// long as observed.
double LikelihoodRatio(const std::vector<int>& observed, const std::vector<int>& prior)
{
    double n = 0, total = 0;
    for (size_t i = 0; i < observed.size(); ++i) {
        n += observed[i];
        total += prior[i];
    }
    if (n <= 0 || total <= 0)
        return 0;
    double sum = 0;
    for (size_t i = 0; i < observed.size(); ++i) {
        if (observed[i] <= 0)
            continue;
        const double expected = n * prior[i] / total;
        sum += observed[i] * std::log(observed[i] / expected);
    }
    return 2 * sum;
}

double ChiSquareQuantile(double confidence, int dof)
{
    if (confidence <= 0 || dof < 1)
        return 0;
    const double a = dof / 2.0;
    // The chi-square CDF with dof degrees of freedom is P(dof / 2, x / 2).
    auto cdf = [a](double x) { return LowerGammaRegularized(a, x / 2); };
    double hi = std::max(1.0, static_cast<double>(dof));
    // hi doubles until it brackets the quantile, up to a cap of 1e7. Bisection then runs until the
    // interval is within 1e-12 of hi.
    while (cdf(hi) < confidence && hi < 1e7)
        hi *= 2;
    double lo = 0;
    for (int i = 0; i < 200 && hi - lo > 1e-12 * hi; ++i) {
        const double mid = (lo + hi) / 2;
        if (cdf(mid) < confidence)
            lo = mid;
        else
            hi = mid;
    }
    // hi is returned because cdf(hi) reaches the confidence unless the cap was hit. For example,
    // dof 1 at 0.95 gives about 3.84.
    return hi;
}

// Each column gets a block of (values + 1) * categories counts, indexed v * categories + category,
// with slot v = 0 unused. For example, columns of 3 and 2 values with 2 categories give offsets
// {0, 8, 14}.
ValueTally::ValueTally(const CoverageIndex& index, int categories) : index_(index), categories_(std::max(categories, 1))
{
    const int columns = index.columns();
    valueCounts_.assign(static_cast<size_t>(columns), 0);
    for (int a = 0; a < columns; ++a)
        valueCounts_[static_cast<size_t>(a)] = index.valueCount(a);
    offsets_.assign(static_cast<size_t>(columns) + 1, 0);
    for (int a = 0; a < columns; ++a)
        offsets_[static_cast<size_t>(a) + 1] =
            offsets_[static_cast<size_t>(a)] + (valueCounts_[static_cast<size_t>(a)] + 1) * categories_;
    counts_.assign(static_cast<size_t>(offsets_[static_cast<size_t>(columns)]), 0);
}

void ValueTally::Fill(const std::vector<int>& examples, const std::vector<int>& category, const std::vector<char>& skip)
{
    // Every count is reset, so skipped columns read as zero rather than keeping stale values.
    std::fill(counts_.begin(), counts_.end(), 0);
    const int columns = index_.columns();
    // The examples that count, with their categories, then one pass per column.
    listed_.clear();
    listedCategory_.clear();
    for (int k : examples) {
        const int cat = category[static_cast<size_t>(k)];
        if (cat < 0)
            continue;
        listed_.push_back(k);
        listedCategory_.push_back(cat);
    }
    for (int a = 0; a < columns; ++a) {
        if (skip[static_cast<size_t>(a)])
            continue;
        const int* codes = index_.columnCodes(a);
        int* counts = counts_.data() + offsets_[static_cast<size_t>(a)];
        for (size_t i = 0; i < listed_.size(); ++i) {
            const int v = codes[listed_[i]];
            // Unknown codes (0 or less) are counted under no value.
            if (v > 0)
                ++counts[v * categories_ + listedCategory_[i]];
        }
    }
}

std::vector<int> DecisionCodes(const Dataset& data)
{
    std::vector<int> codes(static_cast<size_t>(data.rows()), -1);
    for (int k = 0; k < data.rows(); ++k) {
        const int j = data.code(k, data.decisionColumn());
        // Unknown decisions become -1, which Fill and the learners skip.
        codes[static_cast<size_t>(k)] = j > 0 ? j : -1;
    }
    return codes;
}

RuleList StoreRules(const std::vector<LearnedRule>& learned, const CoverageIndex& index)
{
    const int columns = index.columns();
    const int decision = index.decisionColumn();
    RuleList rules(columns);
    ExampleSet cover;
    std::vector<int> rule;
    for (const LearnedRule& r : learned) {
        rule = r.complex;
        // The complex is padded or cut to the column count, and the decision is written into the
        // decision column.
        rule.resize(static_cast<size_t>(columns), 0);
        rule[static_cast<size_t>(decision)] = r.decision;
        index.Cover(rule.data(), cover);
        const int spread = cover.count();
        // Spread is every example in the cover. Strength is the part of it whose decision set is
        // r.decision.
        const int strength = cover.countAnd(index.decisionSet(r.decision));
        rules.push_back(rule.data(), strength, spread, ConditionCount(rule.data(), columns, decision));
    }
    return rules;
}

std::optional<RuleList> LearnRules(Learner learner, const Dataset& data, const TableOptions& options,
                                   Progress* progress)
{
    std::optional<RuleList> rules;
    switch (learner) {
    case Learner::Cn2Standard:
    case Learner::Cn2StandardUnordered:
        rules = LearnCn2Standard(data, options, learner == Learner::Cn2StandardUnordered, progress);
        break;
    case Learner::Ripper:
        rules = LearnRipper(data, options, progress);
        break;
    case Learner::Aq:
    case Learner::Cn2:
        // These learners give an empty list with the table's column count.
        return RuleList(data.columns());
    }
    // The progress is marked stopped here, so callers see the stop even if the learner did not
    // mark it.
    if (!rules && progress)
        progress->MarkStopped();
    return rules;
}

}  // namespace veltrane
