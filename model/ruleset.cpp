/*
 * Loads a text rule set in two passes over the same text: a counting pass that uses ReadPair and
 * ReadNumber to find the number of rules and the conditions of each, then a filling pass that
 * stores each rule's conditions, decision, strength and spread. A rule is a chain of "( name,
 * value )" conditions joined by "^", closed by "-> ( name, value )" and two numbers; a line
 * starting with "!" is skipped. RuleText writes one rule back in that form, and it and
 * isDefaultRule need an index below ruleCount.
 */
#include "veltrane/model/ruleset.h"

#include <climits>

namespace veltrane {

namespace {

constexpr size_t kMaxText = 255;
constexpr int kEnd = -1;

inline int At(const std::string& text, size_t pos)
{
    // Bytes are read as unsigned, so no byte of the text can equal kEnd; callers test for the end
    // by value.
    return pos < text.size() ? static_cast<unsigned char>(text[pos]) : kEnd;
}

// White space of the rule set format; bytes above 127 never are.
inline bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

inline void SkipSpace(const std::string& text, size_t& pos)
{
    while (IsSpace(At(text, pos)))
        ++pos;
}

// A name also ends at a comma but a value does not, so "( color, red,blue )" gives the value
// "red,blue".
inline bool EndsName(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ')'; }
inline bool EndsValue(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ')'; }

// Reads a name or value up to a character that ends it, keeping at most 255
// characters; the rest of an over-long one is skipped after one warning.
template <typename Ends>
void ReadText(const std::string& text, size_t& pos, std::string& out, Ends ends, const char* warning,
              MessageSink& sink)
{
    // pos moves past the whole text even when only 255 characters are kept: for 300 characters,
    // one warning is given, 255 are stored and pos stops at the character that ends it.
    size_t start = pos;
    while (At(text, pos) != kEnd && !ends(At(text, pos)))
        ++pos;
    size_t length = pos - start;
    if (length > kMaxText) {
        sink.warning(warning);
        length = kMaxText;
    }
    out.assign(text, start, length);
}

void ShowLoadError(MessageSink& sink, int id, int n = 0, int m = 0)
{
    sink.error(StringText(msg::kRuleSetPresentState) + Format(StringText(id).c_str(), n, m));
}

}  // namespace

RuleSet::Pair RuleSet::ReadPair(const std::string& text, std::string& name, std::string& value, size_t& pos,
                                MessageSink& sink)
{
    name.clear();
    value.clear();
    SkipSpace(text, pos);
    // Each "!" line is skipped to its line end; several such lines may follow one another.
    while (At(text, pos) == '!') {
        while (At(text, pos) != kEnd && At(text, pos) != '\n')
            ++pos;
        if (At(text, pos) == kEnd)
            return Pair::End;
        ++pos;
        SkipSpace(text, pos);
        if (At(text, pos) == kEnd)
            return Pair::End;
    }
    int c = At(text, pos);
    if (c == kEnd)
        return Pair::End;
    ++pos;
    bool decision = false;
    if (c == '^') {
        SkipSpace(text, pos);
        if (At(text, pos) != '(')
            return Pair::Error;
        ++pos;
    } else if (c == '-') {
        if (At(text, pos) != '>')
            return Pair::Error;
        ++pos;
        SkipSpace(text, pos);
        if (At(text, pos) != '(')
            return Pair::Error;
        ++pos;
        decision = true;
    } else if (c != '(') {
        return Pair::Error;
    }

    SkipSpace(text, pos);
    if (At(text, pos) == kEnd)
        return Pair::Error;
    ReadText(text, pos, name, EndsName, text::kNameTruncated, sink);
    c = At(text, pos);
    if (c == kEnd)
        return Pair::Error;
    bool valueFollows = false;
    if (c == ',') {
        ++pos;
        valueFollows = true;
    } else if (c == ')') {
        // A condition without a value is taken only as "(TRUE)".
        if (name != "TRUE")
            return Pair::Error;
        ++pos;
    } else {
        SkipSpace(text, pos);
        c = At(text, pos);
        if (c == ',') {
            ++pos;
            valueFollows = true;
        } else if (c == ')' && name == "TRUE") {
            ++pos;
        } else {
            return Pair::Error;
        }
    }
    if (valueFollows) {
        SkipSpace(text, pos);
        if (At(text, pos) == kEnd)
            return Pair::Error;
        ReadText(text, pos, value, EndsValue, text::kValueTruncated, sink);
        c = At(text, pos);
        if (c == kEnd)
            return Pair::Error;
        if (c != ')') {
            SkipSpace(text, pos);
            if (At(text, pos) != ')')
                return Pair::Error;
        }
        ++pos;
    }
    if (decision) {
        // A decision needs both a name and a value.
        if (name.empty() || value.empty())
            return Pair::Error;
        return Pair::Decision;
    }
    return Pair::Condition;
}

// Returns 0 and leaves out unchanged when no digit follows the skipped spaces and tabs; a line end
// is not skipped here.
int RuleSet::ReadNumber(const std::string& text, int& out, size_t& pos)
{
    for (;;) {
        int c = At(text, pos);
        if (c == ' ' || c == '\t' || c == '\v' || c == '\f')
            ++pos;
        else
            break;
    }
    int c = At(text, pos);
    if (c < '0' || c > '9')
        return 0;
    long long value = 0;
    while ((c = At(text, pos)) >= '0' && c <= '9') {
        // Once value passes INT_MAX, further digits are consumed but no longer added, so the long
        // long cannot overflow and out is clamped to INT_MAX.
        if (value <= INT_MAX)
            value = value * 10 + (c - '0');
        ++pos;
    }
    if (At(text, pos) != kEnd)
        ++pos;  // the character right after the digits goes with them
    out = value > INT_MAX ? INT_MAX : static_cast<int>(value);
    return 1;
}

void RuleSet::Clear()
{
    ruleCount = 0;
    loadComplete = 0;
    hasErrors = 0;
    decisions.clear();
    conditionCounts.clear();
    strengths.clear();
    spreads.clear();
    conditions.clear();
}

int RuleSet::Load(std::string text, MessageSink& sink)
{
    // A text shorter than 19 characters is refused at once.
    if (text.size() < 19) {
        ShowLoadError(sink, msg::kRuleSetLoad);
        return 0;
    }
    unordered = 1;
    // Trailing white space is trimmed and one line end appended, so the text always ends in a
    // known way: a final "!" line reaches "\n", and ReadNumber's extra character after the last
    // number is that "\n".
    while (!text.empty() && IsSpace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    text.push_back('\n');
    Clear();

    std::string name, value;
    size_t pos = 0;
    // One counter per rule, starting with the first; each decision opens a new one, so the last
    // counter holds conditions after the final decision and is not copied into conditionCounts.
    std::vector<int> tallies(1, 0);
    bool incomplete = false;
    auto fail = [&](int id, int n, int m) {
        if (incomplete)
            sink.warning(text::kIncompleteStatistics);
        ShowLoadError(sink, id, n, m);
        Clear();
        return 0;
    };

    // Counting pass: the number of rules and the conditions of each.
    for (bool done = false; !done;) {
        switch (ReadPair(text, name, value, pos, sink)) {
        case Pair::Condition:
            ++tallies.back();
            // A valueless "(TRUE)" condition marks the rule set as ordered.
            if (name == "TRUE" && value.empty())
                unordered = 0;
            break;
        case Pair::Decision: {
            // A decision with no conditions before it fails, naming the 1-based rule number.
            if (tallies.back() == 0)
                return fail(msg::kNoComplexes, ruleCount + 1, 0);
            int number = 0;
            // Missing numbers do not fail the load; they only raise one warning after the pass.
            // When the first is missing the second is not read.
            if (!ReadNumber(text, number, pos) || !ReadNumber(text, number, pos))
                incomplete = true;
            ++ruleCount;
            tallies.push_back(0);
            break;
        }
        case Pair::Error:
            // Both counts are 1-based: the condition within the rule and the rule itself.
            return fail(msg::kComplexError, tallies.back() + 1, ruleCount + 1);
        case Pair::End:
            if (ruleCount == 0)
                sink.plain(text::kNoRuleSets);
            done = true;
            break;
        }
    }
    if (incomplete)
        sink.warning(text::kIncompleteStatistics);
    if (ruleCount == 0) {
        ShowLoadError(sink, msg::kRuleSetLoad);
        Clear();
        return 0;
    }

    const size_t n = static_cast<size_t>(ruleCount);
    decisions.assign(n, avPair());
    conditionCounts.assign(tallies.begin(), tallies.begin() + static_cast<long>(n));
    strengths.assign(n, 0);
    spreads.assign(n, 0);
    conditions.resize(n);
    for (size_t i = 0; i < n; ++i)
        conditions[i].reserve(static_cast<size_t>(tallies[i]));

    // Filling pass. It meets the same pairs again; a warning of the counting
    // pass (an over-long text) is not repeated.
    NullSink quiet;
    pos = 0;
    size_t i = 0;
    // Stops after n decisions, so conditions after the last decision are ignored here too.
    while (i < n) {
        Pair p = ReadPair(text, name, value, pos, quiet);
        if (p == Pair::End)
            break;
        if (p == Pair::Error) {
            Clear();
            return 0;
        }
        if (p == Pair::Condition) {
            conditions[i].push_back({name, value});
        } else {
            decisions[i] = {name, value};
            // A missing number leaves the 0 that assign stored.
            ReadNumber(text, strengths[i], pos);
            ReadNumber(text, spreads[i], pos);
            ++i;
        }
    }
    loadComplete = 1;
    return 1;
}

// For rule i, builds e.g. "( color, red ) ^ ( TRUE ) -> ( class, a ) 5 2 " with the numbers, and
// "\r\n" when asked.
void RuleSet::RuleText(std::string& out, int i, bool withNumbers, bool withLineEnd) const
{
    out.clear();
    const auto& conds = conditions[static_cast<size_t>(i)];
    for (size_t j = 0; j < conds.size(); ++j) {
        out += "( ";
        out += conds[j].attribute;
        if (!conds[j].value.empty()) {
            out += ", ";
            out += conds[j].value;
        }
        out += " ) ";
        if (j + 1 < conds.size())
            out += "^ ";
    }
    const avPair& d = decisions[static_cast<size_t>(i)];
    out += "-> ( ";
    out += d.attribute;
    out += ", ";
    out += d.value;
    if (withNumbers)
        AppendFormat(out, " ) %d %d ", strengths[static_cast<size_t>(i)], spreads[static_cast<size_t>(i)]);
    else
        out += " ) ";
    if (withLineEnd)
        out += "\r\n";
}

bool RuleSet::isDefaultRule(int i) const
{
    const auto& conds = conditions[static_cast<size_t>(i)];
    // A rule is a default rule when its first condition is TRUE, with or without a value.
    return !conds.empty() && conds[0].attribute == "TRUE";
}

}  // namespace veltrane
