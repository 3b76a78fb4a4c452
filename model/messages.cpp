/*
 * Holds the test sink that records messages and answers questions from a script, the lookup from
 * message id to catalogue text, and printf-style formatting into std::string. Format and
 * AppendFormat both start a va_list and hand it to AppendV. AppendV formats into a stack buffer
 * first, and when the text does not fit, it formats a second time directly into the string.
 */
#include "veltrane/model/messages.h"

#include <cstdarg>
#include <cstdio>
#include <map>

namespace veltrane {

Answer RecordingSink::show(MessageKind kind, const std::string& caption, const std::string& text)
{
    // Every message is recorded, including those that need no answer. Only Question and
    // SaveQuestion take a scripted answer, from the front in order, and they get No once the
    // script is used up.
    shown.push_back({kind, caption, text});
    if (kind != MessageKind::Question && kind != MessageKind::SaveQuestion)
        return Answer::Ok;
    if (answers.empty())
        return Answer::No;
    Answer a = answers.front();
    answers.erase(answers.begin());
    return a;
}

std::vector<std::string> RecordingSink::texts() const
{
    std::vector<std::string> out;
    for (const auto& e : shown)
        out.push_back(e.text);
    return out;
}

const std::string& StringText(int id)
{
    // The map is built once, on the first call, and the returned references stay valid for the
    // rest of the program. An id the map lacks yields a reference to one shared empty string.
    static const std::map<int, std::string> table = {
        {57682, "At least one example contains an error in the number of\nattributes."},
        {57683, "There is an error in the list of attribute names."},
        {57684, "There is an error in the list of attribute flags."},
        {57685, "There was an error loading the table."},
        {57686, "There was an error loading the rule set."},
        {57687, "There were no complexes found for rule: %d."},
        {57688, "There was an error loading complex %d of rule %d."},
        {57689, "This table contains errors.  Cannot replace unknowns."},
        {57690, "This table contains errors.  Cannot Binarize."},
        {57691, "This table contains errors.  Cannot check for consistancy."},
        {57692, "Cannot use this rule set for classification in it's present state.\n"},
        {57693, "This table contains errors.  Cannot use this table for\nclassification in it's present state."},
        {57694, "None of the rules in the rule set you have loaded\napply to the decision table you have loaded."},
        {57697, "There are no unknown values in this table to replace."},
        {57698, "This table is already in binary format."},
        {57700, "This table cannot be used for rule generation\nbecause it contains unknowns.  You must run\n"
                "Apply | Replace Unknowns.\n"},
        {57703, "This table contains inconsistant data and cannot be\nused to generated rules in this "
                "implementation of AQ."},
        {57704, "This table contains errors.  Cannot Randomize."},
        {57705, "This table contains errors.  Cannot Split."},
        {57706, "There are not enough examples in this table to split into the\n number of sub-tables you have "
                "specified in Options | Defaults."},
        {57707, "Please specify a valid number for the number of sub-tables\n to create when splitting."},
        {57709, "Garbage was encountered while trying to load the table.\nMake sure that any comments at the "
                "beginning of the file\nstart with a '!' in column 1."},
        {57710, "An endless loop has been encountered during specialization,  \nso rule generation has been "
                "terminated.\n\nIncrease the size of MAXSTAR in Options | Defaults to prevent \nthe premature "
                "truncation of information which is causing the \nloop."},
    };
    static const std::string empty;
    auto it = table.find(id);
    return it == table.end() ? empty : it->second;
}

static void AppendV(std::string& out, const char* format, va_list args)
{
    char buffer[512];
    va_list copy;
    // The first vsnprintf works on a copy because a va_list read by one call cannot be read again;
    // args stays unread for the second call.
    va_copy(copy, args);
    int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    // A negative result means formatting failed, and out is left unchanged.
    if (n < 0)
        return;
    // n excludes the terminating NUL, so a result of exactly 512 characters did not fit. A
    // 600-character text returns 600 here, and the truncated buffer is discarded.
    if (static_cast<size_t>(n) < sizeof buffer) {
        out.append(buffer, static_cast<size_t>(n));
        return;
    }
    size_t old = out.size();
    // One extra byte gives vsnprintf room for its NUL, and the last resize drops it. For example,
    // appending 600 characters to "ab" grows the string to 603, writes from offset 2, and trims it
    // to 602.
    out.resize(old + static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data() + old, static_cast<size_t>(n) + 1, format, args);
    out.resize(old + static_cast<size_t>(n));
}

std::string Format(const char* format, ...)
{
    std::string out;
    va_list args;
    va_start(args, format);
    AppendV(out, format, args);
    va_end(args);
    return out;
}

void AppendFormat(std::string& out, const char* format, ...)
{
    va_list args;
    // AppendFormat appends to whatever out already holds rather than replacing it; WriteCodedRules
    // uses it to end each rule line with the strength and spread.
    va_start(args, format);
    AppendV(out, format, args);
    va_end(args);
}

}  // namespace veltrane
