// The rule set model and its text format.
#pragma once

#include <string>
#include <vector>

#include "veltrane/model/messages.h"

namespace veltrane {

/// One attribute-value pair of a rule: a condition or a decision.
struct avPair {
    std::string attribute;
    std::string value;

    /// A condition "( TRUE )": the attribute "TRUE" with an empty value.
    bool isTruePair() const { return attribute == "TRUE" && value.empty(); }
};

/// A rule set as loaded from its text.
class RuleSet {
public:
    int unordered = 0;
    int ruleCount = 0;
    std::vector<avPair> decisions;
    std::vector<int> conditionCounts;
    std::vector<int> strengths;
    std::vector<int> spreads;
    int loadComplete = 0;
    int hasErrors = 0;
    std::vector<std::vector<avPair>> conditions;

    enum class Pair { Condition, Decision, End, Error };

    /// Builds the rules from text; returns 1 on success, 0 on failure, after
    /// showing its messages through sink.
    int Load(std::string text, MessageSink& sink);

    void Clear();

    /// The text of rule i, optionally with its two numbers and CR LF.
    void RuleText(std::string& out, int i, bool withNumbers, bool withLineEnd) const;
    std::string RuleText(int i, bool withNumbers, bool withLineEnd) const
    {
        std::string s;
        RuleText(s, i, withNumbers, withLineEnd);
        return s;
    }

    /// Whether rule i is a default rule: its first condition's attribute is "TRUE".
    bool isDefaultRule(int i) const;

    /// Reads one pair at pos. name and value hold at most 255 characters; an
    /// over-long one is cut with a warning through sink.
    static Pair ReadPair(const std::string& text, std::string& name, std::string& value, size_t& pos,
                         MessageSink& sink);
    /// Reads one number of a rule's statistics at pos.
    static int ReadNumber(const std::string& text, int& out, size_t& pos);
};

}  // namespace veltrane
