// The answer rules and learning aids in the main window: each off gives the test as it always
// was, each on changes just its part; "I was right", the missed terms again, the history kept
// across save, load and Save As, Hardest first, and the two dialogs.
#include "core/History.h"
#include "dialogs/AnswerRules.h"
#include "dialogs/SaveingName.h"
#include "dialogs/Statistics.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/MainWindowHarness.h"
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <set>

using namespace harness;

namespace {

// Drives the main window through short dictionary tests, with the answer options switched in
// session.Options, and checks panels, messages, counters, files and dialogs against expected
// values. A typical test inserts terms, starts with DictBut, then answers by hand through Answer
// or to the end through RunThrough, which works out each term from the text on show. Options,
// dictionary and recorded messages are shared state of the fixture, so the order of setting,
// clearing and clicking matters. Many tests end by comparing a snapshot of the window with the
// idle one. Handlers for modal dialogs are installed before the action that opens them.
class LearningAids : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Two guesses keep a question open after one wrong answer, which the "Try again" checks
        // rely on. Tests that need the first wrong answer to settle the question lower this to 1.
        session.Options.NumberOfGuesses = 2;
    }
    std::string Shown() const { return Edit("Memo1")->text().toStdString(); }
    // A test is told from the visibility of its OK button. isHidden() looks at the button's own
    // hidden flag, whereas isVisible() would also be false whenever a parent window is not shown.
    bool Running() const { return !Btn("DictOK")->isHidden(); }
    void Answer(const std::string &text)
    {
        // Replaces what the field holds, so text left there by a near miss does not mix with the
        // next answer.
        Edit("MeaningDictEdit")->setText(QString::fromStdString(text));
        Btn("DictOK")->click();
    }
    // Answers each question right unless its term is in `miss`; returns the terms asked.
    std::vector<std::string> RunThrough(const std::set<std::string> &miss = {})
    {
        std::vector<std::string> asked;
        // The guard keeps a test that never ends from hanging the run: after 50 rounds the loop
        // stops and the check below it fails instead.
        for (int guard = 0; Running() && guard < 50; ++guard) {
            // Read before answering, because the answer can replace the question on show; the copy
            // is what tells afterwards whether the same term is still being asked.
            const std::string term = TermOf(Shown());
            asked.push_back(term);
            if (miss.count(term)) {
                // A miss is made by giving up where that button is offered, and otherwise by a
                // wrong answer.
                Btn("giveup")->isHidden() ? Answer("wrong") : Btn("giveup")->click();
                // With two guesses the first wrong answer leaves the same question up, and this
                // second one settles it; with one guess the term has already changed or the test
                // is over. Running() comes first so that the shown text is looked at only while a
                // question is there.
                if (Running() && TermOf(Shown()) == term)
                    Answer("wrong");
            } else {
                Answer(term);
            }
        }
        EXPECT_FALSE(Running());
        return asked;
    }
    QPushButton *WasRight() const { return Btn("WasRightButton"); }
};

// One row per option and answer. The pointer to member lets the same loop body switch whichever
// option the row is about.
struct TOptionRow {
    const char *name;
    bool TOptionValues::*option;
    const char *term, *answer; // UTF-8
    // Panel 0, the right count and the answer field after the one answer, with the option on.
    const char *onStatus;
    // Also serves as a flag: 1 means that the answer was accepted and the test moved on to the
    // second term, which changes the expected tries and the closing message.
    int onRight;
    const char *onField;
};

// Off, every answer below is a wrong try with the texts as they always were; on, the option
// changes that answer alone.
TEST_F(LearningAids, EachOptionOffLeavesTheTestAsItWasAndOnChangesItsPart)
{
    // In the last row status, count and field are the same on and off, since claiming changes
    // nothing until the button is pressed. What tells the two passes apart there is the button's
    // state.
    const TOptionRow rows[] = {
        { "ignore accents", &TOptionValues::IgnoreAccents, "caf\xc3\xa9", "CAFE",
            "Hey! that was true! whaddye know?", 1, "" },
        { "near misses", &TOptionValues::NearMisses, "house", "hause",
            "Almost! Check the spelling.", 0, "hause" },
        { "alternatives", &TOptionValues::Alternatives, "colour; color", "color",
            "Hey! that was true! whaddye know?", 1, "" },
        { "alternatives with a slash", &TOptionValues::Alternatives, "colour / color", "colour",
            "Hey! that was true! whaddye know?", 1, "" },
        { "I was right", &TOptionValues::ClaimRight, "cat", "dog", "Oops.Try again (1)", 0, "" },
    };
    for (const TOptionRow &row : rows) {
        for (bool on : { false, true }) {
            SCOPED_TRACE(std::string(row.name) + (on ? " on" : " off"));
            // Each pass starts from a fresh list, so the answers of an earlier row cannot be asked
            // again.
            dict.TermList.FreeAllTerms();
            dict.TermList.InsertTerm(TypedEntry(dict, row.term, "a word"), 1);
            // "zebra" sorts after the row's term, and its meaning after "a word", so the row's
            // term is the first question. The second term also keeps the test running after a
            // right answer, leaving the counters readable.
            dict.TermList.InsertTerm(TypedEntry(dict, "zebra", "b next word"), 2);
            session.Options.*row.option = on;
            // Drops the closing message of the previous pass, so that the later check for no
            // messages speaks of this answer alone.
            messages.Clear();
            Btn("DictBut")->click();
            // The button is present only with its option on, and even then it stays disabled until
            // there is a wrong answer to claim.
            EXPECT_EQ(WasRight()->isHidden(), !(on && row.option == &TOptionValues::ClaimRight));
            EXPECT_FALSE(WasRight()->isEnabled());
            Answer(row.answer);
            EXPECT_EQ(Panel0(), on ? row.onStatus : "Oops.Try again (1)");
            EXPECT_EQ(w->TestState().RightCount, on ? row.onRight : 0);
            // An accepted answer leads to a new question with no tries yet, and a first near miss
            // is free. The other answers, and each answer with the option off, use up one try.
            const bool noTry = on && (row.onRight == 1 || row.option == &TOptionValues::NearMisses);
            EXPECT_EQ(w->TestState().TryCount, noTry ? 0 : 1);
            EXPECT_EQ(Edit("MeaningDictEdit")->text().toStdString(), on ? row.onField : "");
            EXPECT_EQ(WasRight()->isEnabled(), on && row.option == &TOptionValues::ClaimRight);
            EXPECT_TRUE(messages.shown.empty());
            Btn("DictCancel")->click();
            // The question on show at Cancel counts as asked. An accepted answer has brought up
            // "zebra", giving 1 out of 2; otherwise the first question is still open, giving 0 out
            // of 1.
            EXPECT_EQ(messages.LastMessage(),
                std::string("Okay! you got right ") + (on && row.onRight ? "1" : "0") + " out of "
                    + (on && row.onRight ? "2" : "1"));
            EXPECT_EQ(Snapshot(*w), idle);
            // Switched back so that the next row runs with its own option alone.
            session.Options.*row.option = false;
        }
    }
}

TEST_F(LearningAids, OffTheRevealIsThePlainNoticeAndNoFileIsWritten)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "cat", "pet"), 1);
    // With one guess the wrong answer reveals the term at once, and as it is the only term the
    // closing message follows directly.
    session.Options.NumberOfGuesses = 1;
    Btn("DictBut")->click();
    Answer("dog");
    EXPECT_EQ(messages.MessagesShown(),
        (std::vector<std::string> {
            "The correct term was cat", "Okay! you got right 0 out of 1" }));
    EXPECT_TRUE(messages.lastButtons.empty()) << "no buttons of its own";
    EXPECT_EQ(Panel0(), "You got 0/1");
    EXPECT_FALSE(std::filesystem::exists(InFolder("History.txt")))
        << "a dictionary without history stays without";
    EXPECT_EQ(Snapshot(*w), idle);
}

// Only the first near miss of a question is free. With two guesses, "hause" costs nothing, "huose"
// is try 1 and "house" is still in time; had "hause" counted, "huose" would have used the last
// guess and revealed the term.
TEST_F(LearningAids, NearMissThenItsCorrection)
{
    session.Options.NearMisses = true;
    dict.TermList.InsertTerm(TypedEntry(dict, "house", "a home"), 1);
    Btn("DictBut")->click();
    Answer("hause");
    EXPECT_EQ(Panel0(), "Almost! Check the spelling.");
    Answer("huose");
    EXPECT_EQ(Panel0(), "Oops.Try again (1)") << "the second near miss counts as wrong";
    EXPECT_TRUE(Edit("MeaningDictEdit")->text().isEmpty());
    Answer("house");
    EXPECT_EQ(messages.LastMessage(), "Okay! you got right 1 out of 1");
}

TEST_F(LearningAids, IWasRightByButtonKeyAndInTheRevealBox)
{
    session.Options.ClaimRight = true;
    dict.TermList.InsertTerm(TypedEntry(dict, "apple", "a fruit"), 1);
    dict.TermList.InsertTerm(TypedEntry(dict, "moon", "b night light"), 2);
    dict.TermList.InsertTerm(TypedEntry(dict, "zebra", "c striped horse"), 3);
    Btn("DictBut")->click();
    Answer("pear");
    ASSERT_TRUE(WasRight()->isEnabled());
    // Claiming turns the wrong try into a right answer and goes on to the next question, where the
    // button is disabled again because nothing has been answered yet.
    WasRight()->click();
    EXPECT_EQ(Panel0(), "Counted as right.");
    EXPECT_EQ(Shown(), "b night light");
    EXPECT_FALSE(WasRight()->isEnabled());

    Answer("sun");
    // F2 is pressed in the answer field, where the user is typing, and must do the same as the
    // button.
    QTest::keyClick(Edit("MeaningDictEdit"), Qt::Key_F2);
    EXPECT_EQ(Shown(), "c striped horse");
    EXPECT_EQ(w->TestState().RightCount, 2);

    // The last question revealed: its box offers "I was right".
    Answer("horse");
    messages.QueueChoice(1);
    Answer("horse");
    EXPECT_EQ(messages.lastButtons, (std::vector<std::string> { "OK", "I was right" }));
    EXPECT_EQ(messages.MessagesShown(),
        (std::vector<std::string> {
            "The correct term was zebra", "Okay! you got right 3 out of 3" }));
    EXPECT_EQ(Panel0(), "You got 3/3");
    EXPECT_EQ(Snapshot(*w), idle);
}

// Each test replaces the set of missed terms with its own misses. The set goes from "apple" and
// "zebra" to "zebra" alone and then to nothing, after which the action only reports that there is
// nothing to test.
TEST_F(LearningAids, TheMissedTermsComeBack)
{
    session.Options.GiveGrade = false;
    session.Options.NumberOfGuesses = 1;
    dict.TermList.InsertTerm(TypedEntry(dict, "apple", "a fruit"), 1);
    dict.TermList.InsertTerm(TypedEntry(dict, "moon", "b night light"), 2);
    dict.TermList.InsertTerm(TypedEntry(dict, "zebra", "c striped horse"), 3);
    // Before a first test there are no misses, so the action leaves a message in the panel and
    // starts nothing.
    Act("TestMissedAction")->trigger();
    EXPECT_EQ(Panel0(), "No missed terms to test.");
    EXPECT_FALSE(Running());

    Btn("DictBut")->click();
    EXPECT_FALSE(Act("TestMissedAction")->isEnabled()) << "not during a test";
    RunThrough({ "apple", "zebra" });
    Act("TestMissedAction")->trigger();
    // None right so far out of two questions: the test holds the missed terms and leaves out
    // "moon", which was answered right.
    EXPECT_EQ(Panel1(), "So far: 0(2)");
    // "apple" is answered right this time and drops out, so the next round asks "zebra" alone.
    EXPECT_EQ(RunThrough({ "zebra" }), (std::vector<std::string> { "apple", "zebra" }));
    Act("TestMissedAction")->trigger();
    EXPECT_EQ(RunThrough(), std::vector<std::string> { "zebra" });
    Act("TestMissedAction")->trigger();
    EXPECT_EQ(Panel0(), "No missed terms to test.");
    EXPECT_EQ(Snapshot(*w), idle);
}

// Two tests give each term its own record: "apple" right 2 of 2, "moon" 1 of 2, "zebra" 0 of 2.
// The list is then saved, freed and loaded, and the records must still be found by term.
TEST_F(LearningAids, HistorySurvivesSaveAndLoadAndOrdersTheHardestFirst)
{
    session.Options.GiveGrade = false;
    session.Options.NumberOfGuesses = 1;
    session.Options.KeepHistory = true;
    dict.TermList.InsertTerm(TypedEntry(dict, "apple", "a fruit"), 1);
    dict.TermList.InsertTerm(TypedEntry(dict, "moon", "b night light"), 2);
    dict.TermList.InsertTerm(TypedEntry(dict, "zebra", "c striped horse"), 3);
    Btn("DictBut")->click();
    RunThrough({ "zebra" });
    Btn("DictBut")->click();
    RunThrough({ "zebra", "moon" });
    // The history is on the disk once a test has ended, before the dictionary itself is saved.
    ASSERT_TRUE(std::filesystem::exists(InFolder("History.txt")));

    SaveDataFile(dict);
    const std::string records = ReadFile(InFolder("DicT.Dat"));
    // Three records of 1028 bytes each: the history lives in its own file and adds nothing to the
    // term records.
    EXPECT_EQ(records.size(), 3u * 1028u) << "the record file keeps its layout";
    dict.TermList.FreeAllTerms();
    LoadDataFile(dict);
    const TDictHistory history = LoadHistory(Folder(), dict.Properties.Encoding);
    EXPECT_EQ(history.Entries.at("zebra").Asked, 2);
    EXPECT_EQ(history.Entries.at("zebra").RightFirst, 0);
    EXPECT_EQ(history.Entries.at("moon").RightFirst, 1);
    EXPECT_EQ(history.Entries.at("apple").RightFirst, 2);
    ASSERT_EQ(history.Tests.size(), 2u);
    // The second test missed "zebra" and "moon", leaving only "apple" right.
    EXPECT_EQ(history.Tests[1].Right, 1);

    session.Options.HardestFirst = true;
    Btn("DictBut")->click();
    // Exactly the reverse of the order without history, so it cannot come about by chance. This
    // third test is recorded too and enters the statistics below.
    EXPECT_EQ(RunThrough(), (std::vector<std::string> { "zebra", "moon", "apple" }));

    // The statistics of what was kept.
    std::vector<std::string> terms { "apple", "moon", "zebra", "star" };
    TStatisticsDialog stats(
        ComputeStatistics(LoadHistory(Folder(), dict.Properties.Encoding), terms));
    // "star" was never asked, hence 3 of 4.
    EXPECT_EQ(stats.AskedText().toStdString(), "Entries asked: 3 of 4");
    // The three tests had 2, 1 and 3 right answers out of three questions each: 6 of 9, which
    // rounds to 67%.
    EXPECT_EQ(stats.ShareText().toStdString(), "Right over the last 3 tests: 67% (6 of 9)");
    EXPECT_EQ(stats.PlottedPoints(), 3);
}

// The terms go in with "zebra" first and are still asked with "apple" first. With no records to
// rank them by, the option must neither fail nor disturb the usual order.
TEST_F(LearningAids, WithoutHistoryHardestFirstIsTheListOrder)
{
    session.Options.HardestFirst = true;
    session.Options.GiveGrade = false;
    dict.TermList.InsertTerm(TypedEntry(dict, "zebra", "c striped horse"), 1);
    dict.TermList.InsertTerm(TypedEntry(dict, "apple", "a fruit"), 2);
    Btn("DictBut")->click();
    EXPECT_EQ(RunThrough(), (std::vector<std::string> { "apple", "zebra" }));
}

TEST_F(LearningAids, SaveAsTakesTheHistoryAlong)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "cat", "pet"), 1);
    TDictHistory h;
    h.RecordAnswer("cat", true, 5);
    SaveHistory(Folder(), h, dict.Properties.Encoding);
    // Installed before Save As runs, because the name form is modal and would otherwise wait for a
    // user. The flag it returns tells afterwards whether the form really appeared.
    auto answered = AnswerNextDialog<TSavingNameForm>([](TSavingNameForm *d) {
        d->findChild<QLineEdit *>("Edit1")->setText("Copy");
        d->findChild<QPushButton *>("Button1")->click();
    });
    w->SaveAs1Click();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(dict.DictName, "Copy");
    // Folder() is asked again after the name has changed, so this reads the copy's history and not
    // the one written above.
    EXPECT_EQ(LoadHistory(Folder(), dict.Properties.Encoding).Entries.at("cat").Asked, 1);
}

TEST_F(LearningAids, TheNewMenuItemsComeAfterTheDictMenusOwn)
{
    std::vector<std::string> items;
    for (QAction *a : Find<QMenu>("Dict1")->actions())
        items.push_back(a->text().toStdString());
    EXPECT_EQ(items,
        (std::vector<std::string> { "&Edit", "&Options", "&Properties...",
            "&Speak missing recordings", "&Answer rules...", "Test the &missed terms",
            "S&tatistics", "&Review due terms", "Spaced review settin&gs..." }));
    // Like the older items, each has its own accelerator letter within its menu.
    for (const char *menu : { "File1", "Dict1" }) {
        // Letters are compared in lower case, since accelerators ignore case. For example "Spaced
        // review settin&gs..." gives 'g', because 's' already belongs to "&Speak missing
        // recordings".
        std::set<QChar> letters;
        for (QAction *a : Find<QMenu>(menu)->actions()) {
            if (a->isSeparator())
                continue;
            const QString text = a->text();
            const qsizetype amp = text.indexOf('&');
            // Stops the test when an item has no ampersand; with a position of -1 the next line
            // would take the first letter of the text for an accelerator.
            ASSERT_GE(amp, 0) << text.toStdString();
            EXPECT_TRUE(letters.insert(text.at(amp + 1).toLower()).second) << text.toStdString();
            // The menus write three plain dots, not the single ellipsis character.
            EXPECT_FALSE(text.contains(QChar(0x2026))) << text.toStdString();
        }
    }
    // The mode calls are toggles, so each one is paired with a second that returns to idle; the
    // snapshot after them confirms it.
    w->ToggleTestMode();
    for (const char *name : { "AnswerRulesAction", "TestMissedAction", "StatisticsAction",
             "ReviewDueAction", "ReviewSettingsAction" })
        EXPECT_FALSE(Act(name)->isEnabled()) << name;
    w->ToggleTestMode();
    for (const char *name : { "ReviewDueAction", "ReviewSettingsAction" })
        EXPECT_TRUE(Act(name)->isEnabled()) << name << ": idle with a dictionary open";
    w->ToggleEntryMode();
    for (const char *name : { "ReviewDueAction", "ReviewSettingsAction" })
        EXPECT_FALSE(Act(name)->isEnabled()) << name << ": in term entry";
    w->ToggleEntryMode();
    EXPECT_EQ(Snapshot(*w), idle);

    // An empty name stands for no open dictionary. The action then shows a notice instead of the
    // statistics dialog.
    dict.DictName.clear();
    Act("StatisticsAction")->trigger();
    EXPECT_EQ(messages.MessagesShown(),
        std::vector<std::string> { "No dictionary! use File|New or File|Load to use one!" });
}

TEST_F(LearningAids, DictStatisticsShowsTheOpenDictionarysHistory)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "apple", "a fruit"), 1);
    dict.TermList.InsertTerm(TypedEntry(dict, "moon", "b night light"), 2);
    TDictHistory h;
    h.RecordAnswer("apple", true, 5);
    // One right answer out of two, which the dialog shows as 50%. It is recorded apart from the
    // answer for "apple", which feeds the count of entries asked.
    h.RecordTest({ 5, 1, 2 });
    SaveHistory(Folder(), h, dict.Properties.Encoding);
    std::string asked, share;
    // Starts at a value that no plot can give, so a handler that never ran cannot pass for a
    // result.
    int points = -1;
    // The texts are copied out while the dialog is open, and accept() then ends it so that
    // trigger() can return. The captured locals outlive the handler because it runs inside
    // trigger().
    auto answered = AnswerNextDialog<TStatisticsDialog>([&](TStatisticsDialog *d) {
        asked = d->AskedText().toStdString();
        share = d->ShareText().toStdString();
        points = d->PlottedPoints();
        d->accept();
    });
    Act("StatisticsAction")->trigger();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(asked, "Entries asked: 1 of 2");
    EXPECT_EQ(share, "Right in the last test: 50% (1 of 2)");
    EXPECT_EQ(points, 1);

    // The share line of a new showing of the dialog.
    const auto shownShare = [&] {
        // A handler serves one showing only, so each call installs a new one and replaces the
        // flag.
        answered = AnswerNextDialog<TStatisticsDialog>([&](TStatisticsDialog *d) {
            share = d->ShareText().toStdString();
            d->accept();
        });
        Act("StatisticsAction")->trigger();
        EXPECT_TRUE(*answered);
        return share;
    };
    // With the file gone the next showing has no tests to report, so the dialog reflects what is
    // on the disk at that moment and not what it showed before.
    std::filesystem::remove(InFolder("History.txt"));
    session.Options.KeepHistory = true;
    EXPECT_EQ(shownShare(), "No test taken yet.");

    // With no history kept, the dialog says why it shows no test rather than that none was taken.
    session.Options.KeepHistory = false;
    EXPECT_EQ(shownShare(),
        "Tests are not recorded: turn on \"Keep each entry's history\" in Dict|Answer rules... "
        "to see them here.");
}

TEST_F(LearningAids, TheAnswerRulesDialog)
{
    // Looks for the common base class, so the same helper finds check boxes and radio buttons.
    const auto check = [](TAnswerRulesDialog &d, const char *name) {
        return d.findChild<QAbstractButton *>(name);
    };
    {
        // The dialog is built directly and driven by clicks without being run modally. The block
        // destroys it before the options are looked at.
        TAnswerRulesDialog d(*session.Messages, session.Options);
        EXPECT_TRUE(check(d, "StrictAccents")->isChecked()) << "all off by default";
        for (const char *name : { "IgnoreAccents", "NearMisses", "Alternatives", "ClaimRight",
                 "HardestFirst", "KeepHistory" })
            EXPECT_FALSE(check(d, name)->isChecked()) << name;
        check(d, "IgnoreAccents")->setChecked(true);
        check(d, "NearMisses")->setChecked(true);
        check(d, "HardestFirst")->setChecked(true);
        // Dict|Options keeps showing its own order, so the rule says that it wins.
        EXPECT_NE(check(d, "HardestFirst")
                      ->text()
                      .indexOf("in place of the order chosen in Dict|Options"),
            -1)
            << check(d, "HardestFirst")->text().toStdString();
        // Ticking "Hardest first" ticks the history box as well and locks it, so the user cannot
        // ask for the order while refusing the records it is made from.
        EXPECT_TRUE(check(d, "KeepHistory")->isChecked()) << "Hardest first needs the history";
        EXPECT_FALSE(check(d, "KeepHistory")->isEnabled());
        d.findChild<QPushButton *>("CancelButton")->click();
    }
    // Covers the history box too, which the dialog had ticked by itself: Cancel must not let that
    // through.
    EXPECT_FALSE(session.Options.IgnoreAccents || session.Options.NearMisses
        || session.Options.HardestFirst || session.Options.KeepHistory)
        << "Cancel keeps";
    {
        TAnswerRulesDialog d(*session.Messages, session.Options);
        check(d, "IgnoreAccents")->setChecked(true);
        check(d, "Alternatives")->setChecked(true);
        check(d, "ClaimRight")->setChecked(true);
        d.findChild<QPushButton *>("OkButton")->click();
    }
    EXPECT_TRUE(session.Options.IgnoreAccents && session.Options.Alternatives
        && session.Options.ClaimRight);
    // OK stores what was chosen and nothing more; the ticks of the cancelled dialog have not come
    // back.
    EXPECT_FALSE(
        session.Options.NearMisses || session.Options.HardestFirst || session.Options.KeepHistory);
    // A new dialog must show the stored rules. The strict choice is now off, as the two accent
    // choices exclude each other.
    TAnswerRulesDialog again(*session.Messages, session.Options);
    EXPECT_TRUE(check(again, "IgnoreAccents")->isChecked());
    EXPECT_FALSE(check(again, "StrictAccents")->isChecked());
}

// OK writes the rules at once, so closing the window keeps them; the "Options" section on the
// disk stays byte for byte until Exit.
TEST_F(LearningAids, AnswerRulesSurviveAClose)
{
    const std::string options = "[Options]\r\nNumber Of Guesses = 3\r\nGrade=0\r\n";
    // The file says 3 guesses while memory is set to 1 below. The difference shows whether OK
    // writes its own rules only or the other options as well.
    WriteFile(OptionsFilePath(dict.AppDir), options);
    session.Options.NumberOfGuesses = 1; // changed in memory since, written only at Exit
    auto answered = AnswerNextDialog<TAnswerRulesDialog>([](TAnswerRulesDialog *d) {
        d->findChild<QAbstractButton *>("NearMisses")->setChecked(true);
        d->findChild<QPushButton *>("OkButton")->click();
    });
    Act("AnswerRulesAction")->trigger();
    EXPECT_TRUE(*answered);
    const std::string written = ReadFile(OptionsFilePath(dict.AppDir));
    // The old section must still open the file unchanged, with the rules written after it. Had OK
    // written the options from memory, the 3 would have become 1.
    EXPECT_EQ(written.substr(0, options.size()), options);
    EXPECT_NE(written.find("Near Misses=1"), std::string::npos) << written;

    answered = AnswerNextDialog<TAnswerRulesDialog>([](TAnswerRulesDialog *d) {
        d->findChild<QAbstractButton *>("Alternatives")->setChecked(true);
        d->findChild<QPushButton *>("CancelButton")->click();
    });
    Act("AnswerRulesAction")->trigger();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(ReadFile(OptionsFilePath(dict.AppDir)), written) << "Cancel writes nothing";

    w->close(); // the close box: nothing more written
    // Back to defaults before loading, so that a rule found on afterwards can only have come from
    // the disk.
    session.Options = TOptionValues();
    LoadOptions(session.Options, dict.AppDir);
    EXPECT_TRUE(session.Options.NearMisses);
    EXPECT_FALSE(session.Options.Alternatives);
    // The 3 of the file, not the 1 that was in memory when the window closed.
    EXPECT_EQ(session.Options.NumberOfGuesses, 3);
}

// Points stand at 1, 2, 3 and so on, one for each test. The sizes run from a single point, where
// an axis has no natural width, to 30, where not each test can be expected to have its own tick.
TEST(StatisticsPlot, TheTestAxisCountsWholeTestsAndShowsEveryPoint)
{
    for (std::size_t tests : { 1u, 2u, 5u, 12u, 30u }) {
        TDictStatistics stats;
        stats.Scores.assign(tests, 50.0);
        const TStatisticsDialog form(stats);
        const std::vector<double> ticks = form.TestAxisTicks();
        // Without this an empty list of ticks would pass, as the loop below would check nothing.
        ASSERT_FALSE(ticks.empty()) << tests;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            // A tick such as 1.5 on the axis of two tests would name a test that does not exist.
            EXPECT_EQ(ticks[i], std::round(ticks[i])) << tests << " tests, tick " << i;
            if (i > 0) {
                // Strictly rising, so fractional ticks rounded to whole numbers, such as 1, 1, 2,
                // 2, would fail here although each is whole.
                EXPECT_GT(ticks[i], ticks[i - 1]) << tests;
            }
        }
        // A point on the very edge of the plot is cut in half by it.
        const auto [low, high] = form.TestAxisRange();
        // Both ends lie strictly outside the points: for 5 tests the axis begins below 1 and ends
        // above 5.
        EXPECT_LT(low, 1.0) << tests;
        EXPECT_GT(high, static_cast<double>(tests)) << tests;
    }
}

} // namespace
