// Each entry's history and the tests' scores: the file's text form, its place in the folder,
// the copy of Save As and the figures of the statistics; the answer rules' options section.
#include "core/Clock.h"
#include "core/DictFiles.h"
#include "core/Errors.h"
#include "core/History.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include <filesystem>
#include <map>
#include <stdexcept>
#include <gtest/gtest.h>

namespace {

using HistoryTest = TTempBaseTest;

TDictHistory Sample()
{
    TDictHistory h;
    h.RecordAnswer("cat", true, 1700000000);
    h.RecordAnswer("cat", false, 1700000100);
    h.RecordAnswer("odd\tterm\\with\nbreaks and blanks ", true, 5);
    // Shares of a third and of none, so that right and wrong answers cannot trade places.
    for (const bool right : { false, true, false })
        h.RecordAnswer("dog", right, 1700000200);
    h.RecordAnswer("eel", false, 1700000300);
    h.RecordTest({ 1700000000, 3, 4 });
    h.RecordTest({ 1700000100, 0, 2 });
    return h;
}

// The sizes are compared first, so looking up the terms of one side is enough and the index into
// the other's tests stays in range. A failed ASSERT leaves only this helper; the calling test goes
// on.
void ExpectSame(const TDictHistory &a, const TDictHistory &b)
{
    ASSERT_EQ(a.Entries.size(), b.Entries.size());
    for (const auto &[term, h] : a.Entries) {
        ASSERT_TRUE(b.Entries.count(term)) << term;
        const TEntryHistory &o = b.Entries.at(term);
        EXPECT_EQ(h.Asked, o.Asked);
        EXPECT_EQ(h.RightFirst, o.RightFirst);
        EXPECT_EQ(h.LastAsked, o.LastAsked);
    }
    ASSERT_EQ(a.Tests.size(), b.Tests.size());
    for (std::size_t i = 0; i < a.Tests.size(); ++i) {
        EXPECT_EQ(a.Tests[i].When, b.Tests[i].When);
        EXPECT_EQ(a.Tests[i].Right, b.Tests[i].Right);
        EXPECT_EQ(a.Tests[i].Asked, b.Tests[i].Asked);
    }
}

TEST(History, RecordsAndShares)
{
    const TDictHistory h = Sample();
    EXPECT_EQ(h.Entries.at("cat").Asked, 2);
    EXPECT_EQ(h.Entries.at("cat").RightFirst, 1);
    EXPECT_EQ(h.Entries.at("cat").LastAsked, 1700000100);
    EXPECT_DOUBLE_EQ(h.ShareRight("cat"), 0.5);
    EXPECT_DOUBLE_EQ(h.ShareRight("dog"), 1.0 / 3);
    EXPECT_DOUBLE_EQ(h.ShareRight("eel"), 0.0);
    EXPECT_DOUBLE_EQ(h.ShareRight("odd\tterm\\with\nbreaks and blanks "), 1.0);
    EXPECT_DOUBLE_EQ(h.ShareRight("never asked"), 0.0);
    EXPECT_EQ(h.Entries.at("dog").Asked, 3);
    EXPECT_EQ(h.Entries.at("dog").RightFirst, 1);

    TDictHistory many;
    for (int i = 0; i < 130; ++i)
        many.RecordTest({ i, 1, 1 });
    ASSERT_EQ(many.Tests.size(), TDictHistory::KeptTestCount);
    EXPECT_EQ(many.Tests.front().When, 30) << "the oldest go";
}

TEST(History, TextFormRoundTripsAndSkipsBrokenLines)
{
    const TDictHistory h = Sample();
    ExpectSame(DecodeHistory(EncodeHistory(h)), h);

    // An E line holds times asked, times right at first, time last asked, and then the term, which
    // runs to the end of the line, blanks included. A T line holds time, right and asked. Both
    // kinds of line break are accepted, and so is a last line without one.
    const TDictHistory read = DecodeHistory("Vocabrix history 1\r\n"
                                            "E 3 2 77 dog\r\n"
                                            "E x 2 77 broken\n"
                                            "E -1 0 0 negative\n"
                                            "T 10 2 3\n"
                                            "T 10 2\n"
                                            "Q what is this\n"
                                            "E 1 1 1 last line without a break");
    // Only "dog" and the last line count. The text in a number's place, the negative count, the T
    // line with a field too few and the unknown letter are each skipped without stopping the read.
    EXPECT_EQ(read.Entries.size(), 2u);
    EXPECT_EQ(read.Entries.at("dog").RightFirst, 2);
    EXPECT_TRUE(read.Entries.count("last line without a break"));
    ASSERT_EQ(read.Tests.size(), 1u);
    EXPECT_EQ(read.Tests[0].Asked, 3);
    EXPECT_TRUE(DecodeHistory("").Entries.empty());
}

TEST_F(HistoryTest, KeptInAFileOfItsOwnBesideTheRecordFile)
{
    const std::string folder = base.OpenDict("Words");
    EXPECT_TRUE(LoadHistory(folder).Entries.empty()) << "no file: no history";
    SaveHistory(folder, Sample());
    EXPECT_TRUE(std::filesystem::exists(JoinPath(folder, "History.txt")));
    ExpectSame(LoadHistory(folder), Sample());
    // No record file has been saved in this folder, and keeping the history must not create one.
    EXPECT_FALSE(std::filesystem::exists(JoinPath(folder, "DicT.Dat")))
        << "the record file is none of its business";

    // Save As: the copy goes along; a folder without history gives none.
    const std::string other = base / "Other";
    std::filesystem::create_directory(other);
    CopyHistory(folder, other);
    ExpectSame(LoadHistory(other), Sample());
    const std::string empty = base / "Empty";
    std::filesystem::create_directory(empty);
    const std::string third = base / "Third";
    std::filesystem::create_directory(third);
    CopyHistory(empty, third);
    EXPECT_FALSE(std::filesystem::exists(JoinPath(third, "History.txt")));

    // Found in any case, as the record file is.
    std::filesystem::rename(JoinPath(other, "History.txt"), JoinPath(other, "HISTORY.TXT"));
    ExpectSame(LoadHistory(other), Sample());
}

TEST_F(HistoryTest, AFolderThatCannotTakeTheFileIsAnError)
{
    try {
        SaveHistory(base / "missing-folder", Sample());
        ADD_FAILURE() << "no error";
    } catch (const TIOError &e) {
        EXPECT_EQ(std::string(e.what()),
            "Unable to write to " + base / "missing-folder/History.txt"
                + ": No such file or directory");
    }
}

// The records by term against a plain map, through growth, collisions and terms taken out:
// every term found, none found after it went, the records in the order added, and each
// record where it was while its term is kept.
TEST(History, TermMapKeepsItsRecordsInPlace)
{
    TTermMap<TEntryHistory> map;
    std::map<std::string, std::int32_t> expected;
    std::map<std::string, const TEntryHistory *> places;
    std::uint32_t random = 12345;
    const auto next = [&random](std::uint32_t below) {
        random = random * 1103515245u + 12345u;
        return (random >> 8) % below;
    };
    for (int step = 0; step < 20000; ++step) {
        const std::string term = "t" + std::to_string(next(3000));
        if (next(4) == 0) {
            EXPECT_EQ(map.erase(term), expected.erase(term)) << term;
            places.erase(term);
        } else {
            TEntryHistory &h = map[term];
            ++h.Asked;
            ++expected[term];
            places.emplace(term, &h);
        }
    }
    ASSERT_EQ(map.size(), expected.size());
    for (int i = 0; i < 3000; ++i) {
        const std::string term = "t" + std::to_string(i);
        const auto it = expected.find(term);
        ASSERT_EQ(map.count(term), it == expected.end() ? 0u : 1u) << term;
        if (it != expected.end()) {
            EXPECT_EQ(map.at(term).Asked, it->second) << term;
            EXPECT_EQ(&map.at(term), places.at(term)) << term;
        }
    }
    std::size_t walked = 0;
    for (const auto &[term, h] : map) {
        EXPECT_EQ(h.Asked, expected.at(term)) << term;
        ++walked;
    }
    EXPECT_EQ(walked, expected.size());
    const TTermMap<TEntryHistory> copy = map;
    for (const auto &[term, asked] : expected)
        EXPECT_EQ(copy.at(term).Asked, asked) << term;
    EXPECT_THROW(static_cast<void>(copy.at("never")), std::out_of_range);
}

TEST(History, StatisticsFigures)
{
    TDictHistory h;
    h.RecordAnswer("a", true, 1);
    // This term is not in the list passed to ComputeStatistics, so its answer must not raise
    // EntriesAsked.
    h.RecordAnswer("gone", true, 1);
    // The right answers run through 0, 1, 2, 3, 4 out of 4, so the scores repeat 0, 25, 50, 75,
    // 100 percent.
    for (int i = 0; i < 40; ++i)
        h.RecordTest({ i, i % 5, 4 });
    const TDictStatistics s = ComputeStatistics(h, { "a", "b", "c" });
    EXPECT_EQ(s.Entries, 3);
    EXPECT_EQ(s.EntriesAsked, 1) << "only entries still in the list";
    // The recent figures cover the last ten tests, 30 to 39: 10 * 4 = 40 questions and two full
    // rounds of 0 to 4, which is 20 right.
    EXPECT_EQ(s.RecentTests, 10);
    EXPECT_EQ(s.RecentAsked, 40);
    EXPECT_EQ(s.RecentRight, 2 * (0 + 1 + 2 + 3 + 4));
    // The scores cover more, the last 30 tests, oldest first.
    ASSERT_EQ(s.Scores.size(), 30u);
    EXPECT_DOUBLE_EQ(s.Scores.front(), 0.0); // test 10: 0 of 4
    EXPECT_DOUBLE_EQ(s.Scores.back(), 100.0); // test 39: 4 of 4

    // With no tests there is nothing to average, and the figures stay empty.
    const TDictStatistics none = ComputeStatistics(TDictHistory {}, {});
    EXPECT_EQ(none.RecentTests, 0);
    EXPECT_TRUE(none.Scores.empty());
}

// The answer rules have a section of their own, written only once it is in use, so that a
// file of a program without them stays as it was.
TEST_F(HistoryTest, AnswerRulesLiveInTheirOwnSection)
{
    TOptionValues options;
    SaveOptions(options, dict.AppDir);
    const std::string plain = ReadFile(OptionsFilePath(dict.AppDir));
    EXPECT_EQ(plain.find("Answer Rules"), std::string::npos);

    options.NearMisses = true;
    options.HardestFirst = true;
    SaveOptions(options, dict.AppDir);
    const std::string with = ReadFile(OptionsFilePath(dict.AppDir));
    EXPECT_NE(with.find("[Answer Rules]"), std::string::npos);
    EXPECT_EQ(with.substr(0, plain.size() - 1), plain.substr(0, plain.size() - 1))
        << "the Options section as before";

    options = TOptionValues();
    LoadOptions(options, dict.AppDir);
    EXPECT_TRUE(options.NearMisses);
    EXPECT_TRUE(options.HardestFirst);
    EXPECT_FALSE(options.IgnoreAccents);
    EXPECT_FALSE(options.Alternatives);
    EXPECT_FALSE(options.ClaimRight);
    EXPECT_FALSE(options.KeepHistory);

    // Turned off again, the section stays with zeros.
    options.NearMisses = options.HardestFirst = false;
    SaveOptions(options, dict.AppDir);
    options = TOptionValues();
    LoadOptions(options, dict.AppDir);
    EXPECT_FALSE(options.NearMisses);
    EXPECT_NE(ReadFile(OptionsFilePath(dict.AppDir)).find("Near Misses=0"), std::string::npos);

    WriteFile(OptionsFilePath(dict.AppDir), "[Answer Rules]\nIgnore Accents=7\nAlternatives=x\n");
    LoadOptions(options, dict.AppDir);
    EXPECT_TRUE(options.IgnoreAccents);
    EXPECT_FALSE(options.Alternatives);
}

} // namespace

// A seed line gives a not yet reviewed entry under spaced review its memory, even one from
// before the start; before the dictionary is under review or for a reviewed entry it changes
// nothing, and broken ones are skipped.
TEST(History, SeedLinesGiveMemoryOnlyToNewEntriesUnderReview)
{
    const std::int64_t start = 1700000000;
    const TMemoryState memory { 20.0, 4.5 };
    const std::string seed = SeedLine("cat", start + 60, memory);
    EXPECT_EQ(seed.substr(0, 2), "M ");
    EXPECT_NE(seed.find(" 20.0000 4.5000 cat\n"), std::string::npos) << seed;

    const TDictHistory none = DecodeHistory(HistoryLogHeader() + seed);
    EXPECT_EQ(none.FindReview("cat"), nullptr);

    TAnswerRecord dog;
    dog.Term = "dog";
    dog.When = start + 30;
    const std::string log = HistoryLogHeader() + ReviewStartLine(start)
        + SeedLine("cat", start - 5, memory) + AnswerLine(dog) + seed
        + SeedLine("dog", start + 60, memory) + "M broken cat\n" + "M " + seed.substr(2, 26)
        + "0.0000 4.5000 bird\n";
    const TDictHistory h = DecodeHistory(log);
    const TReviewState *cat = h.FindReview("cat");
    ASSERT_TRUE(cat);
    EXPECT_EQ(cat->Reps, 1);
    EXPECT_DOUBLE_EQ(cat->Memory.Stability, 20.0);
    EXPECT_DOUBLE_EQ(cat->Memory.Difficulty, 4.5);
    EXPECT_EQ(cat->LastDay, LocalDay(start - 5)); // the second seed came too late
    EXPECT_EQ(cat->DueDay, DueDayAfter("cat", cat->LastDay, memory, TFsrs(), {}));
    EXPECT_EQ(h.Find("cat"), nullptr); // a seed is no answer
    ASSERT_TRUE(h.FindReview("dog"));
    EXPECT_NE(h.FindReview("dog")->Memory.Stability, 20.0);
    EXPECT_EQ(h.FindReview("bird"), nullptr);
}
