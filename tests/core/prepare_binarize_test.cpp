/*
 * Checks the binarizing of tables. It covers how many columns each attribute spreads to, the exact
 * text composed for small tables, and that the composed text loads back. It also checks that the
 * header stays on two lines however many columns it gets, and that a refusal shows its message and
 * leaves the output untouched.
 */
#include <gtest/gtest.h>

#include "veltrane/algorithms/classify.h"
#include "veltrane/algorithms/prepare.h"

using namespace veltrane;

namespace {

// Loads a table from text with the given unknown marker and fails the calling test if the load
// reports failure; the text goes into the failure message so the failing table is visible.
dTable Load(const std::string& text, int unknownChar = '?')
{
    RecordingSink sink;
    dTable t;
    t.unknownChar = unknownChar;
    EXPECT_TRUE(t.LoadTable(text, sink)) << text;
    return t;
}

}  // namespace

TEST(Binarize, ColumnsSpreadByValueCount)
{
    dTable t = Load("< a a a d >\r\n[ p q r s ]\r\n"
                    "x ? y u ;\r\n"
                    "? b y v ;\r\n"
                    "z c y w ;\r\n");
    EXPECT_EQ(ValueCount(t, 0), 4);  // x ? z: highest code 3, plus the unknown
    EXPECT_EQ(ValueCount(t, 1), 4);
    // Column 2 holds only y, and column 3 holds u, v and w with no unknown, so neither gets an
    // extra count; a count goes beyond the known values only where the column has an unknown.
    EXPECT_EQ(ValueCount(t, 2), 1);
    EXPECT_EQ(ValueCount(t, 3), 3);
    // Indices outside the four columns give zero instead of failing.
    EXPECT_EQ(ValueCount(t, -1), 0);
    EXPECT_EQ(ValueCount(t, 4), 0);
}

TEST(Binarize, ComposedTexts)
{
    struct Case {
        const char* name;
        const char* table;
        const char* expected;
        int unknownChar;
    };
    // Each case gives a table, its unknown marker and the exact expected text. A column of more
    // than two values becomes one 0/1 column per value, named column_value, while a two-valued
    // attribute is copied as it is. A many-valued decision becomes several D columns, and flags
    // come out in upper case.
    const Case cases[] = {
        {"three values spread over three columns; a two-valued column is copied",
         "< a a d >\r\n[ color size ok ]\r\nred big yes ;\r\ngreen small no ;\r\nblue big yes ;\r\n",
         "< A A A A D > \r\n[ color_red color_green color_blue size ok ] \r\n"
         "1 0 0 big yes ;\r\n0 1 0 small no ;\r\n0 0 1 big yes ;\r\n",
         '?'},
        {"two known values and unknowns: the last column marks the unknowns",
         "< a d >\r\n[ c ok ]\r\nu yes ;\r\nv no ;\r\n? yes ;\r\n",
         "< A A A D > \r\n[ c_u c_v c_? ok ] \r\n1 0 0 yes ;\r\n0 1 0 no ;\r\n0 0 1 yes ;\r\n", '?'},
        {"the unknown marker listed before a later value marks unknowns twice",
         "< a d >\r\n[ c ok ]\r\nu yes ;\r\n? no ;\r\nv yes ;\r\n",
         "< A A A A D > \r\n[ c_u c_? c_v c_? ok ] \r\n1 0 0 0 yes ;\r\n0 1 0 1 no ;\r\n0 0 1 0 yes ;\r\n", '?'},
        {"one known value and unknowns stays one column, unknowns written as the marker",
         "< a a d >\r\n[ c k ok ]\r\nu p yes ;\r\n? q no ;\r\nu r yes ;\r\n",
         "< A A A A D > \r\n[ c k_p k_q k_r ok ] \r\nu 1 0 0 yes ;\r\n? 0 1 0 no ;\r\nu 0 0 1 yes ;\r\n", '?'},
        {"a decision of three values gives three decision columns; lower-case flags become A and D",
         "< a d >\r\n[ c class ]\r\nu x ;\r\nv y ;\r\nu z ;\r\n",
         "< A D D D > \r\n[ c class_x class_y class_z ] \r\n"
         "u 1 0 0 ;\r\nv 0 1 0 ;\r\nu 0 0 1 ;\r\n",
         '?'},
        {"the table's own unknown marker names the unknown column",
         "< a d >\r\n[ c ok ]\r\nu yes ;\r\n* no ;\r\nv yes ;\r\n? no ;\r\n",
         "< A A A A A D > \r\n[ c_u c_* c_v c_? c_* ok ] \r\n"
         "1 0 0 0 0 yes ;\r\n0 1 0 0 1 no ;\r\n0 0 1 0 0 yes ;\r\n0 0 0 1 0 no ;\r\n",
         '*'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dTable t = Load(c.table, c.unknownChar);
        RecordingSink sink;
        std::string text;
        ASSERT_TRUE(BinarizeTable(t, sink, text));
        EXPECT_TRUE(sink.shown.empty());
        EXPECT_EQ(text, c.expected);
        // The composed text loads as a table.
        dTable back;
        back.unknownChar = c.unknownChar;
        EXPECT_TRUE(back.LoadTable(text, sink));
    }
}

TEST(Binarize, HeaderIsNeverWrapped)
{
    std::string table = "< a d >\r\n[ wide ok ]\r\n";
    for (int i = 0; i < 60; ++i)
        table += "value" + std::to_string(i) + " yes ;\r\n";
    std::string text;
    RecordingSink sink;
    ASSERT_TRUE(BinarizeTable(Load(table), sink, text));
    // Cuts the text after its second CRLF, so header holds the flag line and the name line;
    // exactly two newlines there mean the 61 column names did not wrap.
    const std::string header = text.substr(0, text.find("\r\n", text.find("\r\n") + 2) + 2);
    EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 2);
    EXPECT_NE(header.find("wide_value59 ok ] \r\n"), std::string::npos);
}

TEST(Binarize, Refusals)
{
    RecordingSink sink;
    std::string text = "untouched";
    // Column c holds one known value and the marker, and ok holds two values, so nothing needs
    // spreading and the call is refused with a warning.
    EXPECT_FALSE(BinarizeTable(Load("< a d >\r\n[ c ok ]\r\nu yes ;\r\n? no ;\r\n"), sink, text));
    dTable broken;  // what a failed load leaves
    EXPECT_FALSE(BinarizeTable(broken, sink, text));
    ASSERT_EQ(sink.shown.size(), 2u);
    EXPECT_EQ(sink.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(sink.shown[0].text, "This table is already in binary format.");
    EXPECT_EQ(sink.shown[1].kind, MessageKind::Error);
    EXPECT_EQ(sink.shown[1].text, "This table contains errors.  Cannot Binarize.");
    // Neither refusal writes to the output string.
    EXPECT_EQ(text, "untouched");
}
