/*
 * Implements the token checks declared beside it. IsTableToken scans each byte for those the table
 * loader splits on or drops. The two rule checks test, in a fixed order, the length and then each
 * character that ends or changes a token in rule text, and return the first fault found.
 */
#include "veltrane/model/token_check.h"

namespace veltrane {

namespace {
constexpr size_t kRuleTextLimit = 255;
}

bool IsTableToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F || c == ',' || c == '!')
            return false;
    }
    return true;
}

RuleTextFault RuleNameFault(std::string_view name, bool isDecision)
{
    if (name.size() > kRuleTextLimit)
        return RuleTextFault::TooLong;
    if (name.find(')') != std::string_view::npos)
        return RuleTextFault::Parenthesis;
    if (name.find(',') != std::string_view::npos)
        return RuleTextFault::Comma;
    if (!isDecision && name == "TRUE")
        return RuleTextFault::TrueName;
    return RuleTextFault::None;
}

RuleTextFault RuleValueFault(std::string_view value, bool negatable)
{
    // The negation sign counts as a character: a negatable value of 255 characters is refused,
    // while one of 254 passes.
    if (value.size() + (negatable ? 1 : 0) > kRuleTextLimit)
        return RuleTextFault::TooLong;
    if (value.find(')') != std::string_view::npos)
        return RuleTextFault::Parenthesis;
    if (!value.empty() && value[0] == '~')
        return RuleTextFault::Tilde;
    return RuleTextFault::None;
}

}  // namespace veltrane
