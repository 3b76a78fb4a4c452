#include "veltrane/algorithms/aq.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "veltrane/algorithms/cn2.h"
#include "veltrane/algorithms/rule_learners.h"
#include "veltrane/model/parallel.h"

namespace veltrane {

namespace {

// The first example at or after from that is in both sets, -1 when none.
int NextInBoth(const ExampleSet& a, const ExampleSet& b, int from)
{
    if (from >= a.size())
        return -1;
    if (from < 0)
        from = 0;
    const int words = a.wordCount();
    int w = from >> 6;
    ExampleSet::Word bits = a.data()[w] & b.data()[w] & (~ExampleSet::Word(0) << (from & 63));
    while (true) {
        if (bits)
            return w * 64 + std::countr_zero(bits);
        if (++w >= words)
            return -1;
        bits = a.data()[w] & b.data()[w];
    }
}

// The counting loops below run where the processor offers population counts
// (chosen at load time), as in the coverage engine.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(VELTRANE_NO_TARGET_CLONES)
#define VELTRANE_AQ_CLONES __attribute__((target_clones("arch=x86-64-v3", "popcnt", "default")))
#else
#define VELTRANE_AQ_CLONES
#endif

// For each of the sets, the examples of u and of n (m words, word j of
// both standing for word at[j] of the sets) that are also in the set.
template <int kSets>
inline void CountSets(const ExampleSet::Word* u, const ExampleSet::Word* n, const int* at, size_t m,
                      const ExampleSet::Word* const* sets, int* countU, int* countN)
{
    int cu[kSets] = {}, cn[kSets] = {};
    for (size_t j = 0; j < m; ++j) {
        const ExampleSet::Word x = u[j], y = n[j];
        const size_t w = static_cast<size_t>(at[j]);
        // Unrolled, so that the counts stay in registers.
#pragma GCC unroll 4
        for (int g = 0; g < kSets; ++g) {
            const ExampleSet::Word s = sets[g][w];
            cu[g] += std::popcount(x & s);
            cn[g] += std::popcount(y & s);
        }
    }
    for (int g = 0; g < kSets; ++g) {
        countU[g] = cu[g];
        countN[g] = cn[g];
    }
}

VELTRANE_AQ_CLONES void CountGroup(const ExampleSet::Word* u, const ExampleSet::Word* n, const int* at, size_t m,
                                   const ExampleSet::Word* const* sets, int size, int* countU, int* countN)
{
    switch (size) {
    case 1: CountSets<1>(u, n, at, m, sets, countU, countN); break;
    case 2: CountSets<2>(u, n, at, m, sets, countU, countN); break;
    case 3: CountSets<3>(u, n, at, m, sets, countU, countN); break;
    default: CountSets<4>(u, n, at, m, sets, countU, countN); break;
    }
}

// Adds to pos and neg the uncovered positives u and the negatives n on
// words from .. to-1 in the intersection of the selectors, made a few words
// at a time in a buffer that stays in the first-level cache.
// (Inlined into each caller, so that it is compiled for the caller's processor.)
#if defined(__GNUC__) || defined(__clang__)
#define VELTRANE_AQ_INLINE inline __attribute__((always_inline))
#else
#define VELTRANE_AQ_INLINE inline
#endif
#if defined(__GNUC__) || defined(__clang__)
// Four words as one value, so that the selectors' intersections take four
// words per instruction where the processor has 256-bit registers.
typedef ExampleSet::Word Words4 __attribute__((vector_size(32)));
#endif

VELTRANE_AQ_INLINE void CountSelectedBody(const DenseSelector* sel, size_t count, const ExampleSet::Word* u,
                                          const ExampleSet::Word* n, size_t from, size_t to, int& pos, int& neg)
{
    using Word = ExampleSet::Word;
    constexpr size_t kChunk = 64;
    alignas(64) Word buf[kChunk];
    int p = 0, q = 0;
    for (size_t w0 = from; w0 < to; w0 += kChunk) {
        const size_t m = std::min(kChunk, to - w0);
        for (size_t j = 0; j < m; ++j)
            buf[j] = u[w0 + j] | n[w0 + j];
        for (size_t s = 0; s < count; ++s) {
            const Word* eq = sel[s].equal + w0;
            const Word* known = sel[s].known + w0;
            const bool negated = sel[s].negated;
            size_t j = 0;
            Word left = 0;
#if defined(__GNUC__) || defined(__clang__)
            Words4 any = {0, 0, 0, 0}, b, e, k;
            if (negated) {
                for (; j + 4 <= m; j += 4) {
                    std::memcpy(&b, buf + j, sizeof b);
                    std::memcpy(&e, eq + j, sizeof e);
                    std::memcpy(&k, known + j, sizeof k);
                    b &= k & ~e;
                    std::memcpy(buf + j, &b, sizeof b);
                    any |= b;
                }
            } else {
                for (; j + 4 <= m; j += 4) {
                    std::memcpy(&b, buf + j, sizeof b);
                    std::memcpy(&e, eq + j, sizeof e);
                    b &= e;
                    std::memcpy(buf + j, &b, sizeof b);
                    any |= b;
                }
            }
            left = any[0] | any[1] | any[2] | any[3];
#endif
            for (; j < m; ++j) {
                buf[j] &= negated ? known[j] & ~eq[j] : eq[j];
                left |= buf[j];
            }
            // Nothing left in the stretch: the rest of the selectors take nothing away.
            if (left == 0)
                break;
        }
        for (size_t j = 0; j < m; ++j) {
            p += std::popcount(buf[j] & u[w0 + j]);
            q += std::popcount(buf[j] & n[w0 + j]);
        }
    }
    pos += p;
    neg += q;
}

// Processors with 512-bit population counts count eight words of a set at
// once, on blocks of eight consecutive words (block b: words 8b .. 8b+7).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(VELTRANE_NO_TARGET_CLONES)
#define VELTRANE_AQ_WIDE 1
#define VELTRANE_AQ_WIDE_TARGET __attribute__((target("avx512f,avx512vpopcntdq")))

bool WideCounting()
{
    static const bool wide = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vpopcntdq");
    }();
    return wide;
}

// For each of the sets and each of the kSides sides (packed sets of 8
// words per block, block j standing for block at[j] of the sets, whose words
// end at wordCount), the examples of the side that are also in the set:
// counts[side][set]. Only the last block can stop short of eight words: it
// is read under a mask, so no word past the end is read.
template <int kSides, int kSets>
VELTRANE_AQ_WIDE_TARGET inline void CountSidesWide(const ExampleSet::Word* const* side, const int* at, size_t blocks,
                                                   size_t wordCount, const ExampleSet::Word* const* sets,
                                                   int* const* counts)
{
    __m512i c[kSides][kSets];
#pragma GCC unroll 8
    for (int g = 0; g < kSets; ++g)
        for (int h = 0; h < kSides; ++h)
            c[h][g] = _mm512_setzero_si512();
    size_t whole = blocks;
    if (blocks > 0 && static_cast<size_t>(at[blocks - 1]) * 8 + 8 > wordCount)
        whole = blocks - 1;
    for (size_t j = 0; j < whole; ++j) {
        __m512i x[kSides];
        for (int h = 0; h < kSides; ++h)
            x[h] = _mm512_loadu_si512(side[h] + 8 * j);
        const size_t w = static_cast<size_t>(at[j]) * 8;
#pragma GCC unroll 8
        for (int g = 0; g < kSets; ++g) {
            const __m512i s = _mm512_loadu_si512(sets[g] + w);
            for (int h = 0; h < kSides; ++h)
                c[h][g] = _mm512_add_epi64(c[h][g], _mm512_popcnt_epi64(_mm512_and_si512(x[h], s)));
        }
    }
    if (whole < blocks) {
        __m512i x[kSides];
        for (int h = 0; h < kSides; ++h)
            x[h] = _mm512_loadu_si512(side[h] + 8 * whole);
        const size_t w = static_cast<size_t>(at[whole]) * 8;
        const __mmask8 mask = static_cast<__mmask8>((1u << (wordCount - w)) - 1);
#pragma GCC unroll 8
        for (int g = 0; g < kSets; ++g) {
            const __m512i s = _mm512_maskz_loadu_epi64(mask, sets[g] + w);
            for (int h = 0; h < kSides; ++h)
                c[h][g] = _mm512_add_epi64(c[h][g], _mm512_popcnt_epi64(_mm512_and_si512(x[h], s)));
        }
    }
    alignas(64) std::uint64_t lanes[8];
    for (int h = 0; h < kSides; ++h)
        for (int g = 0; g < kSets; ++g) {
            _mm512_store_si512(lanes, c[h][g]);
            std::uint64_t sum = 0;
            for (int k = 0; k < 8; ++k)
                sum += lanes[k];
            counts[h][g] = static_cast<int>(sum);
        }
}

template <int kSides>
VELTRANE_AQ_WIDE_TARGET void CountSidesGroupWide(const ExampleSet::Word* const* side, const int* at, size_t blocks,
                                                 size_t wordCount, const ExampleSet::Word* const* sets, int size,
                                                 int* const* counts)
{
    switch (size) {
    case 1: CountSidesWide<kSides, 1>(side, at, blocks, wordCount, sets, counts); break;
    case 2: CountSidesWide<kSides, 2>(side, at, blocks, wordCount, sets, counts); break;
    case 3: CountSidesWide<kSides, 3>(side, at, blocks, wordCount, sets, counts); break;
    case 4: CountSidesWide<kSides, 4>(side, at, blocks, wordCount, sets, counts); break;
    case 5: CountSidesWide<kSides, 5>(side, at, blocks, wordCount, sets, counts); break;
    case 6: CountSidesWide<kSides, 6>(side, at, blocks, wordCount, sets, counts); break;
    case 7: CountSidesWide<kSides, 7>(side, at, blocks, wordCount, sets, counts); break;
    default: CountSidesWide<kSides, 8>(side, at, blocks, wordCount, sets, counts); break;
    }
}

// The examples of u and of n in each of the sets (see CountSidesWide).
VELTRANE_AQ_WIDE_TARGET void CountGroupWide(const ExampleSet::Word* u, const ExampleSet::Word* n, const int* at,
                                            size_t blocks, size_t wordCount, const ExampleSet::Word* const* sets,
                                            int size, int* countU, int* countN)
{
    const ExampleSet::Word* const side[2] = {u, n};
    int* const counts[2] = {countU, countN};
    CountSidesGroupWide<2>(side, at, blocks, wordCount, sets, size, counts);
}

// The examples of x in each of the sets (see CountSidesWide).
VELTRANE_AQ_WIDE_TARGET void CountOneGroupWide(const ExampleSet::Word* x, const int* at, size_t blocks,
                                               size_t wordCount, const ExampleSet::Word* const* sets, int size,
                                               int* count)
{
    CountSidesGroupWide<1>(&x, at, blocks, wordCount, sets, size, &count);
}

// Packs the blocks (8 words each, block b standing for block index[b]) of
// bu that hold an example into up (their indices into uIndex, uBlocks of
// them), and those of bn into np (nIndex, nBlocks); nBefore[k] is the number
// of examples in the packed blocks of bn before block k, for k up to nBlocks.
VELTRANE_AQ_WIDE_TARGET void PackBlocks(const ExampleSet::Word* bu, const ExampleSet::Word* bn, const int* index,
                                        size_t blocks, ExampleSet::Word* up, int* uIndex, size_t& uBlocks,
                                        ExampleSet::Word* np, int* nIndex, int* nBefore, size_t& nBlocks)
{
    size_t u = 0, n = 0;
    int before = 0;
    for (size_t b = 0; b < blocks; ++b) {
        const __m512i x = _mm512_loadu_si512(bu + b * 8);
        const __m512i y = _mm512_loadu_si512(bn + b * 8);
        if (_mm512_test_epi64_mask(x, x)) {
            _mm512_storeu_si512(up + u * 8, x);
            uIndex[u++] = index[b];
        }
        if (_mm512_test_epi64_mask(y, y)) {
            _mm512_storeu_si512(np + n * 8, y);
            nIndex[n] = index[b];
            nBefore[n++] = before;
            alignas(64) std::uint64_t lanes[8];
            _mm512_store_si512(lanes, _mm512_popcnt_epi64(y));
            for (int k = 0; k < 8; ++k)
                before += static_cast<int>(lanes[k]);
        }
    }
    nBefore[n] = before;
    uBlocks = u;
    nBlocks = n;
}

// bu = cover AND u and bn = cover AND n on words 0 .. words-1, each then
// filled with zeros to a whole block of eight words.
VELTRANE_AQ_WIDE_TARGET void BothWide(const ExampleSet::Word* cover, const ExampleSet::Word* u,
                                      const ExampleSet::Word* n, size_t words, ExampleSet::Word* bu,
                                      ExampleSet::Word* bn)
{
    for (size_t w = 0; w < words; w += 8) {
        const __mmask8 mask = words - w >= 8 ? __mmask8(0xFF) : static_cast<__mmask8>((1u << (words - w)) - 1);
        const __m512i c = _mm512_maskz_loadu_epi64(mask, cover + w);
        _mm512_storeu_si512(bu + w, _mm512_and_si512(c, _mm512_maskz_loadu_epi64(mask, u + w)));
        _mm512_storeu_si512(bn + w, _mm512_and_si512(c, _mm512_maskz_loadu_epi64(mask, n + w)));
    }
}

// CountSelected eight words at a time with 512-bit population counts; the
// last words are read under a mask, so no word past to is read.
VELTRANE_AQ_WIDE_TARGET void CountSelectedWide(const DenseSelector* sel, size_t count, const ExampleSet::Word* u,
                                               const ExampleSet::Word* n, size_t from, size_t to, int& pos, int& neg)
{
    __m512i cu = _mm512_setzero_si512(), cn = _mm512_setzero_si512();
    for (size_t w = from; w < to; w += 8) {
        const __mmask8 mask = to - w >= 8 ? __mmask8(0xFF) : static_cast<__mmask8>((1u << (to - w)) - 1);
        const __m512i xu = _mm512_maskz_loadu_epi64(mask, u + w);
        const __m512i xn = _mm512_maskz_loadu_epi64(mask, n + w);
        __m512i x = _mm512_or_si512(xu, xn);
        for (size_t k = 0; k < count; ++k) {
            const __m512i eq = _mm512_maskz_loadu_epi64(mask, sel[k].equal + w);
            if (sel[k].negated)
                // x AND known AND NOT eq, as a three-input truth table.
                x = _mm512_ternarylogic_epi64(x, _mm512_maskz_loadu_epi64(mask, sel[k].known + w), eq, 0x40);
            else
                x = _mm512_and_si512(x, eq);
            if (_mm512_test_epi64_mask(x, x) == 0)
                break;
        }
        cu = _mm512_add_epi64(cu, _mm512_popcnt_epi64(_mm512_and_si512(x, xu)));
        cn = _mm512_add_epi64(cn, _mm512_popcnt_epi64(_mm512_and_si512(x, xn)));
    }
    alignas(64) std::uint64_t lanes[2][8];
    _mm512_store_si512(lanes[0], cu);
    _mm512_store_si512(lanes[1], cn);
    for (int k = 0; k < 8; ++k) {
        pos += static_cast<int>(lanes[0][k]);
        neg += static_cast<int>(lanes[1][k]);
    }
}

// The examples in all three sets of words words each (the last words read
// under a mask).
VELTRANE_AQ_WIDE_TARGET int CountInAllWide(const ExampleSet::Word* a, const ExampleSet::Word* b,
                                           const ExampleSet::Word* c, size_t words)
{
    __m512i n = _mm512_setzero_si512();
    for (size_t w = 0; w < words; w += 8) {
        const __mmask8 mask = words - w >= 8 ? __mmask8(0xFF) : static_cast<__mmask8>((1u << (words - w)) - 1);
        // a AND b AND c, as a three-input truth table.
        const __m512i x = _mm512_ternarylogic_epi64(_mm512_maskz_loadu_epi64(mask, a + w),
                                                    _mm512_maskz_loadu_epi64(mask, b + w),
                                                    _mm512_maskz_loadu_epi64(mask, c + w), 0x80);
        n = _mm512_add_epi64(n, _mm512_popcnt_epi64(x));
    }
    alignas(64) std::uint64_t lanes[8];
    _mm512_store_si512(lanes, n);
    std::uint64_t sum = 0;
    for (int k = 0; k < 8; ++k)
        sum += lanes[k];
    return static_cast<int>(sum);
}
#else
bool WideCounting() { return false; }
int CountInAllWide(const ExampleSet::Word*, const ExampleSet::Word*, const ExampleSet::Word*, size_t) { return 0; }
void PackBlocks(const ExampleSet::Word*, const ExampleSet::Word*, const int*, size_t, ExampleSet::Word*, int*, size_t&,
                ExampleSet::Word*, int*, int*, size_t&)
{
}
void CountOneGroupWide(const ExampleSet::Word*, const int*, size_t, size_t, const ExampleSet::Word* const*, int, int*)
{
}
void BothWide(const ExampleSet::Word*, const ExampleSet::Word*, const ExampleSet::Word*, size_t, ExampleSet::Word*,
              ExampleSet::Word*)
{
}
void CountSelectedWide(const DenseSelector*, size_t, const ExampleSet::Word*, const ExampleSet::Word*, size_t, size_t,
                       int&, int&)
{
}
void CountGroupWide(const ExampleSet::Word*, const ExampleSet::Word*, const int*, size_t, size_t,
                    const ExampleSet::Word* const*, int, int*, int*)
{
}
#endif

// The examples in all three sets of words words each.
VELTRANE_AQ_CLONES int CountInAll(const ExampleSet::Word* a, const ExampleSet::Word* b, const ExampleSet::Word* c,
                                  size_t words)
{
    int n = 0;
    for (size_t w = 0; w < words; ++w)
        n += std::popcount(a[w] & b[w] & c[w]);
    return n;
}

// CountSelectedBody where the processor offers population counts.
VELTRANE_AQ_CLONES void CountSelected(const DenseSelector* sel, size_t count, const ExampleSet::Word* u,
                                      const ExampleSet::Word* n, size_t from, size_t to, int& pos, int& neg)
{
    CountSelectedBody(sel, count, u, n, from, to, pos, neg);
}

// The column of a complex's only selector; -1 when it has none or several.
int OnlySelector(const int* complex, int columns, int decision)
{
    int single = -1;
    for (int a = 0; a < columns; ++a)
        if (a != decision && complex[a] != 0) {
            if (single >= 0)
                return -1;
            single = a;
        }
    return single;
}

bool SameExcept(const int* a, const int* b, int columns, int except)
{
    for (int c = 0; c < columns; ++c)
        if (c != except && a[c] != b[c])
            return false;
    return true;
}

uint64_t HashInts(const int* values, size_t n, uint64_t h)
{
    for (size_t i = 0; i < n; ++i) {
        h ^= static_cast<uint32_t>(values[i]);
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

int EffectiveMaxStar(const TableOptions& options) { return options.maxStar < 1 ? 1 : options.maxStar; }

void StoreLearnedRule(RuleList& rules, const int* complex, int decision, const CoverageIndex& index,
                      const TableOptions& options)
{
    const int columns = index.columns();
    std::vector<int> rule(complex, complex + columns);
    ExampleSet cover;
    index.Cover(rule.data(), cover);
    if (decision == 0)
        decision = MajorityDecision(index, cover);
    rule[static_cast<size_t>(index.decisionColumn())] = decision;
    const int spread = cover.count();
    const int strength = cover.countAnd(index.decisionSet(decision));
    if (options.dropAfterGeneration)
        index.DropConditions(rule.data(), &cover);
    rules.push_back(rule.data(), strength, spread, ConditionCount(rule.data(), columns, index.decisionColumn()));
}

std::vector<int> ChooseStar(const std::vector<int>& pos, const std::vector<int>& neg, int maxStar, bool& stop)
{
    // Place after place, the choice is the best candidate not yet chosen,
    // the later one among equals: first those covering no negative example,
    // by positives, then the others by positives / negatives (compared as
    // doubles, each computed once). That is the candidates sorted by this
    // order, best first, cut to the places.
    const int count = static_cast<int>(pos.size());
    const int places = std::min(std::max(maxStar, 1), count);
    std::vector<double> ratio(static_cast<size_t>(count), 0.0);
    for (int i = 0; i < count; ++i)
        if (neg[static_cast<size_t>(i)] != 0)
            ratio[static_cast<size_t>(i)] = static_cast<double>(pos[static_cast<size_t>(i)]) / neg[static_cast<size_t>(i)];
    const auto before = [&](int a, int b) {
        const size_t i = static_cast<size_t>(a), j = static_cast<size_t>(b);
        const bool cleanA = neg[i] == 0, cleanB = neg[j] == 0;
        if (cleanA != cleanB)
            return cleanA;
        if (cleanA ? pos[i] != pos[j] : ratio[i] != ratio[j])
            return cleanA ? pos[i] > pos[j] : ratio[i] > ratio[j];
        return a > b;
    };
    std::vector<int> star(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        star[static_cast<size_t>(i)] = i;
    std::partial_sort(star.begin(), star.begin() + places, star.end(), before);
    star.resize(static_cast<size_t>(places));
    for (int k : star)
        if (neg[static_cast<size_t>(k)] == 0)
            stop = true;
    return star;
}

AqSearch::AqSearch(const Dataset& data, const TableOptions& options)
    : AqSearch(data, std::make_shared<const std::vector<int>>(data.RowCodes()), options)
{
}

AqSearch::AqSearch(const Dataset& data, std::shared_ptr<const std::vector<int>> rows, const TableOptions& options)
    : table_{rows, rows->data(), data.columns()},
      options_(options),
      index_(data),
      columns_(data.columns()),
      decision_(data.decisionColumn()),
      examples_(data.rows()),
      maxStar_(EffectiveMaxStar(options)),
      star_(data.columns()),
      wideCounting_(WideCounting())
{
    largestCode_.assign(static_cast<size_t>(columns_), 0);
    for (int k = 0; k < examples_; ++k)
        for (int a = 0; a < columns_; ++a)
            largestCode_[static_cast<size_t>(a)] = std::max(largestCode_[static_cast<size_t>(a)], table_.row(k)[a]);
    positive_.assign(examples_, false);
    negative_.assign(examples_, false);
    uncovered_.assign(examples_, false);
    scratch_.assign(examples_, false);
    offset_.assign(static_cast<size_t>(columns_) + 1, 0);
    for (int a = 0; a < columns_; ++a)
        offset_[static_cast<size_t>(a) + 1] = offset_[static_cast<size_t>(a)] + largestCode_[static_cast<size_t>(a)] + 1;
    columnUnknown_.assign(static_cast<size_t>(columns_), 0);
    for (int a = 0; a < columns_; ++a)
        columnUnknown_[static_cast<size_t>(a)] = index_.knownSet(a).count() != examples_;
    zero_.assign(examples_, false);
    equalWords_.assign(static_cast<size_t>(offset_.back()), nullptr);
    for (int a = 0; a < columns_; ++a) {
        if (!index_.isDense(a) || columnUnknown_[static_cast<size_t>(a)])
            continue;
        for (int v = 0; v <= largestCode_[static_cast<size_t>(a)]; ++v) {
            const ExampleSet* eq = index_.equalSet(a, v);
            equalWords_[static_cast<size_t>(offset_[static_cast<size_t>(a)] + v)] = eq ? eq->data() : zero_.data();
        }
    }
}

const ExampleSet::Word* AqSearch::EqualWords(int column, int value) const
{
    const size_t a = static_cast<size_t>(column);
    if (value < 0 || value > largestCode_[a]) {
        // No example holds it; the column must still qualify.
        return index_.isDense(column) && !columnUnknown_[a] ? zero_.data() : nullptr;
    }
    return equalWords_[static_cast<size_t>(offset_[a] + value)];
}

void AqSearch::StartConcept(int decision)
{
    positive_ = index_.decisionSet(decision);
    negative_ = index_.all();
    negative_.andNot(positive_);
    uncovered_ = positive_;
    negativeCount_ = negative_.count();
    const size_t cells = static_cast<size_t>(offset_.back());
    countU_.assign(cells, 0);
    countN_.assign(cells, 0);
    for (int k = 0; k < examples_; ++k) {
        int* counts = positive_.test(k) ? countU_.data() : countN_.data();
        const int* r = table_.row(k);
        for (int a = 0; a < columns_; ++a)
            ++counts[offset_[static_cast<size_t>(a)] + std::max(r[a], 0)];
    }
    knownU_.assign(static_cast<size_t>(columns_), 0);
    knownN_.assign(static_cast<size_t>(columns_), 0);
    for (int a = 0; a < columns_; ++a) {
        const size_t at = static_cast<size_t>(offset_[static_cast<size_t>(a)]);
        knownU_[static_cast<size_t>(a)] = positive_.count() - countU_[at];
        knownN_[static_cast<size_t>(a)] = negativeCount_ - countN_[at];
    }
    StartPairs();
}

namespace {

// The pair tables are kept within kPairCells cells; the uncovered positives
// per pair are kept up to date on tables of at most kPairPositiveColumns
// columns, where covering a positive touches few cells.
constexpr size_t kPairCells = size_t(1) << 23;
constexpr int kPairPositiveColumns = 64;

}  // namespace

void AqSearch::StartPairs()
{
    pairs_ = false;
    pairPos_.clear();
    const int x = FirstNegative();
    if (x < 0)
        return;
    firstNegativeRow_ = table_.row(x);
    const size_t columns = static_cast<size_t>(columns_);
    pairBase_.assign(columns, -1);
    int slots = 0;
    for (int b = 0; b < columns_; ++b) {
        if (b == decision_ || !index_.isDense(b) || columnUnknown_[static_cast<size_t>(b)])
            continue;
        pairBase_[static_cast<size_t>(b)] = slots;
        slots += largestCode_[static_cast<size_t>(b)];
    }
    if (slots == 0 || columns * static_cast<size_t>(slots) > kPairCells)
        return;
    pairs_ = true;
    pairSlots_ = slots;
    // Counts of negatives fit in 16 bits on most tables: half the memory
    // to clear per concept and to read per step.
    pairNeg_.clear();
    pairNeg16_.clear();
    if (negativeCount_ <= INT16_MAX)
        pairNeg16_.assign(columns * static_cast<size_t>(slots), -1);
    else
        pairNeg_.assign(columns * static_cast<size_t>(slots), -1);
    if (columns_ > kPairPositiveColumns)
        return;
    pairPos_.assign(columns * static_cast<size_t>(slots), 0);
    const int* first = table_.row(x);
    for (int k = uncovered_.next(0); k >= 0; k = uncovered_.next(k + 1)) {
        const int* r = table_.row(k);
        for (int a = 0; a < columns_; ++a) {
            if (pairBase_[static_cast<size_t>(a)] < 0 || r[a] != first[a])
                continue;
            int* cells = pairPos_.data() + static_cast<size_t>(a) * static_cast<size_t>(slots);
            for (int b = 0; b < columns_; ++b)
                if (pairBase_[static_cast<size_t>(b)] >= 0 && r[b] > 0)
                    ++cells[pairBase_[static_cast<size_t>(b)] + r[b] - 1];
        }
    }
}

AqSearch::PairRow AqSearch::PairRowOf(int a, int code)
{
    PairRow row;
    if (!pairs_ || pairBase_[static_cast<size_t>(a)] < 0)
        return row;
    const int x = firstNegativeRow_[a];
    // Negation: the known values other than x's, that is every other
    // example; a column of two values: the other value.
    row.inX = code == x;
    if (!row.inX && code != -x && !(code > 0 && largestCode_[static_cast<size_t>(a)] == 2))
        return row;
    row.valid = true;
    const size_t at = static_cast<size_t>(a) * static_cast<size_t>(pairSlots_);
    if (pairNeg16_.empty())
        row.neg = pairNeg_.data() + at;
    else
        row.neg16 = pairNeg16_.data() + at;
    row.pos = pairPos_.empty() ? nullptr : pairPos_.data() + at;
    row.negOfA = NegativesWith(a, x);
    row.posOfA = PositivesWith(a, x);
    row.set = index_.equalSet(a, x);
    return row;
}

bool AqSearch::PairCounts(const PairRow& row, int b, int entry, int& pos, int& neg)
{
    const int base = pairBase_[static_cast<size_t>(b)];
    if (base < 0)
        return false;
    const int v = std::abs(entry);
    const size_t slot = static_cast<size_t>(base + v - 1);
    // Complexes counted on different threads may share a row: a cell is
    // written once counted, each thread counting the same number.
    const auto countBoth = [&] {
        const ExampleSet* ebv = index_.equalSet(b, v);
        return row.set && ebv ? (wideCounting_ ? CountInAllWide : CountInAll)(
                                    row.set->data(), ebv->data(), negative_.data(),
                                    static_cast<size_t>(negative_.wordCount()))
                              : 0;
    };
    int both;
    if (row.neg16) {
        std::atomic_ref<std::int16_t> cell(row.neg16[slot]);
        both = cell.load(std::memory_order_relaxed);
        if (both < 0) {
            both = countBoth();
            cell.store(static_cast<std::int16_t>(both), std::memory_order_relaxed);
        }
    } else {
        std::atomic_ref<int> cell(row.neg[slot]);
        both = cell.load(std::memory_order_relaxed);
        if (both < 0) {
            both = countBoth();
            cell.store(both, std::memory_order_relaxed);
        }
    }
    // X_a and E_bv, X_a without E_bv, E_bv without X_a, neither: from the
    // count of both, those of each and the whole.
    const auto combine = [&](int inBoth, int inA, int inB, int all) {
        const int onA = row.inX ? inA : all - inA;
        const int withB = row.inX ? inBoth : inB - inBoth;
        return entry > 0 ? withB : onA - withB;
    };
    const int* counts = countN_.data() + offset_[static_cast<size_t>(b)];
    neg = combine(both, row.negOfA, counts[v], negativeCount_);
    if (!row.pos) {
        pos = -1;
        return true;
    }
    pos = combine(row.pos[slot], row.posOfA, countU_[static_cast<size_t>(offset_[static_cast<size_t>(b)] + v)],
                  uncoveredCount_);
    return true;
}

void AqSearch::ForgetPositive(int k)
{
    const int* r = table_.row(k);
    for (int a = 0; a < columns_; ++a) {
        --countU_[offset_[static_cast<size_t>(a)] + std::max(r[a], 0)];
        knownU_[static_cast<size_t>(a)] -= r[a] > 0;
    }
    if (!pairPos_.empty()) {
        const int* first = firstNegativeRow_;
        const size_t slots = static_cast<size_t>(pairSlots_);
        for (int a = 0; a < columns_; ++a) {
            if (pairBase_[static_cast<size_t>(a)] < 0 || r[a] != first[a])
                continue;
            int* cells = pairPos_.data() + static_cast<size_t>(a) * slots;
            for (int b = 0; b < columns_; ++b)
                if (pairBase_[static_cast<size_t>(b)] >= 0 && r[b] > 0)
                    --cells[pairBase_[static_cast<size_t>(b)] + r[b] - 1];
        }
    }
}

void AqSearch::CoverPositives(const int* complex)
{
    index_.Cover(complex, scratch_);
    scratch_.andWith(uncovered_);
    const int words = scratch_.wordCount();
    for (int w = 0; w < words; ++w)
        for (ExampleSet::Word bits = scratch_.data()[w]; bits; bits &= bits - 1)
            ForgetPositive(w * 64 + std::countr_zero(bits));
    uncovered_.andNot(scratch_);
}

void AqSearch::MarkCovered(int k)
{
    if (uncovered_.test(k)) {
        ForgetPositive(k);
        uncovered_.reset(k);
    }
}

int AqSearch::CountWith(const std::vector<int>& counts, const std::vector<int>& known, int column, int code) const
{
    const int* row = counts.data() + offset_[static_cast<size_t>(column)];
    const int largest = largestCode_[static_cast<size_t>(column)];
    if (code > 0)
        return code <= largest ? row[code] : 0;
    return known[static_cast<size_t>(column)] - (-code <= largest ? row[-code] : 0);
}

int AqSearch::PositivesWith(int column, int code) const
{
    return CountWith(countU_, knownU_, column, code);
}

int AqSearch::NegativesWith(int column, int code) const
{
    return CountWith(countN_, knownN_, column, code);
}

void AqSearch::DifferenceVector(int seed, int e, bool negationPermitted, int* d) const
{
    const int* s = table_.row(seed);
    const int* x = table_.row(e);
    for (int a = 0; a < columns_; ++a) {
        if (a == decision_ || s[a] == x[a])
            d[a] = 0;
        else if (options_.allowNegation && negationPermitted && largestCode_[static_cast<size_t>(a)] > 2)
            d[a] = -x[a];
        else
            d[a] = s[a];
    }
}

void AqSearch::SetStar(const ComplexList& star)
{
    star_ = star;
    const int n = star_.size();
    // A complex of one condition is as dropping leaves it.
    starDropped_ = true;
    for (int i = 0; i < n && starDropped_; ++i)
        starDropped_ = ConditionCount(star_.row(i), columns_, decision_) <= 1;
    starCover_.resize(static_cast<size_t>(n));
    starWords_.resize(static_cast<size_t>(n));
    starWordsMade_.assign(static_cast<size_t>(n), 0);
    starPos_.assign(static_cast<size_t>(n), 0);
    starNeg_.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        const int* row = star_.row(i);
        const int single = OnlySelector(row, columns_, decision_);
        if (single >= 0) {
            // One selector: its cover in one pass, its counts from the concept's tables.
            index_.Narrowed(index_.all(), single, row[single], starCover_[k]);
            starPos_[k] = PositivesWith(single, row[single]);
            starNeg_[k] = NegativesWith(single, row[single]);
            continue;
        }
        index_.Cover(row, starCover_[k]);
        CountBoth(starCover_[k], uncovered_, negative_, starPos_[k], starNeg_[k]);
    }
}

int AqSearch::FindCoveredNegative(int& cursor) const
{
    const int last = examples_ - 1;
    for (int i = 0; i < star_.size(); ++i) {
        if (cursor == last)
            cursor = -1;
        const int found = NextInBoth(starCover_[static_cast<size_t>(i)], negative_, cursor + 1);
        if (found >= 0) {
            cursor = found;
            return found;
        }
        cursor = last;
    }
    return -1;
}

StarCandidates AqSearch::SpecializeStar(const int* d, int seed) const
{
    StarCandidates out;
    out.complexes = ComplexList(columns_);
    const int n = star_.size();
    for (int i = 0; i < n; ++i) {
        out.complexes.push_back(star_.row(i));
        out.parent.push_back(i);
        out.column.push_back(-1);
    }
    const int* s = table_.row(seed);
    for (int a = 0; a < columns_; ++a) {
        if (a == decision_ || d[a] == 0)
            continue;
        for (int i = 0; i < n; ++i) {
            const int entry = star_.row(i)[a];
            if (entry == d[a])
                continue;
            const int k = out.complexes.push_back(star_.row(i));
            // Two negations of different values are replaced by the seed's own value.
            out.complexes.row(k)[a] = entry < 0 && d[a] < 0 ? s[a] : d[a];
            out.parent.push_back(i);
            out.column.push_back(a);
        }
    }
    return out;
}

void AqSearch::CountOne(const StarCandidates& candidates, int i, ExampleSet& cover) const
{
    const int* complex = candidates.complexes.row(i);
    const int p = i < static_cast<int>(candidates.parent.size()) ? candidates.parent[static_cast<size_t>(i)] : -1;
    const int a = i < static_cast<int>(candidates.column.size()) ? candidates.column[static_cast<size_t>(i)] : -1;
    if (p >= 0 && p < star_.size() && a >= 0 && a < columns_ && a != decision_ && star_.row(p)[a] == 0 &&
        SameExcept(star_.row(p), complex, columns_, a)) {
        // One selector added to a star complex: its coverage narrowed by that selector.
        cover = starCover_[static_cast<size_t>(p)];
        index_.Restrict(cover, a, complex[a]);
        return;
    }
    index_.Cover(complex, cover);
}

void AqSearch::CountCandidates(const StarCandidates& candidates, std::vector<int>& pos, std::vector<int>& neg) const
{
    const int n = candidates.complexes.size();
    pos.assign(static_cast<size_t>(n), 0);
    neg.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const int p = i < static_cast<int>(candidates.parent.size()) ? candidates.parent[static_cast<size_t>(i)] : -1;
        const int a = i < static_cast<int>(candidates.column.size()) ? candidates.column[static_cast<size_t>(i)] : -1;
        if (p >= 0 && p < star_.size() && a < 0 && SameVector(star_.row(p), candidates.complexes.row(i), columns_)) {
            pos[static_cast<size_t>(i)] = starPos_[static_cast<size_t>(p)];
            neg[static_cast<size_t>(i)] = starNeg_[static_cast<size_t>(p)];
            continue;
        }
        int& posCount = pos[static_cast<size_t>(i)];
        int& negCount = neg[static_cast<size_t>(i)];
        if (p >= 0 && p < star_.size() && a >= 0 && a < columns_ && a != decision_ && star_.row(p)[a] == 0 &&
            SameExcept(star_.row(p), candidates.complexes.row(i), columns_, a)) {
            // One selector added to a star complex: count within its coverage.
            index_.CountWith(starCover_[static_cast<size_t>(p)], a, candidates.complexes.row(i)[a], uncovered_,
                             negative_, posCount, negCount, &StarWords(p));
            continue;
        }
        index_.Cover(candidates.complexes.row(i), scratch_);
        CountBoth(scratch_, uncovered_, negative_, posCount, negCount);
    }
}

void AqSearch::TakeStar(ComplexList next, std::vector<ExampleSet> covers, const std::vector<char>& kept,
                        std::vector<int> nextPos, std::vector<int> nextNeg)
{
    // Dropping conditions twice drops nothing more, so a complex kept from a
    // star that was already dropped stays as it is.
    if (options_.dropDuringGeneration) {
        for (int k = 0; k < next.size(); ++k)
            if (!(kept[static_cast<size_t>(k)] && starDropped_))
                index_.DropConditions(next.row(k), &covers[static_cast<size_t>(k)]);
    }
    starDropped_ = options_.dropDuringGeneration;
    star_ = std::move(next);
    starCover_ = std::move(covers);
    starWords_.resize(starCover_.size());
    starWordsMade_.assign(starCover_.size(), 0);
    starPos_ = std::move(nextPos);
    starNeg_ = std::move(nextNeg);
}

void AqSearch::NextStar(const StarCandidates& candidates, bool& stop)
{
    std::vector<int> pos, neg;
    CountCandidates(candidates, pos, neg);
    std::vector<int> chosen = ChooseStar(pos, neg, maxStar_, stop);
    // Once stop is set only the first complex survives the cut, so the
    // others need neither coverage nor dropping.
    if (stop && chosen.size() > 1)
        chosen.resize(1);
    ComplexList next(columns_);
    std::vector<ExampleSet> covers(chosen.size());
    std::vector<int> nextPos, nextNeg;
    std::vector<char> kept(chosen.size(), 0);
    for (size_t k = 0; k < chosen.size(); ++k) {
        const int i = chosen[k];
        next.push_back(candidates.complexes.row(i));
        const int p = i < static_cast<int>(candidates.parent.size()) ? candidates.parent[static_cast<size_t>(i)] : -1;
        const int a = i < static_cast<int>(candidates.column.size()) ? candidates.column[static_cast<size_t>(i)] : -1;
        if (p >= 0 && p < star_.size() && a < 0 && SameVector(star_.row(p), candidates.complexes.row(i), columns_)) {
            covers[k] = starCover_[static_cast<size_t>(p)];
            kept[k] = 1;
        } else {
            CountOne(candidates, i, covers[k]);
        }
        nextPos.push_back(pos[static_cast<size_t>(i)]);
        nextNeg.push_back(neg[static_cast<size_t>(i)]);
    }
    TakeStar(std::move(next), std::move(covers), kept, std::move(nextPos), std::move(nextNeg));
}

namespace {

// CountMemberWide counts in two rounds when a star complex has at least
// this many candidates to count.
constexpr size_t kManyCandidates = 32;

constexpr int kCopy = 0;    // a star complex unchanged
constexpr int kNarrow = 1;  // a star complex narrowed by one selector
constexpr int kOther = 2;   // counted on its own

}  // namespace

// The new star takes the candidates in this order (the later one among
// equals): first those covering no negative example, by positives, then the
// others by positives / negatives, as ChooseStar does.
static bool Above(bool cleanA, double valueA, bool cleanB, double valueB)
{
    return cleanA != cleanB ? cleanA : valueA > valueB;
}

void AqSearch::ResetRanking(StepPart& w, int places)
{
    w.top.clear();
    w.topPlaces = places;
}

// Whether pos / neg (neg > 0) exceeds p / n (n > 0) as the quotients in
// double compare: while both cross products stay below 2^50, distinct
// fractions are further apart than the quotients' rounding, so the exact
// comparison of the products gives the same answer without dividing.
static bool RatioAbove(int pos, int neg, int p, int n)
{
    const std::int64_t left = static_cast<std::int64_t>(pos) * n;
    const std::int64_t right = static_cast<std::int64_t>(p) * neg;
    constexpr std::int64_t kExact = std::int64_t{1} << 50;
    if (left < kExact && right < kExact)
        return left > right;
    return static_cast<double>(pos) / neg > static_cast<double>(p) / n;
}

void AqSearch::Rank(StepPart& w, int pos, int neg)
{
    if (w.topPlaces <= 0)
        return;
    if (static_cast<int>(w.top.size()) >= w.topPlaces) {
        // Full: most candidates rank below the worst place and change nothing.
        const RankKey& worst = w.top.front();
        const bool above = worst.clean ? neg == 0 && pos > worst.pos
                                       : neg == 0 || RatioAbove(pos, neg, worst.pos, worst.neg);
        if (!above)
            return;
    }
    const RankKey key = neg == 0 ? RankKey{true, static_cast<double>(pos), pos, neg}
                                 : RankKey{false, static_cast<double>(pos) / neg, pos, neg};
    // A heap whose front is the lowest of the best w.topPlaces so far.
    const auto higher = [](const RankKey& a, const RankKey& b) { return Above(a.clean, a.value, b.clean, b.value); };
    if (static_cast<int>(w.top.size()) < w.topPlaces) {
        w.top.push_back(key);
        std::push_heap(w.top.begin(), w.top.end(), higher);
    } else {
        // The key takes the front's place and sinks to where it belongs.
        const size_t size = w.top.size();
        size_t i = 0;
        for (;;) {
            size_t c = 2 * i + 1;
            if (c >= size)
                break;
            if (c + 1 < size && higher(w.top[c], w.top[c + 1]))
                ++c;
            if (!higher(key, w.top[c]))
                break;
            w.top[i] = w.top[c];
            i = c;
        }
        w.top[i] = key;
    }
}

const std::vector<int>& AqSearch::StarWords(int i) const
{
    const size_t k = static_cast<size_t>(i);
    if (!starWordsMade_[k]) {
        starCover_[k].nonEmptyWords(starWords_[k]);
        starWordsMade_[k] = 1;
    }
    return starWords_[k];
}

bool AqSearch::RankedOut(const StepPart& w, const Request& request, int parent) const
{
    // The candidate covers at most the uncovered positives that both its
    // parent and the selector cover, and at least the parent's negatives
    // less those that the selector excludes.
    return Below(w, std::min(starPos_[static_cast<size_t>(parent)], request.positivesWith),
                 starNeg_[static_cast<size_t>(parent)] - request.negativesWithout);
}

bool AqSearch::Below(const StepPart& w, int posAtMost, int negAtLeast) const
{
    if (w.topPlaces <= 0 || static_cast<int>(w.top.size()) < w.topPlaces || negAtLeast <= 0)
        return false;
    // Division rounds monotonically, so the candidate's own ratio is at most
    // this one; the quotients compare as the exact fractions do.
    const RankKey& worst = w.top.front();
    return worst.clean || RatioAbove(worst.pos, worst.neg, posAtMost, negAtLeast);
}

void AqSearch::CountOther(StepPart& w, int c)
{
    const Candidate& x = cand_[static_cast<size_t>(c)];
    const int* parent = star_.row(x.parent);
    w.complex.assign(parent, parent + columns_);
    w.complex[static_cast<size_t>(x.column)] = x.entry;
    const int* complex = w.complex.data();
    // A known value other than the one a negation now excludes: the
    // candidate widens its parent and covers every negative it covers.
    const int old = parent[x.column];
    const bool widens = old > 0 && x.entry < 0 && -x.entry != old;
    int posAtMost = uncoveredCount_;
    bool dense = true;
    for (int a = 0; a < columns_; ++a) {
        if (a == decision_ || complex[a] == 0)
            continue;
        posAtMost = std::min(posAtMost, PositivesWith(a, complex[a]));
        dense = dense && index_.isDense(a);
    }
    if (widens) {
        // It adds to its parent's examples only some of those with a known
        // value other than the two.
        const int a = x.column;
        const int rest = knownU_[static_cast<size_t>(a)] - PositivesWith(a, old) - PositivesWith(a, -x.entry);
        posAtMost = std::min(posAtMost, starPos_[static_cast<size_t>(x.parent)] + rest);
    }
    if (widens && Below(w, posAtMost, starNeg_[static_cast<size_t>(x.parent)]))
        return;
    int& pos = candPos_[static_cast<size_t>(c)];
    int& neg = candNeg_[static_cast<size_t>(c)];
    if (dense) {
        if (!CountDense(w, complex, posAtMost, pos, neg))
            return;
    } else {
        index_.Cover(complex, w.cover);
        CountBoth(w.cover, uncovered_, negative_, pos, neg);
    }
    evaluated_[static_cast<size_t>(c)] = 1;
    Rank(w, pos, neg);
}

bool AqSearch::CountDense(StepPart& w, const int* complex, int posAtMost, int& pos, int& neg)
{
    pos = neg = 0;
    w.selectors.clear();
    for (int a = 0; a < columns_; ++a) {
        const int code = complex[a];
        if (a == decision_ || code == 0)
            continue;
        const int v = std::abs(code);
        const ExampleSet* eq = index_.equalSet(a, v);
        // A value the column never holds: nothing is covered.
        if (code > 0 && !eq)
            return true;
        w.selectors.push_back({eq ? eq->data() : zero_.data(), index_.knownSet(a).data(), code < 0});
    }
    // Stretch by stretch, so that a candidate whose negatives so far rank it
    // out stops there.
    const size_t words = static_cast<size_t>(uncovered_.wordCount());
    for (size_t from = 0, stretch = 128; from < words; stretch = std::min<size_t>(stretch * 2, 1024)) {
        const size_t to = std::min(words, from + stretch);
        (wideCounting_ ? CountSelectedWide : CountSelected)(w.selectors.data(), w.selectors.size(), uncovered_.data(),
                                                           negative_.data(), from, to, pos, neg);
        from = to;
        if (from < words && Below(w, posAtMost, neg))
            return false;
    }
    return true;
}

int AqSearch::Twin(const Request& x, int i) const
{
    // Parent i is the one selector (b, f) and x adds (a, d[a]): the same
    // complex is parent j = (a, d[a]) with (b, d[b]) added, when f is d[b].
    const int b = starSingle_[static_cast<size_t>(i)];
    const int a = x.column;
    if (b < 0 || a == b || star_.row(i)[b] != d_[b] || x.entry != d_[a])
        return -1;
    const int j = twinParent_[static_cast<size_t>(a)];
    // Column b's candidates leave out parent i alone, so j's is at this place.
    if (j < 0 || j == i || skipCount_[static_cast<size_t>(b)] != 1)
        return -1;
    const int c = candStart_[static_cast<size_t>(b)] + j - (i < j ? 1 : 0);
    if (c < 0 || c >= static_cast<int>(cand_.size()))
        return -1;
    const Candidate& twin = cand_[static_cast<size_t>(c)];
    if (twin.parent != j || twin.column != b || twin.entry != d_[b] || twin.kind != kNarrow)
        return -1;
    return c;
}

void AqSearch::CountMember(StepPart& w, int i, const std::vector<Request>& requests)
{
    std::vector<Request>& live = w.live;
    live.clear();
    const int singleColumn = starSingle_[static_cast<size_t>(i)];
    const bool single = singleColumn >= 0;
    const PairRow pairRow = single ? PairRowOf(singleColumn, star_.row(i)[singleColumn]) : PairRow{};
    for (Request x : requests) {
        int pairPos = 0, pairNeg = 0;
        if (pairRow.valid && x.column != singleColumn && PairCounts(pairRow, x.column, x.entry, pairPos, pairNeg)) {
            // A pair of selectors of the concept's table: its negatives are
            // known, and its positives too where they are kept.
            if (pairPos >= 0) {
                const size_t c = static_cast<size_t>(x.candidate);
                candPos_[c] = pairPos;
                candNeg_[c] = pairNeg;
                evaluated_[c] = 1;
                Rank(w, pairPos, pairNeg);
            } else if (!Below(w, std::min(starPos_[static_cast<size_t>(i)], x.positivesWith), pairNeg)) {
                x.negatives = pairNeg;
                live.push_back(x);
            }
            continue;
        }
        if (single) {
            const int twin = Twin(x, i);
            // The twin's parent may be counted on another thread: its flag
            // is set once its candidates' counts are written.
            if (twin >= 0 && std::atomic_ref<char>(memberDone_[static_cast<size_t>(cand_[static_cast<size_t>(twin)].parent)])
                                     .load(std::memory_order_acquire)) {
                // Counted already, or ranked out then and so now.
                if (evaluated_[static_cast<size_t>(twin)]) {
                    const size_t c = static_cast<size_t>(x.candidate), t = static_cast<size_t>(twin);
                    candPos_[c] = candPos_[t];
                    candNeg_[c] = candNeg_[t];
                    evaluated_[c] = 1;
                    Rank(w, candPos_[c], candNeg_[c]);
                }
                continue;
            }
        }
        if (!RankedOut(w, x, i))
            live.push_back(x);
    }
    if (live.empty())
        return;
    const ExampleSet& cover = starCover_[static_cast<size_t>(i)];
    const ExampleSet::Word* coverWords = cover.data();
    const ExampleSet::Word* u = uncovered_.data();
    const ExampleSet::Word* n = negative_.data();
    // The covered uncovered positives and negatives, on the words that hold
    // either: for the wide count the blocks of eight words that hold any,
    // otherwise the words themselves.
    const bool wide = wideCounting_;
    const int wordCount = cover.wordCount();
    const int pu = starPos_[static_cast<size_t>(i)];
    const int pn = starNeg_[static_cast<size_t>(i)];
    // A cover with examples enough to touch most blocks is counted on every
    // block, without listing its words.
    const bool denseBlocks = wide && static_cast<size_t>(pu + pn) * 8 >= static_cast<size_t>(wordCount);
    static const std::vector<int> kNoWords;
    const std::vector<int>& words = denseBlocks ? kNoWords : StarWords(i);
    const size_t listed = words.size();
    // The buffers only grow: each pass writes what it reads.
    const auto atLeast = [](auto& buffer, size_t size) {
        if (buffer.size() < size)
            buffer.resize(size);
    };
    atLeast(w.wordIndexU, listed);
    atLeast(w.wordsU, listed);
    atLeast(w.wordsN, listed);
    atLeast(w.blockIndex, listed);
    atLeast(w.blocksU, listed * 8);
    atLeast(w.blocksN, listed * 8);
    size_t m = 0, blocks = 0;
    int lastBlock = -1;
    if (denseBlocks) {
        // A cover that touches most blocks: every block, made in one
        // straight pass.
        blocks = static_cast<size_t>(wordCount + 7) / 8;
        atLeast(w.blocksU, blocks * 8);
        atLeast(w.blocksN, blocks * 8);
        atLeast(w.blockIndex, blocks);
        BothWide(coverWords, u, n, static_cast<size_t>(wordCount), w.blocksU.data(), w.blocksN.data());
        for (size_t b = 0; b < blocks; ++b)
            w.blockIndex[b] = static_cast<int>(b);
    }
    if (!wide) {
        // Every word listed as it is (kept in locals: the buffers' stores
        // could otherwise alias their own pointers).
        int* const index = w.wordIndexU.data();
        ExampleSet::Word* const wordsU = w.wordsU.data();
        ExampleSet::Word* const wordsN = w.wordsN.data();
        for (const int word : words) {
            const ExampleSet::Word x = coverWords[word] & u[word];
            const ExampleSet::Word y = coverWords[word] & n[word];
            index[m] = word;
            wordsU[m] = x;
            wordsN[m] = y;
            m += (x | y) != 0;
        }
    } else {
        // Every word lies in a block of eight.
        for (const int word : words) {
            const ExampleSet::Word x = coverWords[word] & u[word];
            const ExampleSet::Word y = coverWords[word] & n[word];
            if ((x | y) == 0)
                continue;
            if ((word >> 3) != lastBlock) {
                lastBlock = word >> 3;
                w.blockIndex[blocks] = lastBlock;
                std::fill_n(w.blocksU.begin() + static_cast<std::ptrdiff_t>(blocks * 8), 8, ExampleSet::Word(0));
                std::fill_n(w.blocksN.begin() + static_cast<std::ptrdiff_t>(blocks * 8), 8, ExampleSet::Word(0));
                ++blocks;
            }
            w.blocksU[(blocks - 1) * 8 + static_cast<size_t>(word & 7)] = x;
            w.blocksN[(blocks - 1) * 8 + static_cast<size_t>(word & 7)] = y;
        }
    }
    // Selectors on dense columns without unknown values are counted several
    // at a time in one pass over the words; a negation is the rest of an
    // equality.
    constexpr int kGroupMost = 8;
    const int kGroup = wide ? 8 : 4;
    int group[kGroupMost];
    bool negatedIn[kGroupMost];
    const ExampleSet::Word* sets[kGroupMost];
    int countU[kGroupMost], countN[kGroupMost];
    const auto flush = [&](int size) {
        if (size == 0)
            return;
        for (int g = 0; g < size; g += 4)
            CountGroup(w.wordsU.data(), w.wordsN.data(), w.wordIndexU.data(), m, sets + g, std::min(size - g, 4),
                       countU + g, countN + g);
        if (blocks > 0) {
            int blockU[kGroupMost] = {}, blockN[kGroupMost] = {};
            CountGroupWide(w.blocksU.data(), w.blocksN.data(), w.blockIndex.data(), blocks, static_cast<size_t>(wordCount), sets,
                           size, blockU, blockN);
            for (int g = 0; g < size; ++g) {
                countU[g] += blockU[g];
                countN[g] += blockN[g];
            }
        }
        for (int g = 0; g < size; ++g) {
            const int c = group[g];
            const bool negated = negatedIn[g];
            const int p = negated ? pu - countU[g] : countU[g];
            const int q = negated ? pn - countN[g] : countN[g];
            candPos_[static_cast<size_t>(c)] = p;
            candNeg_[static_cast<size_t>(c)] = q;
            evaluated_[static_cast<size_t>(c)] = 1;
            Rank(w, p, q);
        }
    };
    if (wide && CountMemberWide(w, i, blocks))
        return;
    int size = 0;
    for (size_t r = 0; r < live.size(); ++r) {
        const Request& x = live[r];
        const int c = x.candidate;
        // The ranking may have risen since the request was listed.
        if (r > 0 && RankedOut(w, x, i))
            continue;
        if (const ExampleSet::Word* set = EqualWords(x.column, std::abs(x.entry))) {
            sets[size] = set;
            negatedIn[size] = x.entry < 0;
            group[size++] = c;
            if (size == kGroup) {
                flush(size);
                size = 0;
            }
            continue;
        }
        int p = 0, q = 0;
        index_.CountWith(cover, x.column, x.entry, uncovered_, negative_, p, q, &StarWords(i));
        candPos_[static_cast<size_t>(c)] = p;
        candNeg_[static_cast<size_t>(c)] = q;
        evaluated_[static_cast<size_t>(c)] = 1;
        Rank(w, p, q);
    }
    flush(size);
}

bool AqSearch::CountMemberWide(StepPart& w, int i, size_t blocks)
{
    const std::vector<Request>& live = w.live;
    const ExampleSet& cover = starCover_[static_cast<size_t>(i)];
    const size_t wordCount = static_cast<size_t>(cover.wordCount());
    const int pu = starPos_[static_cast<size_t>(i)];
    const int pn = starNeg_[static_cast<size_t>(i)];
    // Counting in two rounds pays where a complex has many candidates, so
    // that most of them meet a ranking that has risen.
    if (live.size() < kManyCandidates)
        return false;
    // The blocks that hold an uncovered positive, and those that hold a
    // negative, each packed; per negative block, the negatives before it.
    w.uPacked.resize(blocks * 8);
    w.nPacked.resize(blocks * 8);
    w.uIndex.resize(blocks);
    w.nIndex.resize(blocks);
    w.nBefore.resize(blocks + 1);
    size_t uBlocks = 0, nBlocks = 0;
    PackBlocks(w.blocksU.data(), w.blocksN.data(), w.blockIndex.data(), blocks, w.uPacked.data(), w.uIndex.data(), uBlocks,
               w.nPacked.data(), w.nIndex.data(), w.nBefore.data(), nBlocks);

    // First the exact positives of every candidate (few blocks once most
    // positives are covered); then the negatives, stretch by stretch of
    // blocks, for the candidates that the positives leave in the running,
    // each dropped once its negatives so far rank it out.
    w.dense.clear();
    for (size_t r = 0; r < live.size(); ++r) {
        const Request& x = live[r];
        // The ranking may have risen since the request was listed.
        if (r > 0 && RankedOut(w, x, i))
            continue;
        if (const ExampleSet::Word* set = EqualWords(x.column, std::abs(x.entry))) {
            w.dense.push_back({&x, set, 0});
            continue;
        }
        int p = 0, q = 0;
        index_.CountWith(cover, x.column, x.entry, uncovered_, negative_, p, q, &StarWords(i));
        candPos_[static_cast<size_t>(x.candidate)] = p;
        candNeg_[static_cast<size_t>(x.candidate)] = q;
        evaluated_[static_cast<size_t>(x.candidate)] = 1;
        Rank(w, p, q);
    }
    constexpr int kGroup = 8;
    const ExampleSet::Word* sets[kGroup];
    int counts[kGroup] = {};
    for (size_t g0 = 0; g0 < w.dense.size(); g0 += kGroup) {
        const int size = static_cast<int>(std::min<size_t>(kGroup, w.dense.size() - g0));
        for (int g = 0; g < size; ++g)
            sets[g] = w.dense[g0 + static_cast<size_t>(g)].set;
        CountOneGroupWide(w.uPacked.data(), w.uIndex.data(), uBlocks, wordCount, sets, size, counts);
        for (int g = 0; g < size; ++g) {
            DenseRequest& e = w.dense[g0 + static_cast<size_t>(g)];
            e.pos = e.request->entry < 0 ? pu - counts[g] : counts[g];
        }
    }
    int group[kGroup];
    int equalNeg[kGroup];
    const auto flush = [&](int size) {
        for (int g = 0; g < size; ++g) {
            sets[g] = w.dense[static_cast<size_t>(group[g])].set;
            equalNeg[g] = 0;
        }
        int alive = size;
        for (size_t from = 0, stretch = 16; from < nBlocks && alive > 0; stretch *= 2) {
            const size_t to = std::min(nBlocks, from + stretch);
            CountOneGroupWide(w.nPacked.data() + from * 8, w.nIndex.data() + from, to - from, wordCount, sets, alive,
                              counts);
            for (int g = 0; g < alive; ++g)
                equalNeg[g] += counts[g];
            from = to;
            if (from == nBlocks)
                break;
            // The candidate's negatives among the blocks counted so far.
            int kept = 0;
            for (int g = 0; g < alive; ++g) {
                const DenseRequest& e = w.dense[static_cast<size_t>(group[g])];
                const int negSoFar = e.request->entry < 0 ? w.nBefore[from] - equalNeg[g] : equalNeg[g];
                if (Below(w, e.pos, negSoFar))
                    continue;
                group[kept] = group[g];
                sets[kept] = sets[g];
                equalNeg[kept] = equalNeg[g];
                ++kept;
            }
            alive = kept;
        }
        for (int g = 0; g < alive; ++g) {
            const DenseRequest& e = w.dense[static_cast<size_t>(group[g])];
            const int c = e.request->candidate;
            const int q = e.request->entry < 0 ? pn - equalNeg[g] : equalNeg[g];
            candPos_[static_cast<size_t>(c)] = e.pos;
            candNeg_[static_cast<size_t>(c)] = q;
            evaluated_[static_cast<size_t>(c)] = 1;
            Rank(w, e.pos, q);
        }
    };
    int size = 0;
    for (size_t k = 0; k < w.dense.size(); ++k) {
        const DenseRequest& e = w.dense[k];
        if (e.request->negatives >= 0) {
            // Its negatives are known already.
            const int c = e.request->candidate;
            candPos_[static_cast<size_t>(c)] = e.pos;
            candNeg_[static_cast<size_t>(c)] = e.request->negatives;
            evaluated_[static_cast<size_t>(c)] = 1;
            Rank(w, e.pos, e.request->negatives);
            continue;
        }
        // The exact positives bound the candidate more tightly than its request did.
        if (Below(w, e.pos, pn - e.request->negativesWithout))
            continue;
        group[size++] = static_cast<int>(k);
        if (size == kGroup) {
            flush(size);
            size = 0;
        }
    }
    if (size > 0)
        flush(size);
    return true;
}

void AqSearch::Advance(const int* d, int seed, bool& stop)
{
    const int n = star_.size();
    const int* s = table_.row(seed);
    const size_t columns = static_cast<size_t>(columns_);
    withD_.resize(columns);
    withoutD_.resize(columns);
    withSeed_.resize(columns);
    withoutSeed_.resize(columns);
    uncoveredCount_ = UncoveredCount();
    for (int a = 0; a < columns_; ++a) {
        if (a == decision_ || d[a] == 0)
            continue;
        const size_t k = static_cast<size_t>(a);
        withD_[k] = PositivesWith(a, d[a]);
        withoutD_[k] = negativeCount_ - NegativesWith(a, d[a]);
        withSeed_[k] = PositivesWith(a, s[a]);
        withoutSeed_[k] = negativeCount_ - NegativesWith(a, s[a]);
    }
    // The candidates in SpecializeStar's order, described rather than made.
    cand_.clear();
    for (int i = 0; i < n; ++i)
        cand_.push_back({i, -1, 0, kCopy});
    candStart_.resize(columns);
    skipCount_.resize(columns);
    for (int a = 0; a < columns_; ++a) {
        if (a == decision_ || d[a] == 0)
            continue;
        candStart_[static_cast<size_t>(a)] = static_cast<int>(cand_.size());
        int skipped = 0;
        for (int i = 0; i < n; ++i) {
            const int entry = star_.row(i)[a];
            if (entry == d[a]) {
                ++skipped;
                continue;
            }
            const int next = entry < 0 && d[a] < 0 ? s[a] : d[a];
            // A new selector, or a negation replaced by a value it allows:
            // either way the parent's coverage narrowed by the new entry.
            const bool narrow = entry == 0 || (entry < 0 && next > 0 && next != -entry);
            cand_.push_back({i, a, next, narrow ? kNarrow : kOther});
        }
        skipCount_[static_cast<size_t>(a)] = skipped;
    }
    starSingle_.assign(static_cast<size_t>(n), -1);
    twinParent_.assign(columns, -1);
    for (int i = 0; i < n; ++i) {
        const int* row = star_.row(i);
        const int single = OnlySelector(row, columns_, decision_);
        if (single < 0)
            continue;
        starSingle_[static_cast<size_t>(i)] = single;
        int& twin = twinParent_[static_cast<size_t>(single)];
        if (twin < 0 && row[single] == d[single])
            twin = i;
    }
    memberDone_.assign(static_cast<size_t>(n), 0);
    others_.clear();
    d_ = d;
    const int count = static_cast<int>(cand_.size());
    candPos_.assign(static_cast<size_t>(count), 0);
    candNeg_.assign(static_cast<size_t>(count), 0);
    evaluated_.assign(static_cast<size_t>(count), 0);
    ResetRanking(parts_[0], std::min(maxStar_, count));
    for (int i = 0; i < n; ++i) {
        candPos_[static_cast<size_t>(i)] = starPos_[static_cast<size_t>(i)];
        candNeg_[static_cast<size_t>(i)] = starNeg_[static_cast<size_t>(i)];
        evaluated_[static_cast<size_t>(i)] = 1;
        Rank(parts_[0], starPos_[static_cast<size_t>(i)], starNeg_[static_cast<size_t>(i)]);
    }
    if (static_cast<int>(memberRequests_.size()) < n)
        memberRequests_.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        memberRequests_[static_cast<size_t>(i)].clear();
    for (int c = n; c < count; ++c) {
        const Candidate& x = cand_[static_cast<size_t>(c)];
        if (x.kind == kNarrow) {
            const size_t a = static_cast<size_t>(x.column);
            const bool own = x.entry != d[a];
            memberRequests_[static_cast<size_t>(x.parent)].push_back(
                {c, x.column, x.entry, own ? withSeed_[a] : withD_[a], own ? withoutSeed_[a] : withoutD_[a]});
            continue;
        }
        others_.push_back(c);
    }
    // The most promising complexes first, so that the ranking rises early
    // and rules out more of the rest.
    memberOrder_.resize(static_cast<size_t>(n));
    memberBound_.assign(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        memberOrder_[static_cast<size_t>(i)] = i;
        const int neg = starNeg_[static_cast<size_t>(i)];
        memberBound_[static_cast<size_t>(i)] =
            neg == 0 ? 1e300 : static_cast<double>(starPos_[static_cast<size_t>(i)]) / neg;
    }
    std::stable_sort(memberOrder_.begin(), memberOrder_.end(), [this](int a, int b) {
        return memberBound_[static_cast<size_t>(a)] > memberBound_[static_cast<size_t>(b)];
    });
    // The other candidates last, when the ranking is at its highest.
    CountStep();

    // The candidates not counted rank below the new star's last place, so
    // choosing among the counted ones, in their order, gives the same star.
    // Every counted candidate is ranked, so the places are as many as the
    // ranking holds, and one that ranks below its worst is not chosen either.
    std::vector<int>& counted = live_;
    counted.clear();
    // (The parts may have grown in number: the first is taken afresh.)
    const StepPart& main = parts_[0];
    const bool full = main.topPlaces > 0 && static_cast<int>(main.top.size()) == main.topPlaces;
    for (int c = 0; c < count; ++c) {
        if (!evaluated_[static_cast<size_t>(c)])
            continue;
        const int p = candPos_[static_cast<size_t>(c)], q = candNeg_[static_cast<size_t>(c)];
        if (full && Above(main.top.front().clean, main.top.front().value, q == 0,
                          q == 0 ? static_cast<double>(p) : static_cast<double>(p) / q))
            continue;
        counted.push_back(c);
    }
    std::vector<int> pos(counted.size()), neg(counted.size());
    for (size_t k = 0; k < counted.size(); ++k) {
        pos[k] = candPos_[static_cast<size_t>(counted[k])];
        neg[k] = candNeg_[static_cast<size_t>(counted[k])];
    }
    std::vector<int> chosen = ChooseStar(pos, neg, maxStar_, stop);
    for (int& k : chosen)
        k = counted[static_cast<size_t>(k)];
    InstallStar(chosen, stop);
}

namespace {

// A star step's complexes are counted on several threads when their
// candidates' counting is estimated to take at least this many word
// visits (about three tenths of a millisecond); a smaller step costs less
// than handing it out.
std::atomic<double>& ShareVisits()
{
    static std::atomic<double> visits{1e5};
    return visits;
}

}  // namespace

double AqSearch::SetShareThreshold(double visits)
{
    return ShareVisits().exchange(visits, std::memory_order_relaxed);
}

void AqSearch::CountStep()
{
    const int n = star_.size();
    const size_t threads = std::min(static_cast<size_t>(WorkerThreads()), static_cast<size_t>(n));
    bool share = false;
    if (threads > 1) {
        // Each narrowing candidate visits about as many words as its
        // parent's uncovered positives and negatives fill, each other one
        // every word.
        const double words = uncovered_.wordCount();
        double visits = static_cast<double>(others_.size()) * words;
        for (int i = 0; i < n; ++i) {
            const size_t k = static_cast<size_t>(i);
            visits += static_cast<double>(memberRequests_[k].size()) *
                      std::min(words, static_cast<double>(starPos_[k] + starNeg_[k]));
        }
        share = visits >= ShareVisits().load(std::memory_order_relaxed);
    }
    if (!share) {
        for (int i : memberOrder_) {
            CountMember(parts_[0], i, memberRequests_[static_cast<size_t>(i)]);
            memberDone_[static_cast<size_t>(i)] = 1;
        }
        for (int c : others_)
            CountOther(parts_[0], c);
        return;
    }
    // The complexes are handed out in order to the threads that come; each
    // ranks what it counts on its own, starting from the ranking so far. A
    // candidate left out by a part's ranking ranks below the step's last
    // place too, so the rankings joined give the step's ranking, and the
    // candidates counted hold every one that the new star takes: the star
    // is the same however the complexes were shared out.
    if (parts_.size() < threads)
        parts_.resize(threads);
    for (size_t t = 1; t < threads; ++t) {
        parts_[t].top = parts_[0].top;
        parts_[t].topPlaces = parts_[0].topPlaces;
        for (RankKey& key : parts_[t].top)
            key.inherited = true;
    }
    // The star's complexes first, then the other candidates, one after the
    // other as a thread asks for its next piece.
    std::atomic<size_t> next{0};
    const size_t pieces = static_cast<size_t>(n) + others_.size();
    ParallelFor(
        threads,
        [&](size_t t) {
            StepPart& w = parts_[t];
            for (;;) {
                const size_t k = next.fetch_add(1, std::memory_order_relaxed);
                if (k >= pieces)
                    return;
                if (k >= static_cast<size_t>(n)) {
                    CountOther(w, others_[k - static_cast<size_t>(n)]);
                    continue;
                }
                const int i = memberOrder_[k];
                CountMember(w, i, memberRequests_[static_cast<size_t>(i)]);
                std::atomic_ref<char>(memberDone_[static_cast<size_t>(i)]).store(1, std::memory_order_release);
            }
        },
        1, static_cast<int>(threads));
    for (size_t t = 1; t < threads; ++t)
        for (const RankKey& key : parts_[t].top)
            if (!key.inherited)  // the first part holds these already
                Rank(parts_[0], key.pos, key.neg);
}

void AqSearch::InstallStar(const std::vector<int>& chosen, bool stop)
{
    // Once stop is set only the first complex survives the cut, so the
    // others need neither coverage nor dropping.
    const size_t count = stop ? std::min<size_t>(chosen.size(), 1) : chosen.size();
    ComplexList next(columns_);
    // The covers of the old star serve again as buffers for the new one.
    std::vector<ExampleSet>& covers = spareCovers_;
    std::vector<std::vector<int>>& words = spareWords_;
    if (covers.size() < count)
        covers.resize(count);
    if (words.size() < count)
        words.resize(count);
    std::vector<char> made(count, 0), kept(count, 0);
    std::vector<int> nextPos(count), nextNeg(count);
    for (size_t k = 0; k < count; ++k) {
        const Candidate& x = cand_[static_cast<size_t>(chosen[k])];
        const size_t p = static_cast<size_t>(x.parent);
        const int r = next.push_back(star_.row(x.parent));
        if (x.kind == kCopy) {
            kept[k] = 1;
        } else {
            next.row(r)[x.column] = x.entry;
            if (x.kind == kNarrow)
                made[k] = index_.Narrowed(starCover_[p], x.column, x.entry, covers[k],
                                          starWordsMade_[p] ? &starWords_[p] : nullptr, &words[k]);
            else
                index_.Cover(next.row(r), covers[k]);
        }
        nextPos[k] = candPos_[static_cast<size_t>(chosen[k])];
        nextNeg[k] = candNeg_[static_cast<size_t>(chosen[k])];
    }
    // A star complex is chosen unchanged at most once: it hands over its
    // cover and word list once every narrowed cover is made from them.
    for (size_t k = 0; k < count; ++k) {
        if (!kept[k])
            continue;
        const size_t p = static_cast<size_t>(cand_[static_cast<size_t>(chosen[k])].parent);
        std::swap(covers[k], starCover_[p]);
        std::swap(words[k], starWords_[p]);
        made[k] = starWordsMade_[p];
    }
    // Dropping conditions twice drops nothing more, so a complex kept from a
    // star that was already dropped stays as it is; dropping leaves the
    // cover as it was.
    if (options_.dropDuringGeneration) {
        for (size_t k = 0; k < count; ++k)
            if (!(kept[k] && starDropped_))
                index_.DropConditions(next.row(static_cast<int>(k)), &covers[k]);
    }
    starDropped_ = options_.dropDuringGeneration;
    star_ = std::move(next);
    // The buffers swap roles: the old star's covers (and any beyond the
    // new star's size) wait as spares for the next step.
    std::swap(starCover_, covers);
    std::swap(starWords_, words);
    starWordsMade_ = std::move(made);
    starPos_ = std::move(nextPos);
    starNeg_ = std::move(nextNeg);
}

bool AqSearch::LearnComplex(int seed, int firstNegative, std::vector<int>& complex)
{
    complex.assign(static_cast<size_t>(columns_), 0);
    stopped_ = false;
    if (firstNegative < 0) {
        // Nothing to tell apart: the seed itself, every column a selector.
        const int* s = table_.row(seed);
        for (int a = 0; a < columns_; ++a)
            complex[static_cast<size_t>(a)] = a == decision_ ? 0 : s[a];
        return true;
    }
    std::vector<int> d(static_cast<size_t>(columns_));
    DifferenceVector(seed, firstNegative, true, d.data());
    ComplexList star(columns_);
    for (int a = 0; a < columns_; ++a) {
        if (d[static_cast<size_t>(a)] == 0)
            continue;
        const int k = star.push_zero();
        star.row(k)[a] = d[static_cast<size_t>(a)];
    }
    SetStar(star);

    // The loop's whole state is the star, the cursor, the negatives met and
    // the stop flag (the met set only grows, so its size names it); the
    // same state met twice means the loop would repeat for ever.
    struct State {
        std::vector<int> star;
        int cursor, met;
        bool stop;
    };
    std::vector<State> states;
    std::unordered_multimap<uint64_t, size_t> seen;
    std::vector<int> metList;
    std::vector<char>& met = met_;
    met.resize(static_cast<size_t>(examples_), 0);
    int cursor = firstNegative;
    bool stop = false;
    bool endless = false;
    int neg = FindCoveredNegative(cursor);
    int steps = 0;
    while (neg >= 0) {
        if (progress_ && (++steps & 63) == 0 && progress_->StopRequested()) {
            stopped_ = true;
            break;
        }
        // The states kept are those since the met set last grew (earlier
        // ones hold fewer negatives met, so none of them can come again).
        // A step that meets a new negative leaves them all behind, its own
        // state included, so it neither needs nor keeps any.
        const bool metBefore = met[static_cast<size_t>(neg)] != 0;
        if (!states.empty() || metBefore) {
            const std::vector<int>& cells = star_.cells();
            uint64_t h = HashInts(cells.data(), cells.size(), 1469598103934665603ull);
            const int meta[3] = {cursor, static_cast<int>(metList.size()), stop ? 1 : 0};
            h = HashInts(meta, 3, h);
            auto range = seen.equal_range(h);
            for (auto it = range.first; it != range.second && !endless; ++it) {
                const State& s = states[it->second];
                endless = s.cursor == cursor && s.met == static_cast<int>(metList.size()) && s.stop == stop &&
                          s.star == cells;
            }
            if (endless)
                break;
            if (metBefore) {
                seen.emplace(h, states.size());
                states.push_back({cells, cursor, static_cast<int>(metList.size()), stop});
            }
        }
        if (!metBefore) {
            seen.clear();
            states.clear();
            met[static_cast<size_t>(neg)] = 1;
            metList.push_back(neg);
        }
        DifferenceVector(seed, neg, !metBefore, d.data());
        Advance(d.data(), seed, stop);
        neg = FindCoveredNegative(cursor);
    }
    for (int k : metList)
        met[static_cast<size_t>(k)] = 0;
    if (endless)
        return false;
    if (!star_.empty())
        std::copy(star_.row(0), star_.row(0) + columns_, complex.begin());
    return true;
}

void DropInsignificantRules(RuleList& rules, const Dataset& data, double confidence)
{
    const double threshold = ChiSquareQuantile(confidence, 1);
    const std::vector<int> classCounts = ClassCounts(data);
    RuleList kept(rules.columns());
    for (int i = 0; i < rules.size(); ++i) {
        const int decision = rules.row(i)[data.decisionColumn()];
        const int ofDecision = decision > 0 && decision < static_cast<int>(classCounts.size())
                                   ? classCounts[static_cast<size_t>(decision)]
                                   : 0;
        const int strength = rules.strengths[static_cast<size_t>(i)];
        const int spread = rules.spreads[static_cast<size_t>(i)];
        if (LikelihoodRatio({strength, spread - strength}, {ofDecision, data.rows() - ofDecision}) > threshold)
            kept.push_back(rules.row(i), strength, spread, rules.conditionCounts[static_cast<size_t>(i)]);
    }
    rules = std::move(kept);
}

// The rules as LearnAq returns them: through the noise filter when it is on.
static RuleList Filtered(RuleList rules, const Dataset& data, const TableOptions& options)
{
    if (options.learners.aqRuleSignificance > 0)
        DropInsignificantRules(rules, data, options.learners.aqRuleSignificance);
    return rules;
}

namespace {

// How the rules of one concept ended.
enum class ConceptEnd { Done, Endless, Stopped };

// The rules of concept decision, appended to rules. afterSeed hears, after
// every rule, the positives covered so far in this concept, and answers
// false when the learning must stop.
template <class AfterSeed>
ConceptEnd LearnConcept(AqSearch& search, int decision, RuleList& rules, const TableOptions& options,
                        AfterSeed&& afterSeed)
{
    std::vector<int> complex;
    search.StartConcept(decision);
    const int firstNegative = search.FirstNegative();
    const int positives = search.UncoveredCount();
    for (int seed = search.NextSeed(); seed >= 0; seed = search.NextSeed()) {
        const bool finished = search.LearnComplex(seed, firstNegative, complex);
        if (search.stopped())
            return ConceptEnd::Stopped;
        if (!finished)
            return ConceptEnd::Endless;
        search.CoverPositives(complex.data());
        if (!search.covered(seed)) {
            // Only a seed with unknown values (which the learning frame
            // refuses) can escape its own complex; never pick it again.
            search.MarkCovered(seed);
        }
        StoreLearnedRule(rules, complex.data(), decision, search.index(), options);
        if (!afterSeed(positives - search.UncoveredCount()))
            return ConceptEnd::Stopped;
    }
    return ConceptEnd::Done;
}

// The concepts learned side by side. Each concept starts from clean flags
// and reads only the table, so each is learned into its own list and the
// lists are joined in concept order, as one run after the other makes them.
//
// A progress hook may only be called from the calling thread, so the
// workers never call it: each concept keeps a log of the moments at which a
// run of its own would have reported or asked about a stop, and the calling
// thread, between pieces of its own work and after it, replays the logs in
// concept order against the hook. The hook thus hears exactly what a run on
// one thread tells it, and a stop it asks for at any of those moments ends
// the run there, as it would on one thread; the workers read the stop as an
// atomic flag.
class ConceptRun {
public:
    ConceptRun(const Dataset& data, const TableOptions& options, Progress* progress)
        : table_(data),
          rows_(std::make_shared<const std::vector<int>>(data.RowCodes())),
          options_(options),
          progress_(progress),
          meter_(progress, data.rows()),
          concepts_(std::max(data.decisionValueCount(), 0)),
          logs_(static_cast<size_t>(concepts_))
    {
        // The larger concepts first, so that the last to finish is a small one.
        std::vector<int> sizes(static_cast<size_t>(concepts_) + 1, 0);
        for (int k = 0; k < data.rows(); ++k) {
            const int j = data.code(k, data.decisionColumn());
            if (j >= 1 && j <= concepts_)
                ++sizes[static_cast<size_t>(j)];
        }
        for (int c = 0; c < concepts_; ++c) {
            order_.push_back(c + 1);
            logs_[static_cast<size_t>(c)].positives = sizes[static_cast<size_t>(c) + 1];
            logs_[static_cast<size_t>(c)].rules = RuleList(data.columns());
        }
        std::stable_sort(order_.begin(), order_.end(), [&sizes](int a, int b) {
            return sizes[static_cast<size_t>(a)] > sizes[static_cast<size_t>(b)];
        });
    }

    RuleList Run(MessageSink& sink)
    {
        caller_ = std::this_thread::get_id();
        const size_t threads = std::min<size_t>(static_cast<size_t>(WorkerThreads()), static_cast<size_t>(concepts_));
        ParallelFor(threads, [this](size_t) { Work(); });

        RuleList rules(table_.columns());
        if (outcome_ == Outcome::Stopped) {
            progress_->MarkStopped();
            return rules;
        }
        for (int c = 0; c < concepts_; ++c) {
            const Log& log = logs_[static_cast<size_t>(c)];
            const RuleList& part = log.rules;
            for (int i = 0; i < part.size(); ++i)
                rules.push_back(part.row(i), part.strengths[static_cast<size_t>(i)], part.spreads[static_cast<size_t>(i)],
                                part.conditionCounts[static_cast<size_t>(i)]);
            if (log.end == ConceptEnd::Endless) {
                sink.warning(StringText(msg::kEndlessLoop));
                return Filtered(std::move(rules), table_, options_);
            }
        }
        meter_.Finish();
        return Filtered(std::move(rules), table_, options_);
    }

private:
    static constexpr int kPoll = -1;  // a log entry: the search asked whether to stop
    enum class Outcome { Running, Finished, Stopped, Endless };

    struct Log {
        RuleList rules;
        int positives = 0;
        // kPoll, or the positives covered after a rule; appended by the
        // worker, read by the calling thread under lock_.
        std::vector<int> entries;
        bool ended = false;
        ConceptEnd end = ConceptEnd::Done;
    };

    // The hook a worker's search sees: it logs each stop question and
    // answers with the shared flag; on the calling thread it also replays.
    class Recorder final : public Progress {
    public:
        Recorder(ConceptRun& run, int slot, bool caller) : run_(run), slot_(slot), caller_(caller) {}
        void Report(std::int64_t, std::int64_t, const std::string&) override {}
        bool StopRequested() const override
        {
            run_.Append(slot_, kPoll);
            if (caller_)
                run_.Replay();
            return run_.stop_.load(std::memory_order_relaxed);
        }

    private:
        ConceptRun& run_;
        int slot_;
        bool caller_;
    };

    bool hooked() const { return progress_ != nullptr; }

    void Append(int slot, int entry)
    {
        if (!hooked())
            return;
        {
            std::lock_guard<std::mutex> hold(lock_);
            logs_[static_cast<size_t>(slot)].entries.push_back(entry);
            ++version_;
        }
        changed_.notify_all();
    }

    void End(int slot, ConceptEnd end)
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            Log& log = logs_[static_cast<size_t>(slot)];
            log.end = end;
            log.ended = true;
            ++version_;
        }
        changed_.notify_all();
    }

    std::unique_ptr<AqSearch> TakeSearch()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (!idle_.empty()) {
                std::unique_ptr<AqSearch> search = std::move(idle_.back());
                idle_.pop_back();
                return search;
            }
        }
        return std::make_unique<AqSearch>(table_, rows_, options_);
    }

    void Work()
    {
        const bool caller = hooked() && std::this_thread::get_id() == caller_;
        if (caller) {
            {
                std::lock_guard<std::mutex> hold(lock_);
                callerArrived_ = true;
            }
            changed_.notify_all();
        }
        for (;;) {
            if (stop_.load(std::memory_order_relaxed))
                break;
            const int q = next_.fetch_add(1, std::memory_order_relaxed);
            if (q >= concepts_)
                break;
            const int decision = order_[static_cast<size_t>(q)];
            const int slot = decision - 1;
            // A search (and its index) is reused by the next concept on any thread.
            std::unique_ptr<AqSearch> search = TakeSearch();
            Recorder recorder(*this, slot, caller);
            search->setProgress(hooked() ? &recorder : nullptr);
            ConceptEnd end = ConceptEnd::Stopped;
            try {
                end = LearnConcept(*search, decision, logs_[static_cast<size_t>(slot)].rules, options_,
                                   [this, slot, caller](int covered) {
                                       Append(slot, covered);
                                       if (caller)
                                           Replay();
                                       return !stop_.load(std::memory_order_relaxed);
                                   });
            } catch (...) {
                stop_.store(true, std::memory_order_relaxed);
                End(slot, ConceptEnd::Stopped);
                throw;
            }
            End(slot, end);
            search->setProgress(nullptr);
            std::lock_guard<std::mutex> hold(lock_);
            idle_.push_back(std::move(search));
        }
        if (!hooked())
            return;
        if (caller) {
            // The calling thread's own concepts are done: it replays the
            // others' logs as they grow, until the outcome is known.
            for (;;) {
                const std::uint64_t seen = version_.load();
                if (Replay())
                    break;
                std::unique_lock<std::mutex> hold(lock_);
                changed_.wait(hold, [&] { return version_.load() != seen; });
            }
            return;
        }
        // The calling thread must find a part of the work left to take it
        // to the replay, so no worker takes a second part before it came.
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return callerArrived_; });
    }

    // Replays the logged moments not replayed yet, in concept order; true
    // once the outcome is known.
    bool Replay()
    {
        while (outcome_ == Outcome::Running) {
            if (head_ == concepts_) {
                outcome_ = Outcome::Finished;
                break;
            }
            if (!phaseShown_) {
                phaseShown_ = true;
                if (!meter_.Phase(doneBefore_, Format("concept %d of %d", head_ + 1, concepts_))) {
                    Stop(Outcome::Stopped);
                    break;
                }
            }
            Log& log = logs_[static_cast<size_t>(head_)];
            bool ended = false;
            ConceptEnd end = ConceptEnd::Done;
            {
                std::lock_guard<std::mutex> hold(lock_);
                pending_.assign(log.entries.begin() + static_cast<std::ptrdiff_t>(read_), log.entries.end());
                read_ = log.entries.size();
                ended = log.ended;
                end = log.end;
            }
            for (int entry : pending_) {
                const bool goOn = entry == kPoll ? !progress_->StopRequested() : meter_.Step(doneBefore_ + entry);
                if (!goOn) {
                    Stop(Outcome::Stopped);
                    return true;
                }
            }
            if (!ended)
                return false;
            if (end != ConceptEnd::Done) {
                Stop(end == ConceptEnd::Endless ? Outcome::Endless : Outcome::Stopped);
                break;
            }
            doneBefore_ += log.positives;
            ++head_;
            read_ = 0;
            phaseShown_ = false;
        }
        return true;
    }

    // The run ends with outcome; the workers still busy leave their concepts.
    void Stop(Outcome outcome)
    {
        outcome_ = outcome;
        stop_.store(true, std::memory_order_relaxed);
    }

    const Dataset& table_;
    const std::shared_ptr<const std::vector<int>> rows_;  // its codes row after row, for every search
    const TableOptions& options_;
    Progress* progress_;
    ProgressMeter meter_;
    const int concepts_;
    std::vector<int> order_;
    std::vector<Log> logs_;
    std::atomic<int> next_{0};
    std::atomic<bool> stop_{false};
    std::thread::id caller_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::atomic<std::uint64_t> version_{0};
    bool callerArrived_ = false;
    std::vector<std::unique_ptr<AqSearch>> idle_;

    // The replay, on the calling thread only.
    Outcome outcome_ = Outcome::Running;
    int head_ = 0;          // the concept being replayed (0-based)
    size_t read_ = 0;       // its entries replayed so far
    bool phaseShown_ = false;
    std::int64_t doneBefore_ = 0;
    std::vector<int> pending_;
};

}  // namespace

RuleList LearnAq(const Dataset& data, const TableOptions& options, MessageSink& sink, Progress* progress)
{
    RuleList rules(data.columns());
    if (data.columns() <= 0 || data.rows() <= 0)
        return rules;
    const int concepts = std::max(data.decisionValueCount(), 0);
    if (concepts > 1 && WorkerThreads() > 1)
        return ConceptRun(data, options, progress).Run(sink);

    ProgressMeter meter(progress, data.rows());
    const auto stop = [&data, progress]() {
        if (progress)
            progress->MarkStopped();
        return RuleList(data.columns());
    };
    AqSearch search(data, options);
    search.setProgress(progress);
    // Work done: the positive examples covered, concept after concept.
    std::int64_t doneBefore = 0;
    for (int decision = 1; decision <= concepts; ++decision) {
        if (meter.active()) {
            search.StartConcept(decision);
            if (!meter.Phase(doneBefore, Format("concept %d of %d", decision, concepts)))
                return stop();
        }
        const ConceptEnd end = LearnConcept(search, decision, rules, options, [&](int covered) {
            return meter.Step(doneBefore + covered);
        });
        if (end == ConceptEnd::Stopped)
            return stop();
        if (end == ConceptEnd::Endless) {
            sink.warning(StringText(msg::kEndlessLoop));
            return Filtered(std::move(rules), data, options);
        }
        doneBefore += static_cast<std::int64_t>(search.index().decisionSet(decision).count());
    }
    meter.Finish();
    return Filtered(std::move(rules), data, options);
}

}  // namespace veltrane
