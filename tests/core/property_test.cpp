// Property tests of the core's fast paths: on seeded random tables, every
// count of the coverage engine, both learners, classification in both modes,
// dropping conditions, absorption and the consistency check are compared
// with the plain definitions they replace (plain_definitions.h, and the
// learners' reference in learn_reference.h). The fast side is reached only
// through engine_adapter.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine_adapter.h"
#include "veltrane/algorithms/cn2_standard.h"
#include "veltrane/algorithms/ripper.h"
#include "reference/cn2_standard_reference.h"
#include "reference/learn_reference.h"
#include "reference/ripper_reference.h"
#include "plain_definitions.h"
#include "property_harness.h"
#include "random_table.h"

using namespace veltrane;
using namespace veltrane::property;
using adapter::Complex;
using adapter::Members;

namespace {

// ---------------------------------------------------------------- texts

std::string SetText(const Members& m)
{
    // Lists the indices of the members in ascending order, at most 40 of them. With 45 members the
    // text shows the first 40 and then "... 45 in all".
    std::ostringstream out;
    int shown = 0, total = 0;
    out << "{";
    for (size_t k = 0; k < m.size(); ++k) {
        if (!m[k])
            continue;
        if (++total <= 40)
            out << (shown++ ? " " : "") << k;
    }
    if (total > 40)
        out << " ... " << total << " in all";
    out << "}";
    return out.str();
}

// Shows one selector code per column in column order, with 0 where the column has no selector.
std::string ComplexText(const Complex& c)
{
    std::ostringstream out;
    out << "[";
    for (size_t a = 0; a < c.size(); ++a)
        out << (a ? " " : "") << c[a];
    out << "]";
    return out.str();
}

std::string CountsText(const adapter::Counts& c) { return std::to_string(c.n1) + "/" + std::to_string(c.n2); }

// ---------------------------------------------------------------- drawing

bool LoadCase(const Case& c, dTable& t)
{
    // A grid that does not load, or that loads with no examples, is reported as false. Every check
    // below then returns an empty message, so such cases pass.
    return LoadGrid(c.grid, t) && t.exampleCount > 0;
}

int ValueCountOf(const dTable& t, int column) { return t.valueLists[static_cast<size_t>(column)].size(); }

// Gives every column index except the decision's, in ascending order. The result is empty for a
// table of the decision column alone.
std::vector<int> ConditionColumns(const dTable& t)
{
    std::vector<int> columns;
    for (int c = 0; c < t.attributeCount; ++c)
        if (c != t.decisionIndex)
            columns.push_back(c);
    return columns;
}

// A selector code for column: a value of the column, one beyond its list,
// or the code of "?" when the list holds one (no example has that code);
// negated half of the time.
int RandomCode(Rng& rng, const dTable& t, int column)
{
    // Uniform's upper bound is inclusive here, as its uses with `size - 1` show. So the two codes
    // above `values` name no listed value.
    const int values = ValueCountOf(t, column);
    int v = Uniform(rng, 1, values + 2);
    if (Chance(rng, 0.1)) {
        // A positive result from find is taken as the code of "?". Anything else leaves the drawn
        // code.
        const int unknown = t.valueLists[static_cast<size_t>(column)].find("?");
        if (unknown > 0)
            v = unknown;
    }
    return Chance(rng, 0.5) ? v : -v;
}

// A complex of a few selectors; drawn from an example it covers that example
// unless a selector is negated.
Complex RandomComplex(Rng& rng, const dTable& t, bool decisionToo = false)
{
    // Zero at a column means the complex has no selector there. A column can be drawn twice, and
    // then the later code wins.
    Complex c(static_cast<size_t>(t.attributeCount), 0);
    const std::vector<int> columns = ConditionColumns(t);
    if (columns.empty())
        return c;
    const int k = Uniform(rng, 0, t.exampleCount - 1);
    const bool fromExample = Chance(rng, 0.7);
    // Most complexes get up to 4 selectors. One in five may get up to 12, capped by the number of
    // condition columns.
    const int selectors = Uniform(rng, 0, std::min<int>(static_cast<int>(columns.size()), Chance(rng, 0.8) ? 4 : 12));
    for (int s = 0; s < selectors; ++s) {
        const int a = columns[static_cast<size_t>(Uniform(rng, 0, static_cast<int>(columns.size()) - 1))];
        int code = RandomCode(rng, t, a);
        // A zero code in the example is an unknown value (see HasUnknown), so such cells fall back
        // to the random code.
        if (fromExample && t.code(k, a) != 0)
            code = Chance(rng, 0.8) ? t.code(k, a) : -(t.code(k, a) % ValueCountOf(t, a) + 1);
        c[static_cast<size_t>(a)] = code;
    }
    if (decisionToo && Chance(rng, 0.3))
        c[static_cast<size_t>(t.decisionIndex)] = Uniform(rng, 1, std::max(1, t.decisionValueCount));
    return c;
}

// A set of examples: empty, full, of any density, held in one or two words
// of 64 examples (a small coverage in a large table), or a coverage.
Members RandomSet(Rng& rng, const dTable& t)
{
    const size_t n = static_cast<size_t>(t.exampleCount);
    Members m(n, 0);
    // Seven equally likely draws: empty (0), full (1), a random density (2 and 3, twice as often),
    // one or two 64-example words (4), or the cover of a random complex (5 and 6).
    switch (Uniform(rng, 0, 6)) {
    case 0:
        break;
    case 1:
        std::fill(m.begin(), m.end(), 1);
        break;
    case 2:
    case 3: {
        const double p = std::uniform_real_distribution<double>(0, 1)(rng);
        for (char& x : m)
            x = Chance(rng, p) ? 1 : 0;
        break;
    }
    case 4: {
        // Words round up. With 200 examples there are 4 words, and word 3 spans examples 192 to
        // 255, of which only 192 to 199 exist, hence the `k < n` test.
        const int words = static_cast<int>((n + 63) / 64);
        for (int w = Uniform(rng, 1, 2); w > 0; --w) {
            const int word = Uniform(rng, 0, words - 1);
            for (int b = 0; b < 64; ++b) {
                const size_t k = static_cast<size_t>(word) * 64 + static_cast<size_t>(b);
                if (k < n && Chance(rng, 0.5))
                    m[k] = 1;
            }
        }
        break;
    }
    default:
        m = plain::CoverOf(t, RandomComplex(rng, t));
        break;
    }
    return m;
}

Members Complement(Members m)
{
    for (char& x : m)
        x = x ? 0 : 1;
    return m;
}

// A set to count within: a random set, a decision's examples, or the
// examples outside a decision.
Members RandomMask(Rng& rng, const dTable& t)
{
    // Half the masks are random sets. The rest are the examples of one decision value, or their
    // complement in equal measure.
    if (Chance(rng, 0.5))
        return RandomSet(rng, t);
    Members m(static_cast<size_t>(t.exampleCount), 0);
    const int j = Uniform(rng, 1, std::max(1, t.decisionValueCount));
    for (int k = 0; k < t.exampleCount; ++k)
        m[static_cast<size_t>(k)] = t.code(k, t.decisionIndex) == j ? 1 : 0;
    return Chance(rng, 0.5) ? m : Complement(m);
}

Case TableCase(Rng& rng, const TableShape& shape)
{
    Case c;
    c.grid = RandomGrid(rng, shape);
    return c;
}

// ---------------------------------------------------------------- tallies

// How often the checks met the situations the fast paths treat apart, so
// that a generator drifting away from them is noticed.
struct Tally {
    // One global tally serves both tests that use it, and each test reads only its own fields. The
    // counts only grow, so the thresholds checked later are lower bounds.
    int negatedManyValued = 0;  // "not v" on a column of more than 64 values
    int listedWithUnknowns = 0; // ... on 129 or more examples, a base in few words, the column with unknowns
    int drops = 0;
};
Tally tally;

bool HasUnknown(const dTable& t, int column)
{
    // A code of 0 stands for an unknown value.
    for (int k = 0; k < t.exampleCount; ++k)
        if (t.code(k, column) == 0)
            return true;
    return false;
}

}  // namespace

// ======================================================= the coverage engine

TEST(Property, CoverageEngineCountsAgreeWithCovers)
{
    TableShape shape;
    const int cases = CheckProperty(
        "CoverageEngineCountsAgreeWithCovers", 150, [&](std::uint64_t, Rng& rng) { return TableCase(rng, shape); },
        [](const Case& c, Rng& rng) -> std::string {
            dTable t;
            // Unloadable grids count as passing (see LoadCase).
            if (!LoadCase(c, t))
                return "";
            const adapter::Engine engine(t);
            std::ostringstream why;
            for (int i = 0; i < 12; ++i) {
                // Each case checks 12 random complexes, decision selectors included, against the
                // plain cover.
                const Complex complex = RandomComplex(rng, t, true);
                const Members want = plain::CoverOf(t, complex);
                const Members got = engine.Cover(complex);
                if (got != want) {
                    why << "Cover of " << ComplexText(complex) << ": engine " << SetText(got) << ", Covers "
                        << SetText(want);
                    return why.str();
                }
            }
            // The range runs from 0 to one past the last decision value. Both ends must come out
            // empty: 0 because of the `j > 0` term, even for examples whose decision is unknown,
            // and the top value because no example has it.
            for (int j = 0; j <= t.decisionValueCount + 1; ++j) {
                Members want(static_cast<size_t>(t.exampleCount), 0);
                for (int k = 0; k < t.exampleCount; ++k)
                    want[static_cast<size_t>(k)] = t.code(k, t.decisionIndex) == j && j > 0;
                if (engine.DecisionSet(j) != want) {
                    why << "decision set " << j << ": engine " << SetText(engine.DecisionSet(j)) << ", table "
                        << SetText(want);
                    return why.str();
                }
            }
            const std::vector<int> columns = ConditionColumns(t);
            // With 129 examples there are 3 words of 64, which is the smallest size the
            // listedWithUnknowns tally accepts.
            const int words = (t.exampleCount + 63) / 64;
            for (int i = 0; i < 40 && !columns.empty(); ++i) {
                const int column = columns[static_cast<size_t>(Uniform(rng, 0, static_cast<int>(columns.size()) - 1))];
                const int code = Chance(rng, 0.1) ? 0 : RandomCode(rng, t, column);
                const Members base = RandomSet(rng, t), m1 = RandomMask(rng, t), m2 = RandomMask(rng, t);
                const bool listWords = Chance(rng, 0.7);
                const adapter::Counts want = plain::CountWith(t, base, column, code, m1, m2);
                const adapter::Counts got = engine.CountWith(base, column, code, m1, m2, listWords);
                if (got != want) {
                    why << "CountWith column " << column << " (" << ValueCountOf(t, column) << " values) code " << code
                        << (listWords ? " with" : " without") << " the word list, base " << SetText(base) << ", m1 "
                        << SetText(m1) << ", m2 " << SetText(m2) << ": engine " << CountsText(got) << ", Covers "
                        << CountsText(want);
                    return why.str();
                }
                // Only negated codes on columns of more than 64 values count here. The
                // listed-words situation also needs at least 3 words, the word list in use, a base
                // touching fewer than half of the words, and unknowns in the column.
                if (code < 0 && ValueCountOf(t, column) > 64) {
                    ++tally.negatedManyValued;
                    // nonEmptyWords of a set with itself gives the number of 64-example words
                    // holding any member of base.
                    const int used = static_cast<int>(plain::FactsOf(base, base).nonEmptyWords.size());
                    if (t.exampleCount >= 129 && listWords && used * 2 < words && HasUnknown(t, column))
                        ++tally.listedWithUnknowns;
                }
                // Restrict and CountBoth are checked on the same draws as CountWith, so all three
                // see the same base and masks.
                const Members restricted = engine.Restrict(base, column, code);
                if (restricted != plain::Restrict(t, base, column, code)) {
                    why << "Restrict of " << SetText(base) << " by column " << column << " code " << code << ": engine "
                        << SetText(restricted) << ", Covers " << SetText(plain::Restrict(t, base, column, code));
                    return why.str();
                }
                const adapter::Counts both = engine.CountBoth(base, m1, m2);
                const adapter::Counts bothWant = plain::CountWith(t, base, column, 0, m1, m2);
                if (both != bothWant) {
                    why << "CountBoth of " << SetText(base) << ", m1 " << SetText(m1) << ", m2 " << SetText(m2)
                        << ": engine " << CountsText(both) << ", plain " << CountsText(bothWant);
                    return why.str();
                }
            }
            // Three pairs of sets compare every fact the adapter derives from two sets with the
            // plain ones.
            for (int i = 0; i < 3; ++i) {
                const Members a = RandomSet(rng, t), b = RandomSet(rng, t);
                if (adapter::FactsOf(a, b) != plain::FactsOf(a, b)) {
                    why << "set operations on " << SetText(a) << " and " << SetText(b) << " differ from the plain ones";
                    return why.str();
                }
            }
            return "";
        });
    // The tally is checked only when the full count of cases ran without a failure. A replay of
    // one seed through VELTRANE_SEED, or a failing run, skips it.
    if (!HasFailure() && cases >= 150) {
        // The situations of the many-valued columns' own counting were met.
        EXPECT_GT(tally.negatedManyValued, 100);
        EXPECT_GT(tally.listedWithUnknowns, 10);
    }
}

// ================================================= simplification of rules

TEST(Property, DroppingConditionsKeepsTheCoverage)
{
    TableShape shape;
    // The cell cap keeps the plain DropConditions affordable over 10 rules a case.
    shape.maxCells = 60000;
    const int cases = CheckProperty(
        "DroppingConditionsKeepsTheCoverage", 120, [&](std::uint64_t, Rng& rng) { return TableCase(rng, shape); },
        [](const Case& c, Rng& rng) -> std::string {
            dTable t;
            if (!LoadCase(c, t))
                return "";
            const adapter::Engine engine(t);
            for (int i = 0; i < 10; ++i) {
                const Complex rule = RandomComplex(rng, t, true);
                Complex want = rule;
                const int wantCount = plain::DropConditions(want, t);
                Complex command = rule, onSets = rule, onSetsWithCover = rule;
                // Three fast paths start from the same rule: the adapter's command and the
                // engine's method without and with the given coverage. Each must give the
                // definition's complex and condition count exactly.
                const int commandCount = adapter::DropConditions(command, t);
                const int setsCount = engine.DropConditions(onSets, false);
                const int coverCount = engine.DropConditions(onSetsWithCover, true);
                std::ostringstream why;
                auto differs = [&](const char* which, const Complex& got, int count) {
                    if (got == want && count == wantCount)
                        return false;
                    why << which << " turns " << ComplexText(rule) << " into " << ComplexText(got) << " (" << count
                        << " conditions); by definition " << ComplexText(want) << " (" << wantCount << ")";
                    return true;
                };
                // The || chain reports only the first path that differs.
                if (differs("DropConditions", command, commandCount) ||
                    differs("the engine's DropConditions", onSets, setsCount) ||
                    differs("the engine's DropConditions given the coverage", onSetsWithCover, coverCount))
                    return why.str();
                // The bool adds 1 when the definition removed at least one condition. The test
                // needs more than 50 such rules over the run.
                tally.drops += wantCount < ConditionCount(rule.data(), t.attributeCount, t.decisionIndex);
            }
            return "";
        });
    if (!HasFailure() && cases >= 120) {
        EXPECT_GT(tally.drops, 50);
    }
}

namespace {

// Rules that generalise, specialise, repeat and negate one another, so that
// many pairs cover each other.
std::vector<adapter::CodedRule> RandomRuleList(Rng& rng, const dTable& t)
{
    std::vector<adapter::CodedRule> rules;
    // Most lists hold up to 12 rules. One in five may hold up to 60, so that long lists also meet
    // absorption.
    const int n = Uniform(rng, 1, Chance(rng, 0.8) ? 12 : 60);
    const std::vector<int> columns = ConditionColumns(t);
    for (int i = 0; i < n; ++i) {
        Complex rule;
        // The first rule is always fresh. Each later one is fresh or derived from a random earlier
        // rule.
        const int kind = rules.empty() ? 0 : Uniform(rng, 0, 5);
        if (kind == 0 || columns.empty()) {
            rule = RandomComplex(rng, t);
        } else {
            rule = rules[static_cast<size_t>(Uniform(rng, 0, static_cast<int>(rules.size()) - 1))].rule;
            const int a = columns[static_cast<size_t>(Uniform(rng, 0, static_cast<int>(columns.size()) - 1))];
            if (kind == 1)
                rule[static_cast<size_t>(a)] = 0;  // more general
            else if (kind == 2)
                rule[static_cast<size_t>(a)] = RandomCode(rng, t, a);  // more special or another value
            else if (kind == 3 && rule[static_cast<size_t>(a)] > 0)
                rule[static_cast<size_t>(a)] = -(rule[static_cast<size_t>(a)] % ValueCountOf(t, a) + 1);
            else if (kind == 4)
                std::fill(rule.begin(), rule.end(), 0);  // ( TRUE )
            // kind 5 repeats the rule, maybe with another decision
        }
        // The decision is always drawn afresh, so copies and ( TRUE ) rules may conclude any
        // decision.
        rule[static_cast<size_t>(t.decisionIndex)] = Uniform(rng, 1, std::max(1, t.decisionValueCount));
        const int strength = Uniform(rng, 0, 20);
        // Spread is never below strength, and the stored condition count is the true count or one
        // more.
        rules.push_back({rule, strength, strength + Uniform(rng, 0, 5),
                         ConditionCount(rule.data(), t.attributeCount, t.decisionIndex) + Uniform(rng, 0, 1)});
    }
    return rules;
}

// Shows each rule as its complex, strength, spread and condition count, in the order Absorb
// received them.
std::string RuleListText(const std::vector<adapter::CodedRule>& rules)
{
    std::string text;
    for (const auto& r : rules)
        text += "  " + ComplexText(r.rule) + " " + std::to_string(r.strength) + " " + std::to_string(r.spread) + " " +
                std::to_string(r.conditions) + "\n";
    return text;
}

}  // namespace

TEST(Property, AbsorptionKeepsTheMostGeneralRules)
{
    TableShape shape;
    shape.maxCells = 20000;
    CheckProperty(
        "AbsorptionKeepsTheMostGeneralRules", 200, [&](std::uint64_t, Rng& rng) { return TableCase(rng, shape); },
        [](const Case& c, Rng& rng) -> std::string {
            dTable t;
            if (!LoadCase(c, t))
                return "";
            for (int i = 0; i < 6; ++i) {
                const std::vector<adapter::CodedRule> rules = RandomRuleList(rng, t);
                const bool protectLast = Chance(rng, 0.5);
                // Each case runs 6 lists, protecting the last rule in about half of them. The kept
                // lists must match in content and order.
                const auto got = adapter::Absorb(rules, t, protectLast);
                const auto want = plain::Absorb(rules, t, protectLast);
                if (got != want)
                    return std::string("Absorb") + (protectLast ? " with the last rule protected" : "") + " of\n" +
                           RuleListText(rules) + "keeps\n" + RuleListText(got) + "but by definition\n" +
                           RuleListText(want);
            }
            return "";
        });
}

TEST(Property, ConsistencyCheckFindsThePairsOfItsDefinition)
{
    TableShape shape;
    shape.maxCells = 40000;
    shape.maxExamples = 1500;
    shape.maxColumns = 40;
    // Unknown decisions and a high conflict share give the check many pairs to find.
    shape.unknownDecisions = true;
    shape.conflicts = 0.4;
    CheckProperty(
        "ConsistencyCheckFindsThePairsOfItsDefinition", 150,
        [&](std::uint64_t, Rng& rng) { return TableCase(rng, shape); },
        [](const Case& c, Rng&) -> std::string {
            dTable t;
            if (!LoadCase(c, t))
                return "";
            // The adapter gets its own copy, so t reaches the definition as it was loaded,
            // whatever the adapter does with its table.
            dTable checked = t;
            std::string kept;
            const adapter::Conflicts got = adapter::CheckConsistency(checked, &kept);
            const adapter::Conflicts want = plain::CheckConsistency(t);
            std::ostringstream why;
            if (got.pairs != want.pairs) {
                why << "the check reports " << got.pairs.size() << " pairs, the definition " << want.pairs.size();
                // Walks both pair lists to the first place where they differ, showing "none" where
                // one list has already ended.
                for (size_t p = 0; p < std::max(got.pairs.size(), want.pairs.size()); ++p) {
                    auto at = [&](const std::vector<std::pair<int, int>>& v) {
                        return p < v.size() ? std::to_string(v[p].first) + "-" + std::to_string(v[p].second)
                                            : std::string("none");
                    };
                    if (p >= got.pairs.size() || p >= want.pairs.size() || got.pairs[p] != want.pairs[p]) {
                        why << "; first difference at place " << p << ": " << at(got.pairs) << " against "
                            << at(want.pairs) << " (examples counted from 0)";
                        break;
                    }
                }
                return why.str();
            }
            // The pairs already agree here, so any remaining difference lies in the rest of the
            // Conflicts value.
            if (got != want)
                return "the pairs agree but the marks or the inconsistent flag do not";
            // What is left after removing the conflicts is consistent.
            if (std::count(got.marks.begin(), got.marks.end(), 0) > 0) {
                dTable rest;
                RecordingSink sink;
                // The kept text must load, hold exactly the unmarked examples and contain no
                // conflicting pair of its own.
                if (!rest.LoadTable(kept, sink))
                    return "the conflict-free text does not load: " + kept.substr(0, 200);
                if (rest.exampleCount != std::count(got.marks.begin(), got.marks.end(), 0))
                    return "the conflict-free text holds " + std::to_string(rest.exampleCount) + " examples";
                if (!plain::CheckConsistency(rest).pairs.empty())
                    return "the conflict-free text still has conflicts";
            }
            return "";
        });
}

// ======================================================= classification

namespace {

// A rule set for the table's columns: conditions taken from an example (so
// that rules cover something), negated values, values and attributes the
// table lacks, decisions the table lacks; default rules when ordered.
std::vector<std::string> RandomRuleLines(Rng& rng, const dTable& t, bool withDefaultRules)
{
    std::vector<std::string> lines;
    const std::vector<int> columns = ConditionColumns(t);
    // Most rule sets hold up to 15 lines. Three in ten may hold up to 60.
    const int n = Uniform(rng, 1, Chance(rng, 0.7) ? 15 : 60);
    const std::string& decisionName = t.attributeNames[static_cast<size_t>(t.decisionIndex)];
    for (int i = 0; i < n; ++i) {
        // Each line borrows the values of one random example k, so most of its conditions cover at
        // least that example.
        const int k = Uniform(rng, 0, t.exampleCount - 1);
        std::string line;
        // Default rules appear only when asked for. A line becomes one when there are no condition
        // columns, at an 8% chance, or as the last line at an even chance.
        const bool isDefault = withDefaultRules && (columns.empty() || Chance(rng, 0.08) || (i == n - 1 && Chance(rng, 0.5)));
        if (isDefault) {
            line = "( TRUE ) ";
        } else {
            // Mostly distinct columns; now and then one named twice, or the
            // decision column, or an attribute the table lacks.
            std::vector<int> chosen = columns;
            std::shuffle(chosen.begin(), chosen.end(), rng);
            // Between 1 and 4 distinct condition columns are kept from a random order.
            chosen.resize(std::min<size_t>(chosen.size(), static_cast<size_t>(Uniform(rng, 1, 4))));
            if (chosen.empty() || Chance(rng, 0.05))
                chosen.push_back(Chance(rng, 0.5) || chosen.empty() ? t.decisionIndex : chosen.front());
            for (size_t s = 0; s < chosen.size(); ++s) {
                const int a = chosen[s];
                std::string attribute = t.attributeNames[static_cast<size_t>(a)];
                if (Chance(rng, 0.03))
                    attribute = "nosuch";
                std::string value(plain::ValueTextOf(t, k, a));
                const int values = ValueCountOf(t, a);
                // An empty text, such as an unknown cell, is replaced by a listed value, or now
                // and then by "zz".
                if (value.empty() || Chance(rng, 0.2))
                    value = Chance(rng, 0.1) ? "zz" : t.valueLists[static_cast<size_t>(a)][Uniform(rng, 0, values - 1)];
                if (Chance(rng, 0.25))
                    value = "~" + value;
                line += (s ? "^ ( " : "( ") + attribute + ", " + value + " ) ";
            }
        }
        std::string decision(plain::ValueTextOf(t, k, t.decisionIndex));
        // The decision is the example's own in most lines. Otherwise it is a listed decision, or
        // now and then "newclass".
        if (decision.empty() || Chance(rng, 0.3))
            decision = Chance(rng, 0.1) ? "newclass"
                                        : t.valueLists[static_cast<size_t>(t.decisionIndex)][Uniform(
                                              rng, 0, ValueCountOf(t, t.decisionIndex) - 1)];
        const int strength = Uniform(rng, 0, t.exampleCount);
        // Strength runs from 0 to the example count. Spread is usually strength plus up to 10, but
        // 0 in one line of ten.
        const int spread = Chance(rng, 0.1) ? 0 : strength + Uniform(rng, 0, 10);
        line += "-> ( " + decisionName + ", " + decision + " ) " + std::to_string(strength) + " " + std::to_string(spread);
        lines.push_back(line);
    }
    return lines;
}

// Shows the decision, the score and each covering rule as its index with "+" or "-" by the sign of
// its value.
std::string ClassifiedText(const adapter::Classified& e)
{
    std::ostringstream out;
    out << "decision \"" << e.decision << "\", score " << e.score << ", covering rules";
    for (auto [rule, value] : e.cells)
        out << " " << rule << (value > 0 ? "+" : "-");
    return out.str();
}

std::string CompareClassification(const Case& c, Rng& rng, bool unordered)
{
    dTable t;
    if (!LoadCase(c, t))
        return "";
    RuleSet rules;
    NullSink sink;
    // A rule text that fails to load counts as passing, just like an unloadable table.
    if (!rules.Load(c.RuleText(), sink))
        return "";
    CheckerOptions o;
    o.treatAsUnordered = unordered;
    // The options come from the check's Rng, so the seed and the case together fix them, also
    // while shrinking.
    o.allowDefaultRule = Chance(rng, 0.7);
    const VoteFormula formulas[] = {VoteFormula::Strength, VoteFormula::SpecificityStrength,
                                    VoteFormula::SpecificityStrengthPerSpread};
    o.voteFormula = formulas[Uniform(rng, 0, 2)];
    adapter::Outcome gotOutcome, wantOutcome;
    const auto got = adapter::Classify(rules, t, o, &gotOutcome);
    const auto want = plain::Classify(rules, t, o, &wantOutcome);
    const std::string mode = unordered ? std::string("unordered, vote ") + VoteFormulaText(o.voteFormula)
                                       : std::string("ordered, default rule ") + (o.allowDefaultRule ? "allowed" : "not allowed");
    // Per-example results are compared first, and the first differing example is reported. The
    // outcome counts are compared only when every example agrees.
    for (int k = 0; k < t.exampleCount; ++k)
        if (got[static_cast<size_t>(k)] != want[static_cast<size_t>(k)])
            return "classification (" + mode + ") of example " + std::to_string(k) + ": " +
                   ClassifiedText(got[static_cast<size_t>(k)]) + "; example by example: " +
                   ClassifiedText(want[static_cast<size_t>(k)]);
    if (gotOutcome != wantOutcome)
        return "the report's counts (" + mode + ") differ: correct " + std::to_string(gotOutcome.correct) + " against " +
               std::to_string(wantOutcome.correct) + ", missed " + std::to_string(gotOutcome.missed) + " against " +
               std::to_string(wantOutcome.missed);
    return "";
}

Case ClassificationCase(Rng& rng, bool unordered)
{
    TableShape shape;
    shape.maxCells = 60000;
    shape.unknownDecisions = true;
    Case c;
    c.grid = RandomGrid(rng, shape);
    dTable t;
    if (LoadCase(c, t))
        c.rules = RandomRuleLines(rng, t, !unordered);
    return c;
}

}  // namespace

TEST(Property, OrderedClassificationAgreesWithThePlainLoop)
{
    CheckProperty(
        "OrderedClassificationAgreesWithThePlainLoop", 150,
        [](std::uint64_t, Rng& rng) { return ClassificationCase(rng, false); },
        [](const Case& c, Rng& rng) { return CompareClassification(c, rng, false); });
}

TEST(Property, UnorderedClassificationAgreesWithThePlainLoop)
{
    CheckProperty(
        "UnorderedClassificationAgreesWithThePlainLoop", 150,
        [](std::uint64_t, Rng& rng) { return ClassificationCase(rng, true); },
        [](const Case& c, Rng& rng) { return CompareClassification(c, rng, true); });
}

// ============================================================ the learners

namespace {

std::string CompareRules(const reference::Rules& got, const reference::Rules& want)
{
    std::ostringstream why;
    // A mismatch of the endless flag is noted but does not stop the comparison, so the rules are
    // still checked after it.
    if (got.endless != want.endless)
        why << "the endless loop is " << (got.endless ? "" : "not ") << "reported, the reference "
            << (want.endless ? "stops there" : "does not stop") << "; ";
    const size_t n = std::min(got.rows.size(), want.rows.size());
    // The first rule that differs in complex, strength or spread is reported. A difference in
    // length is reported only when the shared prefix agrees.
    for (size_t i = 0; i < n; ++i) {
        if (got.rows[i] != want.rows[i] || got.strengths[i] != want.strengths[i] || got.spreads[i] != want.spreads[i]) {
            why << "rule " << i << " is " << ComplexText(got.rows[i]) << " " << got.strengths[i] << " " << got.spreads[i]
                << ", the reference's " << ComplexText(want.rows[i]) << " " << want.strengths[i] << " "
                << want.spreads[i];
            return why.str();
        }
    }
    if (got.rows.size() != want.rows.size())
        why << got.rows.size() << " rules, the reference " << want.rows.size();
    return why.str();
}

std::string OptionsText(const TableOptions& o)
{
    std::ostringstream out;
    out << "maxStar " << o.maxStar << ", negation " << o.allowNegation << ", drop during " << o.dropDuringGeneration
        << ", drop after " << o.dropAfterGeneration << ", threshold " << o.significanceThreshold;
    return out.str();
}

// Removes the examples that take part in a conflict, as a user does before AQ.
void RemoveConflicts(Case& c)
{
    // Every example that takes part in a conflict is dropped, which keeps the grid rows of the
    // unmarked examples.
    dTable t;
    if (!LoadCase(c, t))
        return;
    const adapter::Conflicts conflicts = plain::CheckConsistency(t);
    if (!conflicts.inconsistent)
        return;
    std::vector<std::vector<std::string>> rows;
    for (int k = 0; k < t.exampleCount; ++k)
        if (!conflicts.marks[static_cast<size_t>(k)])
            rows.push_back(c.grid.rows[static_cast<size_t>(k)]);
    // When every example is in a conflict, the grid stays as it was.
    if (!rows.empty())
        c.grid.rows = std::move(rows);
}

// Small tables for the reference's sake; every tenth one with a column of
// more than 64 values; a few left inconsistent to reach the endless loop.
Case LearnerCase(Rng& rng, bool manyValues, int maxExamples, int maxColumns, bool keepConflicts)
{
    TableShape shape;
    shape.maxExamples = maxExamples;
    shape.maxColumns = maxColumns;
    // Many-valued cases allow up to 150 values in the drawn columns and also get an added column
    // named "wide".
    shape.maxValues = manyValues ? 150 : 6;
    shape.maxClasses = 4;
    // Learning refuses tables with unknown values; the reference CN2 does
    // not even end on some.
    shape.unknowns = false;
    if (manyValues)
        shape.minExamples = 100;
    Case c;
    c.grid = RandomGrid(rng, shape);
    if (manyValues) {
        // One column of many values at least.
        const int a = Uniform(rng, 0, c.grid.columns());
        Grid wide = c.grid;
        wide.names.insert(wide.names.begin() + a, "wide");
        // Inserting at or before the decision column moves the decision one place right.
        if (a <= wide.decision)
            ++wide.decision;
        // Each row gets one of `values` texts "w0", "w1" and so on. A column of at most `values`
        // distinct values results, depending on the draws.
        const int values = Uniform(rng, 65, 120);
        for (auto& row : wide.rows)
            row.insert(row.begin() + a, "w" + std::to_string(Uniform(rng, 0, values - 1)));
        c.grid = std::move(wide);
    }
    // Conflicts are kept only when asked for. The AQ tests ask for them on every fifth seed.
    if (!keepConflicts)
        RemoveConflicts(c);
    // Wide stars cost the reference dearly on larger tables.
    if (c.grid.examples() > 60)
        c.grid.maxStar = Uniform(rng, -1, 4);
    return c;
}

// CN2's reference weighs every candidate over every example: wide beams
// are kept to small tables.
Case Cn2Case(Rng& rng, bool manyValues)
{
    // Conflicts are always kept here. The maxStar drawn below replaces LearnerCase's for tables
    // above 20 examples.
    Case c = LearnerCase(rng, manyValues, manyValues ? 130 : 50, manyValues ? 3 : 6, true);
    if (c.grid.examples() > 20)
        c.grid.maxStar = Uniform(rng, -1, manyValues ? 2 : 4);
    return c;
}

TableOptions LearnerOptions(Rng& rng)
{
    TableOptions o;
    o.allowNegation = Chance(rng, 0.6);
    o.dropDuringGeneration = Chance(rng, 0.6);
    o.dropAfterGeneration = Chance(rng, 0.3);
    // The threshold is one of 0.1, 0.2, up to 1.0.
    o.significanceThreshold = 0.1 + 0.1 * Uniform(rng, 0, 9);
    return o;
}

std::string CompareAq(const Case& c, Rng& rng)
{
    dTable t;
    if (!LoadCase(c, t))
        return "";
    TableOptions o = LearnerOptions(rng);
    // maxStar comes from the grid rather than the Rng, so the shrunk case keeps it as drawn.
    o.maxStar = c.grid.maxStar;
    const std::string differences = CompareRules(adapter::LearnAq(t, o), reference::LearnAq(t, o));
    return differences.empty() ? "" : "AQ (" + OptionsText(o) + "): " + differences;
}

// A significance that a single selector of the table reaches, so that the
// threshold is now and then met exactly.
double SignificanceOfSomeSelector(Rng& rng, const dTable& t)
{
    const std::vector<int> columns = ConditionColumns(t);
    if (columns.empty())
        return 0.5;
    // Counts are indexed by decision code. Index 0 collects the examples whose decision is
    // unknown.
    std::vector<int> classCounts(static_cast<size_t>(t.decisionValueCount) + 1, 0);
    for (int k = 0; k < t.exampleCount; ++k)
        ++classCounts[static_cast<size_t>(t.code(k, t.decisionIndex))];
    const int a = columns[static_cast<size_t>(Uniform(rng, 0, static_cast<int>(columns.size()) - 1))];
    const int k = Uniform(rng, 0, t.exampleCount - 1);
    // The selector takes the value of a random example at a random condition column, so it covers
    // at least that example.
    return reference::SignificanceOf(t, plain::Selector(t, a, t.code(k, a)), classCounts);
}

std::string CompareCn2(const Case& c, Rng& rng)
{
    dTable t;
    if (!LoadCase(c, t))
        return "";
    TableOptions o = LearnerOptions(rng);
    o.maxStar = c.grid.maxStar;
    // In three cases of ten the threshold is set to a significance some selector reaches, so that
    // the threshold is met exactly.
    if (Chance(rng, 0.3))
        o.significanceThreshold = SignificanceOfSomeSelector(rng, t);
    const std::string differences = CompareRules(adapter::LearnCn2(t, o), reference::LearnCn2(t, o));
    return differences.empty() ? "" : "CN2 (" + OptionsText(o) + "): " + differences;
}

// The likelihood-ratio CN2 learns from unknown values and conflicts: some
// cells, decisions included, are made unknown.
Case Cn2StandardCase(Rng& rng, bool manyValues)
{
    Case c = Cn2Case(rng, manyValues);
    // Half the cases get unknown cells, each cell at an 8% chance, the decision column included.
    if (Chance(rng, 0.5))
        for (auto& row : c.grid.rows)
            for (auto& cell : row)
                if (Chance(rng, 0.08))
                    cell = "?";
    return c;
}

std::string CompareCn2Standard(const Case& c, Rng& rng)
{
    dTable t;
    if (!LoadCase(c, t))
        return "";
    TableOptions o;
    o.maxStar = c.grid.maxStar;
    // The significance level is one of five fixed values. Both the fast learner and the reference
    // get the same options.
    const double levels[] = {0.0, 0.5, 0.9, 0.95, 0.99};
    o.learners.cn2Significance = levels[Uniform(rng, 0, 4)];
    o.learners.negated = Chance(rng, 0.4);
    const bool unordered = Chance(rng, 0.5);
    const std::optional<RuleList> fast = LearnCn2Standard(Dataset::FromTable(t, Dataset::Facts::ofSource), o, unordered);
    // A learner that returns no rule list fails the case outright.
    if (!fast)
        return "the learner stopped";
    const std::string differences = CompareRules(adapter::FromRuleList(*fast, false),
                                                 reference::LearnCn2Standard(t, o, unordered));
    if (differences.empty())
        return "";
    std::ostringstream why;
    why << "standard CN2 (" << (unordered ? "unordered" : "ordered") << ", maxStar " << o.maxStar
        << ", significance " << o.learners.cn2Significance << ", negated " << o.learners.negated
        << "): " << differences;
    return why.str();
}

std::string CompareRipper(const Case& c, Rng& rng)
{
    dTable t;
    if (!LoadCase(c, t))
        return "";
    TableOptions o;
    o.maxStar = c.grid.maxStar;
    // The seed and the number of passes are drawn from small ranges, so the same settings recur
    // across cases.
    o.learners.ripperSeed = Uniform(rng, 0, 5);
    o.learners.ripperPasses = Uniform(rng, 0, 3);
    o.learners.negated = Chance(rng, 0.4);
    const std::optional<RuleList> fast = LearnRipper(Dataset::FromTable(t, Dataset::Facts::ofSource), o);
    if (!fast)
        return "the learner stopped";
    const std::string differences =
        CompareRules(adapter::FromRuleList(*fast, false), reference::LearnRipper(t, o));
    if (differences.empty())
        return "";
    std::ostringstream why;
    why << "RIPPER (seed " << o.learners.ripperSeed << ", passes " << o.learners.ripperPasses << ", negated "
        << o.learners.negated << "): " << differences;
    return why.str();
}

}  // namespace

TEST(Property, RipperAgreesWithTheReference)
{
    // RIPPER uses the same cases as the likelihood-ratio CN2, with unknown cells and conflicts
    // included.
    CheckProperty(
        "RipperAgreesWithTheReference", 200,
        [](std::uint64_t, Rng& rng) { return Cn2StandardCase(rng, false); }, CompareRipper);
}

TEST(Property, Cn2StandardAgreesWithTheReference)
{
    CheckProperty(
        "Cn2StandardAgreesWithTheReference", 300,
        [](std::uint64_t, Rng& rng) { return Cn2StandardCase(rng, false); }, CompareCn2Standard);
}

TEST(Property, Cn2StandardAgreesWithTheReferenceOnManyValuedColumns)
{
    CheckProperty(
        "Cn2StandardAgreesWithTheReferenceOnManyValuedColumns", 30,
        [](std::uint64_t, Rng& rng) { return Cn2StandardCase(rng, true); }, CompareCn2Standard);
}

TEST(Property, AqAgreesWithTheReference)
{
    // Every fifth seed keeps its conflicts, so AQ also meets inconsistent tables.
    CheckProperty(
        "AqAgreesWithTheReference", 300,
        [](std::uint64_t seed, Rng& rng) { return LearnerCase(rng, false, 160, 10, seed % 5 == 0); }, CompareAq);
}

TEST(Property, AqAgreesWithTheReferenceOnManyValuedColumns)
{
    // Fewer cases than the plain AQ test, on up to 260 examples and 5 drawn columns plus the wide
    // one.
    CheckProperty(
        "AqAgreesWithTheReferenceOnManyValuedColumns", 60,
        [](std::uint64_t seed, Rng& rng) { return LearnerCase(rng, true, 260, 5, seed % 5 == 0); }, CompareAq);
}

TEST(Property, Cn2AgreesWithTheReference)
{
    CheckProperty(
        "Cn2AgreesWithTheReference", 300,
        [](std::uint64_t, Rng& rng) { return Cn2Case(rng, false); }, CompareCn2);
}

TEST(Property, Cn2AgreesWithTheReferenceOnManyValuedColumns)
{
    CheckProperty(
        "Cn2AgreesWithTheReferenceOnManyValuedColumns", 30,
        [](std::uint64_t, Rng& rng) { return Cn2Case(rng, true); }, CompareCn2);
}
