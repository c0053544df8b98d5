// The byte-string helpers: trimming spaces only, ASCII case, deleting a byte.
#include "util/stringutil.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::string strIn;
    std::string strOut;
};

TEST(StringUtil, TrimRemovesOnlyOuterSpaces) {
    const Case cases[] = {
        {"", ""},
        {"    ", ""},
        {"  A  B  ", "A  B"},
        {"CDE \r", "CDE \r"},  // the CR is not blank and shields the space
        {"\tX ", "\tX"},
        {"X", "X"},
    };
    for (const Case& c : cases) {
        std::string str = c.strIn;
        trim(str);
        EXPECT_EQ(str, c.strOut) << "input [" << c.strIn << "]";
    }
}

TEST(StringUtil, CharcaseChangesAsciiLettersOnly) {
    std::string str = "t120 o4 c8e8\xe9\x80";
    charcase(str, UPPERCASE);
    EXPECT_EQ(str, "T120 O4 C8E8\xe9\x80");
    str = "[Settings]\xC9";
    charcase(str, LOWERCASE);
    EXPECT_EQ(str, "[settings]\xC9");
}

TEST(StringUtil, RemoveDeletesEveryOccurrence) {
    const Case cases[] = {{" C D  E ", "CDE"}, {"CDE", "CDE"}, {"   ", ""}, {"", ""}};
    for (const Case& c : cases) {
        std::string str = c.strIn;
        remove(str, ' ');
        EXPECT_EQ(str, c.strOut) << "input [" << c.strIn << "]";
    }
}

}  // namespace
