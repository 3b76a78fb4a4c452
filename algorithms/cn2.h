// CN2 learning: an ordered rule list, rule after rule found by a beam search
// judged by class entropy and significance, ending with a default rule.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "veltrane/algorithms/coverage.h"
#include "veltrane/algorithms/dataset.h"
#include "veltrane/model/coded.h"
#include "veltrane/model/messages.h"
#include "veltrane/model/progress.h"
#include "veltrane/model/table_options.h"

namespace veltrane {

/// Per decision code j (index j; index 0 unused), the number of examples of
/// the dataset with decision j.
std::vector<int> ClassCounts(const Dataset& data);

/// The class entropy in bits of n examples whose decisions are counted in
/// counts: (code, count) pairs in ascending code order, every count above 0.
/// Summed left to right as -(sum of (p * log10 p) * 3.32193); 0 when n is 0.
double EntropyOfCounts(const std::vector<std::pair<int, int>>& counts, int n);

/// The significance of n covered examples counted as in EntropyOfCounts
/// against the class counts of the whole table: 2 * sum of p * log10(p / q)
/// with q = class count / exampleCount, summed left to right; 0 when n or
/// exampleCount is 0.
double SignificanceOfCounts(const std::vector<std::pair<int, int>>& counts, int n, const std::vector<int>& classCounts,
                            int exampleCount);

/// Entropy of the active examples (active[k] != 0) that complex covers.
double Entropy(const Dataset& data, const int* complex, const std::vector<char>& active);

/// Significance of all examples of the dataset that complex covers.
double Significance(const Dataset& data, const int* complex, const std::vector<int>& classCounts);

/// The decision that occurs most often among the selected examples; of
/// decisions with equal counts, the one that reached that count first in
/// example order. 0 when nothing is selected.
int MajorityDecision(const CoverageIndex& index, const ExampleSet& selection);

/// The places of a new beam: indices of the chosen candidates in place
/// order. For each place the scan starts at the first candidate not yet
/// chosen and moves to every later one whose entropy is not larger and whose
/// significance is not smaller.
std::vector<int> ChooseBeam(const std::vector<double>& entropy, const std::vector<double>& significance, int maxStar);

/// One candidate of a beam specialisation: beam complex parent with the
/// selector column = value added, and its figures.
struct BeamCandidate {
    int parent = 0;
    int column = 0;
    int value = 0;
    int activeCovered = 0;
    int covered = 0;  ///< every example covered, active or not
    double entropy = 0;
    double significance = 0;
};

/// The CN2 search over one table, step by step. LearnCn2 drives it; the
/// steps are public so that each can be checked on its own.
class Cn2Search {
public:
    Cn2Search(const Dataset& data, const TableOptions& options);

    const CoverageIndex& index() const { return index_; }
    const std::vector<int>& classCounts() const { return classCounts_; }
    int maxStar() const { return maxStar_; }
    /// 3 x attributeCount x exampleCount^2 candidates at most per specialisation.
    std::int64_t candidateCap() const { return cap_; }
    void setCandidateCap(std::int64_t cap) { cap_ = cap; }

    bool active(int k) const { return active_[static_cast<size_t>(k)] != 0; }
    const std::vector<char>& activeFlags() const { return active_; }
    int activeCount() const { return activeCount_; }
    /// Clears the active flag of every example in covered.
    void Deactivate(const ExampleSet& covered);
    /// Remembers a stored rule: later complexes equal to it are left out.
    void AddStoredRule(const int* rule);
    int storedCount() const { return stored_.size(); }

    /// Starts a search: the beam holds the empty complex alone.
    void StartSearch();
    /// Makes beam the current beam (for checks of single steps).
    void SetBeam(const ComplexList& beam);
    const ComplexList& beam() const { return beam_; }

    /// The candidates of the current beam, in order.
    std::vector<BeamCandidate> SpecializeBeam();
    void SpecializeBeam(std::vector<BeamCandidate>& out);
    /// The complex of a candidate of the current beam.
    void CandidateComplex(const BeamCandidate& candidate, int* out) const;

    /// The best complex for the active examples, or the empty complex.
    void FindBestComplex(std::vector<int>& best);

    /// A hook that FindBestComplex asks after every specialisation whether
    /// to stop; once it has, stopped() is true and the complex is of no use.
    void setProgress(Progress* progress) { progress_ = progress; }
    bool stopped() const { return stopped_; }

private:
    // A stretch of the candidate list: consecutive candidates of one beam
    // complex and one column. A single candidate (value > 0), or a run of
    // candidates that cover no example at all (value <= 0), whose figures are
    // all 0: the active values of the column from rank -value on, skipping
    // excluded ones, count of them.
    struct Run {
        double entropy = 0;
        double significance = 0;
        int parent = 0;
        int column = 0;
        int value = 0;
        int count = 0;
        int activeCovered = 0;
        int covered = 0;
    };
    // Figures kept per selector. A kept count row keeps its totals per
    // decision as examples go inactive: its significance and covered number
    // stay, and once worked out (fixed) only the entropy is formed again.
    struct Figures {
        double entropy = 0;
        double significance = 0;
        int activeCovered = 0;
        int covered = 0;
        bool fixed = false;
    };
    // Per beam complex: its cover, hash, figures, and where it came from.
    struct Member {
        std::vector<int> cover;  // covered examples, ascending
        int covered = 0;         // their number
        // Until the cover is filled: the complex in the previous beam that
        // this one adds column = value to.
        int parent = -1;
        int column = 0;
        int value = 0;
        uint64_t hash = 0;
        int conditions = 0;
        int activeCovered = 0;
        double entropy = 0;
        double significance = 0;
    };
    // Scratch of one beam complex's specialisation.
    struct Scratch {
        std::vector<int> counts;   // rows of one column's values
        std::vector<int> touched;  // values met in the cover
        std::vector<char> seen;    // per value, whether it is in touched
        std::vector<int> met;      // ranks of the touched values among the active ones
        std::vector<int> table;    // rows of every selector, for a large cover
        int entry = -1;            // the kept table used instead, or -1
        bool fresh = false;        // whether that table is still to be counted
        std::vector<std::pair<int, int>> excluded;  // (column, value) left out, by column
        std::vector<Run> runs;
    };

    uint64_t HashOf(const int* complex) const;
    bool EqualsStored(uint64_t hash, const int* complex, int column, int value) const;
    bool Wanted(int column, int value) const;
    int Rank(int column, int value) const;
    void ComputeFigures(const int* row, int& activeCovered, int& covered, double& entropy, double& significance) const;
    void MemberFigures(Member& member) const;
    /// The entropy part of ComputeFigures alone.
    void EntropyFigures(const int* row, int& activeCovered, double& entropy) const;
    /// Brings kept figures up to date with their row.
    void RefreshFigures(const int* row, Figures& f) const;
    double EntropyTerm(int count, int n) const;
    double SignificanceTerm(int count, int n, int decision) const;
    static size_t Triangle(int n) { return static_cast<size_t>(n) * static_cast<size_t>(n + 1) / 2; }
    const std::vector<Run>* BuildRuns(std::vector<Run>& runs);
    void SpecializeMember(int p, Scratch& scratch, std::vector<Run>& out, int onlyColumn = -1);
    void FillCover(Member& member) const;
    /// Whether no complex that later passes can reach from the beam may
    /// replace a best complex of significance bestSignificance.
    bool CannotImprove(double bestSignificance);
    const int* PairRows(const Member& m, const int* complex) const;
    /// Brings the pair-count rows of a complex of one selector up to date.
    void SyncPairRows(const int* complex);
    bool CountsWhole(const Member& m, const int* complex) const;
    void AssignCountTable(int p, Scratch& scratch);

    // The codes of one column, as ints or (when every code is small) bytes.
    struct ColumnCodes {
        const int* ints = nullptr;
        const uint8_t* bytes = nullptr;
        int at(int k) const { return bytes ? bytes[k] : ints[k]; }
    };
    // The counts of a complex over every selector, kept from one search to
    // the next and brought up to date with the examples gone inactive since.
    struct CountTable {
        uint64_t hash = 0;
        std::vector<int> complex;
        std::vector<std::pair<int, int>> conditions;  // (column, value) of its selectors
        std::vector<ColumnCodes> conditionCodes;  // the codes of each selector's column
        bool plain = true;  // whether every selector asks for a value (none for its negation)
        std::vector<int> cover;
        std::vector<int> table;
        std::vector<Figures> figures;  // per selector, with dirty[selector] == 0
        std::vector<char> dirty;
        size_t synced = 0;  // deactivated_ entries already applied
        uint64_t used = 0;  // passStamp_ of the last use
    };
    size_t cacheLimit_ = 0;
    std::vector<CountTable> cache_;
    std::unordered_multimap<uint64_t, int> cacheIndex_;
    size_t cacheBytes_ = 0;
    uint64_t passStamp_ = 0;
    std::vector<int> deactivated_;  // the examples in the order they went inactive
    std::vector<int> deactivatedAt_;  // per example, its place in deactivated_, or the largest int
    std::vector<uint8_t> columnBytes_;  // the same codes column by column
    std::vector<uint8_t> smallCodes_;  // row by row, each code (0 for none) when every code is below 256
    int RunValue(const Run& run, int offset) const;
    void NextDistances(const ComplexList& next, const std::vector<int>& parents, const std::vector<int>& columns);
    void FullDistances();

    TableOptions options_;
    CoverageIndex index_;
    std::vector<const int*> columnCodes_;  // per column, the code of example k at [k]
    int Code(int k, int column) const { return columnCodes_[static_cast<size_t>(column)][k]; }
    int columns_ = 0;
    int decision_ = 0;
    int examples_ = 0;
    int maxStar_ = 1;
    std::int64_t cap_ = 0;
    std::vector<int> classCounts_;
    std::vector<double> pureSignificance_;  // per decision code, of examples of that decision alone
    std::vector<char> active_;
    int activeCount_ = 0;
    ComplexList stored_;
    std::unordered_multimap<uint64_t, int> storedIndex_;
    std::vector<uint64_t> storedFilter_;
    uint64_t filterMask_ = 0;
    // Stored rules by the hash of the rule without one of its selectors:
    // (rule, column of that selector).
    std::unordered_multimap<uint64_t, std::pair<int, int>> storedParents_;
    std::vector<std::pair<int, int>> storedSingles_;  // (column, value) of the stored rules of one selector, sorted

    ComplexList beam_;
    std::vector<Member> members_;
    std::vector<Member> previous_;  // the beam before, until the covers are filled
    std::vector<Member> spare_;     // the beam before that, whose storage is reused
    // Per pair of beam complexes (row-major, beam size squared): the number of
    // columns in which they differ, and when that is at most 2 the columns.
    std::vector<int> distance_;
    std::vector<std::pair<int, int>> differing_;
    std::vector<std::vector<int>> activeValues_;  // per column, first-appearance order among active examples
    std::vector<int> rank_;  // per selector (from wantedStart_), 1 + its place in activeValues_, or 0
    std::vector<int> firstActive_;  // per selector, the first active example with it, or -1
    std::vector<char> valuesDirty_;  // per column, whether activeValues_ must be found again
    std::vector<std::pair<int, int>> moved_;  // (column, value) whose first active example went inactive
    std::vector<Figures> rootFigures_;  // per selector, its figures below the empty complex
    std::vector<char> rootDirty_;   // per selector, whether rootFigures_ is out of date
    std::vector<int> rootDirtyList_;  // the selectors marked in rootDirty_ since the last search
    // The candidates of the empty complex as last made, with the exclusions
    // then in force, and per selector its run there (or -1).
    std::vector<Run> rootRuns_;
    std::vector<std::pair<int, int>> rootExcluded_;
    std::vector<int> rootRunOf_;
    std::vector<int> rootSeg_;  // per column, where its runs start in rootRuns_
    std::vector<char> rootColumnStale_;  // per column, whether its runs must be made again
    bool rootStale_ = true;

    std::vector<Scratch> scratch_;
    std::vector<Run> runs_;
    // Counting: slot key_[k] = 2 x decision + (active ? 1 : 0) of example k,
    // and per value v of a column the row of slots [v x slots_ .. (v + 1) x slots_).
    int slots_ = 2;
    std::vector<int> key_;
    std::vector<int> baseCounts_;  // per column (from wantedStart_ x slots_), the counts over every example
    std::vector<int> pairCounts_;  // per selector (column, value), the rows of every column over its examples
    std::vector<std::int64_t> pairSynced_;  // per selector, deactivated_ entries applied to its rows, or -1 before counting
    std::vector<Figures> pairFigures_;  // per pair of selectors, as pairCounts_ with one cell a row
    std::vector<char> pairDirty_;       // per pair of selectors, whether pairFigures_ is out of date
    int largestValue_ = 0;
    std::vector<char> valueWanted_;  // per column (from wantedStart_), the values among active examples
    std::vector<int> wantedStart_;
    int memoLimit_ = 0;  // counts up to this have their terms worked out in advance
    size_t memoSize_ = 0;
    std::vector<double> entropyMemo_;       // [Triangle(n) + c]
    std::vector<double> significanceMemo_;  // [(j - 1) x memoSize_ + Triangle(n) + c]
    Progress* progress_ = nullptr;
    bool stopped_ = false;
};

/// The CN2 procedure: the learned rules in order, then the default rule for
/// the most frequent decision of the dataset. progress hears the examples
/// covered so far; a stopped run returns no rules and marks progress stopped.
RuleList LearnCn2(const Dataset& data, const TableOptions& options, MessageSink& sink, Progress* progress = nullptr);

}  // namespace veltrane
