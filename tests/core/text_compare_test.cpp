// The comparison of long texts names the first differing line quickly.
#include <gtest/gtest.h>

#include <string>

#include "text_compare.h"

using veltrane::testing_support::SameText;

TEST(SameText, NamesTheFirstDifferingLineOfLongTexts)
{
    std::string want;
    for (int i = 0; want.size() < (1u << 20); ++i)
        want += "row " + std::to_string(i) + " ;\r\n";
    EXPECT_TRUE(SameText(want, want));

    std::string got = want;
    got[got.find("row 40000 ;") + 5] = 'X';
    const std::string message = SameText(got, want).message();
    EXPECT_NE(message.find("line 40001, column 6"), std::string::npos) << message;
    EXPECT_NE(message.find("\"row 4X000 ;\\r\\n\""), std::string::npos) << message;
    EXPECT_LT(message.size(), 600u);

    // One text is the start of the other: the difference is where it ends.
    const std::string shorter = want.substr(0, want.size() - 9);
    const std::string cut = SameText(shorter, want).message();
    EXPECT_NE(cut.find(std::to_string(shorter.size()) + " bytes against " + std::to_string(want.size())),
              std::string::npos)
        << cut;
}
