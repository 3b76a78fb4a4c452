// AQ learning: for every decision, one rule per seed example, each found by a
// star search that specialises complexes against negative examples.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "veltrane/algorithms/coverage.h"
#include "veltrane/algorithms/dataset.h"
#include "veltrane/model/coded.h"
#include "veltrane/model/messages.h"
#include "veltrane/model/progress.h"
#include "veltrane/model/table_options.h"

namespace veltrane {

/// The star (beam) width of the settings as the learners use it: below 1 counts as 1.
int EffectiveMaxStar(const TableOptions& options);

/// Appends complex to rules as a learned rule with decision (0: the
/// MajorityDecision of the examples the complex covers), with its strength
/// (covered examples of that decision) and spread (covered examples), then
/// drops its conditions when dropAfterGeneration is on, keeping both counts.
void StoreLearnedRule(RuleList& rules, const int* complex, int decision, const CoverageIndex& index,
                      const TableOptions& options);

/// The candidates of one specialisation: the star's complexes followed by
/// their specialisations. For each candidate, parent is the star complex it
/// was made from and column the column that was changed (-1 for the
/// unchanged copy); a candidate with parent -1 has no known origin.
struct StarCandidates {
    ComplexList complexes;
    std::vector<int> parent;
    std::vector<int> column;
};

/// The places of a new star: the indices of the chosen candidates, in the
/// order of the places. pos and neg are per candidate the uncovered positive
/// and the negative examples it covers. stop is set when a candidate that
/// covers no negative example is chosen.
std::vector<int> ChooseStar(const std::vector<int>& pos, const std::vector<int>& neg, int maxStar, bool& stop);

/// The AQ procedure over one table, step by step. LearnAq drives it; the
/// steps are public so that each can be checked on its own.
class AqSearch {
public:
    AqSearch(const Dataset& data, const TableOptions& options);
    /// The same search reading data's codes row after row from rows
    /// (data.RowCodes(), shared by the searches of one run).
    AqSearch(const Dataset& data, std::shared_ptr<const std::vector<int>> rows, const TableOptions& options);

    // It keeps pointers into its own index.
    AqSearch(const AqSearch&) = delete;
    AqSearch& operator=(const AqSearch&) = delete;

    const CoverageIndex& index() const { return index_; }
    int maxStar() const { return maxStar_; }

    /// Marks the examples of the concept with this decision code positive, all
    /// others negative, and clears every covered flag.
    void StartConcept(int decision);
    bool positive(int k) const { return positive_.test(k); }
    bool covered(int k) const { return positive_.test(k) && !uncovered_.test(k); }
    /// The first positive example not yet covered, -1 when there is none.
    int NextSeed() const { return uncovered_.next(0); }
    /// The positive examples not yet covered.
    int UncoveredCount() const { return uncovered_.count(); }
    /// The first negative example, -1 when there is none.
    int FirstNegative() const { return negative_.next(0); }
    /// Marks every uncovered positive example that complex covers as covered.
    void CoverPositives(const int* complex);
    void MarkCovered(int k);

    /// d = the selectors that the seed satisfies and e violates: none where
    /// they agree; -e[a] where negation is on and permitted for this call
    /// and the column's largest code exceeds 2; +seed[a] otherwise.
    void DifferenceVector(int seed, int e, bool negationPermitted, int* d) const;

    /// Makes star the current star (its coverage is counted here).
    void SetStar(const ComplexList& star);
    const ComplexList& star() const { return star_; }

    /// The next negative example that a complex of the current star covers,
    /// moving cursor; -1 when none. The first complex is tried on the
    /// examples after the cursor, every further complex (after a failed scan
    /// left the cursor on the last example) from the first example on.
    int FindCoveredNegative(int& cursor) const;

    /// The current star followed by its specialisations by d (made for seed).
    StarCandidates SpecializeStar(const int* d, int seed) const;

    /// Counts, per candidate, the uncovered positive and the negative
    /// examples it covers.
    void CountCandidates(const StarCandidates& candidates, std::vector<int>& pos, std::vector<int>& neg) const;

    /// Replaces the current star by ChooseStar of the candidates, drops
    /// conditions of its complexes when dropDuringGeneration is on, and cuts
    /// it to its first complex once stop is set.
    void NextStar(const StarCandidates& candidates, bool& stop);

    /// The complex learned for seed; false when the specialisation loop
    /// repeats a state, i.e. would run for ever.
    bool LearnComplex(int seed, int firstNegative, std::vector<int>& complex);

    /// The smallest star step, in word visits of its candidates' counting,
    /// whose counting is shared out over threads (tests lower it to take
    /// that path on small tables); returns the value it replaces.
    static double SetShareThreshold(double visits);

    /// A hook that LearnComplex asks now and then whether to stop; once it
    /// has, stopped() is true and the complex is of no use.
    void setProgress(Progress* progress) { progress_ = progress; }
    bool stopped() const { return stopped_; }

private:
    void CountOne(const StarCandidates& candidates, int i, ExampleSet& cover) const;

    // One pass of the specialisation loop, the same as NextStar (SpecializeStar
    // (d, seed)) but without making every candidate: a candidate that is a
    // star complex narrowed by one selector is counted within that complex's
    // coverage, and one that cannot reach the new star is not counted.
    void Advance(const int* d, int seed, bool& stop);
    // A narrowing candidate to count: its index, column and new entry, the
    // uncovered positives that satisfy the entry and the negatives that do not.
    struct Request {
        int candidate, column, entry;
        int positivesWith, negativesWithout;
        int negatives = -1;  // the candidate's negatives when known
    };
    struct DenseRequest {
        const Request* request;
        const ExampleSet::Word* set;  // the examples that hold the entry's value
        int pos;                      // the candidate's uncovered positives
    };
    struct StepPart;
    // Counts the narrowing candidates of star complex i listed in requests.
    void CountMember(StepPart& w, int i, const std::vector<Request>& requests);
    // Counts a candidate that is not a narrowed star complex, unless it
    // cannot reach the new star.
    void CountOther(StepPart& w, int c);
    // The uncovered positives and negatives that complex covers, every
    // selector on a column with one set per value; false, and the counts
    // unfinished, once they show that a complex of at most posAtMost
    // positives ranks below the new star's places.
    bool CountDense(StepPart& w, const int* complex, int posAtMost, int& pos, int& neg);
    // Whether a candidate with at most posAtMost positives and at least
    // negAtLeast negatives ranks below the new star's places filled so far.
    bool Below(const StepPart& w, int posAtMost, int negAtLeast) const;
    std::vector<int> others_;
    // CountMember's counting where the processor counts 512 bits at once,
    // on the member's blocks (made by CountMember): the exact positives of
    // every candidate first, then its negatives until they rank it out;
    // false, and nothing counted, where the positives are too widely spread.
    bool CountMemberWide(StepPart& w, int i, size_t blocks);
    // The uncovered positives and negatives that satisfy entry code of column.
    int PositivesWith(int column, int code) const;
    int NegativesWith(int column, int code) const;
    // Entry code of column in a table of per-value counts (known: the
    // column's known values counted); a negated code counts the rest.
    int CountWith(const std::vector<int>& counts, const std::vector<int>& known, int column, int code) const;
    void ForgetPositive(int k);

    // Per concept, the pairs of selectors that a seed's first star step
    // weighs. Every seed is first told apart from the concept's first
    // negative x, so each complex of its first star is one selector that
    // holds, on a column a without unknown values, the examples whose value
    // is x's (X_a) or the others (where negation applies, or the column
    // holds two values); a candidate adds a selector on a column b, for or
    // against one value v (E_bv). Per column a and value slot (b, v): the
    // negatives in X_a and E_bv (counted when first asked for) and, on
    // tables of few columns, the uncovered positives there (kept up to date
    // as positives are covered); the other three combinations follow from
    // these and the per-value counts. The first step then reads its counts
    // here instead of counting them.
    void StartPairs();
    // A single selector (a, code) as a row of the tables: X_a or the
    // other examples; valid is false when it is neither.
    struct PairRow {
        bool valid = false;
        bool inX = false;  // X_a, else the other examples
        int* neg = nullptr;              // one of the two
        std::int16_t* neg16 = nullptr;
        const int* pos = nullptr;
        int negOfA = 0, posOfA = 0;  // the negatives, uncovered positives of X_a
        const ExampleSet* set = nullptr;  // X_a
    };
    PairRow PairRowOf(int a, int code);
    // The covered negatives (and, when kept, uncovered positives, else -1)
    // of the row's selector joined with entry of column b; false when the
    // table does not give them.
    bool PairCounts(const PairRow& row, int b, int entry, int& pos, int& neg);
    bool pairs_ = false;
    const int* firstNegativeRow_ = nullptr;
    std::vector<int> pairBase_;   // per column: its first value slot, -1 when none
    int pairSlots_ = 0;           // value slots per row
    std::vector<int> pairNeg_;    // a * pairSlots_ + slot, -1 until counted
    std::vector<std::int16_t> pairNeg16_;  // the same while the negatives fit in 16 bits
    std::vector<int> pairPos_;    // the same, when kept (few columns)
    // The new star from the chosen candidates (cut to the first when stop).
    void InstallStar(const std::vector<int>& chosen, bool stop);
    // Makes next the star, with its covers and counts; drops conditions of
    // the complexes not kept from an already dropped star when asked to.
    void TakeStar(ComplexList next, std::vector<ExampleSet> covers, const std::vector<char>& kept,
                  std::vector<int> nextPos, std::vector<int> nextNeg);

    // The places of the new star that the candidates counted so far fill: a
    // candidate that ranks below the worst of them cannot enter.
    struct RankKey {
        bool clean;    // covers no negative example
        double value;  // clean: the positives; otherwise positives / negatives
        int pos, neg;
        bool inherited = false;  // a part's copy of a key the step ranked before it
    };
    // What one thread's share of a star step writes: its ranking of the
    // candidates it counted, and its buffers (each part on cache lines of
    // its own). The first part serves the step's own ranking.
    struct alignas(64) StepPart {
        std::vector<RankKey> top;
        int topPlaces = 0;
        std::vector<Request> live;
        std::vector<int> wordIndexU;
        std::vector<ExampleSet::Word> wordsU, wordsN;
        std::vector<int> blockIndex;
        std::vector<ExampleSet::Word> blocksU, blocksN;
        std::vector<DenseRequest> dense;
        std::vector<int> uIndex, nIndex, nBefore;
        std::vector<ExampleSet::Word> uPacked, nPacked;
        std::vector<int> complex;
        std::vector<DenseSelector> selectors;
        ExampleSet cover;
    };
    std::vector<StepPart> parts_ = std::vector<StepPart>(1);
    void ResetRanking(StepPart& w, int places);
    void Rank(StepPart& w, int pos, int neg);
    bool RankedOut(const StepPart& w, const Request& request, int parent) const;
    // Counts the candidates of a step (the narrowing ones complex by
    // complex, then the others), shared out over threads when there is
    // enough to count.
    void CountStep();

    struct Candidate {
        int parent;  // star complex
        int column;  // -1: the star complex unchanged
        int entry;   // the new entry of column
        int kind;    // kCopy, kNarrow (counted within the parent's coverage), kOther
    };
    std::vector<Candidate> cand_;
    std::vector<int> candPos_, candNeg_;
    std::vector<char> evaluated_;
    std::vector<std::vector<Request>> memberRequests_;
    // A complex of two selectors comes up from each of its two one-selector
    // parents; the second time it takes the counts of the first. Per star
    // complex: its only selector's column (-1: not one selector) and whether
    // its candidates are counted; per column: where its candidates start,
    // how many star complexes it leaves out, and the star complex that is
    // the single selector d[a] (-1: none).
    std::vector<int> starSingle_;
    std::vector<char> memberDone_;
    std::vector<int> candStart_, skipCount_, twinParent_;
    const int* d_ = nullptr;
    // The candidate that is the same complex as x from parent i, -1 when there is none known.
    int Twin(const Request& x, int i) const;
    // Per column, for the entry d[a] and for the seed's own value: the
    // uncovered positives that satisfy it and the negatives that do not.
    std::vector<int> withD_, withoutD_, withSeed_, withoutSeed_;
    std::vector<int> live_, memberOrder_;
    std::vector<double> memberBound_;
    // Per concept: counts of the uncovered positives and of the negatives by
    // column and code (column a's codes 0 .. largest at offset_[a]).
    std::vector<int> offset_;
    std::vector<int> countU_, countN_;
    std::vector<int> knownU_, knownN_;
    int negativeCount_ = 0;
    // The uncovered positives while Advance runs (they do not change then).
    int uncoveredCount_ = 0;
    std::vector<char> columnUnknown_;  // the column holds an unknown value
    // Per column and code (at offset_[a] + code), the words of the examples
    // holding it, on dense columns without unknown values (nullptr on the
    // others), in one table that the counting loops read.
    std::vector<const ExampleSet::Word*> equalWords_;
    const ExampleSet::Word* EqualWords(int column, int value) const;
    ExampleSet zero_;

    // The codes row after row: the search compares whole examples.
    struct RowCodes {
        std::shared_ptr<const std::vector<int>> codes;
        const int* first = nullptr;
        int columns = 0;
        const int* row(int k) const { return first + static_cast<size_t>(k) * static_cast<size_t>(columns); }
    };
    const RowCodes table_;
    TableOptions options_;
    CoverageIndex index_;
    int columns_ = 0;
    int decision_ = 0;
    int examples_ = 0;
    int maxStar_ = 1;
    std::vector<int> largestCode_;
    ExampleSet positive_;
    ExampleSet negative_;
    ExampleSet uncovered_;  // positive and not yet covered
    ComplexList star_;
    std::vector<ExampleSet> starCover_;
    // The non-empty words of each cover, listed when first asked for.
    mutable std::vector<std::vector<int>> starWords_;
    mutable std::vector<char> starWordsMade_;
    const std::vector<int>& StarWords(int i) const;
    // Buffers for the covers and word lists of the next star.
    std::vector<ExampleSet> spareCovers_;
    std::vector<std::vector<int>> spareWords_;
    bool starDropped_ = false;  // every star complex is as DropConditions leaves it
    std::vector<int> starPos_;
    std::vector<int> starNeg_;
    std::vector<char> met_;  // negatives met for the current seed
    mutable ExampleSet scratch_;
    Progress* progress_ = nullptr;
    bool stopped_ = false;
    bool wideCounting_ = false;  // the processor counts 512 bits at once
};

/// AQ's noise filter: removes every rule whose likelihood-ratio test (the
/// examples it covers, of its decision or not, against the same split of
/// the whole table) does not exceed the chi-square value of confidence.
void DropInsignificantRules(RuleList& rules, const Dataset& data, double confidence);

/// The AQ procedure: the rules of every decision in ascending decision code,
/// with strengths and spreads. An endless specialisation loop stops the
/// learning with a warning that says so; the rules found so far are kept.
/// With options.learners.aqRuleSignificance above 0 the rules then pass
/// DropInsignificantRules. progress hears "concept c of C" with the examples
/// covered so far; a stopped run returns no rules and marks progress stopped.
RuleList LearnAq(const Dataset& data, const TableOptions& options, MessageSink& sink, Progress* progress = nullptr);

}  // namespace veltrane
