#include "core/OptionsText.h"
#include "tests/support/TestFiles.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {
std::string Fixture(const std::string &name)
{
    return ReadFile(std::string(VOCABRIX_SOURCE_DIR) + "/tests/core/fixtures/" + name);
}

std::string Shown(const TOptionValues &v)
{
    return std::to_string(v.NumberOfGuesses) + " " + std::to_string(v.NumberOfTerms) + " "
        + std::to_string(v.DictationOrder) + " " + (v.GiveGrade ? "grade" : "-") + " "
        + (v.CaseSensitive ? "case" : "-") + " " + (v.UseWave ? "wave" : "-") + " "
        + std::to_string(v.RecordSeconds) + " " + std::to_string(v.WaveQuality);
}

const char KeyDefaults[] = "-1 -1 2 grade - wave 2 1";
}

// Committed options files read to the values Windows programs read from them.
TEST(OptionsText, FixturesParse)
{
    const struct {
        const char *file;
        const char *values;
    } cases[] = {
        { "windows-options.ini", "3 10 2 - case - -5 3" },
        { "bad-values-options.ini", "-1 -1 2 grade case wave 1 1" },
        // Only the section after the NUL byte is a whole "[Options]"; its one key counts.
        { "broken-options.ini", "-1 -1 2 grade - - 2 1" },
        { "empty.dat", KeyDefaults },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(Shown(ParseOptionsText(Fixture(c.file))), c.values);
    }
}

// Writing sets the eight keys and keeps everything else the file holds.
TEST(OptionsText, WriteKeepsOtherSectionsAndKeysAndReadsBack)
{
    TOptionValues values;
    values.NumberOfGuesses = 5;
    values.NumberOfTerms = 20;
    values.DictationOrder = 3;
    values.GiveGrade = true;
    values.UseWave = true;
    values.RecordSeconds = 4;
    values.WaveQuality = 2;
    for (const char *file : { "windows-options.ini", "bad-values-options.ini", "empty.dat" }) {
        SCOPED_TRACE(file);
        const std::optional<std::string> text = WriteOptionsText(Fixture(file), values);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(Shown(ParseOptionsText(*text)), "5 20 3 grade - wave 4 2");
        if (std::string(file) == "windows-options.ini") {
            EXPECT_NE(text->find("Kept=yes"), std::string::npos) << *text;
            EXPECT_NE(text->find("Extra=kept too"), std::string::npos) << *text;
        }
    }
}

// The exact text is checked through SaveOptions; here only its shape.
TEST(OptionsText, FromNothingTheTextIsTheSectionAndTheEightKeys)
{
    EXPECT_EQ(Shown(ParseOptionsText("")), KeyDefaults);
    const std::optional<std::string> text = WriteOptionsText("", ParseOptionsText(""));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->rfind("[Options]\n", 0), 0u) << *text;
    EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 9) << *text;
    EXPECT_EQ(Shown(ParseOptionsText(*text)), KeyDefaults);
}

// Every Exit writes the file again: a second write of the same values changes no byte, so
// nothing grows from one run to the next.
TEST(OptionsText, WritingTheSameValuesAgainChangesNothing)
{
    TOptionValues values = ParseOptionsText("");
    TOptionValues rules = values;
    rules.NearMisses = rules.HardestFirst = true;
    for (const TOptionValues &v : { values, rules })
        for (const char *file : { "windows-options.ini", "bad-values-options.ini", "empty.dat" }) {
            SCOPED_TRACE(file);
            const std::optional<std::string> once = WriteOptionsText(Fixture(file), v);
            ASSERT_TRUE(once.has_value());
            const std::optional<std::string> twice = WriteOptionsText(*once, v);
            ASSERT_TRUE(twice.has_value());
            EXPECT_EQ(*twice, *once);
        }
}
