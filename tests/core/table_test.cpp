// Decision tables: the tokenizer, loading with its error messages, writing,
// and the small queries on the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "veltrane/model/table.h"

using namespace veltrane;

namespace {

// Four columns with the last flagged d. TableText writes this text back byte for byte, so its
// layout is the writer's own: a blank before the line end after ">", CRLF endings and " ;"
// separators. Example 2 holds the unknown marker in column 1.
const char* kGolf =
    "< a a a d > \r\n"
    "[ outlook temperature windy play ]\r\n"
    "sunny hot false no ;\r\n"
    "rain mild true yes ;\r\n"
    "overcast ? false yes ;\r\n";

// Holds the row-wise load's outcome, its written text and its messages, so that each test can
// check all three.
struct Loaded {
    bool ok;
    std::string text;                      // TableText after the load
    // The messages in the order the sink received them; ErrorMessages expects exactly one on every
    // failure.
    std::vector<RecordingSink::Entry> shown;
};

// The texts of what a sink was shown, one line each.
std::string ShownTexts(const RecordingSink& sink)
{
    // The kind is written as its integer, so that two sinks compare as one string with EXPECT_EQ;
    // a sink shown nothing gives "".
    std::string all;
    for (const RecordingSink::Entry& e : sink.shown)
        all += std::to_string(static_cast<int>(e.kind)) + " " + e.caption + ": " + e.text + "\n";
    return all;
}

// Loads input row by row, and checks on the way that the loads by column,
// from a kept and from a consumed text, read the same: the same outcome and
// messages, the same model, and the rows' codes column by column.
Loaded Load(const std::string& input, int unknownChar = '?')
{
    // The row-wise load is the reference: its outcome and its sink's messages are what both column
    // loads must match.
    dTable t;
    t.unknownChar = unknownChar;
    RecordingSink sink;
    bool ok = t.LoadTable(input, sink);
    // false reads from the input as given; true reads from the copy `taken`, which
    // LoadColumnsConsuming may take apart.
    for (bool consume : {false, true}) {
        dTable byColumn;
        byColumn.unknownChar = unknownChar;
        RecordingSink columnSink;
        // Two stale columns holding a 7 each. The checks below expect either attributeCount
        // columns of exampleCount codes, or no columns at all, so the load must replace them
        // rather than append.
        std::vector<std::vector<int>> columns(2, std::vector<int>{7});  // left from before: dropped
        std::string taken = input;
        const bool columnOk = consume ? byColumn.LoadColumnsConsuming(taken, columns, columnSink)
                                      : byColumn.LoadColumns(input, columns, columnSink);
        EXPECT_EQ(columnOk, ok) << input;
        EXPECT_EQ(ShownTexts(columnSink), ShownTexts(sink)) << input;
        // Column loads put codes only into `columns`, which is why examples is filled from the
        // gathered rows before TableText is compared.
        EXPECT_TRUE(byColumn.examples.empty()) << input;
        // On a failed load, both the columns and the model must end up empty.
        if (!columnOk) {
            EXPECT_TRUE(columns.empty()) << input;
            EXPECT_TRUE(byColumn.empty()) << input;
            continue;
        }
        // The rows' codes gathered back from the columns.
        std::vector<int> rows;
        // Rebuilds the row-major matrix: for example k, one code from each column in turn. A
        // column shorter than exampleCount gives -1 instead of a read past its end, so the
        // comparison with t.examples fails.
        for (int k = 0; k < t.exampleCount; ++k)
            for (size_t c = 0; c < columns.size(); ++c)
                rows.push_back(static_cast<size_t>(k) < columns[c].size() ? columns[c][static_cast<size_t>(k)] : -1);
        EXPECT_EQ(columns.size(), static_cast<size_t>(t.attributeCount)) << input;
        for (const std::vector<int>& column : columns)
            EXPECT_EQ(column.size(), static_cast<size_t>(t.exampleCount)) << input;
        EXPECT_EQ(rows, t.examples) << input;
        EXPECT_EQ(byColumn.exampleCount, t.exampleCount);
        EXPECT_EQ(byColumn.hasUnknowns, t.hasUnknowns) << input;
        EXPECT_EQ(byColumn.notBinary, t.notBinary) << input;
        EXPECT_EQ(byColumn.valueTotal, t.valueTotal) << input;
        EXPECT_EQ(byColumn.decisionValueCount, t.decisionValueCount) << input;
        // Writing byColumn out also compares its header and value lists with the row load's, not
        // only the codes.
        byColumn.examples = rows;
        EXPECT_EQ(byColumn.TableText(), t.TableText()) << input;
    }
    // The returned results are the row load's; the column loads only add expectations.
    return {ok, t.TableText(), sink.shown};
}

// e is the failing example counted from 1, f the number of values each example should hold. "1 2
// ;\n3 4\n" under two flags gives (2, 2).
std::string ExampleError(int e, int f)
{
    // The two blanks after the full stop and the embedded \n are part of the text, which is
    // compared exactly.
    return "There is an error in example: " + std::to_string(e) +
           " (or the one before it).  There should\nbe " + std::to_string(f) +
           " attribute values followed by a semi-colon for each example.";
}

}  // namespace

TEST(TableLoad, SmallTableRoundTrips)
{
    RecordingSink sink;
    dTable t;
    ASSERT_TRUE(t.LoadTable(kGolf, sink));
    EXPECT_TRUE(sink.shown.empty());
    EXPECT_EQ(t.attributeCount, 4);
    EXPECT_EQ(t.exampleCount, 3);
    // decisionIndex 3 is the last column, the one flagged d; decisionValueCount 2 counts "no" and
    // "yes".
    EXPECT_EQ(t.decisionIndex, 3);
    EXPECT_EQ(t.decisionValueCount, 2);
    EXPECT_TRUE(t.hasUnknowns);
    EXPECT_TRUE(t.notBinary);
    // Example 2's temperature is the marker, stored in the matrix as 0.
    EXPECT_EQ(t.code(2, 1), 0);
    // The marker still takes a place in the value list: hot is 1, mild 2 and "?" 3, in order of
    // first appearance.
    EXPECT_EQ(t.CodeOfValue("?", 1), 3);
    EXPECT_EQ(t.TableText(), kGolf);
}

// One call of NextToken from position 0 (or `start`): success, token, position after.
TEST(NextToken, Steps)
{
    // start is where pos begins and pos is where it must stand after the call. Failing cases
    // expect token "", so a failed call must still clear the token.
    struct Case {
        const char* name;
        std::string text;
        size_t start;
        bool ok;
        std::string token;
        size_t pos;
    };
    // The character that ends a token is passed over, so pos lands one past it. A token running to
    // the end leaves pos at size()+1: "  abc" is 5 bytes and leaves 6.
    const std::vector<Case> cases = {
        {"plain token ends at a blank", "abc def", 0, true, "abc", 4},
        {"leading blanks, token runs to the end", "  abc", 0, true, "abc", 6},
        {"empty text fails without moving", "", 0, false, "", 0},
        {"at the end fails without moving", "ab", 2, false, "", 2},
        {"two comment lines in a row", "!c1\n!c2\nabc", 0, true, "abc", 12},
        {"blanks, then comment lines", "\r\n!c\r\n!d\r\nabc", 0, true, "abc", 14},
        {"comment then empty line fails", "!c\r\n\r\nabc", 0, false, "", 5},
        {"comment then a line starting with a blank fails", "!c\r\n abc", 0, false, "", 5},
        {"comma ends a value", "ab,cd", 0, true, "ab", 3},
        {"comma after a blank fails", "ab ,cd", 3, false, "", 4},
        {"tab ends a token", "ab\tcd", 0, true, "ab", 3},
        {"comment inside a token glues the next line", "ab!x\ncd e", 0, true, "abcd", 8},
        {"character after an inner comment is kept even if a comma", "ab!x\n,c", 0, true, "ab,c", 8},
        {"a comment line right after an inner comment joins the token", "ab!x\n!y z", 0, true, "ab!y", 8},
        {"inner comment then a line end ends the token", "ab!x\n\r\ncd", 0, true, "ab", 7},
        {"last character a comma: empty token read", "ab ,", 3, true, "", 4},
        {"last character a control byte: empty token read", "ab \x01", 3, true, "", 4},
        {"only blanks: empty token read", "   ", 0, true, "", 4},
        {"control bytes inside a token are dropped", "a\x01" "b c", 0, true, "ab", 4},
        {"bytes above 0x7F are token characters", "\xC3\xA9t\xC3\xA9 x", 0, true, "\xC3\xA9t\xC3\xA9", 6},
        {"separators are ordinary characters", "2;[x]~? y", 0, true, "2;[x]~?", 8},
    };
    for (const Case& c : cases) {
        size_t pos = c.start;
        // "junk" makes every case also check that NextToken overwrites the token.
        std::string token = "junk";
        bool ok = NextToken(c.text, pos, token);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(token, c.token) << c.name;
        EXPECT_EQ(pos, c.pos) << c.name;
    }
}

TEST(TableLoad, ErrorMessages)
{
    const std::string m57682 = "At least one example contains an error in the number of\nattributes.";
    const std::string m57683 = "There is an error in the list of attribute names.";
    const std::string m57684 = "There is an error in the list of attribute flags.";
    const std::string m57685 = "There was an error loading the table.";
    const std::string m57709 =
        "Garbage was encountered while trying to load the table.\nMake sure that any comments at the beginning of "
        "the file\nstart with a '!' in column 1.";
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // Each case must fail with exactly one Error captioned "Veltrane". The second case is a valid
    // table of 17 bytes that still gets the generic message, while the same text with one more
    // blank (18 bytes) loads in WrittenText. "1 , 3" fails on the count message rather than
    // ExampleError, because a comma after a blank cannot be read.
    const std::vector<Case> cases = {
        {"empty text", "", m57685},
        {"17 characters, though a valid table", "< d > [ c ] v ;\r\n", m57685},
        {"no examples", "< a d > \r\n[ x y ]\r\n", m57682},
        {"missing separator after the last example", "< a d >\n[ x y ]\n1 2 ;\n3 4\n", ExampleError(2, 2)},
        {"value joined to its separator", "< a a d >\n[ x y z ]\n1 2 3;\n4 5 6 ;\n", ExampleError(1, 3)},
        {"last example one value short", "< a a d > [ x y z ] 1 2 3 ; 4 5 ;", ExampleError(2, 3)},
        {"comma as the last character counts as a value", "< a a d > [ x y z ] 1 2 3 ; 4 5 ,",
         ExampleError(2, 3)},
        {"a value that cannot be read", "< a a d > [ x y z ] 1 , 3 ;", m57682},
        {"comments at the top followed by an empty line", "! comment\r\n\r\n< a d > [ x y ] 1 2 ;", m57709},
        {"first token not a flag list", "a d > [ x y ] 1 2 ;", m57709},
        {"flag list without its closing >", "< a d [ x y ] 1 2 ;\r\n", m57684},
        {"flag list with a > before its last flag", "< a > d > [ x y ] 1 2 ;", m57684},
        {"every column excluded", "< x X > [ p q ] 1 2 ;", m57684},
        {"flag list running to the end", "< a d a d a d a d a d", m57684},
        {"name list start is the last token", "< a d > [         ", m57684},
        {"fewer names than flags", "< a a d > [ x y ] 1 2 3 ;", m57683},
        {"more names than flags", "< a d > [ x y z ] 1 2 ;", m57683},
        {"name list running to the end", "< a a d > [ x y z     ", m57683},
        {"empty name list", "< a d > [ ] 1 2 ;\r\n", m57683},
    };
    for (const Case& c : cases) {
        // Load also runs both column loads, so each message is checked for them too.
        Loaded r = Load(c.text);
        EXPECT_FALSE(r.ok) << c.name;
        ASSERT_EQ(r.shown.size(), 1u) << c.name;
        EXPECT_EQ(r.shown[0].kind, MessageKind::Error) << c.name;
        EXPECT_EQ(r.shown[0].caption, "Veltrane") << c.name;
        EXPECT_EQ(r.shown[0].text, c.message) << c.name;
        // A failed load leaves nothing for TableText to write.
        EXPECT_EQ(r.text, "") << c.name;  // not loaded
    }
}

// Loads text and compares the written table with the expected text.
TEST(TableLoad, WrittenText)
{
    struct Case {
        const char* name;
        std::string text;
        std::string written;
        int unknownChar;
    };
    // The cases show the reader's details as they come out in writing: "5!cut\n6" glues into "56",
    // a flag keeps only its first character ("A1" becomes "A"), and trailing tabs and 0xFF bytes
    // are dropped.
    const std::vector<Case> cases = {
        {"18 characters are enough", "< d > [ c ] v ;\r\n ", "< d > \r\n[ c ]\r\nv ;\r\n", '?'},
        {"excluded column is dropped", "< a x d >\r\n[ p q r ]\r\n1 2 3 ;\r\n4 5 6 ;\r\n",
         "< a d > \r\n[ p r ]\r\n1 3 ;\r\n4 6 ;\r\n", '?'},
        {"flag letters keep their case and first character", "< A1 d D > [ p q r ] 1 2 3 ;",
         "< A d D > \r\n[ p q r ]\r\n1 2 3 ;\r\n", '?'},
        {"comments between examples and inside a value",
         "! top\n< a d >\n[ x y ]\n1 2 ;\n! note\n! more\n3 4 ;\n5!cut\n6 7 ;\n",
         "< a d > \r\n[ x y ]\r\n1 2 ;\r\n3 4 ;\r\n56 7 ;\r\n", '?'},
        {"trailing blanks, line ends and 0xFF are trimmed", "< a d > [ x y ] 1 2 ;\r\n \t\xFF\xFF\r\n",
         "< a d > \r\n[ x y ]\r\n1 2 ;\r\n", '?'},
        {"another unknown marker is written back as itself", "< a d > [ x y ] * 1 ; ? 2 ;",
         "< a d > \r\n[ x y ]\r\n* 1 ;\r\n? 2 ;\r\n", '*'},
        {"a flag beginning with ] is an ordinary flag", "< ]a d >\r\n[ x y ]\r\n1 2 ;\r\n",
         "< ] d > \r\n[ x y ]\r\n1 2 ;\r\n", '?'},
        {"long tokens are kept whole", "< a d > [ x y ] " + std::string(60, 'v') + " 1 ;",
         "< a d > \r\n[ x y ]\r\n" + std::string(60, 'v') + " 1 ;\r\n", '?'},
        {"values joined by a comma are two values", "< a d > [ x y ] 1,2 ;", "< a d > \r\n[ x y ]\r\n1 2 ;\r\n",
         '?'},
    };
    for (const Case& c : cases) {
        Loaded r = Load(c.text, c.unknownChar);
        EXPECT_TRUE(r.ok) << c.name;
        // A successful load shows the sink nothing.
        EXPECT_TRUE(r.shown.empty()) << c.name;
        EXPECT_EQ(r.text, c.written) << c.name;
    }
}

TEST(TableLoad, DecisionColumnAndCounts)
{
    struct Case {
        const char* flags;
        int decisionIndex;
        int attributeCount;
    };
    // decisionIndex counts kept columns only: in "< a x x d >" the d is kept column 1 of 2. In "<
    // d a D >" the D, the later decision flag, wins at 2.
    const std::vector<Case> cases = {
        {"< a a >", 0, 2},      // no decision flag: the first kept column
        {"< d a D >", 2, 3},    // the later decision flag wins
        {"< x d a >", 0, 2},    // counted among kept columns only
        {"< a x x d >", 1, 2},
    };
    for (const Case& c : cases) {
        std::string text = std::string(c.flags) + " [";
        // f counts the characters other than blanks and angle brackets, so each flag here must be
        // one letter. "< a x x d >" gives f = 4.
        int f = 0;
        for (const char* p = c.flags; *p; ++p)
            if (*p != ' ' && *p != '<' && *p != '>')
                ++f;
        // One name and one value per flag, excluded ones included; the loader wants a name for
        // every flag, as the "fewer names than flags" case shows.
        for (int k = 0; k < f; ++k)
            text += " n" + std::to_string(k);
        text += " ]\n";
        for (int k = 0; k < f; ++k)
            text += " v" + std::to_string(k);
        text += " ;\n";
        dTable t;
        RecordingSink sink;
        ASSERT_TRUE(t.LoadTable(text, sink)) << c.flags;
        EXPECT_EQ(t.decisionIndex, c.decisionIndex) << c.flags;
        EXPECT_EQ(t.attributeCount, c.attributeCount) << c.flags;
    }
}

TEST(TableLoad, ValueCodesAndFlags)
{
    RecordingSink sink;
    dTable t;
    ASSERT_TRUE(t.LoadTable("< a a d >\n[ w x y ]\n"
                            "yes 1 p ;\n"
                            "no 1 q ;\n"
                            "? 2 p ;\n"
                            "yes 1 ? ;\n",
                            sink));
    // The unknown marker takes a place in the value list, the matrix holds 0.
    EXPECT_EQ(t.valueLists[0].values(), (std::vector<std::string>{"yes", "no", "?"}));
    EXPECT_EQ(t.valueLists[2].values(), (std::vector<std::string>{"p", "q", "?"}));
    // Row 2 holds "?" in column 0, so its code is 0 even though "?" sits third in that list.
    EXPECT_EQ(t.code(2, 0), 0);
    EXPECT_EQ(t.code(3, 2), 0);
    // Codes count from 1 in list order, so "yes" in row 3 is 1.
    EXPECT_EQ(t.code(3, 0), 1);
    // The sum of the list sizes with the marker's entries counted: 3 for yes, no, ?; 2 for 1, 2;
    // and 3 for p, q, ?.
    EXPECT_EQ(t.valueTotal, 3 + 2 + 3);
    // The marker counts among the decision values: p, q and ?.
    EXPECT_EQ(t.decisionValueCount, 3);
    EXPECT_TRUE(t.hasUnknowns);
    EXPECT_TRUE(t.notBinary);
    EXPECT_FALSE(t.empty());

    dTable binary;
    ASSERT_TRUE(binary.LoadTable("< a d > [ x y ] 1 p ; 2 q ; 1 q ;", sink));
    // Each column holds just two values and no marker.
    EXPECT_FALSE(binary.notBinary);
    EXPECT_FALSE(binary.hasUnknowns);
}

TEST(TableLoad, FailureStates)
{
    RecordingSink sink;
    dTable t;
    ASSERT_TRUE(t.LoadTable(kGolf, sink));
    // Too short: the old model stays.
    EXPECT_FALSE(t.LoadTable("< d > [ c ] v ;", sink));
    EXPECT_EQ(t.attributeCount, 4);
    EXPECT_EQ(t.exampleCount, 3);
    // Any other failure leaves an empty model with its unknown mark kept.
    t.unknownChar = '*';
    // Three names under two flags: a parse failure, which clears the model.
    EXPECT_FALSE(t.LoadTable("< a d > [ x y z ] 1 2 ;", sink));
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(t.attributeCount, 0);
    EXPECT_EQ(t.exampleCount, 0);
    EXPECT_TRUE(t.attributeNames.empty());
    // Clearing keeps unknownChar as it was set, here '*'.
    EXPECT_EQ(t.unknownChar, '*');
    // An empty model writes no text.
    EXPECT_EQ(t.TableText(), "");
}

TEST(TableText, LongHeaderLinesBreak)
{
    // 100 columns: a break follows every 41st flag; names of 9 characters
    // (10 with the blank) break after every 9th.
    std::string text = "<";
    // 99 a-flags and one d make 100 columns, written as lines of 41, 41 and 18 flags.
    for (int k = 0; k < 99; ++k)
        text += " a";
    text += " d > [";
    for (int k = 0; k < 100; ++k)
        text += Format(" attr%05d", k);
    text += " ]";
    for (int k = 0; k < 100; ++k)
        text += " v";
    text += " ;";

    std::string expected = "< ";
    for (int k = 0; k < 41; ++k)
        expected += "a ";
    // Continuation lines of the flag list start with a blank.
    expected += "\r\n ";
    for (int k = 0; k < 41; ++k)
        expected += "a ";
    expected += "\r\n ";
    for (int k = 0; k < 17; ++k)
        expected += "a ";
    expected += "d > \r\n[ ";
    for (int k = 0; k < 100; ++k) {
        expected += Format("attr%05d ", k);
        // Breaks follow the names k = 8, 17, …, 98, so the 100th name stands alone on the last
        // name line before "]". Each break is written " \r\n", a blank more after the name's own.
        if (k % 9 == 8)
            expected += " \r\n";
    }
    expected += "]\r\n";
    // Example lines are not broken, even with 100 values.
    for (int k = 0; k < 100; ++k)
        expected += "v ";
    expected += ";\r\n";

    Loaded r = Load(text);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text, expected);
    // And the written text reads back to the same text.
    EXPECT_EQ(Load(r.text).text, expected);
}

TEST(TableQueries, ValuesNamesAndExamples)
{
    RecordingSink sink;
    dTable t;
    ASSERT_TRUE(t.LoadTable(kGolf, sink));
    EXPECT_EQ(t.AttributeIndex("windy"), 2);
    // Names match case-sensitively; a name that is not found, or "", gives -1.
    EXPECT_EQ(t.AttributeIndex("Windy"), -1);
    EXPECT_EQ(t.AttributeIndex(""), -1);
    EXPECT_EQ(t.AttributeIndex("nothing"), -1);

    EXPECT_EQ(t.CodeOfValue("rain", 0), 2);
    // A leading "~" gives the negated code of the value.
    EXPECT_EQ(t.CodeOfValue("~rain", 0), -2);
    EXPECT_EQ(t.CodeOfValue("Rain", 0), -1);
    // Outlook never held "?", so there the marker has no code.
    EXPECT_EQ(t.CodeOfValue("?", 0), -1);

    EXPECT_EQ(t.ValueText(0, 3), "overcast");
    // A negative code writes "~" before the value's text.
    EXPECT_EQ(t.ValueText(0, -1), "~sunny");
    EXPECT_EQ(t.ValueText(0, 0), "?");
    EXPECT_EQ(t.ValueText(0, 4), "");
    // Out of range gives "" for a plain code, but "~" alone for a negated one. An attribute out of
    // range also gives "".
    EXPECT_EQ(t.ValueText(0, -4), "~");
    EXPECT_EQ(t.ValueText(7, 1), "");

    std::string out = "old";
    // The call replaces the text in out. The first flag adds "; " after the values and the second
    // adds "\r\n"; every value is followed by a blank.
    t.ExampleText(out, 2, true, true);
    EXPECT_EQ(out, "overcast ? false yes ; \r\n");
    t.ExampleText(out, 0, false, false);
    EXPECT_EQ(out, "sunny hot false no ");
    t.ExampleText(out, 1, true, false);
    EXPECT_EQ(out, "rain mild true yes ; ");

    // An empty table knows only its unknown marker.
    dTable empty;
    // One empty value list is enough for the marker's code 0. Writing code 0 back gives "" here,
    // while the loaded table above writes "?".
    empty.attributeCount = 1;
    empty.valueLists.resize(1);
    EXPECT_EQ(empty.CodeOfValue("?", 0), 0);
    EXPECT_EQ(empty.CodeOfValue("a", 0), -1);
    EXPECT_EQ(empty.ValueText(0, 0), "");
}

TEST(TableCopy, DeepCopyAndEmptySource)
{
    RecordingSink sink;
    dTable src;
    src.unknownChar = '*';
    ASSERT_TRUE(src.LoadTable("< a d > [ x y ] * p ; 1 q ;", sink));
    // Set by hand, to check that the flag is copied too.
    src.inconsistent = true;

    dTable copy(src);
    EXPECT_FALSE(copy.empty());
    EXPECT_TRUE(copy.inconsistent);
    EXPECT_TRUE(copy.hasUnknowns);
    EXPECT_EQ(copy.unknownChar, '*');
    EXPECT_EQ(copy.TableText(), src.TableText());
    // Deep: changing the source leaves the copy alone.
    src.row(1)[0] = 0;
    // "*" was read first and took place 1, so "1" is code 2. The copy keeps it after the source's
    // cell is changed.
    EXPECT_EQ(copy.code(1, 0), 2);
    EXPECT_EQ(copy.valueLists[0].find("1"), 2);

    // Copying an empty table gives the defaults whatever the source held.
    dTable blank;
    blank.unknownChar = '#';
    dTable target;
    target = src;
    // Assigning an empty table resets even unknownChar to '?', not the blank table's '#'.
    target = blank;
    EXPECT_EQ(target.unknownChar, '?');
    EXPECT_EQ(target.attributeCount, 0);
    EXPECT_TRUE(target.empty());
    dTable fromBlank(blank);
    EXPECT_EQ(fromBlank.unknownChar, '?');

    target = src;
    // Self-assignment must not clear the model before copying from it.
    target = target;  // assignment to itself changes nothing
    EXPECT_EQ(target.TableText(), src.TableText());
}

// The examples are read in one sweep with a quick path for plain tokens; the
// tokens and codes must be those that NextToken reads one by one.
TEST(TableLoad, ExamplesReadAsNextTokenReadsThem)
{
    const char* header = "< a a d >\r\n[ x y z ]\r\n";
    // The body with NUL bytes uses the length-taking constructor so that the NULs stay in the
    // text; the quoted length is the body's full size.
    const std::vector<std::string> bodies = {
        "a b c ;\r\nb a c ;",
        "a,b,c;\r\nb\ta\tc\t;",
        "a b c ;\r\n! a comment line\r\n! another\r\nb a c ;\r\n",
        "a b c ;\r\nb! cut here\r\nx a c ;",  // a comment glues "b" to "x"
        "a b c ;\r\nb\x01y a c ;",              // a control character inside a token is dropped
        "\xC3\xA9t\xC3\xA9 b c ;\r\n\xC3\xA9t\xC3\xA9 a c ;",
        "longer-than-seven-bytes b c ;\r\nlonger-than-seven-bytez b c ;\r\nlonger-than-seven-bytes a c ;",
        "a b c ;\r\nb a c",  // no separator at the end
        "a b c ;\r\nb a c ;;",
        // Short tokens are read eight bytes at a time: lengths about a word,
        // bytes at the edges of the plain range, and the end of the text.
        "abcdefg abcdefgh abcdefghi ;\r\nabcdefg abcdefgi abcdefghj ;\r\nabcdefh abcdefgh abcdefghi ;",
        "\"#$% ~}| +-./ ;\r\n\x80\xFF \xFF\x80 \x7F ;\r\na\x7F b\x7F c ;",
        "a,b c, ;\r\nab,cd,ef,;\r\nab cd\tef\t;",
        std::string("a\0b c d ;\r\na b\0 c ;", 19),
        "a b c ;\r\nabcdefg b ccccccc ;\r\nb a cc",
        "a b c ;\r\nb a ccccccc",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        const std::string full = header + body;
        dTable t;
        NullSink quiet;
        const bool ok = t.LoadTable(full, quiet);

        // The reference: NextToken over the examples (trailing white space
        // taken off, as the loader does), three values and a separator each.
        std::string text = full;
        // Only blanks and line ends are trimmed here; no body ends in other bytes the loader
        // drops.
        while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n'))
            text.pop_back();
        // Reading starts at the first example, right after the header.
        size_t pos = std::string(header).size();
        std::string tok;
        std::vector<std::vector<std::string>> seen(3);
        std::vector<int> codes;
        int rows = 0;
        bool complete = true;
        // A new row starts only while bytes remain. A row cut short anywhere sets complete to
        // false, and the loader must fail exactly then.
        while (pos < text.size()) {
            for (int c = 0; c < 3; ++c) {
                if (pos >= text.size() || !NextToken(text, pos, tok)) {
                    complete = false;
                    break;
                }
                auto& list = seen[static_cast<size_t>(c)];
                auto it = std::find(list.begin(), list.end(), tok);
                if (it == list.end())
                    it = list.insert(list.end(), tok);
                // The code is the token's place from 1 in its column's list, added on first sight,
                // as in ValueCodesAndFlags.
                codes.push_back(static_cast<int>(it - list.begin()) + 1);
            }
            if (!complete)
                break;
            // The result is not needed: a failed read leaves tok empty, and the check below
            // catches that.
            NextToken(text, pos, tok);
            ++rows;
            // The separator only has to start with ';', so ";;" ends a row. rows is counted before
            // this check, but it is compared only when every row completed.
            if (tok.empty() || tok[0] != ';') {
                complete = false;
                break;
            }
        }
        ASSERT_EQ(ok, complete);
        if (!ok)
            continue;
        EXPECT_EQ(t.exampleCount, rows);
        EXPECT_EQ(t.examples, codes);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(t.valueLists[static_cast<size_t>(c)].values(), seen[static_cast<size_t>(c)]);
    }
}

TEST(ValueList, ManyValuesShortAndLong)
{
    ValueList list;
    std::vector<std::string> texts;
    for (int i = 0; i < 5000; ++i)
        texts.push_back(i % 3 == 0 ? "value-number-" + std::to_string(i) : "v" + std::to_string(i));
    for (const auto& text : texts) {
        // find gives 0 for an absent text and the place from 1 once appended.
        ASSERT_EQ(list.find(text), 0);
        list.append(text);
    }
    for (size_t i = 0; i < texts.size(); ++i)
        ASSERT_EQ(list.find(texts[i]), static_cast<int>(i) + 1);
    // A prefix, a text with a trailing NUL, and a long form never added ("value-number-1", since 1
    // is no multiple of 3) all stay absent.
    EXPECT_EQ(list.find("v"), 0);
    EXPECT_EQ(list.find(std::string_view("v1\0", 3)), 0);
    EXPECT_EQ(list.find("value-number-1"), 0);
    list.clear();
    // clear drops every entry.
    EXPECT_EQ(list.find("v1"), 0);
}
