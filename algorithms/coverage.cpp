/*
 * Indexes the coded examples of a dataset or table column by column so that learners can find,
 * count and narrow the examples a complex covers. A complex holds one code per column: 0 sets no
 * condition, a positive code asks for that value, and a negative code asks for a known value other
 * than its negation; in the index, data codes of 0 or below count as unknown. ExampleSet is the
 * bit set of examples, one bit per example in 64-bit words. CoverageIndex builds, through Build, a
 * known set per column plus either one bit set per value or ascending posting lists, and answers
 * Cover, Restrict, Narrowed, CountWith, AppendCovered and DropConditions from them. CoverageBlock
 * does the same for a small block of rows held by pointer. Several const methods of the index
 * reuse scratch vectors stored in it.
 */
#include "veltrane/algorithms/coverage.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "veltrane/algorithms/dataset.h"
#include "veltrane/model/coded.h"

namespace veltrane {

namespace {

// A column keeps one bit set per value up to this many values; beyond, an
// equality selector matches few examples and their index list is cheaper.
constexpr int kDenseValueLimit = 64;
// Bit sets of all dense columns together stay below this many bytes.
constexpr size_t kDenseByteBudget = size_t(256) << 20;

// The counting loops are the learners' innermost work; where the processor
// has a population count instruction they use it (chosen at load time).
// Not under the thread sanitizer, whose run-time is not ready when the
// choice is made and crashes before main.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(VELTRANE_NO_TARGET_CLONES)
#define VELTRANE_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define VELTRANE_POPCOUNT_CLONES
#endif

using Word = ExampleSet::Word;

// Number of set bits in the first words words of a; zero for zero words.
VELTRANE_POPCOUNT_CLONES int PopCount(const Word* a, size_t words)
{
    int n = 0;
    for (size_t i = 0; i < words; ++i)
        n += std::popcount(a[i]);
    return n;
}

// |a & b| word by word; both arrays must have at least words words.
VELTRANE_POPCOUNT_CLONES int PopCountAnd(const Word* a, const Word* b, size_t words)
{
    int n = 0;
    for (size_t i = 0; i < words; ++i)
        n += std::popcount(a[i] & b[i]);
    return n;
}

// |a & b| over the listed words only.
VELTRANE_POPCOUNT_CLONES int PopCountAndListed(const Word* a, const Word* b, const int* words, size_t count)
{
    int n = 0;
    for (size_t i = 0; i < count; ++i)
        n += std::popcount(a[words[i]] & b[words[i]]);
    return n;
}

// n1 += |a & b & m1|, n2 += |a & b & m2|; with negate, b is read as "known and not b".
VELTRANE_POPCOUNT_CLONES void PopCount3(const Word* a, const Word* b, const Word* known, bool negate, const Word* m1,
                                        const Word* m2, size_t words, int& n1, int& n2)
{
    // Counts go to locals and are then added to n1 and n2, which keep what the caller put in them;
    // CountWith starts them at zero and subtracts from them afterwards.
    int c1 = 0, c2 = 0;
    // The negate test is made once, outside each loop. Example: a 1111, known 1101 and b 0100 with
    // negate give x 1001.
    if (negate) {
        for (size_t i = 0; i < words; ++i) {
            const Word x = a[i] & known[i] & ~b[i];
            c1 += std::popcount(x & m1[i]);
            c2 += std::popcount(x & m2[i]);
        }
    } else {
        for (size_t i = 0; i < words; ++i) {
            const Word x = a[i] & b[i];
            c1 += std::popcount(x & m1[i]);
            c2 += std::popcount(x & m2[i]);
        }
    }
    n1 += c1;
    n2 += c2;
}

// PopCount3 over the listed words only.
VELTRANE_POPCOUNT_CLONES void PopCount3Listed(const Word* a, const Word* b, const Word* known, bool negate,
                                              const Word* m1, const Word* m2, const std::vector<int>& list, int& n1,
                                              int& n2)
{
    int c1 = 0, c2 = 0;
    for (int i : list) {
        // Entries of list are word indices, not example indices; words not listed are taken to
        // hold no example of a.
        const Word x = negate ? a[i] & known[i] & ~b[i] : a[i] & b[i];
        c1 += std::popcount(x & m1[i]);
        c2 += std::popcount(x & m2[i]);
    }
    n1 += c1;
    n2 += c2;
}

// One word of the examples that a dense selector admits.
inline Word Admitted(const DenseSelector& sel, size_t w)
{
    // A negated selector admits the known examples without the value: known 1011 and equal 0010
    // give 1001; otherwise the value's own word.
    return sel.negated ? sel.known[w] & ~sel.equal[w] : sel.equal[w];
}

// Whether the examples of all that every selector admits are those of base
// on words from .. to-1.
bool SameOnWordsPlain(const DenseSelector* sel, size_t count, const Word* all, const Word* base, size_t from,
                      size_t to)
{
    // Every difference is gathered in diff and tested once at the end; the inner loop stops as
    // soon as x is empty, since further ANDs keep it empty. With no selectors the test compares
    // all with base.
    Word diff = 0;
    for (size_t w = from; w < to; ++w) {
        Word x = all[w];
        for (size_t k = 0; k < count && x; ++k)
            x &= Admitted(sel[k], w);
        diff |= x ^ base[w];
    }
    return diff == 0;
}

// out = from AND the selector's words, on words 0 .. words-1.
void NarrowWordsPlain(const DenseSelector& sel, const Word* from, Word* out, size_t words)
{
    for (size_t w = 0; w < words; ++w)
        out[w] = from[w] & Admitted(sel, w);
}

// The same loops four words at a time where the processor has 256-bit
// integer registers (chosen at load time).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(VELTRANE_NO_TARGET_CLONES)
#define VELTRANE_AVX2_TARGET __attribute__((target("avx2")))

// Asked once: the static is set on the first call, and __builtin_cpu_init fills the feature data
// that __builtin_cpu_supports reads.
bool HasAvx2()
{
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
}

// Unaligned load of four words, so p need not be 32-byte aligned.
VELTRANE_AVX2_TARGET inline __m256i Load4(const Word* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

VELTRANE_AVX2_TARGET bool SameOnWordsAvx2(const DenseSelector* sel, size_t count, const Word* all, const Word* base,
                                          size_t from, size_t to)
{
    __m256i diff = _mm256_setzero_si256();
    // Whole groups of four words from from go through the wide registers; for from 0 and to 10,
    // words 0 to 7 do, and SameOnWordsPlain checks words 8 and 9.
    size_t w = from;
    for (; w + 4 <= to; w += 4) {
        __m256i x = Load4(all + w);
        // Unlike the plain loop, this one applies every selector even after x is empty.
        for (size_t k = 0; k < count; ++k) {
            const __m256i eq = Load4(sel[k].equal + w);
            x = sel[k].negated ? _mm256_and_si256(x, _mm256_andnot_si256(eq, Load4(sel[k].known + w)))
                               : _mm256_and_si256(x, eq);
        }
        diff = _mm256_or_si256(diff, _mm256_xor_si256(x, Load4(base + w)));
    }
    // _mm256_testz_si256 yields 1 only when diff has no bit set; the && skips the tail once a
    // group already differs.
    return _mm256_testz_si256(diff, diff) && SameOnWordsPlain(sel, count, all, base, w, to);
}

VELTRANE_AVX2_TARGET void NarrowWordsAvx2(const DenseSelector& sel, const Word* from, Word* out, size_t words)
{
    // The negated test is made outside the loops; the words left after the last whole group of
    // four are done one by one.
    size_t w = 0;
    if (sel.negated) {
        for (; w + 4 <= words; w += 4)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + w),
                                _mm256_and_si256(Load4(from + w), _mm256_andnot_si256(Load4(sel.equal + w), Load4(sel.known + w))));
    } else {
        for (; w + 4 <= words; w += 4)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + w), _mm256_and_si256(Load4(from + w), Load4(sel.equal + w)));
    }
    for (; w < words; ++w)
        out[w] = from[w] & Admitted(sel, w);
}

// Picks the wide or plain loop by the processor found at the first call; both give the same
// answer.
bool SameOnWords(const DenseSelector* sel, size_t count, const Word* all, const Word* base, size_t from, size_t to)
{
    return HasAvx2() ? SameOnWordsAvx2(sel, count, all, base, from, to)
                     : SameOnWordsPlain(sel, count, all, base, from, to);
}

void NarrowWords(const DenseSelector& sel, const Word* from, Word* out, size_t words)
{
    if (HasAvx2())
        NarrowWordsAvx2(sel, from, out, words);
    else
        NarrowWordsPlain(sel, from, out, words);
}
#else
bool SameOnWords(const DenseSelector* sel, size_t count, const Word* all, const Word* base, size_t from, size_t to)
{
    return SameOnWordsPlain(sel, count, all, base, from, to);
}

void NarrowWords(const DenseSelector& sel, const Word* from, Word* out, size_t words)
{
    NarrowWordsPlain(sel, from, out, words);
}
#endif

}  // namespace

// Counts base's examples in m1 and in m2 over base's word count; m1 and m2 must be at least that
// long.
void CountBoth(const ExampleSet& base, const ExampleSet& m1, const ExampleSet& m2, int& n1, int& n2)
{
    n1 = PopCountAnd(base.data(), m1.data(), static_cast<size_t>(base.wordCount()));
    n2 = PopCountAnd(base.data(), m2.data(), static_cast<size_t>(base.wordCount()));
}

// Negative sizes become 0. A full set clears the bits past size in its last word, so count, next
// and appendTo see only real examples: size 70 gives two words, the second 0x3F for examples 64 to
// 69.
void ExampleSet::assign(int size, bool full)
{
    size_ = std::max(size, 0);
    words_.assign((static_cast<size_t>(size_) + 63) / 64, full ? ~Word(0) : Word(0));
    if (full && (size_ & 63))
        words_.back() = (Word(1) << (size_ & 63)) - 1;
}

// Keeps the size; only the bits are zeroed.
void ExampleSet::clear() { std::fill(words_.begin(), words_.end(), Word(0)); }

int ExampleSet::count() const { return PopCount(words_.data(), words_.size()); }

// Over the words both sets have, so a shorter set counts as empty beyond its end.
int ExampleSet::countAnd(const ExampleSet& other) const
{
    return PopCountAnd(words_.data(), other.words_.data(), std::min(words_.size(), other.words_.size()));
}

bool ExampleSet::intersects(const ExampleSet& other) const
{
    const size_t words = std::min(words_.size(), other.words_.size());
    for (size_t i = 0; i < words; ++i)
        if (words_[i] & other.words_[i])
            return true;
    return false;
}

// The first example at or after from, or -1 when none. The first word is masked below from: from
// 70 reads word 1 with its lowest 6 bits dropped, then whole words follow.
int ExampleSet::next(int from) const
{
    if (from < 0)
        from = 0;
    if (from >= size_)
        return -1;
    size_t i = static_cast<size_t>(from) >> 6;
    Word w = words_[i] & (~Word(0) << (from & 63));
    while (true) {
        if (w)
            return static_cast<int>(i * 64 + static_cast<size_t>(std::countr_zero(w)));
        if (++i >= words_.size())
            return -1;
        w = words_[i];
    }
}

// Words past the other set's end stay as they were.
void ExampleSet::andWith(const ExampleSet& other)
{
    const size_t words = std::min(words_.size(), other.words_.size());
    for (size_t i = 0; i < words; ++i)
        words_[i] &= other.words_[i];
}

// Removes the other set's examples; words past its end stay as they were.
void ExampleSet::andNot(const ExampleSet& other)
{
    const size_t words = std::min(words_.size(), other.words_.size());
    for (size_t i = 0; i < words; ++i)
        words_[i] &= ~other.words_[i];
}

// Appends in ascending order; w &= w - 1 drops the lowest set bit once it is listed.
void ExampleSet::appendTo(std::vector<int>& out) const
{
    for (size_t i = 0; i < words_.size(); ++i) {
        Word w = words_[i];
        while (w) {
            out.push_back(static_cast<int>(i * 64 + static_cast<size_t>(std::countr_zero(w))));
            w &= w - 1;
        }
    }
}

// Lists the indices of non-zero words in ascending order by writing each index at slot n and
// moving n on only for a non-zero word: words 0, 5, 0, 3 give {1, 3}.
void ExampleSet::nonEmptyWords(std::vector<int>& out) const
{
    out.resize(words_.size());
    size_t n = 0;
    for (size_t i = 0; i < words_.size(); ++i) {
        out[n] = static_cast<int>(i);
        n += words_[i] != 0;
    }
    out.resize(n);
}

// Copies columns_ codes from complex and returns the new row's index.
int ComplexList::push_back(const int* complex)
{
    cells_.insert(cells_.end(), complex, complex + columns_);
    return rows_++;
}

// Appends a row of zeros, a complex with no condition, and returns its index.
int ComplexList::push_zero()
{
    cells_.resize(cells_.size() + static_cast<size_t>(columns_), 0);
    return rows_++;
}

// Only shortens: n at or above the row count does nothing, and a negative n empties the list.
void ComplexList::truncate(int n)
{
    if (n >= rows_)
        return;
    rows_ = std::max(n, 0);
    cells_.resize(static_cast<size_t>(rows_) * static_cast<size_t>(columns_));
}

// Column c's codes lie contiguous at codes_[c], either borrowed from the dataset or copied; the
// example and column counts come from the dataset.
CoverageIndex::CoverageIndex(const Dataset& data)
    : examples_(data.rows()), columns_(data.columns()), decision_(data.decisionColumn())
{
    codes_.resize(static_cast<size_t>(columns_));
    // A view whose rows lie in one piece is read in place; another is copied
    // column by column once.
    bool inPlace = true;
    // In place only when every column hands out its codes; one column without them sends all
    // columns to the copy. Borrowed pointers are kept together with the dataset's codes owner.
    for (int c = 0; c < columns_ && inPlace; ++c)
        inPlace = data.columnCodes(c) != nullptr;
    if (inPlace)
        codesOwner_ = data.codesOwner();
    else
        ownCodes_.resize(static_cast<size_t>(examples_) * static_cast<size_t>(columns_));
    for (int c = 0; c < columns_; ++c) {
        if (inPlace) {
            codes_[static_cast<size_t>(c)] = data.columnCodes(c);
        } else {
            int* column = ownCodes_.data() + static_cast<size_t>(c) * static_cast<size_t>(examples_);
            // Copied columns sit end to end in ownCodes_, column c from offset c times the example
            // count.
            data.CopyColumn(c, column);
            codes_[static_cast<size_t>(c)] = column;
        }
    }
    // An empty dataset passes no value lists, so Build takes each column's value count from its
    // codes alone, which is 0 with no examples.
    static const std::vector<ValueList> kNoValues;
    Build(data.empty() ? kNoValues : data.schema().values);
}

CoverageIndex::CoverageIndex(const dTable& table)
    : examples_(std::max(table.exampleCount, 0)),
      columns_(std::max(table.attributeCount, 0)),
      decision_(table.decisionIndex)
{
    // The codes lie row by row.
    stride_ = static_cast<size_t>(std::max(columns_, 1));
    // stride_ of at least 1 keeps the step non-zero even with no columns; pointer c starts at
    // element c of the row-by-row examples.
    codes_.resize(static_cast<size_t>(columns_));
    for (int c = 0; c < columns_; ++c)
        codes_[static_cast<size_t>(c)] = table.examples.data() + c;
    Build(table.valueLists);
}

// Must run after codes_ and stride_ are set, since it reads every code through code(k, c). A
// column's value count is the larger of its value list's size and its largest code, so codes past
// the schema still get a set or a list.
void CoverageIndex::Build(const std::vector<ValueList>& valueLists)
{
    all_.assign(examples_, true);
    none_.assign(examples_, false);
    scratch_.assign(examples_, false);
    cols_.resize(static_cast<size_t>(columns_));
    size_t denseBytes = 0;
    const size_t setBytes = static_cast<size_t>(all_.wordCount()) * sizeof(ExampleSet::Word);
    for (int c = 0; c < columns_; ++c) {
        Column& col = cols_[static_cast<size_t>(c)];
        int values = c < static_cast<int>(valueLists.size()) ? valueLists[static_cast<size_t>(c)].size() : 0;
        for (int k = 0; k < examples_; ++k)
            values = std::max(values, code(k, c));
        col.valueCount = values;
        col.known.assign(examples_, false);
        // A column is dense when it has at most 64 values and its sets fit the byte budget still
        // left; columns are taken in order, so one that no longer fits falls to lists while a
        // smaller later one may still fit. Example: 1000 examples give 16 words, 128 bytes a set,
        // so a 10-valued column takes 1280 bytes.
        col.dense = values <= kDenseValueLimit && denseBytes + static_cast<size_t>(values) * setBytes <= kDenseByteBudget;
        if (col.dense) {
            denseBytes += static_cast<size_t>(values) * setBytes;
            // equal[v - 1] holds the examples with code v; codes of 0 or below set neither equal
            // nor known.
            col.equal.assign(static_cast<size_t>(values), none_);
            for (int k = 0; k < examples_; ++k) {
                int v = code(k, c);
                if (v > 0) {
                    col.known.set(k);
                    col.equal[static_cast<size_t>(v - 1)].set(k);
                }
            }
        } else {
            // Counting sort of the examples by value keeps each list ascending.
            col.start.assign(static_cast<size_t>(values) + 1, 0);
            for (int k = 0; k < examples_; ++k) {
                int v = code(k, c);
                if (v > 0) {
                    col.known.set(k);
                    ++col.start[static_cast<size_t>(v)];
                }
            }
            // After counting, start[v] holds how many examples carry v; the running sum turns it
            // into the end of v's slice, so v's examples occupy index[start[v - 1], start[v]).
            for (int v = 1; v <= values; ++v)
                col.start[static_cast<size_t>(v)] += col.start[static_cast<size_t>(v - 1)];
            col.index.resize(static_cast<size_t>(col.start[static_cast<size_t>(values)]));
            // fill[v - 1] is the next free slot for value v. Codes 2, 1, 2 give start 0, 1, 3 and
            // index 1, 0, 2: value 1 lists example 1, value 2 lists examples 0 and 2.
            std::vector<int> fill(col.start.begin(), col.start.end() - 1);
            for (int k = 0; k < examples_; ++k) {
                int v = code(k, c);
                if (v > 0)
                    col.index[static_cast<size_t>(fill[static_cast<size_t>(v - 1)]++)] = k;
            }
        }
    }
    // The decision column is indexed like the others; decisionSets_[j - 1] then holds the examples
    // with decision j. An out-of-range decision index gives no sets, and decisionSet then returns
    // the empty set for any j.
    const int classes = decision_ >= 0 && decision_ < columns_ ? cols_[static_cast<size_t>(decision_)].valueCount : 0;
    decisionSets_.assign(static_cast<size_t>(classes), none_);
    if (classes > 0)
        for (int k = 0; k < examples_; ++k) {
            int j = code(k, decision_);
            if (j > 0)
                decisionSets_[static_cast<size_t>(j - 1)].set(k);
        }
}

// Replaces row-by-row codes with a column-by-column copy so each column's codes are contiguous.
// Does nothing when the codes already step by 1 or there are no examples.
void CoverageIndex::BuildColumnCodes()
{
    if (stride_ == 1 || examples_ == 0)
        return;
    std::vector<int> columns(static_cast<size_t>(examples_) * static_cast<size_t>(columns_));
    // Blocks of rows, so that both the rows read and the columns written stay in cache.
    constexpr int kBlock = 256;
    for (int k0 = 0; k0 < examples_; k0 += kBlock) {
        const int k1 = std::min(examples_, k0 + kBlock);
        for (int k = k0; k < k1; ++k)
            for (int c = 0; c < columns_; ++c)
                columns[static_cast<size_t>(c) * static_cast<size_t>(examples_) + static_cast<size_t>(k)] = code(k, c);
    }
    // The pointers are reset only after the move, into the moved buffer, and stride_ becomes 1
    // last.
    ownCodes_ = std::move(columns);
    for (int c = 0; c < columns_; ++c)
        codes_[static_cast<size_t>(c)] = ownCodes_.data() + static_cast<size_t>(c) * static_cast<size_t>(examples_);
    stride_ = 1;
}

// Whether example k meets every selector of complex, the decision column and zero codes aside; a
// complex with no selector covers every example. Each condition goes through MeetsCondition on the
// raw code.
bool CoverageIndex::CoversExample(const int* complex, int k) const
{
    for (int c = 0; c < columns_; ++c) {
        if (c == decision_)
            continue;
        const int r = complex[c];
        if (r == 0)
            continue;
        const int x = code(k, c);
        if (!MeetsCondition(r, x))
            return false;
    }
    return true;
}

// Codes outside 1 .. class count, 0 included, get the shared empty set.
const ExampleSet& CoverageIndex::decisionSet(int j) const
{
    if (j < 1 || j > static_cast<int>(decisionSets_.size()))
        return none_;
    return decisionSets_[static_cast<size_t>(j - 1)];
}

// Appends, ascending, the examples whose code in column is value; values outside 1 .. valueCount
// append nothing.
void CoverageIndex::AppendExamples(int column, int value, std::vector<int>& out) const
{
    const Column& col = cols_[static_cast<size_t>(column)];
    if (value < 1 || value > col.valueCount)
        return;
    if (col.dense) {
        col.equal[static_cast<size_t>(value - 1)].appendTo(out);
        return;
    }
    int length = 0;
    const int* list = Posting(col, value, length);
    out.insert(out.end(), list, list + length);
}

// Only for list-based columns, whose start has valueCount + 1 entries; a value out of range gives
// a null list of length 0.
const int* CoverageIndex::Posting(const Column& col, int v, int& length) const
{
    if (v < 1 || v > col.valueCount) {
        length = 0;
        return nullptr;
    }
    const int from = col.start[static_cast<size_t>(v - 1)];
    length = col.start[static_cast<size_t>(v)] - from;
    return col.index.data() + from;
}

// Keeps in set only the examples that meet code on column; a positive code past the value count
// matches no example. After the list path set has scratch_'s size, examples_, and scratch_ takes
// set's old storage.
void CoverageIndex::Restrict(ExampleSet& set, int column, int code) const
{
    if (code == 0)
        return;
    const Column& col = cols_[static_cast<size_t>(column)];
    if (code > 0) {
        if (code > col.valueCount) {
            set.clear();
        } else if (col.dense) {
            set.andWith(col.equal[static_cast<size_t>(code - 1)]);
        } else {
            int length = 0;
            const int* posting = Posting(col, code, length);
            // Only the list's examples are tested, so the cost follows the list's length rather
            // than the word count.
            scratch_.clear();
            for (int i = 0; i < length; ++i)
                if (set.test(posting[i]))
                    scratch_.set(posting[i]);
            std::swap(set, scratch_);
        }
        return;
    }
    // A negated selector asks for a known value other than -code.
    const int v = -code;
    // Unknown examples go first; for a value past the value count nothing more is removed.
    set.andWith(col.known);
    if (v > col.valueCount)
        return;
    if (col.dense) {
        set.andNot(col.equal[static_cast<size_t>(v - 1)]);
    } else {
        int length = 0;
        const int* posting = Posting(col, v, length);
        for (int i = 0; i < length; ++i)
            set.reset(posting[i]);
    }
}

// out gets from narrowed by code. The return tells whether outWords was filled with out's non-zero
// words; when false, outWords is left as it was. fromWords, when given, must list every non-zero
// word of from.
bool CoverageIndex::Narrowed(const ExampleSet& from, int column, int code, ExampleSet& out,
                             const std::vector<int>* fromWords, std::vector<int>* outWords) const
{
    const Column& col = cols_[static_cast<size_t>(column)];
    const int v = code > 0 ? code : -code;
    // Code 0 and an in-range selector on a list column go through Restrict on a copy.
    if (code == 0 || !(col.dense || v > col.valueCount)) {
        out = from;
        Restrict(out, column, code);
        return false;
    }
    // out takes from's size before its words are written in place.
    if (out.size() != from.size())
        out.assign(from.size(), false);
    const size_t words = static_cast<size_t>(from.wordCount());
    const Word* f = from.data();
    Word* o = out.data();
    // A positive code past the value count empties out; the empty word list is then exact, so true
    // is returned whenever outWords is given.
    if (code > 0 && v > col.valueCount) {
        out.clear();
        if (outWords)
            outWords->clear();
        return outWords != nullptr;
    }
    // Out of range, a negation excludes nothing but unknown values.
    const Word* eq = v <= col.valueCount ? col.equal[static_cast<size_t>(v - 1)].data() : none_.data();
    const Word* known = col.known.data();
    // The word list is used only when it names under a quarter of the words: 24 of 100 qualifies
    // (96 < 100), 25 does not. Unlisted words stay cleared.
    if (fromWords && fromWords->size() * 4 < words) {
        // A sparse cover: only its own words can hold an example.
        out.clear();
        if (outWords)
            outWords->clear();
        for (int w : *fromWords) {
            const Word x = code > 0 ? f[w] & eq[w] : f[w] & known[w] & ~eq[w];
            o[w] = x;
            if (outWords && x)
                outWords->push_back(w);
        }
        return outWords != nullptr;
    }
    // A full pass leaves outWords untouched and returns false.
    NarrowWords({eq, known, code < 0}, f, o, words);
    return false;
}

// Fills counter, laid out as valueCount + 1 rows of one cell per class set, with the examples of
// each value in each set at cell v * sets + i; row 0 stays zero. Dense columns count only the
// listed words while list columns test every posting entry, so words must name every non-zero word
// of the class sets for both to agree. With 3 values and 2 sets there are 8 cells; value 2 in set
// 1 is cell 5.
void CoverageIndex::CountValuesBySet(int column, const std::vector<ExampleSet>& classSets,
                                     const std::vector<int>& words, int* counter) const
{
    const Column& col = cols_[static_cast<size_t>(column)];
    const size_t sets = classSets.size();
    std::fill(counter, counter + (static_cast<size_t>(col.valueCount) + 1) * sets, 0);
    for (int v = 1; v <= col.valueCount; ++v) {
        int* cell = counter + static_cast<size_t>(v) * sets;
        if (col.dense) {
            const Word* equal = col.equal[static_cast<size_t>(v - 1)].data();
            for (size_t i = 0; i < sets; ++i) {
                const Word* set = classSets[i].data();
                cell[i] = PopCountAndListed(equal, set, words.data(), words.size());
            }
        } else {
            int length = 0;
            const int* posting = Posting(col, v, length);
            for (int j = 0; j < length; ++j)
                for (size_t i = 0; i < sets; ++i)
                    cell[i] += classSets[i].test(posting[j]);
        }
    }
}

// n1 and n2 become the examples of base that meet code and lie in m1 and in m2. list, when given,
// must name every non-zero word of base; it is used only when shorter than half the words.
void CoverageIndex::CountWith(const ExampleSet& base, int column, int code, const ExampleSet& m1,
                              const ExampleSet& m2, int& n1, int& n2, const std::vector<int>* list) const
{
    n1 = 0;
    n2 = 0;
    const size_t words = static_cast<size_t>(base.wordCount());
    if (code == 0) {
        CountBoth(base, m1, m2, n1, n2);
        return;
    }
    const Column& col = cols_[static_cast<size_t>(column)];
    const int v = code > 0 ? code : -code;
    const bool inRange = v <= col.valueCount;
    // A positive code past the value count matches nothing; both counts stay 0.
    if (code > 0 && !inRange)
        return;
    if (col.dense || !inRange) {
        // Out of range, a negation excludes nothing but unknown values.
        const Word* b = inRange ? col.equal[static_cast<size_t>(v - 1)].data() : none_.data();
        if (list && list->size() * 2 < words)
            PopCount3Listed(base.data(), b, col.known.data(), code < 0, m1.data(), m2.data(), *list, n1, n2);
        else
            PopCount3(base.data(), b, col.known.data(), code < 0, m1.data(), m2.data(), words, n1, n2);
        return;
    }
    int length = 0;
    const int* posting = Posting(col, v, length);
    if (code > 0) {
        for (int i = 0; i < length; ++i) {
            const int k = posting[i];
            if (base.test(k)) {
                n1 += m1.test(k);
                n2 += m2.test(k);
            }
        }
        return;
    }
    // Known and not v: every known example of base, less those holding v.
    if (list && list->size() * 2 < words)
        PopCount3Listed(base.data(), none_.data(), col.known.data(), true, m1.data(), m2.data(), *list, n1, n2);
    else
        PopCount3(base.data(), none_.data(), col.known.data(), true, m1.data(), m2.data(), words, n1, n2);
    // Subtracts the base examples that hold v: with 10 known base examples in m1, 3 of them
    // holding v, n1 ends at 7.
    for (int i = 0; i < length; ++i) {
        const int k = posting[i];
        if (base.test(k)) {
            n1 -= m1.test(k);
            n2 -= m2.test(k);
        }
    }
}

// Sets out to the examples complex covers. With an equality on a list column, out is built afresh
// at examples_ size; otherwise out starts as all examples and each selector restricts it.
void CoverageIndex::Cover(const int* complex, ExampleSet& out) const
{
    // An equality selector on a many-valued column matches few examples:
    // testing just those with Covers beats AND-ing whole sets.
    const int* shortest = nullptr;
    int shortestLength = -1;
    for (int c = 0; c < columns_; ++c) {
        if (c == decision_ || complex[c] <= 0 || cols_[static_cast<size_t>(c)].dense)
            continue;
        int length = 0;
        const int* posting = Posting(cols_[static_cast<size_t>(c)], complex[c], length);
        // The first shortest list wins ties. A positive code past the value count gives a null
        // list of length 0, which leaves out empty.
        if (shortestLength < 0 || length < shortestLength) {
            shortest = posting;
            shortestLength = length;
        }
    }
    if (shortestLength >= 0) {
        out.assign(examples_, false);
        for (int i = 0; i < shortestLength; ++i)
            if (CoversExample(complex, shortest[i]))
                out.set(shortest[i]);
        return;
    }
    out = all_;
    for (int c = 0; c < columns_; ++c)
        if (c != decision_ && complex[c] != 0)
            Restrict(out, c, complex[c]);
}

// Removes, in column order, each selector whose removal keeps the rule's cover equal to cover, or
// to the rule's own cover when cover is null, and returns the conditions left; with one condition
// or none nothing is tried. The choice is greedy: a selector dropped early is absent from the
// tests of those after it.
int CoverageIndex::DropConditions(int* rule, const ExampleSet* cover) const
{
    int n = ConditionCount(rule, columns_, decision_);
    if (n <= 1)
        return n;
    ExampleSet own;
    if (!cover) {
        Cover(rule, own);
        cover = &own;
    }
    const ExampleSet& base = *cover;
    std::vector<int>& selectors = dropSelectors_;
    selectors.clear();
    bool allDense = true;
    for (int c = 0; c < columns_; ++c) {
        if (c != decision_ && rule[c] != 0) {
            selectors.push_back(c);
            allDense = allDense && cols_[static_cast<size_t>(c)].dense;
        }
    }
    const int s = static_cast<int>(selectors.size());
    const int words = base.wordCount();
    // Selector i may go when the selectors kept before it and all those after
    // it cover exactly the base (dropping only widens, and only the base's
    // examples may stay covered).
    if (allDense) {
        // Each trial is AND-ed straight from the index on stretches of
        // words that grow from a few, and stops after the first stretch
        // with an example too many, which for a needed selector is usually
        // the first.
        std::vector<DenseSelector>& sel = dropDense_;
        sel.resize(static_cast<size_t>(s));
        for (int i = 0; i < s; ++i) {
            const Column& col = cols_[static_cast<size_t>(selectors[static_cast<size_t>(i)])];
            const int code = rule[selectors[static_cast<size_t>(i)]];
            const int v = code > 0 ? code : -code;
            const bool inRange = v <= col.valueCount;
            // A value out of range matches nothing; its negation every known value.
            sel[static_cast<size_t>(i)] = {inRange ? col.equal[static_cast<size_t>(v - 1)].data() : none_.data(),
                                          col.known.data(), code < 0};
        }
        std::vector<char>& kept = dropKept_;
        // kept of a later selector is still 1, so each trial uses the earlier selectors kept and
        // all later ones.
        kept.assign(static_cast<size_t>(s), 1);
        std::vector<DenseSelector>& others = dropOthers_;
        for (int i = 0; i < s; ++i) {
            others.clear();
            for (int j = 0; j < s; ++j)
                if (j != i && kept[static_cast<size_t>(j)])
                    others.push_back(sel[static_cast<size_t>(j)]);
            bool same = true;
            // Stretches run 4, 8, 16 and so on up to 256 words, then 256 each: on 1000 words they
            // end at 4, 12, 28, 60, 124, 252, 508, 764 and 1000.
            for (size_t from = 0, stretch = 4; from < static_cast<size_t>(words) && same;
                 stretch = std::min<size_t>(stretch * 2, 256)) {
                const size_t to = std::min(static_cast<size_t>(words), from + stretch);
                same = SameOnWords(others.data(), others.size(), all_.data(), base.data(), from, to);
                from = to;
            }
            if (same) {
                kept[static_cast<size_t>(i)] = 0;
                rule[selectors[static_cast<size_t>(i)]] = 0;
                --n;
            }
        }
        return n;
    }
    // suffix_[i]: the examples that satisfy selectors i .. s-1; the prefix
    // holds those that satisfy the selectors kept so far before i.
    if (static_cast<int>(suffix_.size()) < s + 1)
        suffix_.resize(static_cast<size_t>(s) + 1);
    // suffix_ is built from the rule before any drop; for selector i only suffix_[i + 1] is read,
    // whose selectors have not yet been tried.
    suffix_[static_cast<size_t>(s)] = all_;
    for (int i = s - 1; i >= 0; --i) {
        suffix_[static_cast<size_t>(i)] = suffix_[static_cast<size_t>(i) + 1];
        Restrict(suffix_[static_cast<size_t>(i)], selectors[static_cast<size_t>(i)],
                 rule[selectors[static_cast<size_t>(i)]]);
    }
    ExampleSet prefix = all_;
    for (int i = 0; i < s; ++i) {
        const int c = selectors[static_cast<size_t>(i)];
        const ExampleSet& rest = suffix_[static_cast<size_t>(i) + 1];
        bool same = true;
        // prefix AND rest must equal the base on every word; the first word that differs ends the
        // test.
        for (int w = 0; w < words && same; ++w)
            same = (prefix.data()[w] & rest.data()[w]) == base.data()[w];
        if (same) {
            rule[c] = 0;
            --n;
        } else {
            // A kept selector joins the prefix for the trials after it; a dropped one leaves the
            // prefix unchanged.
            Restrict(prefix, c, rule[c]);
        }
    }
    return n;
}

// Appends, ascending, the covered examples from first on; a positive code past a value count
// appends nothing. The first strategy that applies is taken: test each entry of the shortest
// equality list on list columns, build the whole cover when a list column carries a negation, or
// else AND the dense words.
void CoverageIndex::AppendCovered(const int* complex, int first, std::vector<int>& out) const
{
    first = std::max(first, 0);
    if (first >= examples_)
        return;
    // The selectors on sets, with their column's value count; the shortest
    // list of an equality on a many-valued column; whether a negation on
    // such a column needs the whole cover.
    std::vector<std::pair<int, DenseSelector>> sets;
    const int* shortest = nullptr;
    int shortestLength = -1;
    bool whole = false;
    for (int c = 0; c < columns_; ++c) {
        const int code = complex[c];
        if (c == decision_ || code == 0)
            continue;
        const Column& col = cols_[static_cast<size_t>(c)];
        const int v = code > 0 ? code : -code;
        if (code > 0 && v > col.valueCount)
            return;
        if (col.dense || v > col.valueCount) {
            // Out of range, a negation excludes nothing but unknown values.
            const Word* equal = v <= col.valueCount ? col.equal[static_cast<size_t>(v - 1)].data() : none_.data();
            sets.emplace_back(col.valueCount, DenseSelector{equal, col.known.data(), code < 0});
        } else if (code > 0) {
            int length = 0;
            const int* posting = Posting(col, v, length);
            if (shortestLength < 0 || length < shortestLength) {
                shortest = posting;
                shortestLength = length;
            }
        } else {
            whole = true;
        }
    }
    if (shortestLength >= 0) {
        // Each example of the shortest list is tested selector by selector
        // on the index itself.
        const auto satisfies = [&](int c, int code, int k) {
            const Column& col = cols_[static_cast<size_t>(c)];
            const int v = code > 0 ? code : -code;
            bool holds = false;
            if (v > col.valueCount) {
                holds = false;
            } else if (col.dense) {
                holds = col.equal[static_cast<size_t>(v - 1)].test(k);
            } else {
                int length = 0;
                const int* posting = Posting(col, v, length);
                holds = std::binary_search(posting, posting + length, k);
            }
            return code > 0 ? holds : col.known.test(k) && !holds;
        };
        const int* end = shortest + shortestLength;
        // lower_bound skips the list's entries below first.
        for (const int* k = std::lower_bound(shortest, end, first); k != end; ++k) {
            bool covered = true;
            for (int c = 0; c < columns_ && covered; ++c)
                if (c != decision_ && complex[c] != 0)
                    covered = satisfies(c, complex[c], *k);
            if (covered)
                out.push_back(*k);
        }
        return;
    }
    if (whole) {
        ExampleSet cover;
        Cover(complex, cover);
        for (int k = cover.next(first); k >= 0; k = cover.next(k + 1))
            out.push_back(k);
        return;
    }
    // Word by word, the sets of columns of many values first: they tend to
    // empty a word soonest.
    std::stable_sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const size_t words = static_cast<size_t>(all_.wordCount());
    const size_t from = static_cast<size_t>(first) / 64;
    for (size_t w = from; w < words; ++w) {
        Word match = all_.data()[w];
        // The first word drops the bits below first: first 70 starts at word 1 without its lowest
        // 6 bits.
        if (w == from)
            match &= ~Word(0) << (first & 63);
        for (size_t k = 0; k < sets.size() && match != 0; ++k)
            match &= Admitted(sets[k].second, w);
        for (; match != 0; match &= match - 1)
            out.push_back(static_cast<int>(w * 64) + std::countr_zero(match));
    }
}

// Indexes up to kExamples rows, kept by pointer, so the rows must outlive the block. A column gets
// bit sets only when all its codes are 0 or above and below kValueLimit; low and high start at 0,
// so high is never negative. Other columns, marked SIZE_MAX in setOf_, are checked row by row in
// Cover.
void CoverageBlock::Assign(const int* const* rows, int count, int columns, int decision)
{
    rows_.assign(rows, rows + std::clamp(count, 0, kExamples));
    columns_ = std::max(columns, 0);
    decision_ = decision;
    const size_t cols = static_cast<size_t>(columns_);
    std::vector<int> low(cols, 0);
    high_.assign(cols, 0);
    for (const int* row : rows_) {
        for (size_t c = 0; c < cols; ++c) {
            low[c] = std::min(low[c], row[c]);
            high_[c] = std::max(high_[c], row[c]);
        }
    }
    setOf_.assign(cols, SIZE_MAX);
    size_t setWords = 0;
    for (size_t c = 0; c < cols; ++c) {
        if (low[c] < 0 || high_[c] >= kValueLimit)
            continue;
        // A column's sets start at setOf_[c]; high 3 gives five sets of kWords words, for codes 0
        // to 3 and for known.
        setOf_[c] = setWords;
        // Codes 0 .. high, then the known values (codes above 0) together.
        setWords += static_cast<size_t>(high_[c] + 2) * kWords;
    }
    sets_.assign(setWords, 0);
    for (size_t k = 0; k < rows_.size(); ++k) {
        const int* row = rows_[k];
        // Row k is bit k & 63 of word k >> 6 in each set.
        const Word bit = Word(1) << (k & 63);
        const size_t w = k >> 6;
        for (size_t c = 0; c < cols; ++c) {
            const size_t at = setOf_[c];
            if (at == SIZE_MAX)
                continue;
            sets_[at + static_cast<size_t>(row[c]) * kWords + w] |= bit;
            if (row[c] > 0)
                sets_[at + static_cast<size_t>(high_[c] + 1) * kWords + w] |= bit;
        }
    }
}

// Sizes the held storage for min(count, kExamples) rows of columns codes and returns it for the
// caller to fill row by row before AssignHeld; a later HoldRows may move it.
int* CoverageBlock::HoldRows(int count, int columns)
{
    const int n = std::clamp(count, 0, kExamples);
    heldColumns_ = std::max(columns, 0);
    held_.resize(static_cast<size_t>(n) * static_cast<size_t>(heldColumns_));
    heldRows_.resize(static_cast<size_t>(n));
    return held_.data();
}

void CoverageBlock::AssignHeld(int decision)
{
    // Row pointers are taken only now, after the storage has its final size.
    for (size_t k = 0; k < heldRows_.size(); ++k)
        heldRows_[k] = held_.data() + k * static_cast<size_t>(heldColumns_);
    Assign(heldRows_.data(), static_cast<int>(heldRows_.size()), heldColumns_, decision);
}

// The kWords words of the rows with code value in column; null for a column out of range or
// without sets, or for a value outside 0 .. high. Code 0 has its own set.
const CoverageBlock::Word* CoverageBlock::equalWords(int column, int value) const
{
    if (column < 0 || column >= columns_)
        return nullptr;
    const size_t at = setOf_[static_cast<size_t>(column)];
    if (at == SIZE_MAX || value < 0 || value > high_[static_cast<size_t>(column)])
        return nullptr;
    return sets_.data() + at + static_cast<size_t>(value) * kWords;
}

// Writes the rows covered by complex into out, which must hold wordCount() words, and returns
// whether any row is covered. It starts with the first size() bits set: 70 rows give word 0 full
// and word 1 0x3F.
bool CoverageBlock::Cover(const int* complex, Word* out) const
{
    const int n = size();
    const int words = wordCount();
    for (int w = 0; w < words; ++w)
        out[w] = (w + 1) * 64 <= n ? ~Word(0) : (Word(1) << (n - w * 64)) - 1;
    bool examplewise = false;
    for (int c = 0; c < columns_; ++c) {
        const int r = complex[c];
        if (c == decision_ || r == 0)
            continue;
        const size_t at = setOf_[static_cast<size_t>(c)];
        if (at == SIZE_MAX) {
            examplewise = true;
            continue;
        }
        const int top = high_[static_cast<size_t>(c)];
        if (r > 0) {
            // No row carries a code above high, so the cover is empty.
            if (r > top) {
                std::fill(out, out + words, Word(0));
                return false;
            }
            const Word* equal = sets_.data() + at + static_cast<size_t>(r) * kWords;
            for (int w = 0; w < words; ++w)
                out[w] &= equal[w];
        } else {
            // Known and not -r.
            const Word* known = sets_.data() + at + static_cast<size_t>(top + 1) * kWords;
            for (int w = 0; w < words; ++w)
                out[w] &= known[w];
            // A negated value above high removes nothing but the unknown rows.
            if (-r <= top) {
                const Word* equal = sets_.data() + at + static_cast<size_t>(-r) * kWords;
                for (int w = 0; w < words; ++w)
                    out[w] &= ~equal[w];
            }
        }
    }
    // Columns without sets are checked only on rows still covered; the loop reads a copy of the
    // word, so clearing a bit in out does not disturb it.
    if (examplewise) {
        for (int w = 0; w < words; ++w) {
            for (Word bits = out[w]; bits; bits &= bits - 1) {
                const int k = w * 64 + std::countr_zero(bits);
                const int* row = rows_[static_cast<size_t>(k)];
                for (int c = 0; c < columns_; ++c) {
                    const int r = complex[c];
                    if (c == decision_ || r == 0 || setOf_[static_cast<size_t>(c)] != SIZE_MAX)
                        continue;
                    const int x = row[c];
                    if (!MeetsCondition(r, x)) {
                        out[w] &= ~(Word(1) << (k & 63));
                        break;
                    }
                }
            }
        }
    }
    Word any = 0;
    for (int w = 0; w < words; ++w)
        any |= out[w];
    return any != 0;
}

}  // namespace veltrane
