// Bad input: valid tables and rule sets mutated at random (seeded, so every
// failure can be replayed) must load or be refused without crashing or
// hanging, and whatever loads must satisfy the model's invariants.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "veltrane/algorithms/consistency.h"
#include "veltrane/algorithms/simplify.h"
#include "veltrane/model/coded.h"

using namespace veltrane;

namespace {

// Seed tables cover CRLF and LF endings, comments before and between lines, unknowns written as
// "?", a decision column first or last, a repeated example, a token with a "!" inside it, and a
// whole table on one line.
const std::vector<std::string> kTables = {
    "! Weather\r\n< a a a a d > \r\n[ outlook temperature humidity windy play ]\r\n"
    "sunny hot high false no ;\r\nsunny hot high true no ;\r\novercast hot high false yes ;\r\n"
    "rain mild high false yes ;\r\nrain cool normal false yes ;\r\nrain cool normal true no ;\r\n"
    "overcast cool normal true yes ;\r\nsunny mild high false no ;\r\n",
    "< a x d A1 >\n[ size junk class colour ]\n! comment between\nbig 1 yes red ;\nsmall 2 no ? ;\n"
    "? 3 yes blue ;\nbig!glued\n4 5 no red ;\n",
    "< d a a >\r\n[ fruit colour size ]\r\ncherry red small ;\r\napple red small ;\r\nmelon green big ;\r\n"
    "apple red big ;\r\ngrape green small ;\r\ngrape green small ;\r\n",
    "< a d > [ x y ] 1 p ; 2 q ; 1 q ; ? p ; 3,4 ;",
};

// Seed rule sets cover header comments, a "( TRUE )" rule, rules with two, one or no trailing
// numbers, negated "~" values, a comment line among rules, and rules written without blanks.
const std::vector<std::string> kRuleSets = {
    "! Start Time: 10:00:00\r\n! Stop Time: 10:00:01\r\n"
    "( outlook, overcast ) -> ( play, yes ) 4 4 \r\n"
    "( outlook, sunny ) ^ ( humidity, high ) -> ( play, no ) 3 3 \r\n"
    "( outlook, rain ) ^ ( windy, true ) -> ( play, no ) 2 2 \r\n"
    "( TRUE ) -> ( play, yes ) 9 14 \r\n",
    "( outlook, ~sunny ) ^ ( windy, false ) -> ( play, yes ) 3 3 \r\n"
    "( humidity, high ) ^ ( temperature, hot ) -> ( play, no ) 2 2 \r\n"
    "( outlook, sunny ) ^ ( humidity, normal ) -> ( play, yes ) 1 1 \r\n",
    "(size,big)^(colour,red)->(class,yes)2 2\n! note\n(size,~big)->(class,no)1\n(TRUE)->(class,yes)",
};

// Characters that mean something to one of the two formats, and blanks.
const std::string kSpecial = "<>[];!,~()^-?xXdD \r\n\t\xFF";

// Makes 1 to 4 edits. Positions run from 0 to size inclusive, so an insert may land at the end,
// while overwrite, delete and duplicate do nothing when the position equals the size; on empty
// text only an insert changes it.
std::string Mutate(std::string text, std::mt19937& rng)
{
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
        const size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
        const char special = kSpecial[rng() % kSpecial.size()];
        switch (rng() % 6) {
        case 0:  // overwrite with a special character
            if (at < text.size())
                text[at] = special;
            break;
        case 1:  // insert a special character
            text.insert(at, 1, special);
            break;
        case 2:  // overwrite with any byte
            if (at < text.size())
                text[at] = static_cast<char>(rng() % 256);
            break;
        case 3:  // delete a run
            if (at < text.size())
                text.erase(at, 1 + rng() % 8);
            break;
        case 4:  // truncate
            // at never exceeds the size, so resize only shortens the text or leaves it as it is.
            text.resize(at);
            break;
        default:  // duplicate a run somewhere else
            if (at < text.size()) {
                // substr also stops at the end; the copy goes to a fresh random position, which
                // may be the end.
                std::string run = text.substr(at, 1 + rng() % 12);
                text.insert(rng() % (text.size() + 1), run);
            }
            break;
        }
    }
    return text;
}

// Aborts with the case number when one case runs for more than ten seconds.
class Watchdog {
public:
    // The thread checks every 50 ms. When the case number has not changed for more than ten
    // seconds it prints the number and aborts the whole run, because a case stuck in a loop never
    // returns to report a failure.
    Watchdog()
        : thread_([this] {
              // seen starts at -1 while current_ starts at 0, so the first check starts the timer
              // for case 0.
              int seen = -1;
              auto since = std::chrono::steady_clock::now();
              while (!stop_) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                  int now = current_;
                  if (now != seen) {
                      seen = now;
                      since = std::chrono::steady_clock::now();
                  } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(10)) {
                      std::fprintf(stderr, "mutation case %d hangs\n", now);
                      std::abort();
                  }
              }
          })
    {
    }
    ~Watchdog()
    {
        // stop_ has to be set before join, or the polling loop never ends and join waits forever.
        stop_ = true;
        thread_.join();
    }
    // Called at the start of each case; a new number restarts the ten-second timer.
    void at(int k) { current_ = k; }

private:
    std::atomic<int> current_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void CheckTableInvariants(const dTable& t, const std::string& input)
{
    // These are ASSERTs because the loops below index by these counts and would read out of range
    // if they failed.
    ASSERT_GE(t.attributeCount, 1) << input;
    ASSERT_GE(t.exampleCount, 1) << input;
    ASSERT_LT(t.decisionIndex, t.attributeCount) << input;
    ASSERT_GE(t.decisionIndex, 0) << input;
    ASSERT_EQ(t.attributeNames.size(), static_cast<size_t>(t.attributeCount)) << input;
    ASSERT_EQ(t.flagLetters.size(), static_cast<size_t>(t.attributeCount)) << input;
    ASSERT_EQ(t.valueLists.size(), static_cast<size_t>(t.attributeCount)) << input;
    // Examples are stored as one flat run of attributeCount codes per example.
    ASSERT_EQ(t.examples.size(), static_cast<size_t>(t.attributeCount) * static_cast<size_t>(t.exampleCount))
        << input;
    int total = 0;
    bool wide = false, unknown = false;
    for (int c = 0; c < t.attributeCount; ++c) {
        const ValueList& list = t.valueLists[static_cast<size_t>(c)];
        EXPECT_FALSE(t.attributeNames[static_cast<size_t>(c)].empty()) << input;
        total += list.size();
        wide = wide || list.size() > 2;
        for (const std::string& v : list.values()) {
            EXPECT_FALSE(v.empty()) << input;
            // The length of 6 keeps the NUL inside the set of forbidden characters, which a plain
            // C-string constructor would stop at; values may hold no blank, tab, CR, LF or NUL.
            EXPECT_EQ(v.find_first_of(std::string(" \t\r\n\0", 6)), std::string::npos) << input;
        }
        for (int k = 0; k < t.exampleCount; ++k) {
            int code = t.code(k, c);
            ASSERT_GE(code, 0) << input;
            // A code is 0 for unknown or 1 to the list size, so code 0 is what marks an unknown
            // below.
            ASSERT_LE(code, list.size()) << input;
            unknown = unknown || code == 0;
        }
    }
    // The stored summary fields must match what is recomputed: valueTotal sums the list sizes,
    // notBinary holds exactly when some column has more than two values, and hasUnknowns exactly
    // when some code is 0.
    EXPECT_EQ(t.valueTotal, total) << input;
    EXPECT_EQ(t.decisionValueCount, t.valueLists[static_cast<size_t>(t.decisionIndex)].size()) << input;
    EXPECT_EQ(t.notBinary, wide) << input;
    EXPECT_EQ(t.hasUnknowns, unknown) << input;
}

void CheckRuleInvariants(const RuleSet& r, const std::string& input)
{
    ASSERT_EQ(r.loadComplete, 1) << input;
    ASSERT_GE(r.ruleCount, 1) << input;
    ASSERT_EQ(r.conditions.size(), static_cast<size_t>(r.ruleCount)) << input;
    bool truePair = false;
    for (int i = 0; i < r.ruleCount; ++i) {
        const auto& conds = r.conditions[static_cast<size_t>(i)];
        // conditionCounts has to match the length of each rule's condition list, and no rule is
        // left without conditions.
        ASSERT_EQ(static_cast<int>(conds.size()), r.conditionCounts[static_cast<size_t>(i)]) << input;
        ASSERT_GE(conds.size(), 1u) << input;
        for (const avPair& p : conds) {
            // Loaded names and values are held to at most 255 characters.
            EXPECT_LE(p.attribute.size(), 255u) << input;
            EXPECT_LE(p.value.size(), 255u) << input;
            truePair = truePair || p.isTruePair();
        }
        const avPair& d = r.decisions[static_cast<size_t>(i)];
        EXPECT_FALSE(d.attribute.empty()) << input;
        EXPECT_FALSE(d.value.empty()) << input;
        EXPECT_GE(r.strengths[static_cast<size_t>(i)], 0) << input;
        EXPECT_GE(r.spreads[static_cast<size_t>(i)], 0) << input;
    }
    // A "( TRUE )" after the last rule is not loaded but still orders the set.
    if (truePair) {
        EXPECT_EQ(r.unordered, 0) << input;
    }
}

// Codes rules against a table and simplifies them; dropping conditions must
// keep each rule's coverage, absorption may only shrink the list.
void Combine(const dTable& t, const RuleSet& r, const std::string& input)
{
    // NullSink keeps coding and simplifying silent; a rule set that does not code against this
    // table skips the checks.
    NullSink quiet;
    RuleList coded;
    if (!CodeRules(coded, t, r, quiet))
        return;
    std::vector<int> before(static_cast<size_t>(t.exampleCount)), after(before.size());
    // For each coded rule, records which examples it covers before and after DropConditions. The
    // coverage has to match, and the returned count has to equal the conditions left.
    for (int k = 0; k < coded.size(); ++k) {
        int* rule = coded.row(k);
        for (int e = 0; e < t.exampleCount; ++e)
            before[static_cast<size_t>(e)] = Covers(rule, t.row(e), t.attributeCount, t.decisionIndex);
        int n = DropConditions(rule, t);
        EXPECT_EQ(n, ConditionCount(rule, t.attributeCount, t.decisionIndex)) << input;
        for (int e = 0; e < t.exampleCount; ++e)
            after[static_cast<size_t>(e)] = Covers(rule, t.row(e), t.attributeCount, t.decisionIndex);
        EXPECT_EQ(before, after) << input;
    }
    // Last-rule protection is asked for when the set is ordered (unordered is 0); absorbing never
    // lengthens the list.
    EXPECT_LE(Absorb(coded, t.decisionIndex, r.unordered == 0).size(), coded.size()) << input;
    // The results of both whole-set passes go unchecked here, except that the text written by
    // dropping conditions is read back below; each pass has to return within the watchdog limit.
    ApplyAbsorption(t, r, true, quiet);
    SimplifyResult s = ApplyDroppingConditions(t, r, quiet);
    // Table names and values may hold ")", which ends a name or value of a
    // rule set; other written rule sets read back.
    bool closing = false;
    for (int c = 0; c < t.attributeCount; ++c) {
        closing = closing || t.attributeNames[static_cast<size_t>(c)].find(')') != std::string::npos;
        for (const std::string& v : t.valueLists[static_cast<size_t>(c)].values())
            closing = closing || v.find(')') != std::string::npos;
    }
    if (s.produced && !closing) {
        RuleSet again;
        // The rewritten text has to load fully, which Load reports as 1; the written text is shown
        // on failure.
        EXPECT_EQ(again.Load(s.text, quiet), 1) << input << "\n--- wrote ---\n" << s.text;
    }
}

// A failure to load is flagged through EXPECT, but the table is returned anyway.
dTable Good(const std::string& text)
{
    dTable t;
    NullSink quiet;
    EXPECT_TRUE(t.LoadTable(text, quiet));
    return t;
}

}  // namespace

TEST(Mutation, TablesLoadOrAreRefused)
{
    // A fixed seed gives the same 3000 inputs on every run, so the case number the watchdog or a
    // failure reports is enough to replay it.
    std::mt19937 rng(20261215);
    Watchdog watchdog;
    RuleSet rules;
    NullSink quiet;
    // The weather rule set is combined with every loaded table; tables whose names it does not
    // match depend on CodeRules to refuse coding.
    ASSERT_EQ(rules.Load(kRuleSets[0], quiet), 1);
    int loaded = 0;
    for (int k = 0; k < 3000; ++k) {
        watchdog.at(k);
        // Cases cycle through the seed tables, k % 4.
        const std::string input = Mutate(kTables[static_cast<size_t>(k) % kTables.size()], rng);
        dTable t;
        RecordingSink sink;
        const bool ok = t.LoadTable(input, sink);
        // A refused table shows exactly one message and is left empty; a loaded one shows none.
        EXPECT_EQ(sink.shown.size(), ok ? 0u : 1u) << input;
        if (!ok) {
            EXPECT_TRUE(t.empty());
            continue;
        }
        ++loaded;
        CheckTableInvariants(t, input);
        // What is written reads back to the same text, unless a token took in
        // a "!" or "," as the first character after a comment inside it.
        const std::string written = t.TableText();
        bool glued = false;
        for (int c = 0; c < t.attributeCount; ++c) {
            glued = glued || t.attributeNames[static_cast<size_t>(c)].find_first_of("!,") != std::string::npos;
            for (const std::string& v : t.valueLists[static_cast<size_t>(c)].values())
                glued = glued || v.find_first_of("!,") != std::string::npos;
        }
        if (!glued) {
            // Writing has to be a fixed point: the written text reloads and writes the same text
            // again.
            dTable back;
            ASSERT_TRUE(back.LoadTable(written, quiet)) << input;
            EXPECT_EQ(back.TableText(), written) << input;
        }
        // These results are not checked; each call has to finish on every loaded table without
        // crashing or tripping the watchdog.
        CheckConsistency(t);
        std::string line;
        for (int e = 0; e < t.exampleCount; ++e)
            t.ExampleText(line, e, true, true);
        Combine(t, rules, input);
    }
    // The mutations must leave enough tables loadable to test something.
    EXPECT_GT(loaded, 300);
}

TEST(Mutation, RuleSetsLoadOrAreRefused)
{
    std::mt19937 rng(4242);
    Watchdog watchdog;
    // The rule sets combine with the weather table, except seed 2, which names size, colour and
    // class and goes to the second table.
    const dTable weather = Good(kTables[0]);
    const dTable sizes = Good(kTables[1]);
    NullSink quiet;
    int loaded = 0;
    for (int k = 0; k < 3000; ++k) {
        watchdog.at(k);
        const size_t seed = static_cast<size_t>(k) % kRuleSets.size();
        const std::string input = Mutate(kRuleSets[seed], rng);
        RuleSet r;
        RecordingSink sink;
        // A refused rule set keeps no rules, and its last message is an error; earlier messages
        // may be warnings.
        if (!r.Load(input, sink)) {
            EXPECT_EQ(r.ruleCount, 0) << input;
            ASSERT_FALSE(sink.shown.empty()) << input;
            EXPECT_EQ(sink.shown.back().kind, MessageKind::Error) << input;
            continue;
        }
        ++loaded;
        CheckRuleInvariants(r, input);
        // A rule set that loads may only have raised warnings.
        for (const auto& e : sink.shown)
            EXPECT_EQ(e.kind, MessageKind::Warning) << input;
        // The canonical text reads back to the same rules, unless a condition
        // has a name and no value (written without its comma) or a name or
        // value starting with a vertical tab or form feed (taken as blanks).
        std::string text, line;
        bool writable = true;
        for (int i = 0; i < r.ruleCount; ++i) {
            // The canonical text of the whole set is built rule by rule, and the checks below
            // decide whether it is expected to read back.
            r.RuleText(line, i, true, true);
            text += line;
            for (const avPair& p : r.conditions[static_cast<size_t>(i)]) {
                // Only a TRUE condition may have an empty value, since an empty value is written
                // without its comma.
                writable = writable && (!p.value.empty() || p.attribute == "TRUE");
                for (const std::string* s : {&p.attribute, &p.value})
                    writable = writable && (s->empty() || ((*s)[0] != '\v' && (*s)[0] != '\f'));
            }
            for (const std::string* s : {&r.decisions[static_cast<size_t>(i)].attribute,
                                         &r.decisions[static_cast<size_t>(i)].value})
                writable = writable && (*s)[0] != '\v' && (*s)[0] != '\f';
        }
        if (writable) {
            RuleSet back;
            // The rebuilt text of the reloaded rules has to equal the first text exactly.
            ASSERT_EQ(back.Load(text, quiet), 1) << input << "\n--- wrote ---\n" << text;
            std::string again;
            for (int i = 0; i < back.ruleCount; ++i) {
                back.RuleText(line, i, true, true);
                again += line;
            }
            EXPECT_EQ(again, text) << input;
        }
        Combine(seed == 2 ? sizes : weather, r, input);
    }
    // At least 300 of the 3000 mutated rule sets must load for the checks above to mean anything.
    EXPECT_GT(loaded, 300);
}
