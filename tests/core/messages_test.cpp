// The message catalogue, formatting, and the recording sink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veltrane/model/messages.h"

using namespace veltrane;

TEST(Messages, StringTable)
{
    // Each id is paired with the exact text StringText must return, embedded and trailing newlines
    // included; streaming the id on failure names the entry that differs.
    const std::vector<std::pair<int, std::string>> table = {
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
        {57703, "This table contains inconsistant data and cannot be\nused to generated rules in this implementation "
                "of AQ."},
        {57704, "This table contains errors.  Cannot Randomize."},
        {57705, "This table contains errors.  Cannot Split."},
        {57706, "There are not enough examples in this table to split into the\n number of sub-tables you have "
                "specified in Options | Defaults."},
        {57707, "Please specify a valid number for the number of sub-tables\n to create when splitting."},
        {57709, "Garbage was encountered while trying to load the table.\nMake sure that any comments at the beginning "
                "of the file\nstart with a '!' in column 1."},
        {57710, "An endless loop has been encountered during specialization,  \nso rule generation has been "
                "terminated.\n\nIncrease the size of MAXSTAR in Options | Defaults to prevent \nthe premature "
                "truncation of information which is causing the \nloop."},
    };
    for (const auto& [id, text] : table)
        EXPECT_EQ(StringText(id), text) << id;
    // An id with no entry, such as 57695 between two listed ids, or 0, yields an empty string
    // rather than failing.
    EXPECT_EQ(StringText(57695), "");
    EXPECT_EQ(StringText(0), "");
    // The named constants in msg resolve to the same texts as the numeric ids they stand beside
    // here.
    EXPECT_EQ(StringText(msg::kGarbage), StringText(57709));
    EXPECT_EQ(StringText(msg::kRuleSetPresentState), StringText(57692));
}

TEST(Messages, Formatting)
{
    // Format takes a printf-style format; the two %d of entry 57688 are filled in order, 3 and
    // then 12.
    EXPECT_EQ(Format(StringText(57688).c_str(), 3, 12), "There was an error loading complex 3 of rule 12.");
    // As the expected text shows, the first number is zero-padded to six digits (3 becomes 000003)
    // while a seven-digit number prints whole, and the line ends in CR LF.
    EXPECT_EQ(Format(text::kConflictLine, 3, 1234567), "! Examples 000003 and 1234567 conflict.\r\n");
    // Floating values print with six decimals: 2.5 gives 2.500000 and 1.0 / 3 gives 0.333333.
    EXPECT_EQ(Format(text::kRuleInfoFormat, "Ordered", 2.5, 1.0 / 3),
              "Rule Type:\tOrdered\r\nAvg. Specificity:\t2.500000\r\nAvg. Strength:\t0.333333\r\n");
    // Longer than any fixed buffer.
    const std::string big(2000, 'x');
    // All 2000 characters must come back between the brackets, so the result grows with the output
    // instead of being cut.
    EXPECT_EQ(Format("<%s>", big.c_str()), "<" + big + ">");
    std::string out = "a";
    // AppendFormat keeps what out already holds and adds the formatted text after it.
    AppendFormat(out, "%s|%d", big.c_str(), 7);
    EXPECT_EQ(out, "a" + big + "|7");
    AppendFormat(out, "%s", "");
    // An empty append changes nothing: 1 for "a", 2000, and 2 for "|7" give 2003.
    EXPECT_EQ(out.size(), big.size() + 3);
}

TEST(Messages, Sinks)
{
    RecordingSink sink;
    // answers holds the replies handed out to questions in turn.
    sink.answers = {Answer::Yes};
    // An error returns Ok without taking the queued Yes, which is still there for the first
    // question.
    EXPECT_EQ(sink.error("e"), Answer::Ok);
    EXPECT_EQ(sink.show(MessageKind::Question, text::kQuestionCaption, text::kRemoveConflictsQuestion), Answer::Yes);
    // With the queued answers used up, a question gets No.
    EXPECT_EQ(sink.show(MessageKind::Question, text::kQuestionCaption, "again"), Answer::No);
    sink.warning("w");
    sink.plain("p");
    // One record per call in call order: error, two questions, warning, plain.
    ASSERT_EQ(sink.shown.size(), 5u);
    // The error carries a caption of its own, while the question keeps the caption passed from
    // text::kQuestionCaption, as the two expected strings differ.
    EXPECT_EQ(sink.shown[0].caption, "Veltrane");
    EXPECT_EQ(sink.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(sink.shown[1].caption, "Kestrun");
    EXPECT_EQ(sink.shown[3].kind, MessageKind::Warning);
    EXPECT_EQ(sink.shown[4].kind, MessageKind::Plain);
    // texts() lists the message bodies in call order; the second is the text behind
    // text::kRemoveConflictsQuestion.
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"e", "Conflicts were found.\nDo you want to remove them?",
                                                      "again", "w", "p"}));
    NullSink quiet;
    // NullSink answers this question No and this error Ok.
    EXPECT_EQ(quiet.show(MessageKind::Question, "c", "t"), Answer::No);
    EXPECT_EQ(quiet.error("t"), Answer::Ok);
}
