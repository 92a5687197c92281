/*
 * Drives the options dialog through its named controls and compares the settings before and after.
 * A test usually writes nine values with Apply, builds and activates the dialog with Open, works
 * the controls, presses OK or Cancel and reads the result with Current. The settings live in the
 * fixture's session and change only at OK; until then the controls hold the edits. Special values
 * run through all of it: -1 stands for unlimited tries, all words or no timed recording, and
 * quality is the list index plus 1. Other tests cover the layout, the keyboard, the mending of
 * typed numbers and the command in the main window that opens the dialog.
 */
#include "tests/support/DialogDriver.h"
#include "app/Mainunit.h"
#include "dialogs/OptionUnit.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include "core/Settings.h"
#include "dialogs/UpDown.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace {

// The nine settings as one value that can be listed, compared and printed. The fields are filled
// by position, so their order is fixed by the brace lists below: Typical means two tries, 10
// words, by entrance, no grade, case-sensitive, device present, recordings on, 7 seconds, quality
// 2.
struct TOptions {
    int guesses;
    int terms;
    // 1 is random, 2 alphabetical and 3 by entrance.
    int order;
    bool grade;
    bool caseSens;
    bool device;
    bool wave;
    int seconds;
    // 1 to 3 are the entries of the quality list from the top; 0 means that none is chosen.
    int quality;

    // A field added to the struct must be added here and in Apply, Current and the output operator
    // as well, or a wrong value would go unnoticed.
    bool operator==(const TOptions &o) const
    {
        return guesses == o.guesses && terms == o.terms && order == o.order && grade == o.grade
            && caseSens == o.caseSens && device == o.device && wave == o.wave
            && seconds == o.seconds && quality == o.quality;
    }
};

// Lets a failed comparison and the trace messages show named values instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const TOptions &o)
{
    return os << "{guesses " << o.guesses << ", terms " << o.terms << ", order " << o.order
              << ", grade " << o.grade << ", case " << o.caseSens << ", device " << o.device
              << ", wave " << o.wave << ", seconds " << o.seconds << ", quality " << o.quality
              << "}";
}

// Writes straight into the settings without any range check, so a test can start from values that
// the dialog itself would not store, such as 100000 seconds.
void Apply(TOptionValues &options, const TOptions &o)
{
    options.NumberOfGuesses = o.guesses;
    options.NumberOfTerms = o.terms;
    options.DictationOrder = o.order;
    options.GiveGrade = o.grade;
    options.CaseSensitive = o.caseSens;
    options.WaveDeviceOK = o.device;
    options.UseWave = o.wave;
    options.RecordSeconds = o.seconds;
    options.WaveQuality = o.quality;
}

// The list must follow the field order of TOptions. Two swapped numbers would still compile and
// compare wrongly.
TOptions Current(const TOptionValues &options)
{
    return { options.NumberOfGuesses, options.NumberOfTerms, options.DictationOrder,
        options.GiveGrade, options.CaseSensitive, options.WaveDeviceOK, options.UseWave,
        options.RecordSeconds, options.WaveQuality };
}

// Apart from the device and the recordings, each value differs from what "restore defaults" sets,
// so a control left at its default shows up in the tests that start from here.
const TOptions Typical { 2, 10, 3, false, true, true, true, 7, 2 };

// Fixture around one session and one dialog at a time. SetUp puts in the Typical settings, and a
// test that needs others applies them before Open.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override { Apply(options, Typical); }
    // Checked after each test of this fixture and of the one derived from it: wrong input is
    // mended silently, without a message.
    void TearDown() override
    {
        EXPECT_TRUE(messages.shown.empty()) << "the options dialog shows no message";
    }

    // The dialog as its showing sets it up, without a modal loop.
    TOptionForm &Open()
    {
        // Replaces the dialog of an earlier Open, so control pointers fetched before are no longer
        // valid. The new one works on the same settings and therefore shows what the last OK
        // stored.
        form = std::make_unique<TOptionForm>(messages, options);
        // This is what fills the controls from the settings. Without it they keep their designed
        // values, which FormHasItsDesignedControls relies on.
        form->FormActivate();
        return *form;
    }
    template <typename T> T *W(const char *name) const { return FindControl<T>(form.get(), name); }
    QCheckBox *Box(const char *name) const { return W<QCheckBox>(name); }
    QLineEdit *Edit(const char *name) const { return W<QLineEdit>(name); }
    QRadioButton *Radio(const char *name) const { return W<QRadioButton>(name); }
    bool Enabled(const char *name) const { return W<QWidget>(name)->isEnabled(); }
    void Ok() { W<QPushButton>("OkBut")->click(); }
    // The keyboard focus leaves the field (tabbing on).
    void Leave(const char *field)
    {
        // The event is sent straight to the field and handled before sendEvent returns. The dialog
        // need not be on screen, and the field need not have had the focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(Edit(field), &out);
    }

    // `options` is taken from `session`, so it must come after it. `form` comes last and is
    // destroyed first, while the settings and messages it was given still exist.
    TSession session;
    TOptionValues &options = session.Options;
    TScriptedMessages messages;
    std::unique_ptr<TOptionForm> form;
};

TEST_F(OptionsTest, FormHasItsDesignedControls)
{
    // Built without Open, so that the designed state is seen before any setting is read: one try,
    // random order and no quality chosen, although Typical says otherwise.
    form = std::make_unique<TOptionForm>(messages, options);
    EXPECT_EQ(form->windowTitle(), "OptionForm");
    EXPECT_EQ(form->size(), QSize(444, 347));
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "fixed size";

    struct TPlace {
        const char *name;
        QRect geometry;
    };
    const TPlace places[] = {
        { "WhenDictatingLabel", { 21, 16, 141, 23 } },
        { "Bevel1", { 8, 8, 425, 153 } },
        { "NumberOfGuessesGroup", { 24, 48, 136, 105 } },
        { "OrderGroup", { 208, 32, 113, 89 } },
        { "GiveGradeBox", { 336, 42, 73, 17 } },
        { "UseAllWords", { 336, 64, 89, 17 } },
        { "CaseSens", { 336, 88, 89, 17 } },
        { "Label1", { 200, 128, 89, 23 } },
        { "NumberOfWordsEdit", { 288, 128, 57, 23 } },
        { "UpDown1", { 345, 128, 12, 23 } },
        { "Bevel2", { 8, 176, 425, 97 } },
        { "Label2", { 24, 184, 232, 23 } },
        { "RecWave", { 336, 184, 91, 17 } },
        { "SecRec", { 40, 208, 113, 25 } },
        { "SecEdit", { 160, 208, 47, 24 } },
        { "UpDown2", { 207, 208, 12, 24 } },
        { "Label3", { 224, 208, 71, 25 } },
        { "Label4", { 40, 240, 100, 20 } },
        { "QualList", { 160, 240, 161, 24 } },
        { "OkBut", { 53, 304, 75, 25 } },
        { "CancelBut", { 141, 304, 84, 25 } },
        { "DefaultRestoreButton", { 256, 304, 153, 25 } },
    };
    for (const auto &p : places) {
        QWidget *w = W<QWidget>(p.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), p.geometry) << p.name;
        EXPECT_TRUE(w->isEnabled()) << p.name;
        EXPECT_FALSE(w->isHidden()) << p.name;
    }

    EXPECT_EQ(W<QGroupBox>("NumberOfGuessesGroup")->title(), "How Many Tries?");
    EXPECT_EQ(W<QGroupBox>("OrderGroup")->title(), "Order of Dictation");
    EXPECT_EQ(Box("SecRec")->text(), "Record for : ");
    EXPECT_EQ(W<QLabel>("Label2")->text(), "When Entering New Words...");
    EXPECT_TRUE(Radio("OneTry")->isChecked());
    EXPECT_TRUE(Radio("OrderRandomly")->isChecked());
    EXPECT_TRUE(Box("GiveGradeBox")->isChecked());
    EXPECT_FALSE(Box("UseAllWords")->isChecked());
    EXPECT_TRUE(Box("RecWave")->isChecked());
    EXPECT_TRUE(Box("SecRec")->isChecked());
    EXPECT_EQ(Edit("NumberOfWordsEdit")->text(), "1");
    EXPECT_EQ(Edit("NumberOfWordsEdit")->maxLength(), 3);
    EXPECT_EQ(Edit("SecEdit")->text(), "2");
    EXPECT_EQ(Edit("SecEdit")->maxLength(), 2);

    auto *qual = W<QComboBox>("QualList");
    EXPECT_FALSE(qual->isEditable());
    EXPECT_EQ(qual->currentIndex(), -1);
    ASSERT_EQ(qual->count(), 3);
    EXPECT_EQ(qual->itemText(0), "Telephone (11 Kb/Sec)");
    EXPECT_EQ(qual->itemText(1), "Radio (22 Kb/Sec)");
    EXPECT_EQ(qual->itemText(2), "CD (172 Kb/Sec)");

    // With neither property set, Enter in another control cannot press one of these buttons;
    // EnterPressesOnlyTheFocusedButton checks the effect.
    for (const char *b : { "OkBut", "CancelBut", "DefaultRestoreButton" }) {
        EXPECT_FALSE(W<QPushButton>(b)->isDefault()) << b;
        EXPECT_FALSE(W<QPushButton>(b)->autoDefault()) << b;
    }

    // Tab order: the focusable controls follow each other in the designed sequence.
    const char *tabs[] = { "OneTry", "TwoTries", "ThreeTries", "UnlimitedTries", "OrderRandomly",
        "OrderAlphabet", "OrderByEntrance", "OkBut", "CancelBut", "UpDown1", "NumberOfWordsEdit",
        "GiveGradeBox", "DefaultRestoreButton", "UseAllWords", "CaseSens", "RecWave", "SecRec",
        "SecEdit", "UpDown2", "QualList" };
    for (size_t i = 0; i + 1 < std::size(tabs); ++i) {
        QWidget *next = W<QWidget>(tabs[i])->nextInFocusChain();
        // Labels and other widgets that take no focus are also links of the chain, so they are
        // stepped over before the next stop is compared.
        while (next && next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        EXPECT_EQ(next, W<QWidget>(tabs[i + 1])) << "after " << tabs[i];
    }
}

TEST_F(OptionsTest, CaptionsAreNotCutOff)
{
    form = std::make_unique<TOptionForm>(messages, options);
    for (QWidget *w : form->findChildren<QWidget *>()) {
        // Only captions drawn straight on the form are measured. For these kinds sizeHint() is the
        // room that the whole text needs in the current font.
        if (!qobject_cast<QLabel *>(w) && !qobject_cast<QCheckBox *>(w)
            && !qobject_cast<QRadioButton *>(w))
            continue;
        EXPECT_LE(w->sizeHint().width(), w->width()) << w->objectName().toStdString();
    }
    // The box keeps its designed 89 pixels, so its caption must fit without a wider control.
    EXPECT_EQ(W<QWidget>("CaseSens")->geometry(), QRect(336, 88, 89, 17)) << "not widened";
}

// Tab and Shift+Tab take each radio group as one stop and land on its chosen item.
TEST_F(OptionsTest, TabEntersARadioGroupOnItsChoice)
{
    Apply(options, Typical); // "Two Tries", "By-Entrance"
    Open();
    form->show();
    // Key presses need a focus widget, and QApplication reports one only while a window is active.
    QApplication::setActiveWindow(form.get());
    const auto press = [](bool forward) {
        QWidget *at = QApplication::focusWidget();
        // A fatal assertion cannot be used in a lambda that returns a value, so the check is
        // followed by a test of the pointer.
        EXPECT_NE(at, nullptr);
        if (at)
            QTest::keyClick(at, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                forward ? Qt::NoModifier : Qt::ShiftModifier);
        QWidget *now = QApplication::focusWidget();
        return now ? now->objectName().toStdString() : std::string("(none)");
    };
    // QualList is the last tab stop, so the first Tab wraps round to the tries. It must land on
    // the chosen TwoTries, not on OneTry, which comes first in the group; going back it must skip
    // ThreeTries and UnlimitedTries in the same way.
    W<QWidget>("QualList")->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(press(true), "TwoTries");
    EXPECT_EQ(press(true), "OrderByEntrance");
    EXPECT_EQ(press(true), "OkBut");
    EXPECT_EQ(press(false), "OrderByEntrance");
    EXPECT_EQ(press(false), "TwoTries");
    EXPECT_EQ(press(false), "QualList");
    // Moving through the groups must not alter the choice in either.
    EXPECT_TRUE(Radio("TwoTries")->isChecked());
    EXPECT_TRUE(Radio("OrderByEntrance")->isChecked());
    form->hide();
}

TEST_F(OptionsTest, OpensShowingTheSettings)
{
    Apply(options, Typical);
    Open();
    EXPECT_TRUE(Radio("TwoTries")->isChecked());
    EXPECT_TRUE(Radio("OrderByEntrance")->isChecked());
    EXPECT_TRUE(Box("CaseSens")->isChecked());
    EXPECT_FALSE(Box("GiveGradeBox")->isChecked());
    EXPECT_FALSE(Box("UseAllWords")->isChecked());
    EXPECT_EQ(Edit("NumberOfWordsEdit")->text(), "10");
    EXPECT_TRUE(Enabled("NumberOfWordsEdit"));
    EXPECT_EQ(Edit("SecEdit")->text(), "7");
    EXPECT_TRUE(Box("SecRec")->isChecked());
    // Quality 2 is the second entry, which has index 1.
    EXPECT_EQ(W<QComboBox>("QualList")->currentIndex(), 1);
    // The dialog is not shown here, so hasFocus() may be false. focusWidget() still names the
    // control that gets the focus once the window is active.
    EXPECT_TRUE(W<QPushButton>("OkBut")->hasFocus() || form->focusWidget() == W<QWidget>("OkBut"));
}

TEST_F(OptionsTest, OpensForTheEdgeSettings)
{
    // Unlimited tries, all words, no timed recording, no device.
    Apply(options, { -1, -1, 2, true, false, false, true, -1, 3 });
    Open();
    EXPECT_TRUE(Radio("UnlimitedTries")->isChecked());
    EXPECT_TRUE(Radio("OrderAlphabet")->isChecked());
    EXPECT_TRUE(Box("UseAllWords")->isChecked());
    // -1 is shown as a word, not a number. The field and its spinner are then disabled, so the
    // word can be neither edited nor stepped.
    EXPECT_EQ(Edit("NumberOfWordsEdit")->text(), "All");
    EXPECT_FALSE(Enabled("NumberOfWordsEdit"));
    EXPECT_FALSE(Enabled("UpDown1"));
    EXPECT_FALSE(Box("SecRec")->isChecked());
    EXPECT_EQ(Edit("SecEdit")->text(), "--");
    EXPECT_FALSE(Enabled("SecEdit"));
    EXPECT_FALSE(Enabled("UpDown2"));
    EXPECT_FALSE(Enabled("Label3"));
    // The box itself stays usable although the field it governs is off; otherwise timed recording
    // could not be turned on again.
    EXPECT_TRUE(Enabled("SecRec"));
    EXPECT_EQ(W<QComboBox>("QualList")->currentIndex(), -1) << "no device: no quality shown";

    // Clearing "Use all words" gives "1" and enables the field and its spinner.
    Box("UseAllWords")->click();
    EXPECT_EQ(Edit("NumberOfWordsEdit")->text(), "1");
    EXPECT_TRUE(Enabled("NumberOfWordsEdit"));
    EXPECT_TRUE(Enabled("UpDown1"));
}

// A hand-edited options file may hold more seconds than a recording may last: the dialog
// shows the largest allowed, and OK stores it.
TEST_F(OptionsTest, SecondsBeyondTheLargestShowAndStoreAsTheLargest)
{
    // 61 is just past the limit, and 100000 is also longer than the two characters the field
    // takes. Each must become 60 as a number; cutting the digits would give 10 for the last one.
    for (const int seconds : { 61, 99, 100000 }) {
        SCOPED_TRACE(seconds);
        TOptions before = Typical;
        before.seconds = seconds;
        Apply(options, before);
        Open();
        EXPECT_EQ(Edit("SecEdit")->text(), "60");
        Ok();
        EXPECT_EQ(options.RecordSeconds, 60);
    }
}

TEST_F(OptionsTest, OpensWithoutRecordings)
{
    // Recordings are off but a device is present. The recording controls are disabled and yet keep
    // showing the stored state: 5 appears as "5" with its box ticked, -1 as "--" with the box
    // clear.
    for (int seconds : { -1, 5 }) {
        SCOPED_TRACE(seconds);
        Apply(options, { 1, 3, 1, true, false, true, false, seconds, 1 });
        Open();
        EXPECT_FALSE(Box("RecWave")->isChecked());
        for (const char *name : { "SecRec", "SecEdit", "UpDown2", "Label3", "QualList" })
            EXPECT_FALSE(Enabled(name)) << name;
        EXPECT_EQ(Edit("SecEdit")->text(), seconds == -1 ? "--" : "5");
        EXPECT_EQ(Box("SecRec")->isChecked(), seconds != -1);
    }
}

TEST_F(OptionsTest, OkWithoutChangeStoresTheSameValues)
{
    const TOptions cases[] = {
        Typical,
        { -1, -1, 2, true, false, true, true, -1, 1 },
        { 3, 1, 1, true, true, true, true, 60, 3 },
        { 1, 250, 2, false, false, true, true, 1, 0 },
        // No device: the quality list shows nothing and OK stores 0.
        { 2, 5, 3, true, false, false, true, 2, 2 },
        // Recordings off: OK stores no timed recording.
        { 2, 5, 3, true, false, true, false, 9, 2 },
        { -1, -1, 1, false, true, false, false, -1, 1 },
        // Counts wider than the field's three typed characters.
        { 1, 1000, 1, true, false, true, true, 2, 1 },
        { 1, 999999, 1, true, false, true, true, 2, 1 },
    };
    // Opening and pressing OK must be neutral: what the dialog displays has to lead back to the
    // same values, the -1 settings included. The two adjustments below are the only permitted
    // differences.
    for (const TOptions &before : cases) {
        SCOPED_TRACE(testing::Message() << before);
        Apply(options, before);
        Open();
        Ok();
        TOptions expected = before;
        // Without a device the list shows no entry, index -1, and -1 + 1 stores 0, whatever
        // quality was set before.
        if (!before.device)
            expected.quality = 0;
        // With recordings off the seconds are dropped: the 9 in the table is shown but comes back
        // as -1.
        if (!before.wave)
            expected.seconds = -1;
        EXPECT_EQ(Current(options), expected);
        EXPECT_EQ(form->result(), QDialog::Accepted);
    }
}

// Follows a count from the file through LoadOptions, the dialog and SaveOptions back to the file.
// QLineEdit cuts even set text at its maximum length, and the designed limit is 3, so 999999
// survives only if the form treats wide counts apart from typed ones.
TEST_F(OptionsTest, AWideCountFromTheOptionsFileSurvivesOk)
{
    for (const char *count : { "1000", "999999" }) {
        SCOPED_TRACE(count);
        TTempBase base;
        const std::string line = std::string("Number Of Terms=") + count;
        WriteFile(base / "Dict.INI", "[Options]\n" + line + "\n");
        LoadOptions(options, base.Path());
        Open();
        EXPECT_EQ(Edit("NumberOfWordsEdit")->text().toStdString(), count);
        Ok();
        SaveOptions(options, base.Path());
        // The line break belongs to the search, so 1000 is not found inside a longer number.
        EXPECT_NE(ReadFile(base / "Dict.INI").find(line + "\n"), std::string::npos)
            << ReadFile(base / "Dict.INI");
    }
}

TEST_F(OptionsTest, TypingStaysWithinThreeCharacters)
{
    Open();
    QLineEdit *field = Edit("NumberOfWordsEdit");
    field->setFocus();
    // The opened field holds "10". Unless that is selected and replaced, only one more digit would
    // fit and the field would read "101".
    field->selectAll();
    QTest::keyClicks(field, "12345");
    EXPECT_EQ(field->text(), "123");
}

TEST_F(OptionsTest, ChangesAreStoredByOk)
{
    Apply(options, { 1, -1, 1, true, false, true, true, 2, 1 });
    Open();
    Radio("ThreeTries")->click();
    Radio("OrderAlphabet")->click();
    Box("CaseSens")->click();
    Box("GiveGradeBox")->click();
    // Has to come before the count is set: clearing this box writes "1" into the field and would
    // overwrite the 12.
    Box("UseAllWords")->click();
    Edit("NumberOfWordsEdit")->setText("12");
    Edit("SecEdit")->setText("30");
    // Index 2 is stored as quality 3.
    W<QComboBox>("QualList")->setCurrentIndex(2);
    Ok();
    EXPECT_EQ(Current(options), (TOptions { 3, 12, 2, false, true, true, true, 30, 3 }));
}

// Neither way out may store anything, even after the default button has refilled the controls. The
// second half leaves by the close box, which counts as Cancel.
TEST_F(OptionsTest, CancelChangesNothing)
{
    Apply(options, Typical);
    Open();
    Radio("UnlimitedTries")->click();
    Box("RecWave")->click();
    W<QPushButton>("DefaultRestoreButton")->click();
    W<QPushButton>("CancelBut")->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(Current(options), Typical);

    Open();
    Box("CaseSens")->click();
    form->close(); // the close box
    EXPECT_EQ(Current(options), Typical);
}

TEST_F(OptionsTest, RestoreDefaultsWithDevice)
{
    // All settings except the device differ from the defaults, so each value that OK stores below
    // must come from the restore.
    const TOptions before { -1, 20, 3, false, true, true, false, -1, 0 };
    Apply(options, before);
    Open();
    W<QPushButton>("DefaultRestoreButton")->click();
    EXPECT_TRUE(Box("RecWave")->isChecked());
    EXPECT_TRUE(Box("SecRec")->isChecked());
    EXPECT_EQ(Edit("SecEdit")->text(), "2");
    EXPECT_EQ(Edit("NumberOfWordsEdit")->text(), "All");
    EXPECT_FALSE(Enabled("NumberOfWordsEdit"));
    EXPECT_FALSE(Enabled("UpDown1"));
    for (const char *name : { "SecRec", "SecEdit", "UpDown2", "Label3", "QualList" })
        EXPECT_TRUE(Enabled(name)) << name;
    EXPECT_EQ(W<QComboBox>("QualList")->currentIndex(), 0);
    // Restoring touches only the controls; the settings wait for OK, so Cancel can still drop the
    // restored values.
    EXPECT_EQ(Current(options), before) << "restoring only fills the controls";
    Ok();
    EXPECT_EQ(Current(options), (TOptions { 1, -1, 1, true, false, true, true, 2, 1 }));
}

TEST_F(OptionsTest, RestoreDefaultsWithoutDevice)
{
    // Without a device only the dictation half is reset. The recordings stay off, and the stored
    // quality of 2 becomes 0 at OK because the list shows no entry.
    const TOptions before { 3, 4, 2, false, true, false, false, -1, 2 };
    Apply(options, before);
    Open();
    W<QPushButton>("DefaultRestoreButton")->click();
    // The recording controls keep their ticks and texts but are enabled.
    EXPECT_FALSE(Box("RecWave")->isChecked());
    EXPECT_FALSE(Box("SecRec")->isChecked());
    EXPECT_EQ(Edit("SecEdit")->text(), "--");
    EXPECT_EQ(W<QComboBox>("QualList")->currentIndex(), -1);
    for (const char *name : { "RecWave", "SecEdit", "UpDown2", "Label3" })
        EXPECT_TRUE(Enabled(name)) << name;
    // SecEdit still reads "--" although it is enabled. As the boxes are clear, OK stores -1 and
    // does not take that text for a number.
    Ok();
    EXPECT_EQ(Current(options), (TOptions { 1, -1, 1, true, false, false, false, -1, 0 }));

    // Cancel after restoring leaves every setting as it was.
    Apply(options, before);
    Open();
    W<QPushButton>("DefaultRestoreButton")->click();
    W<QPushButton>("CancelBut")->click();
    EXPECT_EQ(Current(options), before);
}

// One row of the mending table: the text put into `field` and the text expected there afterwards.
struct TMendCase {
    const char *field;
    const char *typed;
    const char *mended;
};

// googletest finds this by overload and uses it to describe a row. Going through std::string puts
// the typed text in quotes, so "" and " 9" can be told apart in the output.
void PrintTo(const TMendCase &row, std::ostream *os)
{
    *os << row.field << " " << ::testing::PrintToString(std::string(row.typed));
}
class OptionsMendTest : public OptionsTest, public ::testing::WithParamInterface<TMendCase> { };

TEST_P(OptionsMendTest, FieldIsMendedWhenLeft)
{
    const TMendCase c = GetParam();
    // Both fields start enabled and at 5. Bad input ends as 1 or 2, which shows that a fixed value
    // is put in and not the previous one.
    Apply(options, { 1, 5, 1, true, false, true, true, 5, 1 });
    Open();
    Edit(c.field)->setText(c.typed);
    Leave(c.field);
    EXPECT_EQ(Edit(c.field)->text().toStdString(), c.mended);
}

// OK must mend on its own: setText and the click send no focus-out event, so the mending on
// leaving the field has not run.
TEST_P(OptionsMendTest, OkNeverReadsAnUnmendedText)
{
    const TMendCase c = GetParam();
    Apply(options, { 1, 5, 1, true, false, true, true, 5, 1 });
    Open();
    Edit(c.field)->setText(c.typed);
    Ok(); // straight to OK, the field never lost the focus
    const int stored
        = std::string(c.field) == "SecEdit" ? options.RecordSeconds : options.NumberOfTerms;
    // The comparison is by number: "007" stays as typed in the field but is stored as 7.
    EXPECT_EQ(stored, std::stoi(c.mended));
}

// The rules behind the rows: a text of digits worth at least 1 is kept, anything else becomes 1
// for the words and 2 for the seconds. Seconds above 60 become 60, while 250 words are kept
// although the spinner stops at 100. A blank counts as a wrong character, so " 9" gives 2, not 9.
INSTANTIATE_TEST_SUITE_P(Fields, OptionsMendTest,
    ::testing::Values(TMendCase { "NumberOfWordsEdit", "abc", "1" },
        TMendCase { "NumberOfWordsEdit", "0", "1" },
        TMendCase { "NumberOfWordsEdit", "250", "250" }, TMendCase { "NumberOfWordsEdit", "", "1" },
        TMendCase { "NumberOfWordsEdit", "00", "1" }, TMendCase { "NumberOfWordsEdit", "000", "1" },
        TMendCase { "NumberOfWordsEdit", "-3", "1" },
        TMendCase { "NumberOfWordsEdit", "007", "007" }, TMendCase { "SecEdit", "75", "60" },
        TMendCase { "SecEdit", "0", "2" }, TMendCase { "SecEdit", "x5", "2" },
        TMendCase { "SecEdit", "", "2" }, TMendCase { "SecEdit", "00", "2" },
        TMendCase { "SecEdit", "45", "45" }, TMendCase { "SecEdit", " 9", "2" },
        TMendCase { "SecEdit", "60", "60" }, TMendCase { "SecEdit", "61", "60" }));

// "All" and "--" are not numbers, so mending would turn them into 1 and 2. Fields that are
// switched off must be passed over, both on leaving and at OK, so that both settings stay -1.
TEST_F(OptionsTest, FieldsAreLeftAloneWhenNotInUse)
{
    Apply(options, { 1, -1, 1, true, false, true, true, -1, 1 });
    Open();
    Leave("NumberOfWordsEdit");
    Leave("SecEdit");
    EXPECT_EQ(Edit("NumberOfWordsEdit")->text(), "All");
    EXPECT_EQ(Edit("SecEdit")->text(), "--");
    Ok();
    EXPECT_EQ(options.NumberOfTerms, -1);
    EXPECT_EQ(options.RecordSeconds, -1);
}

TEST_F(OptionsTest, TickingRecordWaveAgain)
{
    Apply(options, { 1, -1, 1, true, false, true, false, -1, 1 });
    Open();
    ASSERT_FALSE(Box("RecWave")->isChecked());
    // Ticking the box puts "2" into the field and enables the controls, but leaves SecRec clear.
    // The 2 is therefore only a proposal, and OK still stores -1.
    Box("RecWave")->click();
    EXPECT_EQ(Edit("SecEdit")->text(), "2");
    for (const char *name : { "SecEdit", "UpDown2", "SecRec", "Label3", "QualList" })
        EXPECT_TRUE(Enabled(name)) << name;
    EXPECT_FALSE(Box("SecRec")->isChecked()) << "the timed box keeps its tick";
    Ok();
    EXPECT_TRUE(options.UseWave);
    EXPECT_EQ(options.RecordSeconds, -1) << "both boxes must be ticked for a number";

    // Ticking "Record for : " as well gives the number.
    Open();
    Box("SecRec")->click();
    EXPECT_EQ(Edit("SecEdit")->text(), "2");
    // 15 differs from the proposed 2, so the stored number must have been read from the field.
    Edit("SecEdit")->setText("15");
    Ok();
    EXPECT_EQ(options.RecordSeconds, 15);

    // Clearing "Record for : " shows "--" and disables the field.
    Open();
    Box("SecRec")->click();
    EXPECT_EQ(Edit("SecEdit")->text(), "--");
    for (const char *name : { "SecEdit", "UpDown2", "Label3" })
        EXPECT_FALSE(Enabled(name)) << name;
}

TEST_F(OptionsTest, SpinnersStepWithinTheirRange)
{
    // The words start at their lowest value and the seconds one below their highest, so a single
    // step reaches each limit and the next must stay there: 59, 60, 60.
    Apply(options, { 1, 1, 1, true, false, true, true, 59, 1 });
    Open();
    auto *words = W<TUpDown>("UpDown1");
    auto *seconds = W<TUpDown>("UpDown2");
    EXPECT_EQ(words->Minimum(), 1);
    EXPECT_EQ(words->Maximum(), 100);
    EXPECT_EQ(seconds->Minimum(), 1);
    EXPECT_EQ(seconds->Maximum(), 60);

    words->StepDown();
    EXPECT_EQ(Edit("NumberOfWordsEdit")->text(), "1") << "no wrap at the bottom";
    words->StepUp();
    words->StepUp();
    EXPECT_EQ(Edit("NumberOfWordsEdit")->text(), "3");
    // Set behind the spinner's back. The following step must start from the field's text, not from
    // a count of its own that stands at 3: 99 goes to 100, and the second step stays at 100.
    Edit("NumberOfWordsEdit")->setText("99");
    words->StepUp();
    words->StepUp();
    EXPECT_EQ(Edit("NumberOfWordsEdit")->text(), "100") << "no wrap at the top";

    seconds->StepUp();
    seconds->StepUp();
    EXPECT_EQ(Edit("SecEdit")->text(), "60");
    seconds->StepDown();
    EXPECT_EQ(Edit("SecEdit")->text(), "59");

    // The arrow buttons step too.
    auto *up = seconds->findChild<QAbstractButton *>("Up");
    ASSERT_NE(up, nullptr);
    // Leaves 60 seconds beside the 100 words, so OK also shows that both upper limits are stored
    // as they are.
    up->click();
    EXPECT_EQ(Edit("SecEdit")->text(), "60");
    Ok();
    EXPECT_EQ(options.NumberOfTerms, 100);
    EXPECT_EQ(options.RecordSeconds, 60);
}

TEST_F(OptionsTest, EnterPressesOnlyTheFocusedButton)
{
    Open();
    Radio("ThreeTries")->click();
    Edit("NumberOfWordsEdit")->setFocus();
    // The settings still say 2 while ThreeTries is already chosen, so an OK pressed by this Enter
    // would show as a 3.
    QTest::keyClick(Edit("NumberOfWordsEdit"), Qt::Key_Return);
    EXPECT_EQ(options.NumberOfGuesses, 2) << "no default button";
    EXPECT_NE(form->result(), QDialog::Accepted);
    W<QPushButton>("OkBut")->setFocus();
    QTest::keyClick(W<QPushButton>("OkBut"), Qt::Key_Return);
    EXPECT_EQ(options.NumberOfGuesses, 3);
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(OptionsTest, OptionsCommandShowsAFreshDialog)
{
    TMainThing main(session);
    Apply(options, Typical);
    // Must be set up before the command runs: Options1Click shows the dialog modally and returns
    // only after it has closed, so the answers have to come from inside that loop.
    auto answered = AnswerNextDialog<TOptionForm>([](TOptionForm *d) {
        EXPECT_FALSE(d->isHidden());
        EXPECT_TRUE(d->findChild<QRadioButton *>("TwoTries")->isChecked())
            << "activated on showing";
        d->findChild<QRadioButton *>("ThreeTries")->click();
        d->findChild<QPushButton *>("OkBut")->click();
    });
    main.Options1Click();
    // Tells that the handler really ran. Without this check, a dialog that did not appear would
    // skip the expectations inside it unseen.
    EXPECT_TRUE(*answered);
    EXPECT_EQ(options.NumberOfGuesses, 3);
    EXPECT_TRUE(main.findChildren<TOptionForm *>().isEmpty()) << "freed after closing";

    // The second dialog opens on the 3 stored by the first. OneTry is chosen in it but then
    // cancelled, so the setting must still be 3 afterwards.
    answered = AnswerNextDialog<TOptionForm>([](TOptionForm *d) {
        EXPECT_TRUE(d->findChild<QRadioButton *>("ThreeTries")->isChecked());
        d->findChild<QRadioButton *>("OneTry")->click();
        d->findChild<QPushButton *>("CancelBut")->click();
    });
    main.Options1Click();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(options.NumberOfGuesses, 3);
    // A cancelled dialog has to be freed like an accepted one; otherwise each use of the command
    // would leave one more child in the main window.
    EXPECT_TRUE(main.findChildren<TOptionForm *>().isEmpty());
}

} // namespace
