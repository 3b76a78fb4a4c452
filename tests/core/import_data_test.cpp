// Delimited text and ARFF files becoming decision table text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "veltrane/algorithms/arff.h"
#include "veltrane/algorithms/delimited.h"
#include "veltrane/algorithms/table_value.h"
#include "veltrane/model/table.h"

using namespace veltrane;
using namespace std::string_literals;

namespace {

// Reads an example file from the source tree's examples folder. A missing file yields empty text,
// which makes the import in the calling test fail.
std::string Fixture(const char* name)
{
    std::ifstream in(std::string(VELTRANE_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// An imported text loads, and the table writes it back byte for byte.
void ExpectLoadsBack(const std::string& text, const std::string& label)
{
    RecordingSink sink;
    dTable t;
    ASSERT_TRUE(t.LoadTable(text, sink)) << label << ": " << (sink.shown.empty() ? "" : sink.shown[0].text);
    // Round trip check: TableText must reproduce the imported text exactly, so the importer's
    // output has to be in the form the table itself writes.
    EXPECT_EQ(t.TableText(), text) << label;
}

}  // namespace

TEST(TableToken, AwkwardTextsSurviveTablesAndRules)
{
    // Pairs of raw text and the expected token. Spaces become underscores, and characters that the
    // table would read as syntax become a percent sign plus two hex digits, only where they would
    // be ambiguous: "~" and "]" only at the start, "?" only when it stands alone, ")" but not "(".
    // UTF-8 bytes pass unchanged. For example, "Smith, John" becomes Smith%2C_John.
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"New York", "New_York"},
        {"Smith, John", "Smith%2C_John"},
        {"a!b", "a%21b"},
        {"(x)", "(x%29"},
        {"50%", "50%25"},
        {"~no", "%7Eno"},
        {"a~b", "a~b"},
        {"]end", "%5Dend"},
        {"?", "%3F"},
        {"??", "??"},
        {"tab\there", "tab%09here"},
        {"line\nend", "line%0Aend"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {";", ";"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TableToken(text), expected) << text;
}

TEST(DelimitedImport, Texts)
{
    struct Case {
        const char* name;
        std::string data;
        DelimitedOptions options;
        const char* expected;
    };
    // Default options: a header row, a detected separator, and the last column as the decision,
    // marked D in the first output line.
    DelimitedOptions none;
    DelimitedOptions noHeader;
    // Without a header, the first line is data and the columns are named column1, column2 and so
    // on.
    noHeader.header = false;
    DelimitedOptions classByName;
    // Naming column b as the decision moves D to the middle, giving < A D A >.
    classByName.decision = "b";
    DelimitedOptions classByNumber;
    // Column numbers count from 1, so "1" makes the first column the decision, giving < D A A >.
    classByNumber.decision = "1";
    DelimitedOptions semicolon;
    // With ';' forced, commas are data, so "a,b;c" gives two columns named a%2Cb and c.
    semicolon.separator = ';';
    // Each expected text has a line with one A or D per column, a bracketed line of names, and one
    // line per example ending in " ;", with every line ending in CR LF. Unknown values are written
    // as ? and a literal question mark as %3F. Multi-line fields keep their line breaks as %0D%0A.
    // Decimal commas are data, so 1,5 becomes 1%2C5.
    const Case cases[] = {
        {"a quoted separator stays in its field", "name,class\n\"Smith, John\",x\n", none,
         "< A D > \r\n[ name class ]\r\nSmith%2C_John x ;\r\n"},
        {"doubled quotes are one quote", "a,b\n\"say \"\"hi\"\"\",x\n", none,
         "< A D > \r\n[ a b ]\r\nsay_\"hi\" x ;\r\n"},
        {"line ends inside quotes", "a,b\n\"two\r\nlines\",x\n", none,
         "< A D > \r\n[ a b ]\r\ntwo%0D%0Alines x ;\r\n"},
        {"semicolons detected; a decimal comma stays", "a;b\n1,5;x\n2,5;y\n", none,
         "< A D > \r\n[ a b ]\r\n1%2C5 x ;\r\n2%2C5 y ;\r\n"},
        {"tabs detected", "a\tb\tc\n1\t2\t3\n", none, "< A A D > \r\n[ a b c ]\r\n1 2 3 ;\r\n"},
        {"separator chosen", "a,b;c\nx,y;z\n", semicolon, "< A D > \r\n[ a%2Cb c ]\r\nx%2Cy z ;\r\n"},
        {"no header: columns numbered", "1,2\n3,4\n", noHeader,
         "< A D > \r\n[ column1 column2 ]\r\n1 2 ;\r\n3 4 ;\r\n"},
        {"class by name", "a,b,c\n1,2,3\n", classByName, "< A D A > \r\n[ a b c ]\r\n1 2 3 ;\r\n"},
        {"class by number", "a,b,c\n1,2,3\n", classByNumber, "< D A A > \r\n[ a b c ]\r\n1 2 3 ;\r\n"},
        {"empty fields and an unquoted ? are unknown; a quoted ? is a value", "a,b,c\n,?,\"?\"\n\"\",x,y\n", none,
         "< A A D > \r\n[ a b c ]\r\n? ? %3F ;\r\n? x y ;\r\n"},
        {"CR LF, lone CR, no last line end, a byte-order mark", "\xEF\xBB\xBF" "a,b\r\n1,2\r3,4", none,
         "< A D > \r\n[ a b ]\r\n1 2 ;\r\n3 4 ;\r\n"},
        {"blanks around unquoted fields go, inside quotes they stay", "a , b\n x , \" y \" \n", none,
         "< A D > \r\n[ a b ]\r\nx _y_ ;\r\n"},
        {"empty lines are skipped", "a,b\n\n1,2\n\r\n\n3,4\n\n", none, "< A D > \r\n[ a b ]\r\n1 2 ;\r\n3 4 ;\r\n"},
        {"an empty header name gets a number", "a,,c\n1,2,3\n", none, "< A A D > \r\n[ a column2 c ]\r\n1 2 3 ;\r\n"},
        {"awkward names and values", "]odd name,!c\n~x,a)b%\n", none,
         "< A D > \r\n[ %5Dodd_name %21c ]\r\n%7Ex a%29b%25 ;\r\n"},
        {"a quote inside an unquoted field is a character", "a,b\nx\"y,z\n", none, "< A D > \r\n[ a b ]\r\nx\"y z ;\r\n"},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        std::string text;
        // On failure, the message count hints at how many errors the import reported.
        ASSERT_TRUE(ImportDelimited(c.data, "f.csv", c.options, sink, text)) << c.name << ": " << sink.texts().size();
        EXPECT_EQ(text, c.expected) << c.name;
        ExpectLoadsBack(text, c.name);
    }
}

TEST(DelimitedImport, MalformedFilesNameTheFileAndLine)
{
    struct Case {
        std::string data;
        std::string decision;
        const char* message;
    };
    const Case cases[] = {
        {"", "", "f.csv: the file is empty."},
        {"\n\r\n", "", "f.csv: the file holds no rows."},
        {"a,b\n", "", "f.csv: the file holds no examples, only the header row."},
        {"a,b\n\"x,y\n1,2\n", "", "f.csv, line 2: a quoted field is not closed."},
        {"a,b\n\"x\"y,z\n", "", "f.csv, line 2: text follows the closing quote of a field."},
        {"a,b\nx\n", "", "f.csv, line 2: 1 field, where the first row has 2."},
        {"a,b\n\"x\ny\",z\nq,r,s\n", "", "f.csv, line 4: 3 fields, where the first row has 2."},
        {"a,b\nx,\0y\n"s, "", "f.csv, line 2: the file holds a zero byte; it is not a text file."},
        {"a,a\nx,y\n", "", "f.csv, line 1: the column name 'a' appears twice."},
        {"a b,a_b\nx,y\n", "", "f.csv, line 1: the column name 'a_b' appears twice."},
        {"a,b\nx,y\n", "zz", "f.csv: there is no column named 'zz'."},
        {"a,b\nx,y\n", "3", "f.csv: there is no column 3; the file has 2 columns."},
    };
    for (const Case& c : cases) {
        DelimitedOptions options;
        options.decision = c.decision;
        RecordingSink sink;
        // The output is filled beforehand to check that a failed import clears it.
        std::string text = "left over";
        EXPECT_FALSE(ImportDelimited(c.data, "f.csv", options, sink, text)) << c.message;
        EXPECT_TRUE(text.empty()) << c.message;
        ASSERT_EQ(sink.shown.size(), 1u) << c.message;
        EXPECT_EQ(sink.shown[0].kind, MessageKind::Error);
        EXPECT_EQ(sink.shown[0].text, c.message);
    }
}

TEST(DelimitedImport, SeparatorDetectionAndPreview)
{
    // Candidates are comma, semicolon and tab. Separators inside quotes do not count, and text
    // with none of them falls back to a comma. In the second case the decimal commas do not win
    // over the semicolons.
    EXPECT_EQ(DetectSeparator("a,b,c\n1,2,3\n"), ',');
    EXPECT_EQ(DetectSeparator("a;b;c\n1,5;2,5;3\n"), ';');
    EXPECT_EQ(DetectSeparator("a\tb\n1\t2\n"), '\t');
    EXPECT_EQ(DetectSeparator("\"x;y;z\",b\n\"1;2;3\",4\n"), ',');
    EXPECT_EQ(DetectSeparator("single\n1\n"), ',');

    DelimitedOptions options;
    // The preview keeps at most the requested 2 of the 3 rows. Names become table tokens (b c
    // becomes b_c), while row values stay raw ("x y") with empty fields shown as "?". The decision
    // is a zero-based column index, here 1 for the last of two columns.
    DelimitedPreview p = PreviewDelimited("a;b c\n1;\"x y\"\n;2\n3;4\n", "f.csv", options, 2);
    EXPECT_EQ(p.separator, ';');
    EXPECT_EQ(p.names, (std::vector<std::string>{"a", "b_c"}));
    EXPECT_EQ(p.decision, 1);
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[0], (std::vector<std::string>{"1", "x y"}));
    EXPECT_EQ(p.rows[1], (std::vector<std::string>{"?", "2"}));
    EXPECT_TRUE(p.error.empty());
    EXPECT_EQ(PreviewDelimited("a,b\nx\n", "f.csv", options, 5).error, "f.csv, line 2: 1 field, where the first row has 2.");
}

TEST(DelimitedImport, StopsWhenAsked)
{
    // The stop is requested before the call, so the import must return false without reporting any
    // message and leave the text empty.
    std::string data = "a,b\n";
    for (int i = 0; i < 200000; ++i)
        data += "1,2\n";
    StopFlag stop;
    stop.RequestStop();
    RecordingSink sink;
    std::string text;
    EXPECT_FALSE(ImportDelimited(data, "f.csv", DelimitedOptions(), sink, text, &stop));
    EXPECT_TRUE(sink.shown.empty());
    EXPECT_TRUE(text.empty());
}

TEST(ArffImport, WeatherAndIris)
{
    RecordingSink sink;
    std::string text;
    // With default options, the last attribute, play, becomes the decision column.
    ASSERT_TRUE(ImportArff(Fixture("weather.arff"), "weather.arff", ArffOptions(), sink, text));
    const std::string start =
        "< A A A A D > \r\n[ outlook temperature humidity windy play ]\r\nsunny 85 85 FALSE no ;\r\n"
        "sunny 80 90 TRUE no ;\r\novercast 83 86 FALSE yes ;\r\n";
    EXPECT_EQ(text.substr(0, start.size()), start);
    ExpectLoadsBack(text, "weather");

    ArffOptions byName;
    byName.decision = "outlook";
    ASSERT_TRUE(ImportArff(Fixture("weather.arff"), "w", byName, sink, text));
    // The first 16 characters are exactly the first line; naming outlook as the decision moves D
    // to the first column.
    EXPECT_EQ(text.substr(0, 16), "< D A A A A > \r\n");

    ASSERT_TRUE(ImportArff(Fixture("iris.arff"), "iris.arff", ArffOptions(), sink, text));
    dTable t;
    ASSERT_TRUE(t.LoadTable(text, sink));
    // Iris has 150 examples, and its decision column, index 4, has 3 distinct values.
    EXPECT_EQ(t.exampleCount, 150);
    EXPECT_EQ(t.valueLists[4].size(), 3);
    // One sink is shared by all three imports and the load, so empty means none of them reported
    // anything.
    EXPECT_TRUE(sink.shown.empty());
}

TEST(ArffImport, Texts)
{
    // Keywords and type names ignore case. A % starts a comment line. Names and values may be
    // quoted with either quote character, and a backslash escapes a quote (O'Neil). An unquoted ?
    // is unknown, and so is an empty quoted value. Numbers are kept as written, such as 2e3 and
    // +7. Blanks around values are trimmed, and a missing final line end is accepted. A quoted '?'
    // is a real value, written %3F.
    const std::pair<const char*, const char*> cases[] = {
        {"% a comment\n@RELATION 'my data'\n\n@ATTRIBUTE 'first name' STRING\n@Attribute size Real\n"
         "@attribute when DATE \"yyyy-MM-dd HH:mm:ss\"\n@attribute n integer\n"
         "@attribute 'class' {'a b', \"c,d\", e}\n@DATA\n% between rows\n"
         "'Smith, John', 1.5, \"2001-04-03 12:00:00\", 3, 'a b'\n"
         "\"O\\'Neil\",?,?,-4,\"c,d\"\n\n  x , 2e3 , '' , +7 , e  \n",
         "< A A A A D > \r\n[ first_name size when n class ]\r\n"
         "Smith%2C_John 1.5 2001-04-03_12:00:00 3 a_b ;\r\nO'Neil ? ? -4 c%2Cd ;\r\nx 2e3 ? +7 e ;\r\n"},
        {"@relation r\n@attribute a {x,y}\n@attribute b {'?', '!'}\n@data\nx,'?'\r\ny,'!'\r\n?,?\r\n",
         "< A D > \r\n[ a b ]\r\nx %3F ;\r\ny %21 ;\r\n? ? ;\r\n"},
        {"@relation r\n@attribute a{x,y}\n@attribute b numeric\n@data\nx,1", "< A D > \r\n[ a b ]\r\nx 1 ;\r\n"},
        {"@relation r\n@attribute a {x,y}\n@data\ny", "< D > \r\n[ a ]\r\ny ;\r\n"},
    };
    for (const auto& [arff, expected] : cases) {
        RecordingSink sink;
        std::string text;
        ASSERT_TRUE(ImportArff(arff, "f.arff", ArffOptions(), sink, text)) << arff << (sink.shown.empty() ? "" : sink.shown[0].text);
        EXPECT_EQ(text, expected) << arff;
        ExpectLoadsBack(text, arff);
    }
}

TEST(ArffImport, MalformedFilesNameTheFileAndLine)
{
    const std::string head = "@relation r\n@attribute a numeric\n@attribute c {x,y}\n@data\n";
    struct Case {
        std::string data;
        std::string decision;
        const char* message;
    };
    // A file of only blanks and line ends counts as empty. The no-examples and name-collision
    // errors, like a missing decision attribute, are reported without a line number.
    const Case cases[] = {
        {"", "", "f.arff: the file is empty."},
        {" \r\n\n", "", "f.arff: the file is empty."},
        {"@relation r\n@attribute a numeric\n", "", "f.arff: the file has no @data section."},
        {"@relation r\n@data\n1\n", "", "f.arff, line 2: no attributes are declared before @data."},
        {"@relation r\n@attribute a numbr\n@data\n", "", "f.arff, line 2: the attribute 'a' has the unknown type 'numbr'."},
        {"@relation r\n@attribute a\n@data\n", "", "f.arff, line 2: the attribute 'a' has no type."},
        {"@relation r\n@attribute 'a numeric\n@data\n", "", "f.arff, line 2: a quoted attribute name is not closed."},
        {"@relation r\n@attribute a {x,y\n@data\n", "", "f.arff, line 2: the value list of attribute 'a' has no closing '}'."},
        {"@relation r\n@attribute a relational\n@data\n", "",
         "f.arff, line 2: relational attributes (such as 'a') cannot be imported."},
        {"@relation r\n@attribute a numeric\n@attribute a numeric\n@data\n", "",
         "f.arff, line 3: the attribute name 'a' appears twice."},
        {"@relation r\n@attrib a numeric\n", "", "f.arff, line 2: unknown keyword '@attrib'."},
        {"@relation r\nhello\n", "", "f.arff, line 2: expected @relation, @attribute or @data."},
        {head, "", "f.arff: the file holds no examples."},
        {"@relation r\n@attribute a {x/c~{`,q}\n@data", "", "f.arff: the file holds no examples."},
        {head + "1,x\n{0 1,1 y}\n", "", "f.arff, line 6: sparse rows ('{' ... '}') cannot be imported; write every value of the row."},
        {head + "1,x\nhot,y\n", "", "f.arff, line 6: the attribute 'a' is numeric, but the value is 'hot'."},
        {head + "1,z\n", "", "f.arff, line 5: 'z' is not one of the values declared for 'c'."},
        {head + "1,x,3\n", "", "f.arff, line 5: 3 values, where 2 attributes are declared."},
        {head + "1\n", "", "f.arff, line 5: 1 value, where 2 attributes are declared."},
        {head + "1,'x\n", "", "f.arff, line 5: a quoted value is not closed."},
        {head + "1,'x'y\n", "", "f.arff, line 5: text follows a quoted value."},
        {head + "1,x\n@data\n", "", "f.arff, line 6: a keyword inside the data section."},
        {head + "1,x\n2\0,y\n"s, "", "f.arff, line 6: the file holds a zero byte; it is not a text file."},
        {head + "1,x\n", "b", "f.arff: there is no attribute named 'b'."},
        {"@relation r\n@attribute 'a b' numeric\n@attribute a_b numeric\n@data\n1,2\n", "",
         "f.arff: two attribute names become the same name 'a_b' in the table."},
    };
    for (const Case& c : cases) {
        ArffOptions options;
        options.decision = c.decision;
        RecordingSink sink;
        std::string text = "left over";
        // Same contract as the delimited import: it returns false, leaves the text empty and
        // reports exactly one message.
        EXPECT_FALSE(ImportArff(c.data, "f.arff", options, sink, text)) << c.message;
        EXPECT_TRUE(text.empty()) << c.message;
        ASSERT_EQ(sink.shown.size(), 1u) << c.message;
        EXPECT_EQ(sink.shown[0].text, c.message);
    }
}
