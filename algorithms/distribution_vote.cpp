/*
 * Re-decides the classification of an unordered rule test by class distributions.
 * RuleDistributions counts, for every rule that fits the training rows, how many training examples
 * of each class it covers, walking the coverage engine's blocks in parallel.
 * RedecideBySummedDistributions then gives each test example the class with the largest summed
 * count over the rules that cover it, and maps training class codes to the test table's codes by
 * name. The accuracy-test entry points first run the ordinary unordered test with strength voting
 * to get checks, fitting and coverage. They then overwrite its predictions and counts with this
 * vote and, where a report is wanted, write it again.
 */
#include "veltrane/algorithms/distribution_vote.h"

#include <algorithm>
#include <bit>

#include "veltrane/algorithms/coverage.h"
#include "veltrane/algorithms/report.h"
#include "veltrane/model/parallel.h"

namespace veltrane {

std::vector<std::vector<int>> RuleDistributions(const RuleSet& rules, const dTable& training)
{
    return RuleDistributions(rules, TestRows(training));
}

std::vector<std::vector<int>> RuleDistributions(const RuleSet& rules, const TestRows& trainingRows)
{
    // out[m][j] is the number of training examples of class code j that rule m covers. Index 0
    // stays 0, and rules that do not fit stay all zero. Training rows without columns or examples
    // return this zeroed table.
    const int ruleCount = std::max(rules.ruleCount, 0);
    const int classes = trainingRows.decisionValueCount();
    std::vector<std::vector<int>> out(static_cast<size_t>(ruleCount), std::vector<int>(static_cast<size_t>(classes) + 1, 0));
    if (trainingRows.columns() <= 0 || trainingRows.count() <= 0)
        return out;
    FittedRules fitted;
    FitRules(rules, trainingRows, true, fitted);
    std::vector<int> fitting;
    for (int m = 0; m < ruleCount; ++m)
        if (fitted.fits[static_cast<size_t>(m)])
            fitting.push_back(m);
    // Each fitting rule's examples, block by block of the coverage engine,
    // counted class by class. The blocks are shared out in runs, each run
    // with counters of its own, summed once all are done.
    using Word = CoverageBlock::Word;
    const int decision = trainingRows.decisionColumn();
    const size_t width = static_cast<size_t>(classes) + 1;
    // blocks is the example count divided by kExamples, rounded up. Run r takes blocks r, r +
    // runs, r + 2 * runs and so on, so no two runs share a block or a counter.
    const int blocks = (trainingRows.count() + CoverageBlock::kExamples - 1) / CoverageBlock::kExamples;
    const int runs = std::min(blocks, WorkerThreads());
    std::vector<std::vector<int>> counts(static_cast<size_t>(runs));
    ParallelFor(static_cast<size_t>(runs), [&](size_t run) {
        std::vector<int>& count = counts[run];
        // Counters are flat: rule m's classes start at m * width.
        count.assign(static_cast<size_t>(ruleCount) * width, 0);
        CoverageBlock index;
        Word cover[CoverageBlock::kWords];
        for (int b = static_cast<int>(run); b < blocks; b += runs) {
            IndexBlock(trainingRows, b, index);
            const int words = index.wordCount();
            // Many classes leave the decision column without sets.
            const bool bySets = index.equalWords(decision, 0) != nullptr;
            for (const int m : fitting) {
                // A false return from Cover skips the rule for this block.
                if (!index.Cover(fitted.row(m), cover))
                    continue;
                int* cell = count.data() + static_cast<size_t>(m) * width;
                if (!bySets) {
                    for (int w = 0; w < words; ++w)
                        for (Word bits = cover[w]; bits; bits &= bits - 1) {
                            const int j = index.row(w * 64 + std::countr_zero(bits))[decision];
                            if (j >= 1 && j <= classes)
                                ++cell[j];
                        }
                    continue;
                }
                // With sets, the count for class j is the popcount of the covered bits masked by
                // the bits of examples holding j, word by word; a class without a set in the block
                // adds nothing.
                for (int j = 1; j <= classes; ++j) {
                    const Word* holding = index.equalWords(decision, j);
                    if (!holding)
                        continue;
                    int covered = 0;
                    for (int w = 0; w < words; ++w)
                        covered += std::popcount(cover[w] & holding[w]);
                    cell[j] += covered;
                }
            }
        }
    });
    // Summed only after ParallelFor returns, so no counter is touched by two runs.
    for (const std::vector<int>& count : counts)
        for (int m = 0; m < ruleCount; ++m)
            for (size_t j = 1; j < width; ++j)
                out[static_cast<size_t>(m)][j] += count[static_cast<size_t>(m) * width + j];
    return out;
}

void RedecideBySummedDistributions(const RuleSet& rules, const dTable& training, const dTable& testing,
                                   bool allowDefault, Classification& result)
{
    RedecideBySummedDistributions(rules, TestRows(training), TestRows(testing), allowDefault, result);
}

void RedecideBySummedDistributions(const RuleSet& rules, const TestRows& trainingRows, const TestRows& testingRows,
                                   bool allowDefault, Classification& result)
{
    // Distributions and class codes come from training; the decisions written into result use
    // testing's codes.
    const std::vector<std::vector<int>> distributions = RuleDistributions(rules, trainingRows);
    const int classes = trainingRows.decisionValueCount();
    // The code in testing's classification of each training class (0: none).
    FittedRules fitted;
    FitRules(rules, testingRows, true, fitted);
    std::vector<int> codeOf(static_cast<size_t>(classes) + 1, 0);
    const int decision = trainingRows.decisionColumn();
    // codeOf[j] is testing's code for training class name j. Classes that testing lacks stay 0,
    // and pick never chooses them.
    if (const ValueList* classNames = trainingRows.values(decision))
        for (int j = 1; j <= classes && j <= classNames->size(); ++j)
            codeOf[static_cast<size_t>(j)] = fitted.decisionValues.find((*classNames)[j - 1]);
    // Training class frequencies, used only for the fallback.
    std::vector<int> prior(static_cast<size_t>(classes) + 1, 0);
    for (int k = 0; k < trainingRows.count(); ++k) {
        const int j = trainingRows.code(k, decision);
        if (j > 0 && j <= classes)
            ++prior[static_cast<size_t>(j)];
    }
    // The largest entry of sums among the classes testing can name; 0 when all are 0.
    const auto pick = [&](const std::vector<int>& sums) {
        int best = 0;
        for (int j = 1; j <= classes; ++j)
            if (codeOf[static_cast<size_t>(j)] > 0 && sums[static_cast<size_t>(j)] > 0 &&
                (best == 0 || sums[static_cast<size_t>(j)] > sums[static_cast<size_t>(best)]))
                best = j;
        return best;
    };
    // The most frequent training class that testing can name, used when an example gets no winner.
    const int fallback = pick(prior);

    const int ruleCount = std::max(rules.ruleCount, 0);
    result.ruleWeight.assign(static_cast<size_t>(ruleCount), 0.0f);
    // A rule's weight is the number of training examples it covers, the sum of its distribution.
    for (int r = 0; r < ruleCount; ++r) {
        int covered = 0;
        for (int n : distributions[static_cast<size_t>(r)])
            covered += n;
        result.ruleWeight[static_cast<size_t>(r)] = static_cast<float>(covered);
    }
    const int examples = testingRows.count();
    // Every prediction and score is reset, so examples left undecided read 0.
    result.predicted.assign(static_cast<size_t>(examples), 0);
    result.exampleScore.assign(static_cast<size_t>(examples), 0.0f);
    std::vector<int> sums(static_cast<size_t>(classes) + 1);
    // Only examples that the coverage matrix holds are re-decided.
    for (int k = 0; k < examples && k < result.coverage.examples(); ++k) {
        std::fill(sums.begin(), sums.end(), 0);
        bool covered = false;
        for (CoverageMatrix::Cell cell : result.coverage.covering(k)) {
            const int r = CoverageMatrix::RuleOf(cell);
            if (r < 0 || r >= ruleCount)
                continue;
            covered = true;
            const std::vector<int>& d = distributions[static_cast<size_t>(r)];
            for (int j = 1; j <= classes; ++j)
                sums[static_cast<size_t>(j)] += d[static_cast<size_t>(j)];
        }
        // Two covering rules with counts 3, 1 and 0, 4 for classes 1 and 2 sum to 3, 5, so class 2
        // wins with score 5. pick also returns 0 when the covering rules cover no training
        // example.
        int winner = covered ? pick(sums) : 0;
        // The fallback covers that case too; an uncovered example it decides scores 0.
        if (winner == 0 && allowDefault)
            winner = fallback;
        if (winner == 0)
            continue;
        // The winner is stored as testing's code for that class.
        result.predicted[static_cast<size_t>(k)] = codeOf[static_cast<size_t>(winner)];
        result.exampleScore[static_cast<size_t>(k)] =
            static_cast<float>(covered ? sums[static_cast<size_t>(winner)] : 0);
    }
}

AccuracyRun RunDistributionAccuracyTest(const dTable& testing, const std::string& tableTitle, const RuleSet& rules,
                                        const std::string& rulesTitle, const dTable& training,
                                        const CheckerOptions& options, MessageSink& sink, TextOut& report,
                                        Progress* progress)
{
    // The unordered test does the checks, the fitting and the coverage; its
    // report is written again once the examples are re-decided.
    CheckerOptions quiet = options;
    // Unordered, with strength voting and no attribute, concept or example sections, since this
    // first report is thrown away.
    quiet.treatAsUnordered = true;
    quiet.voteFormula = VoteFormula::Strength;
    quiet.reportAttributes = quiet.reportConcepts = quiet.reportExamples = false;
    AccuracyRun run = RunRuleAccuracyTest(testing, tableTitle, rules, rulesTitle, quiet, sink, {}, progress);
    if (!run.ok)
        return run;
    run.report.clear();
    // allowDefaultRule comes from the caller's options, so the first pass's default decisions are
    // replaced as well.
    RedecideBySummedDistributions(rules, training, testing, options.allowDefaultRule, run.classification);
    run.counts = CountOutcomes(testing, run.classification.predicted);
    // Keeps the caller's report choices but forces the same unordered strength settings, so the
    // header holds the strength formula text that the relay swaps.
    CheckerOptions shown = options;
    shown.treatAsUnordered = true;
    shown.voteFormula = VoteFormula::Strength;
    // The report passes through a relay that names the vote in the header,
    // which its first piece holds.
    const std::string marker = std::string("using the formula: ") + VoteFormulaText(VoteFormula::Strength) + "\r\n";
    bool header = true;
    std::string piece;
    // Each piece written to the relay is appended to report's text, and report.Step() runs after
    // it. Only the first piece is searched, starting where it begins, so earlier text in report
    // and later matches stay as they were.
    TextOut relay(piece, [&](std::string_view bytes) {
        std::string& text = report.text();
        const size_t from = text.size();
        text.append(bytes);
        if (header) {
            header = false;
            const size_t at = text.find(marker, from);
            if (at != std::string::npos)
                text.replace(at, marker.size(), std::string("using the formula: ") + kDistributionVoteText + "\r\n");
        }
        report.Step();
    });
    const bool written = WriteStatisticsReport(relay, testing, tableTitle, rules, rulesTitle, run.classification,
                                               run.counts, shown, progress);
    relay.Finish();
    // A failed write or a stop request discards the run, leaving only stopped set.
    if (!written || (progress && progress->stopped())) {
        run = AccuracyRun();
        run.stopped = true;
    }
    return run;
}

AccuracyRun RunDistributionAccuracyTest(const dTable& testing, const std::string& tableTitle, const RuleSet& rules,
                                        const std::string& rulesTitle, const dTable& training,
                                        const CheckerOptions& options, MessageSink& sink, Progress* progress)
{
    // Gathers the whole report in text; run.report receives it only when the run succeeded.
    std::string text;
    TextOut whole(text);
    AccuracyRun run =
        RunDistributionAccuracyTest(testing, tableTitle, rules, rulesTitle, training, options, sink, whole, progress);
    if (run.ok)
        run.report = std::move(text);
    return run;
}

AccuracyRun ClassifyRowsByDistributions(const TestRows& testing, const RuleSet& rules, const TestRows& training,
                                        const CheckerOptions& options, MessageSink& sink, Progress* progress)
{
    // The same re-decision on prepared rows, without any report.
    CheckerOptions quiet = options;
    quiet.treatAsUnordered = true;
    quiet.voteFormula = VoteFormula::Strength;
    AccuracyRun run = ClassifyRows(testing, rules, quiet, sink, progress);
    if (!run.ok)
        return run;
    RedecideBySummedDistributions(rules, training, testing, options.allowDefaultRule, run.classification);
    run.counts = CountOutcomes(testing, run.classification.predicted);
    return run;
}

}  // namespace veltrane
