// Fast coverage counting for the learners: sets of examples as bit sets, and
// an index of a table's examples by (column, value), so that the examples a
// complex covers are found by AND-ing its selectors' sets instead of testing
// every example with Covers. Covers stays the definition: every set computed
// here holds exactly the examples for which Covers gives 1.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "veltrane/model/table.h"

namespace veltrane {

class Dataset;

/// A set of examples 0 .. size-1, one bit per example.
class ExampleSet {
public:
    using Word = std::uint64_t;

    ExampleSet() = default;
    explicit ExampleSet(int size, bool full = false) { assign(size, full); }

    /// Makes the set hold size examples, all in or all out.
    void assign(int size, bool full);
    int size() const { return size_; }
    int wordCount() const { return static_cast<int>(words_.size()); }
    Word* data() { return words_.data(); }
    const Word* data() const { return words_.data(); }

    bool test(int k) const { return (words_[static_cast<size_t>(k) >> 6] >> (k & 63)) & 1u; }
    void set(int k) { words_[static_cast<size_t>(k) >> 6] |= Word(1) << (k & 63); }
    void reset(int k) { words_[static_cast<size_t>(k) >> 6] &= ~(Word(1) << (k & 63)); }
    void clear();

    /// Number of examples in the set.
    int count() const;
    /// Number of examples in both sets.
    int countAnd(const ExampleSet& other) const;
    /// Whether the two sets share an example.
    bool intersects(const ExampleSet& other) const;
    /// The first example at or after from, -1 when there is none.
    int next(int from) const;
    /// this = this AND other; this = this AND NOT other.
    void andWith(const ExampleSet& other);
    void andNot(const ExampleSet& other);
    /// Appends the examples of the set to out in ascending order.
    void appendTo(std::vector<int>& out) const;
    /// out = the indices of the words that hold an example, ascending.
    void nonEmptyWords(std::vector<int>& out) const;

    bool operator==(const ExampleSet& other) const { return size_ == other.size_ && words_ == other.words_; }

private:
    int size_ = 0;
    std::vector<Word> words_;
};

/// A selector on a column with one set per value, as word arrays: the
/// examples holding the value, or (negated) the known ones not holding it.
struct DenseSelector {
    const ExampleSet::Word* equal;
    const ExampleSet::Word* known;
    bool negated;
};

/// n1 = the examples in both base and m1, n2 = those in both base and m2.
void CountBoth(const ExampleSet& base, const ExampleSet& m1, const ExampleSet& m2, int& n1, int& n2);

/// A list of complexes, each a row of `columns` ints as in a coded rule, in
/// one contiguous buffer.
class ComplexList {
public:
    ComplexList() = default;
    explicit ComplexList(int columns) : columns_(columns) {}

    int columns() const { return columns_; }
    int size() const { return rows_; }
    bool empty() const { return rows_ == 0; }
    int* row(int i) { return cells_.data() + static_cast<size_t>(i) * static_cast<size_t>(columns_); }
    const int* row(int i) const { return cells_.data() + static_cast<size_t>(i) * static_cast<size_t>(columns_); }
    const std::vector<int>& cells() const { return cells_; }

    /// Appends a copy of complex (columns entries) and returns its index.
    int push_back(const int* complex);
    /// Appends a complex of zeros and returns its index.
    int push_zero();
    /// Keeps the first n complexes.
    void truncate(int n);
    void clear() { truncate(0); }

    bool operator==(const ComplexList& other) const
    {
        return columns_ == other.columns_ && rows_ == other.rows_ && cells_ == other.cells_;
    }

private:
    int columns_ = 0;
    int rows_ = 0;
    std::vector<int> cells_;
};

/// The examples of one dataset (or table) indexed by (column, value).
/// Columns with few values keep one bit set per value; columns with many
/// values keep the example indices of each value, so the index never needs
/// more than a few bit sets per column. The index reads the codes in place
/// where they lie column by column (a dataset's are kept alive by it); a
/// table must outlive the index and stay unchanged.
class CoverageIndex {
public:
    explicit CoverageIndex(const Dataset& data);
    explicit CoverageIndex(const dTable& table);

    int exampleCount() const { return examples_; }
    int columns() const { return columns_; }
    int decisionColumn() const { return decision_; }
    /// The code of example k in column c.
    int code(int k, int c) const
    {
        return codes_[static_cast<size_t>(c)][static_cast<size_t>(k) * stride_];
    }
    /// Every example of the table.
    const ExampleSet& all() const { return all_; }
    /// The examples whose decision is code j (1-based); empty for another code.
    const ExampleSet& decisionSet(int j) const;

    /// out = the examples that complex covers, exactly the k for which
    /// Covers (complex, example k) is 1.
    void Cover(const int* complex, ExampleSet& out) const;
    /// Appends to out the examples k >= first that complex covers (those for
    /// which Covers gives 1), ascending.
    void AppendCovered(const int* complex, int first, std::vector<int>& out) const;
    /// set = set AND the examples that satisfy entry code of column c (0 keeps set).
    void Restrict(ExampleSet& set, int column, int code) const;
    /// out = the examples of from that satisfy entry code of column (Restrict
    /// into another set, in one pass). fromWords, when given, lists the
    /// non-empty words of from; outWords, when given, is then filled with
    /// those of out and true returned (false: outWords was left as it was).
    bool Narrowed(const ExampleSet& from, int column, int code, ExampleSet& out,
                  const std::vector<int>* fromWords = nullptr, std::vector<int>* outWords = nullptr) const;

    /// n1 and n2: the examples of base that satisfy entry code of column
    /// (every example for code 0) and also lie in m1, respectively m2.
    /// words, when given, lists the non-empty words of base (nonEmptyWords),
    /// so that a small base is counted without reading the empty rest.
    void CountWith(const ExampleSet& base, int column, int code, const ExampleSet& m1, const ExampleSet& m2, int& n1,
                   int& n2, const std::vector<int>* words = nullptr) const;

    /// The codes column by column: columnCodes(c)[k] is the code of example
    /// k in column c, for counting passes that walk one column over many
    /// examples. An index of a dataset always has them; an index of a table
    /// (whose codes lie row by row) once BuildColumnCodes has copied them.
    void BuildColumnCodes();
    const int* columnCodes(int column) const { return codes_[static_cast<size_t>(column)]; }
    /// Appends the examples whose code in column is value (> 0), ascending.
    void AppendExamples(int column, int value, std::vector<int>& out) const;
    /// The largest code of column (0 when it holds no known value).
    int valueCount(int column) const { return cols_[static_cast<size_t>(column)].valueCount; }

    /// For every value v of column (1 .. valueCount(column)) and every set
    /// classSets[i], the examples of classSets[i] that hold v go to
    /// counter[v * classSets.size() + i]; the entries of v = 0 are set to 0.
    /// words lists the only words in which the sets may hold examples
    /// (their union's nonEmptyWords), so that small sets count fast.
    void CountValuesBySet(int column, const std::vector<ExampleSet>& classSets, const std::vector<int>& words,
                          int* counter) const;
    /// Whether column keeps one bit set per value (equalSet is then given).
    bool isDense(int column) const { return cols_[static_cast<size_t>(column)].dense; }
    /// The examples whose code in column is value, for a dense column and
    /// 1 <= value <= valueCount(column); nullptr otherwise.
    const ExampleSet* equalSet(int column, int value) const
    {
        const Column& col = cols_[static_cast<size_t>(column)];
        if (!col.dense || value < 1 || value > col.valueCount)
            return nullptr;
        return &col.equal[static_cast<size_t>(value - 1)];
    }
    /// The examples with a known value in column.
    const ExampleSet& knownSet(int column) const { return cols_[static_cast<size_t>(column)].known; }

    /// DropConditions computed on bit sets: the same conditions are dropped
    /// in the same order. cover, when given, holds the rule's coverage.
    int DropConditions(int* rule, const ExampleSet* cover = nullptr) const;

private:
    struct Column {
        bool dense = false;
        int valueCount = 0;
        ExampleSet known;                 // examples with a known value
        std::vector<ExampleSet> equal;    // dense: equal[v-1]
        std::vector<int> start;           // sparse: examples of v are index[start[v-1] .. start[v])
        std::vector<int> index;
    };
    const int* Posting(const Column& col, int v, int& length) const;
    void Build(const std::vector<ValueList>& values);
    // Covers (complex, example k), read from the codes in place.
    bool CoversExample(const int* complex, int k) const;

    std::vector<const int*> codes_;  // per column, the code of example k at [k * stride_]
    size_t stride_ = 1;
    std::vector<int> ownCodes_;      // codes the index copied, column by column
    std::shared_ptr<const void> codesOwner_;  // keeps a dataset's codes read in place alive
    int examples_ = 0;
    int columns_ = 0;
    int decision_ = 0;
    ExampleSet all_;
    ExampleSet none_;
    std::vector<Column> cols_;
    std::vector<ExampleSet> decisionSets_;
    mutable ExampleSet scratch_;
    mutable std::vector<ExampleSet> suffix_;
    // DropConditions' lists, kept between calls so that a search dropping
    // the conditions of many complexes does not allocate for each.
    mutable std::vector<int> dropSelectors_;
    mutable std::vector<DenseSelector> dropDense_, dropOthers_;
    mutable std::vector<char> dropKept_;
};

/// A block of up to kExamples examples indexed by (column, value), the form
/// of the coverage index for work that tests many complexes against many
/// examples (classification): a block's sets stay in the processor's cache
/// while every complex is tested against them, so such work walks the
/// examples block by block. Each column whose codes in the block all lie in
/// 0 .. kValueLimit - 1 keeps one set per code and one of its known values;
/// a condition on another column is tested example by example, as Covers
/// tests it. The rows must outlive the block and stay unchanged.
class CoverageBlock {
public:
    using Word = ExampleSet::Word;
    static constexpr int kWords = 64;
    static constexpr int kExamples = kWords * 64;
    static constexpr int kValueLimit = 64;

    /// Indexes the examples whose codes rows[0 .. count - 1] point to
    /// (count at most kExamples), rows of `columns` codes with the decision
    /// in column decision.
    void Assign(const int* const* rows, int count, int columns, int decision);
    /// Room in the block for the codes of count examples (at most
    /// kExamples), `columns` per example, row after row: for examples whose
    /// codes lie elsewhere column by column. Fill it, then AssignHeld.
    int* HoldRows(int count, int columns);
    /// Indexes the examples written into HoldRows, with the decision in
    /// column decision.
    void AssignHeld(int decision);
    int size() const { return static_cast<int>(rows_.size()); }
    /// The words that hold the block's examples (example k is bit k % 64 of word k / 64).
    int wordCount() const { return (size() + 63) / 64; }
    /// The codes of example k of the block.
    const int* row(int k) const { return rows_[static_cast<size_t>(k)]; }

    /// out[0 .. wordCount() - 1] = the examples of the block that complex
    /// covers, exactly those for which Covers gives 1. Whether there is one.
    bool Cover(const int* complex, Word* out) const;
    /// The examples whose code in column is value, as wordCount() words;
    /// nullptr when the column keeps no sets or value lies outside them.
    const Word* equalWords(int column, int value) const;

private:
    std::vector<const int*> rows_;
    std::vector<int> held_;               // the codes of HoldRows
    std::vector<const int*> heldRows_;    // the rows of held_
    int heldColumns_ = 0;
    int columns_ = 0;
    int decision_ = 0;
    std::vector<int> high_;      // per column: the largest code in the block
    std::vector<size_t> setOf_;  // per column: where code 0's set starts in sets_, SIZE_MAX for none
    std::vector<Word> sets_;     // per column with sets: codes 0 .. high, then the known values
};

}  // namespace veltrane
