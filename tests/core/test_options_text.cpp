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

// Dict|Answer rules writes its own section at once; every other byte of the file stays, the
// "Options" section above all, which only Exit writes.
TEST(OptionsText, AnswerRulesAreWrittenAloneLeavingTheRestAsItWas)
{
    TOptionValues on;
    on.NearMisses = true;
    on.KeepHistory = true;
    const std::string rules = "[Answer Rules]\nIgnore Accents=0\nNear Misses=1\nAlternatives=0\n"
                              "I Was Right=0\nHardest First=0\nKeep History=1\n";
    struct TCase {
        const char *name;
        std::string old, expected;
    };
    const std::string options = "[Options]\nNumber Of Guesses = 3\n; mine\nUseWave=0";
    const TCase cases[] = {
        { "no file yet", "", rules },
        { "added after the options", options, options + "\n\n" + rules },
        { "replaced where it stands",
            options + "\n[Answer Rules]\nNear Misses=0\nStray=5\n\n[Other]\nKey=1\n",
            options + "\n" + rules + "Stray=5\n\n[Other]\nKey=1\n" },
        { "the section's name in any case",
            "[answer rules]\r\nNear Misses=0\r\n[Options]\r\nGrade=1\r\n",
            "[Answer Rules]\r\nIgnore Accents=0\r\nNear Misses=1\r\nAlternatives=0\r\n"
            "I Was Right=0\r\nHardest First=0\r\nKeep History=1\r\n[Options]\r\nGrade=1\r\n" },
    };
    for (const TCase &c : cases)
        EXPECT_EQ(WriteAnswerRulesText(c.old, on), c.expected) << c.name;
}
