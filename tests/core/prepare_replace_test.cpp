#include <gtest/gtest.h>

#include "veltrane/algorithms/prepare.h"

using namespace veltrane;

TEST(ReplaceUnknowns, MostFrequentValueLowestCodeOnTies)
{
    RecordingSink sink;
    dTable t;
    ASSERT_TRUE(t.LoadTable("< a a a d >\r\n[ tie most none class ]\r\n"
                            "b x ? yes ;\r\n"
                            "a y ? ? ;\r\n"
                            "? y ? no ;\r\n"
                            "a ? ? no ;\r\n"
                            "b x ? ? ;\r\n",
                            sink));
    dTable result;
    ASSERT_TRUE(ReplaceUnknowns(t, sink, result));
    EXPECT_TRUE(sink.shown.empty());
    // tie: b and a twice each, b first in the list; most: x and y twice each;
    // none: no known value, so its unknowns stay; the decision is replaced too.
    EXPECT_EQ(result.TableText(),
              "< a a a d > \r\n[ tie most none class ]\r\n"
              "b x ? yes ;\r\n"
              "a y ? no ;\r\n"
              "b y ? no ;\r\n"
              "a x ? no ;\r\n"
              "b x ? no ;\r\n");
    EXPECT_TRUE(result.hasUnknowns);
    EXPECT_TRUE(t.hasUnknowns);
    EXPECT_EQ(t.code(2, 0), 0);  // the source keeps its unknowns
}

TEST(ReplaceUnknowns, ClearsTheFlagWhenEveryUnknownIsReplaced)
{
    RecordingSink sink;
    dTable t;
    ASSERT_TRUE(t.LoadTable("< a d >\r\n[ c ok ]\r\n? yes ;\r\nu no ;\r\nv no ;\r\nv yes ;\r\n", sink));
    dTable result;
    ASSERT_TRUE(ReplaceUnknowns(t, sink, result));
    EXPECT_FALSE(result.hasUnknowns);
    EXPECT_EQ(result.code(0, 0), 3);  // v: "?" holds code 1 in the list, u 2, v 3
    EXPECT_EQ(result.TableText(), "< a d > \r\n[ c ok ]\r\nv yes ;\r\nu no ;\r\nv no ;\r\nv yes ;\r\n");
}

TEST(ReplaceUnknowns, Refusals)
{
    RecordingSink sink;
    dTable clean;
    ASSERT_TRUE(clean.LoadTable("< a d >\r\n[ c ok ]\r\nu yes ;\r\nv no ;\r\n", sink));
    dTable broken;  // what a failed load leaves
    dTable result;
    EXPECT_FALSE(ReplaceUnknowns(clean, sink, result));
    EXPECT_FALSE(ReplaceUnknowns(broken, sink, result));
    ASSERT_EQ(sink.shown.size(), 2u);
    EXPECT_EQ(sink.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(sink.shown[0].text, "There are no unknown values in this table to replace.");
    EXPECT_EQ(sink.shown[1].kind, MessageKind::Error);
    EXPECT_EQ(sink.shown[1].text, "This table contains errors.  Cannot replace unknowns.");
}
