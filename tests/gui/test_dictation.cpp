// The dictation test in the main window: orders, number of questions, tries, the comparison,
// the score, the Play button and pictures, and the window's return to idle mode.
#include "core/Errors.h"
#include "tests/support/MainWindowHarness.h"
#include "core/Random.h"
#include <QLineEdit>
#include <QTest>
#include <set>

using namespace harness;

namespace {

// The tests work the main window through its own buttons and fields and read back its panels,
// messages and TestState. Shown, Answer and Running describe a test in progress; ExpectIdle checks
// that the window has come back to the state it had before.
class DictationTest : public MainWindowTest {
protected:
    // Entered as zebra, apple, moon; list (Meaning) order is apple, moon, zebra.
    void ThreeEntries()
    {
        // The last argument is the entrance number that EntranceOrder follows. The meanings begin
        // with a, b and c to make their list order plain, and it differs from the order of entry,
        // so the two can't be mistaken for each other.
        dict.TermList.InsertTerm(TypedEntry(dict, "zebra", "c striped horse"), 1);
        dict.TermList.InsertTerm(TypedEntry(dict, "apple", "a fruit"), 2);
        dict.TermList.InsertTerm(TypedEntry(dict, "moon", "b night light"), 3);
    }
    std::string Shown() const { return Edit("Memo1")->text().toStdString(); }
    // isHidden() tells whether the button itself was hidden, whatever the state of its parent
    // window, so this works even when the main window is not on screen.
    bool Running() const { return !Btn("DictOK")->isHidden(); }
    void Answer(const std::string &text)
    {
        Edit("MeaningDictEdit")->setText(QString::fromStdString(text));
        Btn("DictOK")->click();
    }
    // Finds the term from the meaning on screen, so the entries of a test that uses this need
    // different meanings.
    void AnswerRight() { Answer(TermOf(Shown())); }
    // Runs a whole test with right answers; returns the meanings in the order asked.
    std::vector<std::string> RunThrough()
    {
        std::vector<std::string> asked;
        Btn("DictBut")->click();
        // The guard turns a test that never ends into a failed expectation after 50 questions
        // instead of a hang. The meaning is noted before answering, because a right answer moves
        // on to the next question.
        for (int guard = 0; Running() && guard < 50; ++guard) {
            asked.push_back(Shown());
            AnswerRight();
        }
        EXPECT_FALSE(Running());
        return asked;
    }
    void ExpectIdle()
    {
        EXPECT_EQ(Snapshot(*w), idle);
        EXPECT_FALSE(Image()->HasPicture());
        // The picture's place during a test and in idle mode; entering a new term moves it to
        // (372, 28), which must be undone.
        EXPECT_EQ(Image()->pos(), QPoint(352, 136));
    }
};

TEST_F(DictationTest, StartNeedsAnOpenDictionaryWithTerms)
{
    // An empty name stands for no open dictionary and gets a message box. A named dictionary
    // without terms, tried next, gets just a line in the panel.
    dict.DictName.clear();
    Btn("DictBut")->click();
    EXPECT_EQ(messages.MessagesShown(),
        std::vector<std::string> { "No dictionary! use File|New or File|Load to use one!" });
    ExpectIdle();

    dict.DictName = "Test";
    messages.Clear();
    Btn("DictBut")->click();
    EXPECT_EQ(Panel0(), "The dictionary is empty!");
    EXPECT_TRUE(messages.shown.empty());
    ExpectIdle();
}

TEST_F(DictationTest, TestModeShowsItsControls)
{
    ThreeEntries();
    // With unlimited tries the give-up button is shown; with one to three tries it stays hidden,
    // as TriesAndTheirMessages checks.
    session.Options.NumberOfGuesses = -1;
    Btn("DictBut")->click();
    EXPECT_EQ(Panel0(), "Okay, Quizzle.go on, don't be shy!");
    // Questions finished so far, with the number to be asked in brackets: none of three yet.
    EXPECT_EQ(Panel1(), "So far: 0(3)");
    for (QWidget *c : std::vector<QWidget *> { Edit("Memo1"), Edit("MeaningDictEdit"),
             Btn("DictOK"), Btn("DictCancel"), Btn("giveup"), Btn("PlayBut") })
        EXPECT_FALSE(c->isHidden()) << c->objectName().toStdString();
    // PlayBut is missing from this list because it can be shown and still disabled, as it is for
    // an entry without a recording.
    for (QWidget *c : std::vector<QWidget *> { Edit("Memo1"), Edit("MeaningDictEdit"),
             Btn("DictOK"), Btn("DictCancel"), Btn("giveup") })
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(Widget("PleaseDictLabel")->isHidden());
    EXPECT_FALSE(Widget("DoesMeanDictLabel")->isHidden());
    EXPECT_TRUE(Btn("NewBut")->isHidden() && Btn("DictBut")->isHidden());
    for (QAction *a : std::vector<QAction *> { Act("New2"), Act("Load1"), Act("Save1"),
             Act("SaveAs1"), w->SeparatorN1(), Act("Exit1"), Act("Edit1"), Act("Options1") })
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(Act("Help2")->isEnabled() && Act("About1")->isEnabled());
    EXPECT_EQ(Shown(), "a fruit");
    EXPECT_EQ(Focused(), Edit("MeaningDictEdit"));
    Btn("DictCancel")->click();
    ExpectIdle();
}

TEST_F(DictationTest, ListOrderAndEntranceOrder)
{
    ThreeEntries();
    // Without a grade no score message appears, so whole runs can follow each other with nothing
    // but the order to check.
    session.Options.GiveGrade = false;
    session.Options.DictationOrder = OrderNumber(TDictationOrder::ListOrder);
    EXPECT_EQ(
        RunThrough(), (std::vector<std::string> { "a fruit", "b night light", "c striped horse" }));
    // Follows the entrance numbers 1, 2, 3: zebra, apple, moon.
    session.Options.DictationOrder = OrderNumber(TDictationOrder::EntranceOrder);
    EXPECT_EQ(
        RunThrough(), (std::vector<std::string> { "c striped horse", "a fruit", "b night light" }));
    ExpectIdle();
}

TEST_F(DictationTest, RandomOrderNeverRepeatsWithinATest)
{
    ThreeEntries();
    session.Options.GiveGrade = false;
    session.Options.DictationOrder = OrderNumber(TDictationOrder::Random);
    // Thirty seeds make a lucky pass unlikely: three independent picks would differ in just 6 of
    // 27 cases. The list size shows that three questions were asked, and the set size that no two
    // were the same.
    for (std::uint32_t seed = 0; seed < 30; ++seed) {
        SeedRandom(seed);
        std::vector<std::string> asked = RunThrough();
        EXPECT_EQ(asked.size(), 3u);
        EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()).size(), 3u) << "seed " << seed;
    }
}

TEST_F(DictationTest, NumberOfQuestions)
{
    ThreeEntries();
    session.Options.GiveGrade = true;
    // More than the dictionary holds, so the number is cut to its three entries.
    session.Options.NumberOfTerms = 10;
    EXPECT_EQ(RunThrough().size(), 3u);
    EXPECT_EQ(messages.LastMessage(), "Okay! you got right 3 out of 3");
    EXPECT_EQ(Panel0(), "You got 3/3");
    EXPECT_EQ(Panel1(), "Dictionary : 3 terms");

    // Fewer than the dictionary holds: the test ends after the second question and moon, zebra or
    // apple beyond that is never asked.
    session.Options.NumberOfTerms = 2;
    Btn("DictBut")->click();
    EXPECT_EQ(Panel1(), "So far: 0(2)");
    AnswerRight();
    EXPECT_EQ(Panel1(), "So far: 1(2)");
    // Uses up the second and last question. The reveal message comes before the score, so the
    // score is looked for in the last message.
    Answer("wrong");
    EXPECT_FALSE(Running());
    EXPECT_EQ(messages.LastMessage(), "Okay! you got right 1 out of 2");
    EXPECT_EQ(Panel0(), "You got 1/2");
    ExpectIdle();
}

TEST_F(DictationTest, OneEntryGivesOneQuestion)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "cat", "pet"), 1);
    EXPECT_EQ(RunThrough().size(), 1u);
    EXPECT_EQ(
        messages.MessagesShown(), std::vector<std::string> { "Okay! you got right 1 out of 1" });
}

TEST_F(DictationTest, SettingsTheOptionsDialogNeverMakesRunAsMissingKeys)
{
    ThreeEntries();
    session.Options.GiveGrade = false;
    // Zero or -5 terms asks all three entries, and orders 0, 7 and -1 all give list order.
    for (auto [terms, order] : { std::pair { 0, 0 }, std::pair { -5, 7 }, std::pair { 0, -1 } }) {
        SCOPED_TRACE(std::to_string(terms) + " terms, order " + std::to_string(order));
        session.Options.NumberOfTerms = terms;
        session.Options.DictationOrder = order;
        EXPECT_EQ(RunThrough(),
            (std::vector<std::string> { "a fruit", "b night light", "c striped horse" }));
        // The replacement values count for the running test alone; writing them back would change
        // the user's settings just by starting a test.
        EXPECT_EQ(session.Options.NumberOfTerms, terms) << "the settings themselves stay";
        EXPECT_EQ(session.Options.DictationOrder, order);
        ExpectIdle();
    }
    // Each of these behaves like -1, the value for unlimited tries: the panel counts tries upwards
    // and the give-up button is there.
    for (int guesses : { 0, -7, 4 }) {
        SCOPED_TRACE(std::to_string(guesses) + " guesses");
        session.Options.NumberOfGuesses = guesses;
        Btn("DictBut")->click();
        EXPECT_FALSE(Btn("giveup")->isHidden()) << "unlimited tries, with a way out";
        Answer("wrong");
        EXPECT_EQ(Panel0(), "That wasn't right...try number 1");
        // Moves on to the second question, so the test is still running and has to be stopped.
        Btn("giveup")->click();
        Btn("DictCancel")->click();
        EXPECT_EQ(session.Options.NumberOfGuesses, guesses);
        ExpectIdle();
    }
}

// One try case: wrongMessages holds one message fewer than `guesses`, because the last wrong try
// reveals the term instead of offering another.
struct TTriesCase {
    int guesses;
    std::vector<std::string> wrongMessages; // panel 0 after each wrong try before the reveal
};

TEST_F(DictationTest, TriesAndTheirMessages)
{
    ThreeEntries();
    const TTriesCase cases[] = {
        { 1, {} },
        { 2, { "Oops.Try again (1)" } },
        { 3, { "Oops.Try again (2)", "Oops.Try again (1)" } },
    };
    for (const TTriesCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.guesses) + " tries");
        session.Options.NumberOfGuesses = c.guesses;
        messages.Clear();
        Btn("DictBut")->click();
        EXPECT_TRUE(Btn("giveup")->isHidden());
        // With a limit the message counts down the tries left, while TryCount counts up. With
        // three tries, the first wrong answer gives "(2)" and a TryCount of 1.
        for (std::size_t i = 0; i < c.wrongMessages.size(); ++i) {
            Answer("wrong");
            EXPECT_EQ(Panel0(), c.wrongMessages[i]);
            EXPECT_EQ(Shown(), "a fruit") << "the same question stays";
            EXPECT_TRUE(Edit("MeaningDictEdit")->text().isEmpty());
            EXPECT_EQ(w->TestState().TryCount, int(i + 1));
        }
        EXPECT_TRUE(messages.shown.empty());
        // The last allowed try. An empty answer is judged like any other wrong one, so it brings
        // the reveal and the next question.
        Answer("");
        EXPECT_EQ(Panel0(), "Oops...The correct term was apple");
        EXPECT_EQ(
            messages.MessagesShown(), std::vector<std::string> { "The correct term was apple" });
        EXPECT_EQ(Shown(), "b night light");
        // Tries belong to a single question and start again at zero with the next.
        EXPECT_EQ(w->TestState().TryCount, 0);
        EXPECT_EQ(w->TestState().RightCount, 0);
        Btn("DictCancel")->click();
        // The first question was lost and the second is on screen unanswered, yet both count as
        // asked.
        EXPECT_EQ(messages.LastMessage(), "Okay! you got right 0 out of 2");
        ExpectIdle();
    }
}

TEST_F(DictationTest, UnlimitedTriesNeverRevealUntilGivenUp)
{
    ThreeEntries();
    session.Options.NumberOfGuesses = -1;
    session.Options.NumberOfTerms = 2;
    Btn("DictBut")->click();
    EXPECT_TRUE(!Btn("giveup")->isHidden() && Btn("giveup")->isEnabled());
    // Without a limit the message counts the tries made, not those left, and the question stays
    // however many there are.
    for (int i = 1; i <= 5; ++i) {
        Answer("wrong");
        EXPECT_EQ(Panel0(), "That wasn't right...try number " + std::to_string(i));
    }
    EXPECT_EQ(Shown(), "a fruit");
    EXPECT_TRUE(messages.shown.empty());

    // Giving up takes the same way out as running out of tries: panel text, message, next
    // question, tries back to zero.
    Btn("giveup")->click();
    EXPECT_EQ(Panel0(), "Oops...The correct term was apple");
    EXPECT_EQ(messages.MessagesShown(), std::vector<std::string> { "The correct term was apple" });
    EXPECT_EQ(Shown(), "b night light");
    EXPECT_EQ(w->TestState().TryCount, 0);

    // Giving up on the last question ends the test.
    Btn("giveup")->click();
    EXPECT_FALSE(Running());
    EXPECT_EQ(messages.LastMessage(), "Okay! you got right 0 out of 2");
    EXPECT_EQ(Panel0(), "You got 0/2");
    ExpectIdle();
}

TEST_F(DictationTest, RevealOnTheLastQuestionEndsTheTest)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "cat", "pet"), 1);
    session.Options.NumberOfGuesses = 2;
    Btn("DictBut")->click();
    // The first wrong answer leaves one try and the second reveals the term. As there is no other
    // question, the score must follow at once, after the reveal and not before it.
    Answer("dog");
    Answer("dog");
    EXPECT_EQ(messages.MessagesShown(),
        (std::vector<std::string> {
            "The correct term was cat", "Okay! you got right 0 out of 1" }));
    ExpectIdle();
}

TEST_F(DictationTest, StoppingCountsTheQuestionOnScreen)
{
    ThreeEntries();
    Btn("DictBut")->click();
    AnswerRight();
    Answer("wrong");
    // Finished questions, right or wrong: one of each so far. The third is on screen and not yet
    // counted here.
    EXPECT_EQ(Panel1(), "So far: 2(3)");
    // Drops the reveal message of the wrong answer, leaving the score as the only one to compare.
    messages.Clear();
    Btn("DictCancel")->click();
    // The score does count the question on screen: one right, one wrong and one unanswered make 1
    // out of 3. The panel says that the test was stopped and doesn't repeat the score.
    EXPECT_EQ(
        messages.MessagesShown(), std::vector<std::string> { "Okay! you got right 1 out of 3" });
    EXPECT_EQ(Panel0(), "Okay. DicTation stopped.");
    EXPECT_EQ(Panel1(), "Dictionary : 3 terms");
    ExpectIdle();
}

TEST_F(DictationTest, WithoutGradeNoScoreIsShown)
{
    ThreeEntries();
    session.Options.GiveGrade = false;
    // A finished run without a grade leaves the first panel empty, unlike a stopped one, which
    // still says so.
    RunThrough();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(Panel0(), "");
    EXPECT_EQ(Panel1(), "Dictionary : 3 terms");

    Btn("DictBut")->click();
    Btn("DictCancel")->click();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(Panel0(), "Okay. DicTation stopped.");
    ExpectIdle();
}

// One comparison: the stored term, the answer typed, and whether it should count as right under
// the given case setting.
struct TCompareCase {
    bool caseSensitive;
    const char *term, *answer;
    bool right;
};

TEST_F(DictationTest, ComparingTheAnswer)
{
    // Trailing spaces never matter, even with exact case, but a leading space or a trailing tab
    // makes the answer wrong. Ignoring case covers accented letters in both directions; the accent
    // itself still counts, so "ete" is no match. The escaped bytes are the accented letters in
    // UTF-8.
    const TCompareCase cases[] = {
        { false, "cat", "CAT", true },
        { true, "cat", "CAT", false },
        { false, "CAT", "cat", true },
        { true, "CAT", "cat", false },
        { true, "cat", "cat   ", true },
        { false, "cat", "cat   ", true },
        { false, "cat", " cat", false },
        { true, "cat", " cat", false },
        { false, "cat", "", false },
        { false, "cat", "cat\t", false },
        { false, "\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", true },
        { false, "\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9", true },
        { true, "\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", false },
        { false, "\xc3\xa9t\xc3\xa9", "ete", false },
    };
    // With two tries a wrong answer leaves the test running, so Running() tells wrong from right.
    // With one try either answer would end it.
    session.Options.NumberOfGuesses = 2;
    for (const TCompareCase &c : cases) {
        SCOPED_TRACE(
            std::string(c.term) + " / '" + c.answer + "'" + (c.caseSensitive ? " exact" : ""));
        // The list must hold this case's term alone; otherwise an earlier one could be asked, and
        // a right answer would not end the test.
        dict.TermList.FreeAllTerms();
        dict.TermList.InsertTerm(TypedEntry(dict, c.term, "the word"), 1);
        session.Options.CaseSensitive = c.caseSensitive;
        Btn("DictBut")->click();
        Edit("MeaningDictEdit")->setText(QString::fromStdString(c.answer));
        Btn("DictOK")->click();
        // Can still be read after a right answer has ended the test: the counts are not cleared on
        // the way back to idle.
        EXPECT_EQ(w->TestState().RightCount, c.right ? 1 : 0);
        EXPECT_EQ(Running(), !c.right);
        if (!c.right) {
            EXPECT_EQ(Panel0(), "Oops.Try again (1)");
        }
        if (Running())
            Btn("DictCancel")->click();
        ExpectIdle();
    }
}

TEST_F(DictationTest, TheFieldShowsTheTrimmedAnswer)
{
    // The second entry keeps the test going after the right answer, so the field passes through
    // "cat" before it is emptied for the next question.
    dict.TermList.InsertTerm(TypedEntry(dict, "cat", "pet"), 1);
    dict.TermList.InsertTerm(TypedEntry(dict, "dog", "wolf's cousin"), 2);
    Btn("DictBut")->click();
    // Set before the signal is connected, so the first change caught is the one made by the window
    // and not this one.
    Edit("MeaningDictEdit")->setText("cat   ");
    // A right answer moves on and empties the field, so catch what it showed first.
    QString seen;
    QObject::connect(Edit("MeaningDictEdit"), &QLineEdit::textChanged, [&seen](const QString &t) {
        if (seen.isNull())
            seen = t;
    });
    Btn("DictOK")->click();
    EXPECT_EQ(seen.toStdString(), "cat");
    EXPECT_EQ(w->TestState().RightCount, 1);
}

TEST_F(DictationTest, AnswerTheCodePageCannotHoldIsNotATry)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "cat", "pet"), 1);
    session.Options.NumberOfGuesses = 2;
    Btn("DictBut")->click();
    std::string refusal;
    try {
        // Makes the same conversion fail here to get its wording; the window shows it with a full
        // stop added. If nothing were thrown, the refusal would stay empty and the comparison
        // below would fail.
        ToCodePage("\xe7\x8c\xab", dict.Properties.Encoding);
    } catch (const TTextError &e) {
        refusal = std::string(e.what()) + ".";
    }
    // Takes the focus away from the answer field first; otherwise its return there could not be
    // seen.
    Btn("DictOK")->setFocus();
    Answer("\xe7\x8c\xab");
    EXPECT_EQ(messages.MessagesShown(), std::vector<std::string> { refusal });
    EXPECT_EQ(Focused(), Edit("MeaningDictEdit"));
    // The answer is refused before it is judged, so no try is lost and a correction can still
    // score.
    EXPECT_EQ(w->TestState().TryCount, 0);
    EXPECT_EQ(Edit("MeaningDictEdit")->text().toStdString(), "\xe7\x8c\xab")
        << "left to be corrected";
    EXPECT_TRUE(Running());
    Answer("cat");
    EXPECT_EQ(w->TestState().RightCount, 1);
    EXPECT_FALSE(Running());
}

TEST_F(DictationTest, PlayButtonFollowsUseWaveAndTheRecording)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "apple", "a fruit", "1.wav"), 1);
    // The second entry has no recording, so one run goes through both states of the button.
    dict.TermList.InsertTerm(TypedEntry(dict, "moon", "b night light"), 2);
    WriteSmallWav(InFolder("1.wav"));
    session.Options.GiveGrade = false;

    // With the setting off the button stays hidden, even for the entry that has a recording.
    session.Options.UseWave = false;
    Btn("DictBut")->click();
    EXPECT_TRUE(Btn("PlayBut")->isHidden());
    AnswerRight();
    EXPECT_TRUE(Btn("PlayBut")->isHidden());
    AnswerRight();
    ExpectIdle();

    session.Options.UseWave = true;
    Btn("DictBut")->click();
    EXPECT_FALSE(Btn("PlayBut")->isHidden());
    EXPECT_TRUE(Btn("PlayBut")->isEnabled());
    AnswerRight();
    EXPECT_FALSE(Btn("PlayBut")->isHidden());
    // Shown but disabled: the setting decides whether the button is there, and the entry whether
    // it can be pressed.
    EXPECT_FALSE(Btn("PlayBut")->isEnabled());
    AnswerRight();
    ExpectIdle();
}

TEST_F(DictationTest, PlayingAMissingRecordingJustSaysDone)
{
    // Names a recording that is never written to the folder.
    dict.TermList.InsertTerm(TypedEntry(dict, "apple", "a fruit", "7.wav"), 1);
    session.Options.UseWave = true;
    Btn("DictBut")->click();
    // Started from a directory of its own, so that a change of directory left behind by Play would
    // be noticed.
    std::filesystem::current_path("/");
    Btn("PlayBut")->click();
    EXPECT_EQ(Panel0(), "Done! ");
    EXPECT_TRUE(messages.ErrorsShown().empty());
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path("/"));
    EXPECT_TRUE(Running());
}

TEST_F(DictationTest, EachQuestionShowsItsOwnPicture)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "apple", "a fruit", "", "1.bmp"), 1);
    dict.TermList.InsertTerm(TypedEntry(dict, "moon", "b night light"), 2);
    // Spelled unlike the file written below, so the picture has to be found without regard to
    // letter case. The two colours tell which picture is on show.
    dict.TermList.InsertTerm(TypedEntry(dict, "zebra", "c striped horse", "", "2.BMP"), 3);
    WriteBmp(InFolder("1.bmp"), qRgb(255, 0, 0));
    WriteBmp(InFolder("2.bmp"), qRgb(0, 255, 0)); // the entry names it in other letter case
    Btn("DictBut")->click();
    ASSERT_TRUE(Image()->HasPicture());
    EXPECT_EQ(Image()->Picture().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(Image()->pos(), QPoint(352, 136));
    AnswerRight();
    EXPECT_FALSE(Image()->HasPicture()) << "no picture clears the previous one";
    AnswerRight();
    ASSERT_TRUE(Image()->HasPicture());
    EXPECT_EQ(Image()->Picture().pixel(0, 0), qRgb(0, 255, 0));
    AnswerRight();
    ExpectIdle();
}

TEST_F(DictationTest, MissingPictureIsReportedAndTheQuestionStillAsked)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "apple", "a fruit", "", "1.bmp"), 1);
    dict.TermList.InsertTerm(TypedEntry(dict, "moon", "b night light", "", "9.bmp"), 2);
    WriteBmp(InFolder("1.bmp"), qRgb(255, 0, 0));
    Btn("DictBut")->click();
    ASSERT_TRUE(Image()->HasPicture());
    // Moves on to the entry whose picture file doesn't exist. The failed load must cost nothing
    // but one error: the old picture goes, the question is shown with an empty field, and it
    // counts as asked.
    AnswerRight();
    EXPECT_EQ(messages.ErrorsShown().size(), 1u);
    EXPECT_FALSE(Image()->HasPicture()) << "not the previous question's picture";
    EXPECT_EQ(Shown(), "b night light");
    EXPECT_TRUE(Edit("MeaningDictEdit")->text().isEmpty());
    EXPECT_EQ(w->TestState().AskedCount, 2);
    AnswerRight();
    EXPECT_EQ(w->TestState().RightCount, 2);
    ExpectIdle();
}

TEST_F(DictationTest, PictureNamesLeadingOutOfTheFolderAreNotFollowed)
{
    // A picture beside the folder, reached by a relative name and by a link in the folder.
    WriteBmp(dict.AppDir + "/outside.bmp", qRgb(255, 0, 0));
    std::filesystem::create_symlink(dict.AppDir + "/outside.bmp", InFolder("1.bmp"));
    dict.TermList.InsertTerm(TypedEntry(dict, "apple", "a fruit", "", "../outside.bmp"), 1);
    dict.TermList.InsertTerm(TypedEntry(dict, "moon", "b night light", "", "1.bmp"), 2);
    Btn("DictBut")->click();
    // Starting the test has already shown the first question, and AnswerRight at the end of each
    // pass brings the next. Clearing the messages in between ties one error to each question.
    for (const char *meaning : { "a fruit", "b night light" }) {
        SCOPED_TRACE(meaning);
        EXPECT_EQ(Shown(), meaning) << "the question is still asked";
        EXPECT_FALSE(Image()->HasPicture());
        EXPECT_EQ(messages.ErrorsShown().size(), 1u);
        messages.Clear();
        AnswerRight();
    }
    EXPECT_EQ(w->TestState().RightCount, 2);
    ExpectIdle();
}

TEST_F(DictationTest, RevealTextsAreCutAfter255Characters)
{
    // The limit covers the whole text, prefix included, and each text is cut by itself. The
    // panel's 28-character prefix leaves room for 227 of the 250 letters, the message's
    // 21-character prefix for 234.
    const std::string term(250, 'q');
    dict.TermList.InsertTerm(TypedEntry(dict, term, "a long word"), 1);
    // Keeps the test running after the reveal; with a single entry the score would replace the
    // panel text being checked.
    dict.TermList.InsertTerm(TypedEntry(dict, "cat", "pet"), 2);
    Btn("DictBut")->click();
    Answer("wrong");
    EXPECT_EQ(Panel0(), ("Oops...The correct term was " + term).substr(0, 255));
    EXPECT_EQ(messages.MessagesShown().front(), ("The correct term was " + term).substr(0, 255));
}

TEST_F(DictationTest, EnterInTheAnswerFieldJudges)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "cat", "pet"), 1);
    dict.TermList.InsertTerm(TypedEntry(dict, "dog", "wolf's cousin"), 2);
    session.Options.NumberOfGuesses = 3;
    Btn("DictBut")->click();
    Edit("MeaningDictEdit")->setText("cow");
    // Enter in the field must do the same as clicking DictOK: this wrong answer uses one of the
    // three tries.
    QTest::keyClick(Edit("MeaningDictEdit"), Qt::Key_Return);
    EXPECT_EQ(Panel0(), "Oops.Try again (2)");
    Edit("MeaningDictEdit")->setText("cat");
    QTest::keyClick(Edit("MeaningDictEdit"), Qt::Key_Return);
    EXPECT_EQ(Shown(), "wolf's cousin");
    EXPECT_EQ(w->TestState().RightCount, 1);

    // Not while "Stop DicTating" has the focus: Enter presses it then.
    Edit("MeaningDictEdit")->setText("wolf");
    Btn("DictCancel")->setFocus();
    QTest::keyClick(Btn("DictCancel"), Qt::Key_Return);
    EXPECT_EQ(w->TestState().TryCount, 0);
    EXPECT_EQ(w->TestState().RightCount, 1);
    EXPECT_EQ(Panel0(), "Okay. DicTation stopped.");
    EXPECT_FALSE(Running());
}

TEST_F(DictationTest, EntryAfterATestAndATestAfterEntry)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "cat", "pet", "", "1.bmp"), 1);
    WriteBmp(InFolder("1.bmp"), qRgb(255, 0, 0));
    Btn("DictBut")->click();
    ASSERT_TRUE(Image()->HasPicture());
    Btn("DictCancel")->click();
    // Entry mode must take over cleanly from a test that was showing a picture: the picture goes
    // and its frame moves to the entry position.
    Btn("NewBut")->click();
    EXPECT_FALSE(Image()->HasPicture());
    EXPECT_EQ(Image()->pos(), QPoint(372, 28));
    Btn("EnterNewCancel")->click();
    // The other way round: starting a test has to bring the frame back from the entry position.
    Btn("DictBut")->click();
    EXPECT_EQ(Image()->pos(), QPoint(352, 136));
    Btn("DictCancel")->click();
    EXPECT_EQ(Snapshot(*w), idle);
}

} // namespace
