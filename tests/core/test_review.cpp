// Spaced review: the FSRS-6 model against values worked out from its published formulas, the
// calendar-day rule, the log of reviews and what it gives, and the choice of a review test.
#include "core/Clock.h"
#include "core/Fsrs.h"
#include "core/History.h"
#include "core/Paths.h"
#include "core/Review.h"
#include "core/TermList.h"
#include "core/TextCodec.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <functional>
#include <chrono>

namespace {

// The grade is put in and the model is expected to give stability, difficulty and interval after
// that review. The days are whole calendar days, the unit in which TFsrs::Next takes the gap.
struct TStep {
    std::int64_t days; // since the review before (0: the same day, or the first review)
    int grade;
    double stability, difficulty;
    std::int32_t interval; // at 90 % desired retention, without fuzz
};
// The steps are consecutive reviews of one entry, so their order matters: the state after one row
// is what the next row starts from. The name shows up in the trace of a failing step.
struct TSequence {
    const char *name;
    std::vector<TStep> steps;
};

// Worked out from the published FSRS-6 formulas with the 21 default parameters, apart from
// this program's code.
const TSequence Sequences[] = {
    { "good at each interval",
        { { 0, 3, 2.306500, 2.118104, 2 }, { 3, 3, 13.826904, 2.111214, 14 },
            { 10, 3, 47.452034, 2.104331, 47 }, { 30, 3, 132.168213, 2.097455, 132 } } },
    { "again first, then good",
        { { 0, 1, 0.212000, 6.413300, 1 }, { 1, 3, 1.886788, 6.402115, 2 },
            { 2, 3, 6.269161, 6.390941, 6 } } },
    { "hard, good, hard",
        { { 0, 2, 1.293100, 5.112171, 1 }, { 2, 3, 6.574702, 5.102287, 7 },
            { 5, 2, 14.077820, 6.733898, 14 } } },
    { "same-day repeats",
        { { 0, 1, 0.212000, 6.413300, 1 }, { 0, 3, 0.246689, 6.402115, 1 },
            { 0, 3, 0.284206, 6.390941, 1 }, { 1, 3, 2.152078, 6.379779, 2 } } },
    { "a lapse after a long interval",
        { { 0, 3, 2.306500, 2.118104, 2 }, { 3, 3, 13.826904, 2.111214, 14 },
            { 12, 1, 1.697317, 7.392238, 2 }, { 1, 3, 3.721652, 7.380074, 4 } } },
    { "easy (the model has it)",
        { { 0, 4, 8.295600, 1.000000, 8 }, { 8, 4, 65.624226, 1.000000, 66 },
            { 0, 2, 30.435733, 4.010609, 30 } } },
    { "good long overdue",
        { { 0, 3, 2.306500, 2.118104, 2 }, { 60, 3, 45.342371, 2.111214, 45 } } },
};

// The state is carried on from the model's own result, not from the table, so an error in an early
// review also shows in the later ones. The table has six decimals, hence the tolerance of 1e-5.
TEST(Fsrs, ReviewSequencesGiveThePublishedStabilityDifficultyAndInterval)
{
    const TFsrs fsrs;
    for (const TSequence &seq : Sequences) {
        SCOPED_TRACE(seq.name);
        TMemoryState m;
        for (std::size_t i = 0; i < seq.steps.size(); ++i) {
            const TStep &s = seq.steps[i];
            const auto grade = static_cast<TGrade>(s.grade);
            // The first review has no earlier state to build on, so First takes the grade alone
            // and the row's days are not read. From the second review on, zero days means a repeat
            // on the same day.
            m = i == 0 ? fsrs.First(grade) : fsrs.Next(m, s.days, grade);
            EXPECT_NEAR(m.Stability, s.stability, 1e-5) << "review " << i + 1;
            EXPECT_NEAR(m.Difficulty, s.difficulty, 1e-5) << "review " << i + 1;
            // At 90 % retention the interval is the stability rounded to whole days, and at least
            // 1: 13.826904 gives 14, 0.212 gives 1. The bound of 36500 days is out of reach for
            // these rows.
            EXPECT_EQ(fsrs.Interval(m.Stability, 0.90, 36500), s.interval) << "review " << i + 1;
        }
    }
}

// Interval is checked at both of its bounds and on either side of 90 %. Fuzz is given its random
// draw as an argument from 0 up to but not including 1, so the ends of its range can be tested
// exactly.
TEST(Fsrs, IntervalFollowsRetentionAndItsBoundsAndFuzzStaysInItsRange)
{
    const TFsrs fsrs;
    EXPECT_DOUBLE_EQ(fsrs.Retrievability(10, 10), 0.9) << "stability: 90 % after that many days";
    // The same stability of 100 days gives a long wait when 70 % recall is enough and a short one
    // when 97 % is wanted. At 90 % it would be 100 days.
    EXPECT_EQ(fsrs.Interval(100, 0.70, 36500), 929);
    EXPECT_EQ(fsrs.Interval(100, 0.97, 36500), 22);
    EXPECT_EQ(fsrs.Interval(5000, 0.90, 365), 365) << "the maximum interval";
    // So small a stability rounds to zero days, which would make the entry due again on the day of
    // its review. The lower bound lifts it to 1.
    EXPECT_EQ(fsrs.Interval(0.001, 0.97, 36500), 1) << "at least a day";

    EXPECT_EQ(TFsrs::Fuzz(2, 36500, 0.99), 2) << "short intervals stay";
    // 10 days: 1 + 0.15 * 4.5 + 0.1 * 3 = 1.975 days either side.
    EXPECT_EQ(TFsrs::Fuzz(10, 36500, 0.0), 8);
    // The range around 10 days runs from 8.025 to 11.975, which as whole days is 8 to 12. A draw
    // of 0 gives the lower end and a draw close to 1 the upper.
    EXPECT_EQ(TFsrs::Fuzz(10, 36500, 0.999), 12);
    // The same draw gave 12 above. With a maximum of 10 days the bound has to hold after the fuzz
    // as well as before it.
    EXPECT_EQ(TFsrs::Fuzz(10, 10, 0.999), 10) << "never past the maximum";
    // 100 days: 1 + 0.675 + 1.3 + 0.05 * 80 = 6.975 days either side.
    std::set<std::int32_t> seen;
    // The draws go evenly from 0.00 to 0.99, so a day left out of the range or one too many shows
    // in the set, which keeps each result once and in order.
    for (int step = 0; step < 100; ++step)
        seen.insert(TFsrs::Fuzz(100, 36500, step / 100.0));
    EXPECT_EQ(*seen.begin(), 93);
    EXPECT_EQ(*seen.rbegin(), 107);
    // From 93.025 to 106.975 the whole days are 93 to 107, which is 107 - 93 + 1 = 15 different
    // values. Together with the two ends this shows that no day between them is skipped.
    EXPECT_EQ(seen.size(), 15u);
}

// Runs a test in the given time zone and puts the old one back.
class TZoneTest : public TTempBaseTest {
protected:
    // The zone is a setting of the whole process. The C library takes up a changed TZ with tzset,
    // so both calls are needed before a local date is worked out.
    void Zone(const char *tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }
    void SetUp() override
    {
        // The pointer from getenv may stop being valid once setenv changes the variable, so the
        // text is copied into oldZone_ before a test calls Zone.
        const char *old = std::getenv("TZ");
        // A TZ that was not set differs from one set to an empty text, so TearDown must know which
        // it was: it unsets the variable in the first case and writes the old text back in the
        // second.
        hadZone_ = old != nullptr;
        if (old)
            oldZone_ = old;
        // The tests with accented terms count on code page 1252, whatever the system's own is.
        SetCodePage(1252);
    }
    void TearDown() override
    {
        if (hadZone_)
            setenv("TZ", oldZone_.c_str(), 1);
        else
            unsetenv("TZ");
        // Needed after either branch, or the library could go on using the test's zone although
        // the variable is back.
        tzset();
        // A test that fixed the clock may leave early through a failed ASSERT, so the real clock
        // is brought back here and not left to the test.
        SetClock(std::nullopt);
        ResetCodePage();
    }
    // The text must be a valid date and time, as the result is taken out without a check. The
    // texts carry their own offset, so the instant does not depend on the zone set.
    static std::int64_t At(const char *text) { return *ParseDateTimeText(text); }

private:
    bool hadZone_ = false;
    std::string oldZone_;
};

using CalendarDays = TZoneTest;

// Berlin is used because its clocks change on 28 March and 31 October 2027. Dividing the seconds
// between two instants by 86400 would fail here: 23 hours have to count as a day and 23 hours 50
// minutes within one date as none.
TEST_F(CalendarDays, DaysAreLocalCalendarDatesAcrossMidnightAndDaylightSaving)
{
    Zone("Europe/Berlin");
    struct TRow {
        const char *first, *second;
        std::int64_t days;
    };
    // The offsets are written out so that each row names one exact instant, also around the change
    // of the clocks.
    const TRow rows[] = {
        { "2027-03-01T23:59:30+01:00", "2027-03-02T00:00:30+01:00", 1 }, // a minute, a day
        { "2027-03-02T00:00:30+01:00", "2027-03-02T23:59:30+01:00", 0 }, // a day long, no day
        // Clocks go forward: 23 hours from noon to noon are one day.
        { "2027-03-27T12:00:00+01:00", "2027-03-28T12:00:00+02:00", 1 },
        { "2027-03-28T00:30:00+01:00", "2027-03-28T23:30:00+02:00", 0 },
        // And back: 25 hours.
        { "2027-10-30T12:00:00+02:00", "2027-10-31T12:00:00+01:00", 1 },
        { "2027-10-31T00:10:00+02:00", "2027-10-31T23:50:00+01:00", 0 },
    };
    for (const TRow &r : rows)
        EXPECT_EQ(LocalDay(At(r.second)) - LocalDay(At(r.first)), r.days)
            << r.first << " .. " << r.second;

    EXPECT_EQ(DayText(LocalDay(At("2027-03-28T23:30:00+02:00"))), "2027-03-28");
    // Clocks go forward at 01:00 UTC that day, so 01:30 UTC is already in summer time: 03:30
    // local, with no 02:30 in between. The January row below has the winter offset.
    EXPECT_EQ(DateTimeText(At("2027-03-28T01:30:00Z")), "2027-03-28T03:30:00+02:00");
    EXPECT_EQ(DateTimeText(At("2027-01-05T08:00:00Z")), "2027-01-05T09:00:00+01:00");
    // 2027 is no leap year, so the day is refused and not moved on to 1 March. 2028 is one, and
    // its 29 February is accepted.
    EXPECT_EQ(ParseDayText("2027-02-29"), std::nullopt);
    EXPECT_EQ(ParseDayText("2028-02-29").value(), LocalDay(At("2028-02-29T12:00:00+01:00")));
    EXPECT_EQ(ParseDateTimeText("2027-13-01T00:00:00Z"), std::nullopt);

    // The clock tests set is the one the days come from.
    SetClock(At("2027-03-28T23:30:00+02:00"));
    // Today must come from the set clock and in the local zone.
    EXPECT_EQ(DayText(Today()), "2027-03-28");

    // The model sees the calendar days: a review late in the evening and one just after
    // midnight are a day apart; two on one day use the same-day formula.
    const TFsrs fsrs;
    const TReviewSettings settings;
    // Builds a fresh history from two Good answers and gives the stability after the second.
    // ReviewSince lies before both, since answers from before the start of review make no review
    // state.
    const auto after = [&](const char *first, const char *second) {
        TDictHistory h;
        h.ReviewSince = At("2027-01-01T00:00:00Z");
        h.Record({ "cat", At(first), TGrade::Good, 1, true }, fsrs, settings);
        h.Record({ "cat", At(second), TGrade::Good, 1, true }, fsrs, settings);
        return h.Reviews.at("cat").Memory.Stability;
    };
    const TMemoryState first = fsrs.First(TGrade::Good);
    // The two reviews are 20 minutes apart but on different dates, so the gap handed to the model
    // must be 1.
    EXPECT_DOUBLE_EQ(after("2027-03-27T23:50:00+01:00", "2027-03-28T00:10:00+01:00"),
        fsrs.Next(first, 1, TGrade::Good).Stability);
    // These are 22 hours apart on one date, so the gap must be 0. Rounding the hours to days would
    // give 1 and another stability.
    EXPECT_DOUBLE_EQ(after("2027-03-28T00:30:00+01:00", "2027-03-28T23:30:00+02:00"),
        fsrs.Next(first, 0, TGrade::Good).Stability);
}

// Binary, so that the bytes compared are the bytes in the file. A file that cannot be opened reads
// as empty text.
std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using ReviewLog = TZoneTest;

// The log is put together from the program's own line writers and then decoded, so the order of
// the lines is the order of events: one answer before the start of review, three after it, then a
// test.
TEST_F(ReviewLog, ReviewsFollowTheStartAndLapsesCountOnlyLearntEntries)
{
    Zone("UTC");
    const std::string log = HistoryLogHeader()
        + AnswerLine({ "dog", At("2027-01-01T10:00:00Z"), TGrade::Again, 2, false })
        + ReviewStartLine(At("2027-01-02T09:00:00Z"))
        + AnswerLine({ "cat", At("2027-01-02T10:00:00Z"), TGrade::Again, 3, false })
        + AnswerLine({ "cat", At("2027-01-03T10:00:00Z"), TGrade::Good, 1, true })
        + AnswerLine({ "cat", At("2027-01-05T10:00:00Z"), TGrade::Again, 3, false })
        + TestLine({ At("2027-01-05T10:01:00Z"), 0, 1 });
    const TDictHistory h = DecodeHistory(log);
    EXPECT_TRUE(h.UnderReview());
    // An answer from before the start still counts in the entry's totals. It just gives no review
    // state.
    EXPECT_EQ(h.Entries.at("dog").Asked, 1);
    EXPECT_EQ(h.FindReview("dog"), nullptr) << "answered before spaced review began";
    const TReviewState &cat = h.Reviews.at("cat");
    EXPECT_EQ(cat.Reps, 3);
    // The first review is an Again on an entry not learnt yet. The Good on 3 January makes it
    // learnt, so the Again on 5 January is the one that counts.
    EXPECT_EQ(cat.Lapses, 1) << "the first review's Again is no lapse";
    EXPECT_TRUE(cat.IsRelearning());
    EXPECT_EQ(DayText(cat.LastDay), "2027-01-05");
    EXPECT_EQ(h.Entries.at("cat").Asked, 3);
    // Two of the three answers carry false for right at the first try.
    EXPECT_EQ(h.Entries.at("cat").RightFirst, 1);
    ASSERT_EQ(h.Tests.size(), 1u);
    // The first Again gives an interval of 1 day, so the entry is due on 3 January. The Good there
    // gives 2 days, due on the 5th. Both reviews came on the due day, and the first review had no
    // due day to meet.
    EXPECT_EQ(h.DueReviews, 2) << "both later reviews were on or after their due day";
    // Of the two due reviews, the Good of 3 January was recalled and the Again of 5 January was
    // not.
    EXPECT_EQ(h.DueReviewsRecalled, 1);
}

TEST_F(ReviewLog, ATornLastLineIsIgnoredAndTheNextAppendDropsIt)
{
    Zone("UTC");
    const std::string folder = base.OpenDict("Words");
    const std::string path = JoinPath(folder, HistoryFileName);
    const std::string whole = HistoryLogHeader() + ReviewStartLine(At("2027-01-02T09:00:00Z"))
        + AnswerLine({ "cat", At("2027-01-02T10:00:00Z"), TGrade::Good, 1, true });
    const std::string torn
        = AnswerLine({ "catalogue", At("2027-01-03T10:00:00Z"), TGrade::Good, 1, true });
    // Cut inside the term: the piece would read as the entry "cat".
    WriteFile(path, whole + torn.substr(0, torn.size() - 8));
    THistoryLog history(dict.TermList);
    const TReviewSettings settings;
    EXPECT_EQ(history.Get(folder, settings).Reviews.at("cat").Reps, 1) << "the torn line is none";
    EXPECT_EQ(history.Get(folder, settings).Reviews.count("catalo"), 0u);

    SetClock(At("2027-01-04T10:00:00Z"));
    // The append has to deal with the unfinished end of the file before it writes, or its first
    // line would be joined to the torn piece.
    history.AppendTest(
        folder, settings, { { "cat", ClockNow(), TGrade::Hard, 2, false } }, { ClockNow(), 1, 1 });
    const std::string after = ReadAll(path);
    // What was written whole before stays byte for byte. The check after it asks for exactly the
    // answer and the test line behind that part, so nothing of the torn line can remain between
    // them.
    EXPECT_EQ(after.substr(0, whole.size()), whole);
    EXPECT_EQ(after.substr(whole.size()),
        AnswerLine({ "cat", At("2027-01-04T10:00:00Z"), TGrade::Hard, 2, false })
            + TestLine({ At("2027-01-04T10:00:00Z"), 1, 1 }));
    EXPECT_EQ(after.find("catalo"), std::string::npos);
    EXPECT_EQ(history.Get(folder, settings).Reviews.at("cat").Reps, 2);
    // What the log holds is what a fresh reading gives.
    THistoryLog fresh(dict.TermList);
    // A due day that depended on something outside the log and the settings would differ between
    // the history updated in memory and one read from the file.
    EXPECT_EQ(fresh.Get(folder, settings).Reviews.at("cat").DueDay,
        history.Get(folder, settings).Reviews.at("cat").DueDay);
}

TEST_F(ReviewLog, TermsAreUtf8InTheLogAndTheRecordFilesBytesInMemory)
{
    Zone("UTC");
    // The conversion gives four bytes, the last one for the accented letter. This is the form in
    // which the terms of a code page dictionary are held in memory.
    const std::string cafe = ToCodePage("caf\xc3\xa9"); // one byte in code page 1252
    const std::string line
        = AnswerLine({ cafe + "\tx", At("2027-01-02T10:00:00Z"), TGrade::Good, 1, true });
    // This fixes the file format: the kind of line, the time with its offset, the grade, the
    // tries, right first as 1 or 0, and the term last. Being last, the term may contain spaces. A
    // tab in it is written as a backslash and a t, and the line end closes the record.
    EXPECT_EQ(line, "A 2027-01-02T10:00:00+00:00 good 1 1 caf\xc3\xa9\\tx\n");
    // Decoding undoes both steps: the escape becomes a tab again and UTF-8 becomes the code page's
    // bytes, so the key equals the term as the dictionary holds it.
    EXPECT_EQ(DecodeHistory(HistoryLogHeader() + line).Entries.count(cafe + "\tx"), 1u);

    // The log stays as it is when the dictionary changes its encoding; what is held follows.
    const std::string folder = base.OpenDict("Words");
    WriteFile(JoinPath(folder, HistoryFileName), HistoryLogHeader() + line);
    THistoryLog history(dict.TermList);
    EXPECT_EQ(history.Get(folder, {}).Entries.count(cafe + "\tx"), 1u);
    // The same THistoryLog object is asked again on purpose. It already holds the history under
    // code page keys and must notice that the encoding changed, although the file did not.
    SetDictTextEncoding(TTextEncoding::Utf8);
    EXPECT_EQ(history.Get(folder, {}).Entries.count("caf\xc3\xa9\tx"), 1u);
    // Put back for the tests that run later in this process.
    SetDictTextEncoding(TTextEncoding::CodePage);
}

// A rename or delete is itself a line added to the log, so it must have the same effect on the
// history held in memory and on one read afresh.
TEST_F(ReviewLog, ARenameKeepsTheHistoryADeleteDropsItAndNoFileNoWrite)
{
    Zone("UTC");
    const std::string folder = base.OpenDict("Words");
    THistoryLog history(dict.TermList);
    const TReviewSettings settings;
    history.AppendRename(folder, "cat", "kitten");
    history.AppendForget(folder, "cat");
    EXPECT_FALSE(std::filesystem::exists(JoinPath(folder, HistoryFileName)))
        << "a dictionary without history gets none from the editor";

    SetClock(At("2027-01-02T10:00:00Z"));
    // From here on there is a history file, so the rename and the delete further down are
    // recorded, unlike the two above.
    history.StartReview(folder, settings, ClockNow());
    history.AppendTest(folder, settings,
        { { "cat", ClockNow(), TGrade::Good, 1, true },
            { "dog", ClockNow(), TGrade::Hard, 2, false } },
        { ClockNow(), 2, 2 });
    // A copy, not a reference: the rename takes the record away from the key "cat", and the due
    // day is compared afterwards.
    const TReviewState cat = history.Get(folder, settings).Reviews.at("cat");
    history.AppendRename(folder, "cat", "kitten");
    history.AppendForget(folder, "dog");
    THistoryLog fresh(dict.TermList);
    // The first log followed the changes in memory, the second reads them from the file. Both must
    // give the same answers.
    for (THistoryLog *log : { &history, &fresh }) {
        const TDictHistory &h = log->Get(folder, settings);
        EXPECT_EQ(h.FindReview("cat"), nullptr);
        ASSERT_NE(h.FindReview("kitten"), nullptr);
        // Renaming moves the schedule as it is. It is no review, so the due day and the count of
        // answers do not change.
        EXPECT_EQ(h.FindReview("kitten")->DueDay, cat.DueDay);
        EXPECT_EQ(h.Entries.at("kitten").Asked, 1);
        // Forgetting drops the answer totals as well as the review state.
        EXPECT_EQ(h.Find("dog"), nullptr);
        EXPECT_EQ(h.FindReview("dog"), nullptr);
    }
}

// The first append has to turn the older summary into log form without losing its totals, as there
// are no single answers in it to replay.
TEST_F(ReviewLog, AnOlderHistoryFileIsWrittenOnceAsALogThenAppendedTo)
{
    Zone("UTC");
    const std::string folder = base.OpenDict("Words");
    const std::string path = JoinPath(folder, HistoryFileName);
    WriteFile(path, "Vocabrix history 1\nE 3 2 1700000000 dog\nT 1700000000 2 3\n");
    THistoryLog history(dict.TermList);
    const TReviewSettings settings;
    SetClock(At("2027-01-02T10:00:00Z"));
    history.AppendTest(
        folder, settings, { { "dog", ClockNow(), TGrade::Good, 1, true } }, { ClockNow(), 1, 1 });
    const std::string text = ReadAll(path);
    EXPECT_TRUE(IsHistoryLog(text));
    const TDictHistory &h = history.Get(folder, settings);
    // The old line holds 3 asked and 2 right first. The new answer, right at the first try, makes
    // them 4 and 3.
    EXPECT_EQ(h.Entries.at("dog").Asked, 4);
    EXPECT_EQ(h.Entries.at("dog").RightFirst, 3);
    // One test from the old file and the one just appended.
    EXPECT_EQ(h.Tests.size(), 2u);
    // The older file has no start of review, and neither its conversion nor a test may begin one.
    EXPECT_FALSE(h.UnderReview());
}

void ExpectSameHistory(const TDictHistory &a, const TDictHistory &b)
{
    // With equal sizes it is enough to look up the terms of one side in the other: a term extra in
    // the second would leave one of the first unfound. A failed ASSERT leaves this function but
    // not the test that called it.
    ASSERT_EQ(a.Entries.size(), b.Entries.size());
    ASSERT_EQ(a.Reviews.size(), b.Reviews.size());
    for (const auto &[term, e] : a.Entries) {
        ASSERT_NE(b.Find(term), nullptr) << term;
        EXPECT_EQ(e.Asked, b.Find(term)->Asked) << term;
        EXPECT_EQ(e.RightFirst, b.Find(term)->RightFirst) << term;
        EXPECT_EQ(e.LastAsked, b.Find(term)->LastAsked) << term;
    }
    for (const auto &[term, r] : a.Reviews) {
        const TReviewState *o = b.FindReview(term);
        ASSERT_NE(o, nullptr) << term;
        EXPECT_EQ(r.Reps, o->Reps) << term;
        EXPECT_EQ(r.Lapses, o->Lapses) << term;
        EXPECT_EQ(r.DueDay, o->DueDay) << term;
        EXPECT_EQ(r.LastDay, o->LastDay) << term;
        // Compared exactly, not within a tolerance: a state kept in a file must give back the same
        // double that replaying the log gives, or later reviews would drift apart.
        EXPECT_EQ(r.Memory.Stability, o->Memory.Stability) << term;
        EXPECT_EQ(r.Memory.Difficulty, o->Memory.Difficulty) << term;
    }
    EXPECT_EQ(a.Tests.size(), b.Tests.size());
    EXPECT_EQ(a.ReviewSince, b.ReviewSince);
    EXPECT_EQ(a.DueReviews, b.DueReviews);
}

// A long log leaves a state file for the next reading; whatever happens to the log after, the
// reading gives what the log alone gives.
TEST_F(ReviewLog, TheStateFileNeverDisagreesWithTheLog)
{
    Zone("UTC");
    const std::string folder = base.OpenDict("Words");
    const std::string path = JoinPath(folder, HistoryFileName);
    const std::string statePath = JoinPath(folder, HistoryStateFileName);
    std::string log = HistoryLogHeader() + ReviewStartLine(At("2027-01-01T00:00:00Z"));
    // 12 days of 2500 terms make 30000 answers. The Agains are spread by term and day, so a term
    // fails on two or three of the days: term 3 on days 2 and 7, term 0 on days 0, 5 and 10.
    for (int day = 0; day < 12; ++day)
        for (int i = 0; i < 2500; ++i)
            log += AnswerLine({ "term " + std::to_string(i),
                At("2027-01-02T10:00:00Z") + day * std::int64_t { 86400 },
                (i + day) % 5 == 0 ? TGrade::Again : TGrade::Good, 1, (i + day) % 5 != 0 });
    // Guards the test's own setup: the log must be long enough that a state file is made for it,
    // or the checks below would prove nothing.
    ASSERT_GT(log.size(), 1u << 20);
    WriteFile(path, log);
    TReviewSettings settings;
    // The yardstick: the file is read and decoded anew at each call, with the settings as they are
    // then, and without the state file.
    const auto fromLogAlone = [&] { return DecodeHistory(ReadAll(path), settings); };
    // This first reading has no state file to use and leaves one behind. The object is kept for
    // the append below.
    THistoryLog first(dict.TermList);
    ExpectSameHistory(first.Get(folder, settings), fromLogAlone());
    ASSERT_TRUE(std::filesystem::exists(statePath)) << "made for the next reading";

    // A new THistoryLog holds nothing in memory, so it has to work from the files. The cases build
    // on one another: what one does to the log is still there in the next.
    const auto expectFresh = [&](const char *what) {
        SCOPED_TRACE(what);
        THistoryLog fresh(dict.TermList);
        ExpectSameHistory(fresh.Get(folder, settings), fromLogAlone());
        // Each term found again through the table the state file kept.
        ExpectSameHistory(fromLogAlone(), fresh.Get(folder, settings));
    };
    expectFresh("the log as the state saw it");
    SetClock(At("2027-02-01T10:00:00Z"));
    // One term the state already has and one it has not, so the lines after the covered part must
    // both update a kept record and add a new one.
    first.AppendTest(folder, settings,
        { { "term 7", ClockNow(), TGrade::Again, 1, false },
            { "new term", ClockNow(), TGrade::Good, 1, true } },
        { ClockNow(), 1, 2 });
    expectFresh("lines appended after it");
    // There is no line end, so the piece must not be read as an answer to a term "ter".
    WriteFile(path, ReadAll(path) + "A 2027-02-02T10:00:00+00:00 good 1 1 ter");
    expectFresh("a torn last line");
    std::string changed = ReadAll(path);
    // Both texts are 18 bytes long, the second space after "good" making up the difference. The
    // file keeps its size and the lines behind keep their places, so the length alone cannot show
    // the change.
    changed.replace(changed.find(" again 1 0 term 3\n"), 18, " good  1 0 term 3\n");
    WriteFile(path, changed);
    expectFresh("a line changed inside the part it covers");
    // Another desired retention gives other intervals and so other due days. A state worked out
    // for the old settings no longer holds, though the log is the same.
    settings.DesiredRetention = 0.8;
    expectFresh("other settings");
    settings = TReviewSettings();
    // A state file that ends early has to be turned down, not read as a shorter history.
    WriteFile(statePath, ReadAll(statePath).substr(0, 1000));
    expectFresh("a state cut short");
    // The same instant can fall on another date: midnight UTC on 1 January is still 31 December in
    // New York. Days worked out in one zone cannot be taken over in another without a check.
    Zone("America/New_York");
    expectFresh("another time zone");
}

// Until a change of the file could no longer share the change time it has now (a bounded wait).
void WaitPastChangeTick(const std::string &path)
{
    // At most 300 waits of 10 ms, about 3 seconds, which is longer than the longest tick below.
    // When the time is up it returns without an error.
    for (int i = 0; i < 300; ++i) {
        struct stat st { };
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        // Without the file there is no change time to wait for.
        if (::stat(path.c_str(), &st) != 0)
            return;
        // The inode change time is used, not the modification time, since a program can set the
        // latter back to what it was. It is counted in whole nanoseconds in 64 bits.
        const std::int64_t changed
            = st.st_ctim.tv_sec * std::int64_t { 1000000000 } + st.st_ctim.tv_nsec;
        // A change time on a full second suggests a file system that keeps no fractions, so more
        // than 2 seconds are waited. Otherwise 0.1 seconds will do. A fine time that is a full
        // second by chance merely waits longer.
        const std::int64_t tick = changed % 1000000000 == 0 ? 2100000000 : 100000000;
        if (now.tv_sec * std::int64_t { 1000000000 } + now.tv_nsec > changed + tick)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Once the state was proven against the log and time has passed, a reading trusts the log's
// file data instead of hashing it; whatever is done to the log then gives the log's state.
TEST_F(ReviewLog, AProvenStateIsReadAgainWhenItsLogWasChanged)
{
    Zone("UTC");
    const std::string folder = base.OpenDict("Words");
    const std::string path = JoinPath(folder, HistoryFileName);
    const std::string statePath = JoinPath(folder, HistoryStateFileName);
    // The seed moves the Agains to other terms but not their number: among 2500 terms in a row
    // exactly 500 fail on a day. So logs of different seeds have the same length and different
    // content.
    const auto makeLog = [](int seed) {
        std::string log = HistoryLogHeader() + ReviewStartLine(At("2027-01-01T00:00:00Z"));
        for (int day = 0; day < 12; ++day)
            for (int i = 0; i < 2500; ++i)
                log += AnswerLine({ "term " + std::to_string(i),
                    At("2027-01-02T10:00:00Z") + day * std::int64_t { 86400 },
                    (i + day + seed) % 5 == 0 ? TGrade::Again : TGrade::Good, 1,
                    (i + day + seed) % 5 != 0 });
        return log;
    };
    const std::string original = makeLog(0);
    const TReviewSettings settings;
    struct TCase {
        const char *what;
        std::function<void()> change;
    };
    const TCase cases[] = {
        { "a line changed in place inside the part it covers",
            [&] {
                // Opened for both reading and writing, which keeps the content. Opening for
                // writing alone would empty the file.
                std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
                // The search starts in the middle so that the changed line lies well inside the
                // covered part. The new text has the same 18 bytes, so the size does not change.
                const std::size_t at = original.find(" again 1 0 term 3\n", original.size() / 2);
                f.seekp(static_cast<std::streamoff>(at));
                f.write(" good  1 1 term 3\n", 18);
            } },
        { "the log cut short",
            [&] {
                // The cut comes just after a line end, so this is a whole but shorter log and not
                // a torn one. The state then covers more than the file holds.
                std::filesystem::resize_file(path, original.rfind('\n', original.size() / 2) + 1);
            } },
        { "another log of the same length put in its place",
            [&] {
                const std::string other = makeLog(1);
                // If the lengths differed, the size would give the change away and the case would
                // test less than it says.
                ASSERT_EQ(other.size(), original.size());
                WriteFile(path + ".new", other);
                // The rename puts another file under the old name, so the content changes although
                // nobody wrote to the old file.
                std::filesystem::rename(path + ".new", path);
            } },
        { "lines appended by another program",
            [&] {
                // Written past THistoryLog, so no object of the program could note the new length.
                // The stream is closed at the end of the statement, before the next reading.
                std::ofstream(path, std::ios::app | std::ios::binary)
                    << AnswerLine({ "term 9", At("2027-02-01T10:00:00Z"), TGrade::Again, 1, false })
                    << AnswerLine({ "fresh", At("2027-02-01T10:00:00Z"), TGrade::Good, 1, true });
            } },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Removed so that the cases do not depend on one another: the state must be made from the
        // original log each time.
        std::filesystem::remove(statePath);
        WriteFile(path, original);
        // A temporary object, gone at the end of the line. What the later readings know comes from
        // the files alone.
        THistoryLog(dict.TermList).Get(folder, settings);
        ASSERT_TRUE(std::filesystem::exists(statePath));
        // Needed before the next reading, as a change in the same tick could leave the log with an
        // unchanged change time.
        WaitPastChangeTick(path);
        // The reading that checks the state against the still unchanged log, so that the change
        // after it meets a state already proven.
        ExpectSameHistory(
            THistoryLog(dict.TermList).Get(folder, settings), DecodeHistory(original, settings));
        c.change();
        ExpectSameHistory(THistoryLog(dict.TermList).Get(folder, settings),
            DecodeHistory(ReadAll(path), settings));
        // Read a second time because the first reading after the change may have left a new or
        // updated state, and that has to agree with the log too.
        ExpectSameHistory(THistoryLog(dict.TermList).Get(folder, settings),
            DecodeHistory(ReadAll(path), settings));
    }
}

// The state keeps each list place's records; they are used only for the list they were kept for.
TEST_F(ReviewLog, TheStatesListPlacesHoldOnlyForItsList)
{
    Zone("UTC");
    const std::string folder = base.OpenDict("Words");
    const std::string path = JoinPath(folder, HistoryFileName);
    std::string log = HistoryLogHeader() + ReviewStartLine(At("2027-01-01T00:00:00Z"));
    for (int day = 0; day < 12; ++day)
        for (int i = 0; i < 2500; ++i)
            log += AnswerLine({ "term " + std::to_string(i),
                At("2027-01-02T10:00:00Z") + day * std::int64_t { 86400 }, TGrade::Good, 1, true });
    WriteFile(path, log);
    std::int32_t entryNo = 0;
    // The list has a term twice and one without history, so a place may share its record with
    // another place or have none.
    for (const char *term : { "term 7", "absent", "term 3", "term 7", "term 2499" }) {
        ++entryNo;
        dict.TermList.InsertTerm(Entry(term, "meaning " + std::to_string(entryNo)), entryNo);
    }
    const TReviewSettings settings;
    // The list is filled before this reading, so the state is made with its places known.
    THistoryLog(dict.TermList).Get(folder, settings);
    ASSERT_TRUE(std::filesystem::exists(JoinPath(folder, HistoryStateFileName)));
    const auto expectMapped = [&](const char *what) {
        SCOPED_TRACE(what);
        THistoryLog fresh(dict.TermList);
        const TListHistory &list = fresh.List(folder, settings);
        // The places hold pointers to records. Both sides are therefore taken from the same
        // THistoryLog; records of two objects would have different addresses even with equal
        // content.
        const TListHistory walked = MapHistoryToList(dict.TermList, fresh.Get(folder, settings));
        EXPECT_EQ(list.Entries, walked.Entries);
        EXPECT_EQ(list.Reviews, walked.Reviews);
    };
    expectMapped("the list the state was made with");
    // "meaning 0a" sorts before "meaning 1", so the new entry comes first and the old ones move on
    // by one place. Places taken over unchanged would give them their neighbours' records.
    dict.TermList.InsertTerm(Entry("term 11", "meaning 0a"), ++entryNo);
    expectMapped("an entry with history added to the list");
    // The rename goes to the log while the list still has "term 3", whose place must then be
    // without a record.
    THistoryLog(dict.TermList).AppendRename(folder, "term 3", "term three");
    expectMapped("an entry renamed after the state was made");
    // With an empty list there must be no places left over from the state.
    dict.TermList.FreeAllTerms();
    expectMapped("no list");
}

// The list held across tests gives the records a test made at every place of their terms, a term
// twice in the list included, as a walk of the list would.
TEST_F(ReviewLog, TheListHeldAcrossATestPlacesItsNewRecords)
{
    Zone("UTC");
    const std::string folder = base.OpenDict("Words");
    std::int32_t entryNo = 0;
    // In list order "new" stands at places 1 and 3, counted from 0. The rising numbers in the
    // meanings keep the order of insertion.
    for (const char *term : { "cat", "new", "dog", "new", "owl" }) {
        ++entryNo;
        dict.TermList.InsertTerm(Entry(term, "meaning " + std::to_string(entryNo)), entryNo);
    }
    const TReviewSettings settings;
    THistoryLog history(dict.TermList);
    history.StartReview(folder, settings, At("2027-01-01T00:00:00Z"));
    SetClock(At("2027-01-02T10:00:00Z"));
    history.AppendTest(
        folder, settings, { { "cat", ClockNow(), TGrade::Good, 1, true } }, { ClockNow(), 1, 1 });
    // This call also makes the list that is then held. It has to come before the loop, or the loop
    // would test a list built afresh and not one brought up to date.
    ASSERT_EQ(history.List(folder, settings).Entries[1], nullptr);
    for (const char *term : { "new", "owl" }) {
        SCOPED_TRACE(term);
        history.AppendTest(folder, settings, { { term, ClockNow(), TGrade::Hard, 2, false } },
            { ClockNow(), 0, 1 });
        const TListHistory &list = history.List(folder, settings);
        // A full walk of the list over the same history is the yardstick. The held list must have
        // the same pointers at the same places after each test.
        const TListHistory walked = MapHistoryToList(dict.TermList, history.Get(folder, settings));
        EXPECT_EQ(list.Entries, walked.Entries);
        EXPECT_EQ(list.Reviews, walked.Reviews);
    }
    // The second place of "new": an update that stopped at the first match would leave it empty.
    EXPECT_NE(history.List(folder, settings).Reviews[3], nullptr);
    SetClock(std::nullopt);
}

// Entries in list (Meaning) order: a, b, c, d, e, f.
class ReviewPlanTest : public TZoneTest {
protected:
    void SetUp() override
    {
        // First, as it notes the zone to be put back. After Zone("UTC") it would note the test's
        // own.
        TZoneTest::SetUp();
        Zone("UTC");
        const char *terms[] = { "ta", "tb", "tc", "td", "te", "tf" };
        for (int i = 0; i < 6; ++i)
            dict.TermList.InsertTerm(
                Entry(terms[i], std::string(1, static_cast<char>('a' + i)) + " meaning"), i + 1);
        // Without a start before the reviews, Record would keep them as plain answers and the
        // plans would find nothing due.
        history.ReviewSince = At("2027-01-01T00:00:00Z");
    }
    // Records straight into the history in memory, with no file. The settings are those at the
    // time of the call, so a test that changes them between two reviews affects the later one
    // only.
    void Review(const char *term, const char *when, TGrade grade)
    {
        history.Record({ term, At(when), grade, 1, grade == TGrade::Good }, fsrs, settings);
    }
    // Turns the plan's terms into standard strings, so that a failed comparison prints them
    // readably.
    std::vector<std::string> Order(const TReviewPlan &plan) const
    {
        std::vector<std::string> out;
        for (const TShortString &t : plan.Terms)
            out.push_back(t.Str());
        return out;
    }
    TDictHistory history;
    TFsrs fsrs;
    TReviewSettings settings;
};

TEST_F(ReviewPlanTest, DueLowestRetrievabilityFirstTiesInListOrderThenTheDaysNewTerms)
{
    // td and tb learnt alike (ties), tf forgotten the same day, te learnt well long ago.
    Review("td", "2027-01-01T10:00:00Z", TGrade::Good);
    Review("tb", "2027-01-01T11:00:00Z", TGrade::Good);
    Review("tf", "2027-01-01T12:00:00Z", TGrade::Again);
    Review("te", "2027-01-01T12:00:00Z", TGrade::Good);
    // With this second Good its due day lies well past 4 January, so "te" must be missing from the
    // plan although it has a history.
    Review("te", "2027-01-03T12:00:00Z", TGrade::Good); // due in about two weeks
    settings.NewTermsPerDay = 1;
    const std::int64_t today = LocalDay(At("2027-01-04T08:00:00Z"));
    const TReviewPlan plan = PlanReview(dict.TermList, history, today, fsrs, settings);
    // "tf" has the smallest stability, 0.212 days, so after three days it is the likeliest to be
    // forgotten. "tb" and "td" were learnt on one date with one grade and are equal, so the list
    // decides. Then comes "ta", the first of the two new entries, as one a day is allowed.
    EXPECT_EQ(Order(plan), (std::vector<std::string> { "tf", "tb", "td", "ta" }));
    // Positions count from 1 in list order and run alongside Terms: "tf" is the sixth entry.
    EXPECT_EQ(plan.Positions, (std::vector<std::int32_t> { 6, 2, 4, 1 }));
    EXPECT_EQ(plan.Due, 3);
    EXPECT_EQ(plan.New, 1);
    EXPECT_EQ(CountDue(MapHistoryToList(dict.TermList, history), today), 3)
        << "new entries are not counted";

    // New terms are counted per calendar day: two taken today leave one of three.
    settings.NewTermsPerDay = 3;
    // After these two reviews all six entries have a history, so the one new term still allowed
    // finds no candidate. "tc" is next due on the 5th and "ta" on the 6th, so neither comes back
    // today.
    Review("ta", "2027-01-04T08:00:00Z", TGrade::Good);
    Review("tc", "2027-01-04T08:01:00Z", TGrade::Hard);
    EXPECT_EQ(Order(PlanReview(dict.TermList, history, today, fsrs, settings)),
        (std::vector<std::string> { "tf", "tb", "td" }));
    settings.NewTermsPerDay = 0;
    EXPECT_EQ(PlanReview(dict.TermList, history, today, fsrs, settings).New, 0);
}

TEST_F(ReviewPlanTest, NothingDueNamesTheNextDayAndItsCount)
{
    Review("ta", "2027-01-01T10:00:00Z", TGrade::Good);
    Review("tb", "2027-01-01T10:00:00Z", TGrade::Good);
    // Otherwise the four entries without history would be offered as new and the plan would not be
    // empty.
    settings.NewTermsPerDay = 0;
    const std::int64_t today = LocalDay(At("2027-01-01T20:00:00Z"));
    EXPECT_TRUE(PlanReview(dict.TermList, history, today, fsrs, settings).Terms.empty());
    const TReviewState &a = history.Reviews.at("ta");
    // Both entries got the same grade on the same date, so they fall due together on 3 January.
    // The four new ones have no due day and are not in the count.
    EXPECT_EQ(NothingDueMessage(MapHistoryToList(dict.TermList, history), today),
        "Nothing is due today. Next: " + DayText(a.DueDay) + ", 2 entries due.");
}

TEST_F(ReviewPlanTest, TheScheduleTable)
{
    Review("tb", "2027-01-01T10:00:00Z", TGrade::Good);
    const std::string table = ScheduleTable(dict.TermList, history);
    const std::string header
        = "term\tstate\tdue\tstability\tdifficulty\treps\tlapses\tlast_review\n";
    EXPECT_EQ(table.substr(0, header.size()), header);
    // An entry without history still gets its row, with zeros for the numbers and nothing between
    // the tabs for the two dates.
    EXPECT_NE(table.find("ta\tnew\t\t0.0000\t0.0000\t0\t0\t\n"), std::string::npos) << table;
    // A first Good gives a stability of 2.306500, shown with four decimals, and an interval of 2
    // days, so the review of 1 January is due on the 3rd.
    EXPECT_NE(
        table.find("tb\treview\t2027-01-03\t2.3065\t2.1181\t1\t0\t2027-01-01\n"), std::string::npos)
        << table;
}

} // namespace
