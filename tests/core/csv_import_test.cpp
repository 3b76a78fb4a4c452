/*
 * Tests turning CSV into decision-table text: CsvTableText converts a whole text, and
 * ImportCsvFile reads a file and yields the same text or reports a warning through a
 * RecordingSink. The header line becomes the flag line, with "A1" for each column but the last and
 * "D" for the last, plus the names line. Each later line becomes an example ending in " ;", with
 * "?" for each empty field. File tests run in a fresh temporary directory per test, which is
 * removed afterwards. Fields a table cannot hold come back as a CsvProblem giving the line and the
 * field.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "veltrane/algorithms/csv.h"
#include "veltrane/model/table.h"
#include "text_compare.h"

using namespace veltrane;
using veltrane::testing_support::SameText;

TEST(CsvTableText, Texts)
{
    struct Case {
        const char* name;
        std::string csv;
        const char* expected;
    };
    // An empty input, or one holding only a byte-order mark, has no header line, so no flag or
    // name line is written either.
    const Case cases[] = {
        {"the worked example", "outlook,temp,play\r\nsunny,hot,no\r\nrain,,yes\r\n",
         "< A1 A1 D >\r\n[ outlook temp play ]\r\nsunny hot no ;\r\nrain ? yes ;\r\n"},
        {"LF, CR only and a last line without a line end", "a,b\nx,y\ry,z\r\nz,x",
         "< A1 D >\r\n[ a b ]\r\nx y ;\r\ny z ;\r\nz x ;\r\n"},
        {"a byte-order mark is dropped", "\xEF\xBB\xBFname,class\nv,w\n",
         "< A1 D >\r\n[ name class ]\r\nv w ;\r\n"},
        {"one column: only the decision flag", "class\nyes\n", "< D >\r\n[ class ]\r\nyes ;\r\n"},
        {"spaces become underscores in names and values", "home town,class\nNew York, yes \n",
         "< A1 D >\r\n[ home_town class ]\r\nNew_York _yes_ ;\r\n"},
        {"leading, interior and trailing empty fields", "a,b,c\n,x,\nx,,y\n",
         "< A1 A1 D >\r\n[ a b c ]\r\n? x ? ;\r\nx ? y ;\r\n"},
        {"a trailing comma in the header adds a column", "a,b,\nx,y,z\n",
         "< A1 A1 D >\r\n[ a b ? ]\r\nx y z ;\r\n"},
        {"an empty line is an example without values", "a,b\n\nx,y\n", "< A1 D >\r\n[ a b ]\r\n ;\r\nx y ;\r\n"},
        {"an empty header line has no flags and no names", "\nx\n", "<  >\r\n[  ]\r\nx ;\r\n"},
        {"quotes are ordinary characters and do not protect commas", "a,b\n\"x,y\",z\n",
         "< A1 D >\r\n[ a b ]\r\n\"x y\" z ;\r\n"},
        {"tabs, \"!\" and \";\" are copied verbatim", "a,b\n\tx!,;y\n", "< A1 D >\r\n[ a b ]\r\n\tx! ;y ;\r\n"},
        {"rows of different lengths are written as they are", "a,b,c\nx,y\nx,y,z,w\n",
         "< A1 A1 D >\r\n[ a b c ]\r\nx y ;\r\nx y z w ;\r\n"},
        {"a blank line at the end of the file is a line", "a,b\nx,y\n\r\n",
         "< A1 D >\r\n[ a b ]\r\nx y ;\r\n ;\r\n"},
        {"bytes are copied unchanged", "caf\xC3\xA9,class\n\xE2\x82\xAC,x\n",
         "< A1 D >\r\n[ caf\xC3\xA9 class ]\r\n\xE2\x82\xAC x ;\r\n"},
        {"no line at all", "", ""},
        {"only a byte-order mark", "\xEF\xBB\xBF", ""},
    };
    // Every expected text uses CR LF, whatever line ends the CSV used.
    for (const Case& c : cases)
        EXPECT_EQ(CsvTableText(c.csv), c.expected) << c.name;
}

TEST(CsvTableText, TheWorkedExampleLoadsAsATable)
{
    RecordingSink sink;
    dTable t;
    // The text is loaded by the table's own parser, so the flags and "?" values written must be
    // ones it accepts.
    ASSERT_TRUE(t.LoadTable(CsvTableText("outlook,temp,play\nsunny,hot,no\nrain,,yes\n"), sink));
    EXPECT_EQ(t.decisionIndex, 2);
    // Each "A1" flag is held as its letter alone, so three columns give three letters.
    EXPECT_EQ(t.flagLetters, "AAD");
    EXPECT_TRUE(t.hasUnknowns);
}

namespace {

// Escapes CR and LF so a failing tail prints on one readable line.
std::string Visible(const std::string& s)
{
    std::string out;
    for (char c : s)
        out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

}  // namespace

class CsvFileTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override
    {
        // The random seed and the test name are joined into the directory name, so each test
        // writes to a directory of its own.
        dir = std::filesystem::temp_directory_path() /
              ("veltrane-csv-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Writes the data to a file in the test's directory and returns that file's path.
    std::string Write(const std::string& name, const std::string& data)
    {
        std::string path = (dir / name).string();
        // Binary mode writes CR and LF bytes exactly as given, so the line-end cases reach the
        // importer unchanged.
        std::ofstream(path, std::ios::binary) << data;
        return path;
    }
};

TEST_F(CsvFileTest, ReadsTheFileInPiecesLikeTheWholeText)
{
    // The file is read a megabyte at a time: put a CR LF, a lone CR and the
    // middle of a line on that boundary.
    const size_t boundary = 1 << 20;
    const std::string tails[] = {"\r\nx,y\r\n", "\rz,w\n", "long,line\n"};
    for (const std::string& tail : tails) {
        std::string data = "\xEF\xBB\xBF" "a,b\r\n";
        // Rows are added until the data is within 40 bytes of the boundary; the spaces in "y y"
        // also check underscores across the pieces.
        for (int i = 0; data.size() < boundary - 40; ++i)
            data += "x" + std::to_string(i) + ",y y\r\n";
        data += "pad,";
        // Padding places the tail exactly: data ends at boundary - 1, so the CR of "\r\n" is the
        // last byte of the first megabyte and the lone CR is that same byte; for "long,line" two
        // bytes fewer leave "lon" before the boundary and "g,line" after it.
        data.append(boundary - 1 - data.size() - (tail[0] == 'l' ? 2 : 0), 'p');
        data += tail;
        data += "last,,line";
        const std::string path = Write("big.csv", data);
        RecordingSink sink;
        std::string text;
        ASSERT_TRUE(ImportCsvFile(path, sink, text));
        EXPECT_TRUE(sink.shown.empty());
        // Reading in pieces must give the same text as converting the whole data at once.
        EXPECT_TRUE(SameText(text, CsvTableText(data))) << "tail " << Visible(tail);
        // The output gains one line end from splitting the header into two lines and one from the
        // unterminated last line, +2; the lone CR ends a line without any LF, giving +3 for that
        // tail.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(data.begin(), data.end(), '\n') +
                                                               (tail[1] == 'z' ? 3 : 2));
    }
    // A single name and no line end still give the two header lines and no example.
    const std::string tiny = Write("tiny.csv", "a");
    RecordingSink sink;
    std::string text;
    ASSERT_TRUE(ImportCsvFile(tiny, sink, text));
    EXPECT_EQ(text, "< D >\r\n[ a ]\r\n");
}

TEST_F(CsvFileTest, TrailingEmptyFieldsKeepEveryRowAsWideAsTheHeader)
{
    // A comma at the end of a line, also of a last line without a line end,
    // leaves an empty last field: the rows stay as wide as the header, so
    // the table loads, with unknown decisions there.
    const std::string path = Write("trailing.csv", "a,b,class\r\nx,,yes\r\ny,z,\nx,,\ry,y,");
    RecordingSink sink;
    std::string text;
    ASSERT_TRUE(ImportCsvFile(path, sink, text));
    EXPECT_EQ(text, "< A1 A1 D >\r\n[ a b class ]\r\nx ? yes ;\r\ny z ? ;\r\nx ? ? ;\r\ny y ? ;\r\n");
    dTable t;
    ASSERT_TRUE(t.LoadTable(text, sink)) << (sink.shown.empty() ? "" : sink.shown.back().text);
    EXPECT_EQ(t.attributeCount, 3);
    EXPECT_EQ(t.exampleCount, 4);
    // Example 0 has "yes" as its decision, so the check starts at example 1, whose decisions come
    // out unknown, code 0.
    for (int k = 1; k < t.exampleCount; ++k)
        EXPECT_EQ(t.code(k, t.decisionIndex), 0) << "example " << k;
}

TEST_F(CsvFileTest, Messages)
{
    const std::string missing = (dir / "missing.csv").string();
    const std::string empty = Write("empty.csv", "");
    const std::string folder = dir.string();
    RecordingSink sink;
    // Preset to "stale" so the test shows that a failed import empties the output text.
    std::string text = "stale";
    EXPECT_FALSE(ImportCsvFile(missing, sink, text));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(ImportCsvFile(empty, sink, text));
    EXPECT_FALSE(ImportCsvFile(folder, sink, text));
    // All three failures warn, one message each, with the same caption.
    ASSERT_EQ(sink.shown.size(), 3u);
    for (const auto& shown : sink.shown) {
        EXPECT_EQ(shown.kind, MessageKind::Warning);
        EXPECT_EQ(shown.caption, "Veltrane");
    }
    EXPECT_EQ(sink.shown[0].text, "Sorry, there was an issue opening the file " + missing + " , error : 2");
    // The empty file gets the data wording rather than the opening wording, with error 0.
    EXPECT_EQ(sink.shown[1].text, "Sorry, there was an issue with the data in the file " + empty + " , error : 0");
    EXPECT_EQ(sink.shown[2].text, "Sorry, there was an issue opening the file " + folder + " , error : 21");
}

TEST(CsvTableText, FieldsATableCannotHoldAreReportedWithTheirLine)
{
    struct Case {
        const char* name;
        std::string csv;
        size_t line;
        const char* field;
    };
    const Case cases[] = {
        {"a row that begins with a comment mark", "n,c\na,x\n!b,y\nc,x\n", 3, "!b"},
        {"a comment mark inside a value", "n,c\na!b,x\n", 2, "a!b"},
        {"a comment mark in a name", "n,c!\na,x\n", 1, "c!"},
        {"a tab splits a value", "n,c\na\tb,x\n", 2, "a\tb"},
        {"a control character would be dropped", "n,c\na,x\x01\n", 2, "x\x01"},
        {"the first of two", "n,c\na,!x\n!b,y\n", 2, "!x"},
        {"nothing to report", "n,c\n\"q\";?,~x\n", 0, ""},
    };
    for (const Case& c : cases) {
        CsvProblem problem;
        // The conversion result is discarded; only what is written into problem is checked.
        CsvTableText(c.csv, nullptr, &problem);
        EXPECT_EQ(problem.line, c.line) << c.name;
        EXPECT_EQ(problem.field, c.field) << c.name;
    }
}

TEST_F(CsvFileTest, NoExampleIsLostToACommentMark)
{
    // Written as it stands, "!b,y" would load as a comment: two examples of three.
    const std::string path = Write("marks.csv", "n,c\na,x\n!b,y\nc,x\n");
    RecordingSink sink;
    std::string text;
    // The import refuses the whole file rather than write text that would drop an example.
    EXPECT_FALSE(ImportCsvFile(path, sink, text));
    EXPECT_TRUE(text.empty());
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(sink.shown[0].text, "Sorry, line 3 of the file " + path +
                                      " holds the field \"!b\", which a decision table cannot hold:\n"
                                      "a \"!\" starts a comment there, and tabs and other control characters "
                                      "split or lose a value.");
}

TEST_F(CsvFileTest, LinesOfUnequalLengthThatStillLoadAreRefused)
{
    struct Case {
        const char* name;
        std::string csv;
        bool refused;
    };
    // Only line counts that a load would mismatch silently are refused; uneven lines that make the
    // load fail are left for the load to report.
    const Case cases[] = {
        // Each would load as one example where the file has two.
        {"a short line takes the next one", "a,b,c\nx\ny\n", true},
        {"an empty line ends a short one", "a,b\nx\n\n", true},
        {"a field that begins with a separator", "a,b,c\nx,y\n;,z,w,v\n", true},
        // These fail to load, and the load says so.
        {"a short line", "a,b,class\nx,y,yes\nx,no\n", false},
        {"equal lines", "a,b\nx,y\n;z,w\n", false},
    };
    for (const Case& c : cases) {
        const std::string path = Write("rows.csv", c.csv);
        RecordingSink sink;
        std::string text;
        // A refused file returns false; the others return true with no message at all.
        EXPECT_EQ(ImportCsvFile(path, sink, text), !c.refused) << c.name;
        if (c.refused) {
            ASSERT_EQ(sink.shown.size(), 1u) << c.name;
            // Only the start of the message is matched, since the wording that follows "has" is
            // not fixed here.
            EXPECT_NE(sink.shown[0].text.find("Sorry, line 2 of the file " + path + " has "), std::string::npos)
                << c.name << ": " << sink.shown[0].text;
        } else {
            EXPECT_TRUE(sink.shown.empty()) << c.name;
        }
    }
}
