/*
 * Table tests for two string helpers: lower-casing changes ASCII capitals and trimming removes
 * ASCII white space at the ends, while bytes above 127 pass through both.
 */
#include "core/AsciiText.h"
#include <gtest/gtest.h>
#include <string>

TEST(AsciiText, LowerChangesOnlyAsciiCapitals)
{
    // The last row passes its length, since a plain literal would end at the zero byte.
    const struct {
        std::string in, out;
    } cases[] = {
        { "", "" },
        { "Words.TSV", "words.tsv" },
        { "#HTML:True", "#html:true" },
        { "caf\xc9 \xc3\x89t\xc3\xa9", "caf\xc9 \xc3\x89t\xc3\xa9" }, // bytes above 127 stay
        { std::string("A\0B", 3), std::string("a\0b", 3) },
    };
    for (const auto &c : cases)
        EXPECT_EQ(AsciiLower(c.in), c.out) << c.in;
}

TEST(AsciiText, TrimmedDropsBlanksAtBothEndsOnly)
{
    const struct {
        std::string in, out;
    } cases[] = {
        { "", "" },
        { " \t\r\n\f\v", "" },
        { "  two  words\t", "two  words" },
        { "\xa0x\xa0", "\xa0x\xa0" }, // a no-break space is no blank here
        { "x", "x" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(Trimmed(c.in), c.out) << c.in;
}
