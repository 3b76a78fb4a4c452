// Fuzz target: rule set text. Whatever the bytes, loading either refuses or
// builds rules that keep their invariants; the rules are then coded against
// a fixed table and simplified, and simplification must keep what each rule
// covers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "veltrane/algorithms/simplify.h"
#include "veltrane/model/coded.h"
#include "veltrane/model/ruleset.h"
#include "veltrane/model/table.h"

using namespace veltrane;

namespace {

// A failed check traps so the fuzzer records the input as a crash.
void Require(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// A fixed table of eight examples, one holding a '?' value, built once on first use. The rules are
// coded against it.
const dTable& Weather()
{
    static const dTable table = [] {
        dTable t;
        NullSink quiet;
        t.LoadTable("< a a a a d >\r\n[ outlook temperature humidity windy play ]\r\n"
                    "sunny hot high false no ;\r\nsunny hot high true no ;\r\novercast hot high false yes ;\r\n"
                    "rain mild high false yes ;\r\nrain cool normal false yes ;\r\nrain cool normal true no ;\r\n"
                    "overcast cool normal true yes ;\r\nsunny mild ? false no ;\r\n",
                    quiet);
        return t;
    }();
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    RuleSet rules;
    NullSink quiet;
    // A refused load must leave no rules behind.
    if (!rules.Load(text, quiet)) {
        Require(rules.ruleCount == 0);
        return 0;
    }
    // Per-rule invariants: the counts agree with the condition lists, names and values stay within
    // 255 characters, and decisions and figures are filled in.
    Require(rules.ruleCount >= 1 && rules.loadComplete == 1);
    std::string all, line;
    for (int i = 0; i < rules.ruleCount; ++i) {
        const auto& conds = rules.conditions[static_cast<size_t>(i)];
        Require(!conds.empty() && static_cast<int>(conds.size()) == rules.conditionCounts[static_cast<size_t>(i)]);
        for (const avPair& p : conds)
            Require(p.attribute.size() <= 255 && p.value.size() <= 255);
        const avPair& d = rules.decisions[static_cast<size_t>(i)];
        Require(!d.attribute.empty() && !d.value.empty());
        Require(rules.strengths[static_cast<size_t>(i)] >= 0 && rules.spreads[static_cast<size_t>(i)] >= 0);
        rules.RuleText(line, i, true, true);
        all += line;
    }
    // The text is discarded; the call runs only so that a crash or trap inside it is caught.
    RuleInfoText(rules);

    const dTable& t = Weather();
    RuleList coded;
    // Rules that do not code against this table end the run here.
    if (!CodeRules(coded, t, rules, quiet))
        return 0;
    std::vector<int> before(static_cast<size_t>(t.exampleCount)), after(before.size());
    RuleList dropped = coded;
    // For each coded rule, coverage of every example is recorded before and after DropConditions,
    // and the two must match exactly.
    for (int k = 0; k < dropped.size(); ++k) {
        int* rule = dropped.row(k);
        for (int e = 0; e < t.exampleCount; ++e)
            before[static_cast<size_t>(e)] = Covers(rule, t.row(e), t.attributeCount, t.decisionIndex);
        DropConditions(rule, t);
        for (int e = 0; e < t.exampleCount; ++e)
            after[static_cast<size_t>(e)] = Covers(rule, t.row(e), t.attributeCount, t.decisionIndex);
        Require(before == after);
    }
    RuleList kept = Absorb(coded, t.decisionIndex, true);
    // Absorption may remove rules but must keep at least one.
    Require(kept.size() <= coded.size() && kept.size() >= 1);
    // What is written from the table's own names and values reads back.
    std::string written = WriteCodedRules("", kept, kept.size(), t);
    RuleSet again;
    Require(again.Load(written, quiet) == 1 && again.ruleCount == kept.size());
    // Run on the text rule set only to reach these paths; their results are not checked.
    ApplyAbsorption(t, rules, false, quiet);
    ApplyDroppingConditions(t, rules, quiet);
    return 0;
}
