// Spaced review in the main window: Dict|Review due terms and what it asks, the reviews every
// later test adds, the settings, the Statistics figures, and a dictionary never put under
// spaced review left on the disk as it was.
#include "core/Clock.h"
#include "core/DictProperties.h"
#include "core/History.h"
#include "dialogs/ReviewSettings.h"
#include "dialogs/SaveingName.h"
#include "dialogs/Statistics.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/MainWindowHarness.h"
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>

using namespace harness;
namespace fs = std::filesystem;

namespace {

// Fixture with three saved terms and a clock that stands still until a test moves it, so that due
// days come out the same on every run. Tests start a run through a button or menu action, answer
// it with RunThrough, then read the history back from the disk.
class ReviewWindow : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // With the zone fixed to UTC, the local day is the day of the clock set below, whatever
        // the machine's own zone. The setting belongs to the process, so TearDown takes it back.
        setenv("TZ", "UTC", 1);
        tzset();
        session.Options.GiveGrade = false;
        // One guess settles a question, right or wrong, which lets RunThrough count one click as
        // one question.
        session.Options.NumberOfGuesses = 1;
        dict.TermList.InsertTerm(TypedEntry(dict, "apple", "a fruit"), 1);
        dict.TermList.InsertTerm(TypedEntry(dict, "moon", "b night light"), 2);
        dict.TermList.InsertTerm(TypedEntry(dict, "zebra", "c striped horse"), 3);
        SaveDataFile(dict);
        // Nine in the morning lies well away from midnight, so the day cannot turn during a test
        // except through AdvanceDays.
        SetClock(*ParseDateTimeText("2027-03-01T09:00:00Z"));
    }
    void TearDown() override
    {
        SetClock(std::nullopt);
        unsetenv("TZ");
        tzset();
        MainWindowTest::TearDown();
    }
    // isHidden tells whether the button itself was hidden, not whether its window is on the
    // screen, so the answer does not depend on the window being shown.
    bool Running() const { return !Btn("DictOK")->isHidden(); }
    // Answers each question right unless its term is in `miss`; returns the terms asked.
    std::vector<std::string> RunThrough(const std::set<std::string> &miss = {})
    {
        std::vector<std::string> asked;
        // The limit of 50 rounds turns a run that never ends into a failed check after the loop
        // instead of a hanging test.
        for (int guard = 0; Running() && guard < 50; ++guard) {
            // The question shown is turned back into its term, which is both the right answer to
            // type and the name to look up in miss.
            const std::string term = TermOf(Edit("Memo1")->text().toStdString());
            asked.push_back(term);
            Edit("MeaningDictEdit")->setText(QString::fromStdString(miss.count(term) ? "x" : term));
            Btn("DictOK")->click();
        }
        EXPECT_FALSE(Running());
        return asked;
    }
    // Adds whole days of 86400 seconds. UTC has no summer time, so the hour stays the same: one
    // day on from the start is 2 March 2027, 09:00.
    void AdvanceDays(int days) { SetClock(ClockNow() + days * std::int64_t { 86400 }); }
    // Every file of the folder with its bytes.
    std::map<std::string, std::string> Files() const
    {
        // Keyed by name, so two snapshots compare equal whatever order the folder is read in, and
        // an added, missing or changed file makes them differ.
        std::map<std::string, std::string> out;
        for (const auto &e : fs::directory_iterator(Folder()))
            out[e.path().filename().string()] = ReadFile(e.path().string());
        return out;
    }
};

TEST_F(ReviewWindow, ADictionaryNeverPutUnderSpacedReviewStaysAsItWasOnTheDisk)
{
    const auto before = Files();
    Btn("DictBut")->click();
    RunThrough({ "moon" });
    EXPECT_EQ(Files(), before) << "no history kept: nothing written";

    // With the history kept, only its file changes, and a test adds to its end.
    session.Options.KeepHistory = true;
    Btn("DictBut")->click();
    RunThrough();
    auto after = Files();
    ASSERT_TRUE(after.count("History.txt"));
    const std::string first = after["History.txt"];
    // With the history taken out of the snapshot, all the other files must match byte for byte.
    // Its text was copied first because the later append check needs it.
    after.erase("History.txt");
    EXPECT_EQ(after, before);
    EXPECT_EQ(first.find("S "), std::string::npos) << "not under spaced review";
    Btn("DictBut")->click();
    RunThrough();
    const std::string second = Files()["History.txt"];
    // The old text must be an exact prefix of the new one. If the file had become shorter, substr
    // would return less and the comparison would fail.
    EXPECT_EQ(second.substr(0, first.size()), first) << "appended, not rewritten";
    EXPECT_FALSE(LoadHistory(Folder(), dict.Properties.Encoding).UnderReview());
}

TEST_F(ReviewWindow, ReviewDueTermsAsksTheNewTermsThenWhatFallsDue)
{
    // Triggering a disabled action does nothing, so this is checked first to give a clear failure.
    ASSERT_TRUE(Act("ReviewDueAction")->isEnabled());
    Act("ReviewDueAction")->trigger();
    EXPECT_TRUE(Running());
    EXPECT_EQ(RunThrough({ "zebra" }), (std::vector<std::string> { "apple", "moon", "zebra" }))
        << "new entries in list order";
    const TDictHistory h = LoadHistory(Folder(), dict.Properties.Encoding);
    EXPECT_TRUE(h.UnderReview());
    ASSERT_EQ(h.Reviews.size(), 3u);
    EXPECT_EQ(h.Reviews.at("zebra").LastGrade, TGrade::Again);

    // Nothing more today: zebra comes back tomorrow, the others later.
    Act("ReviewDueAction")->trigger();
    EXPECT_FALSE(Running());
    // The clock has not moved, so tomorrow is 2 March 2027. Only zebra, the one missed, is
    // expected back then.
    const std::string tomorrow = DayText(Today() + 1);
    EXPECT_EQ(messages.MessagesShown().back(),
        "Nothing is due today. Next: " + tomorrow + ", 1 entry due.");

    // From now on every test of the dictionary reviews what it asks.
    AdvanceDays(1);
    // The ordinary test button, not the review action. Apple was not due yet, but its count still
    // goes from 1 to 2. Zebra also reaches 2, so a missed answer counts as a repetition.
    Btn("DictBut")->click();
    RunThrough();
    EXPECT_EQ(LoadHistory(Folder(), dict.Properties.Encoding).Reviews.at("zebra").Reps, 2);
    EXPECT_EQ(LoadHistory(Folder(), dict.Properties.Encoding).Reviews.at("apple").Reps, 2);

    // Far later everything is due, the least likely recalled first.
    AdvanceDays(400);
    Act("ReviewDueAction")->trigger();
    const std::vector<std::string> asked = RunThrough();
    EXPECT_EQ(asked.size(), 3u);
}

// The reveal box's "I was right" reviews the entry as Good; its "OK" leaves it forgotten.
TEST_F(ReviewWindow, IWasRightInTheRevealBoxReviewsTheEntryAsGood)
{
    session.Options.ClaimRight = true;
    Act("ReviewDueAction")->trigger();
    messages.QueueChoice(1);
    RunThrough({ "moon" });
    EXPECT_EQ(messages.lastButtons, (std::vector<std::string> { "OK", "I was right" }));
    TDictHistory h = LoadHistory(Folder(), dict.Properties.Encoding);
    ASSERT_EQ(h.Reviews.size(), 3u);
    EXPECT_EQ(h.Reviews.at("moon").LastGrade, TGrade::Good);
    // The claim replaces the wrong answer altogether, so no lapse may remain on record.
    EXPECT_EQ(h.Reviews.at("moon").Lapses, 0);

    AdvanceDays(400);
    Act("ReviewDueAction")->trigger();
    // No choice is queued this time, so the claim is not made and the miss stands.
    RunThrough({ "moon" });
    h = LoadHistory(Folder(), dict.Properties.Encoding);
    EXPECT_EQ(h.Reviews.at("moon").LastGrade, TGrade::Again);
    EXPECT_EQ(h.Reviews.at("moon").Reps, 2);
}

TEST_F(ReviewWindow, TheSettingsAreStoredWithTheDictionaryAndNewTermsPerDayHolds)
{
    // Set up before the action is triggered, because the lambda runs once the dialog is open. The
    // flag it returns shows that the dialog really came; without that check, expectations inside a
    // lambda could be skipped unnoticed.
    auto answered = AnswerNextDialog<TReviewSettingsDialog>([](TReviewSettingsDialog *d) {
        d->findChild<QDoubleSpinBox *>("DesiredRetention")->setValue(85);
        d->findChild<QSpinBox *>("MaximumInterval")->setValue(100);
        d->findChild<QSpinBox *>("NewTermsPerDay")->setValue(2);
        d->accept();
    });
    Act("ReviewSettingsAction")->trigger();
    EXPECT_TRUE(*answered);
    // Read afresh from the folder, so it proves the settings reached the disk. The dialog works in
    // percent and the file in fractions: 85 becomes 0.85.
    const TReviewSettings stored = ReadDictProperties(Folder()).Review;
    EXPECT_DOUBLE_EQ(stored.DesiredRetention, 0.85);
    EXPECT_EQ(stored.MaximumInterval, 100);
    EXPECT_EQ(stored.NewTermsPerDay, 2);
    EXPECT_NE(ReadFile(InFolder("Properties.ini")).find("[Spaced review]"), std::string::npos);

    Act("ReviewDueAction")->trigger();
    EXPECT_EQ(RunThrough(), (std::vector<std::string> { "apple", "moon" }));
    Act("ReviewDueAction")->trigger();
    EXPECT_FALSE(Running()) << "two new terms a day";
    // A new day brings a new allowance. Two of the three terms were used up yesterday, so zebra is
    // the only new one left.
    AdvanceDays(1);
    Act("ReviewDueAction")->trigger();
    const std::vector<std::string> asked = RunThrough();
    ASSERT_FALSE(asked.empty());
    // Only the last term is checked, because whether apple or moon is already due depends on the
    // intervals they were given.
    EXPECT_EQ(asked.back(), "zebra") << "the day's new term after what is due";
}

TEST_F(ReviewWindow, StatisticsShowTheStatesTheDueDaysAndTheRetention)
{
    Act("ReviewDueAction")->trigger();
    RunThrough({ "zebra" });
    auto answered = AnswerNextDialog<TStatisticsDialog>([](TStatisticsDialog *d) {
        EXPECT_EQ(d->AskedText().toStdString(), "Entries asked: 3 of 3");
        // Zebra was missed, but on its first review, so it counts as in review and not as lapsed.
        // First reviews do not enter the measured retention either, hence "no due review yet".
        EXPECT_EQ(d->ReviewText().toStdString(), "Entries new: 0, in review: 3, lapsed: 0");
        EXPECT_EQ(d->RetentionText().toStdString(),
            "Measured retention: no due review yet (desired 90%)");
        const std::vector<int> bars = d->DueBars();
        // Bar 0 is today and bar 1 tomorrow, so 31 bars reach 30 days ahead.
        ASSERT_EQ(bars.size(), 31u);
        EXPECT_EQ(bars[0], 0);
        EXPECT_EQ(bars[1], 1) << "zebra tomorrow";
        d->accept();
    });
    Act("StatisticsAction")->trigger();
    EXPECT_TRUE(*answered);

    AdvanceDays(1);
    Act("ReviewDueAction")->trigger();
    RunThrough({ "zebra" });
    answered = AnswerNextDialog<TStatisticsDialog>([](TStatisticsDialog *d) {
        // Only zebra was due and it was missed again: now it has lapsed, leaving 2 in review, and
        // 0 of 1 due reviews recalled gives 0%.
        EXPECT_EQ(d->ReviewText().toStdString(), "Entries new: 0, in review: 2, lapsed: 1");
        EXPECT_EQ(d->RetentionText().toStdString(), "Measured retention: 0% (desired 90%)");
        d->accept();
    });
    Act("StatisticsAction")->trigger();
    EXPECT_TRUE(*answered);
}

TEST_F(ReviewWindow, SaveAsTakesTheReviewsAlong)
{
    Act("ReviewDueAction")->trigger();
    RunThrough();
    auto answered = AnswerNextDialog<TSavingNameForm>([](TSavingNameForm *d) {
        d->findChild<QLineEdit *>("Edit1")->setText("Copy");
        d->findChild<QPushButton *>("Button1")->click();
    });
    w->SaveAs1Click();
    EXPECT_TRUE(*answered);
    // The checks below are about the copy, so they make sense only once the window has switched to
    // it.
    ASSERT_EQ(dict.DictName, "Copy");
    EXPECT_EQ(LoadHistory(Folder(), dict.Properties.Encoding).Reviews.size(), 3u);
    Act("ReviewDueAction")->trigger();
    // Still the same day. Had the reviews been lost, all three terms would count as new and a run
    // would start.
    EXPECT_FALSE(Running()) << "the copy knows nothing is due";
}

} // namespace
