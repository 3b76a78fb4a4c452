#include <gtest/gtest.h>

#include "model/table.h"

using namespace veltrane;

namespace {

const char* kGolf =
    "< a a a d > \r\n"
    "[ outlook temperature windy play ]\r\n"
    "sunny hot false no ;\r\n"
    "rain mild true yes ;\r\n"
    "overcast ? false yes ;\r\n";

}  // namespace

TEST(TableLoad, SmallTableRoundTrips)
{
    RecordingSink sink;
    dTable t;
    ASSERT_TRUE(t.LoadTable(kGolf, sink));
    EXPECT_TRUE(sink.shown.empty());
    EXPECT_EQ(t.attributeCount, 4);
    EXPECT_EQ(t.exampleCount, 3);
    EXPECT_EQ(t.decisionIndex, 3);
    EXPECT_EQ(t.decisionValueCount, 2);
    EXPECT_TRUE(t.hasUnknowns);
    EXPECT_TRUE(t.notBinary);
    EXPECT_EQ(t.code(2, 1), 0);
    EXPECT_EQ(t.CodeOfValue("?", 1), 3);
    EXPECT_EQ(t.TableText(), kGolf);
}
