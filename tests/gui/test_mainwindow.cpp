// The main window's shell: start-up, status bar, menus across the modes, the minimum size,
// background clicks, Enter routing, Exit and closing the window.
#include "dialogs/ChangessUnit.h"
#include "core/DictFiles.h"
#include "dialogs/EditFields.h"
#include "core/Errors.h"
#include "dialogs/LoadFileUnit.h"
#include "app/Mainunit.h"
#include "core/Paths.h"
#include "media/CentreOnScreen.h"
#include "media/RecordForSec.h"
#include "media/RecordUntilpress.h"
#include "dialogs/SaveingName.h"
#include "tests/support/ScriptedMessages.h"
#include "core/Settings.h"
#include "tests/support/TempBase.h"
#include "tests/support/CaptionCheck.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/TestFiles.h"
#include "core/TermList.h"
#include "app/Windows.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every file below `dir` with its bytes.
std::map<std::string, std::string> Tree(const std::string &dir)
{
    // Keys are paths relative to `dir`, so two snapshots compare equal when names and bytes agree.
    // A folder gets the marker "<dir>", so even an empty one that appears or vanishes makes a
    // difference; file times are not compared.
    std::map<std::string, std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(dir))
        out[fs::relative(e.path(), dir).string()]
            = e.is_regular_file() ? ReadFile(e.path()) : "<dir>";
    return out;
}

// Fixture with a fresh, still hidden main window per test. It stands on the temporary base's
// session, with scripted messages for the message boxes and lambdas for the wave probe and the
// quit action, so a test can answer questions, fail the device and count quits without the test
// process ending.
class MainWindow : public ::testing::Test {
protected:
    // Both lambdas capture the fixture and look at its members only when called. A test may
    // therefore change probeResult after SetUp and still be obeyed.
    void SetUp() override
    {
        session.Messages = &messages;
        window = std::make_unique<TMainThing>(session);
        window->SetWaveProbe([this] { return probeResult; });
        window->SetQuitAction([this] { ++quitRequests; });
    }
    // Ends the window while all the fixture's members still exist: its session lives in `base`,
    // and its lambdas use probeResult and quitRequests, which are declared after it and would
    // otherwise go first.
    void TearDown() override { window.reset(); }

    template <typename T> T *Child(const char *name) const
    {
        return FindControl<T>(window.get(), name);
    }
    std::string Panel0() const { return window->StatusPanel0()->text().toStdString(); }
    std::string Panel1() const { return window->StatusPanel1()->text().toStdString(); }
    // The window's height includes the menu bar. The size checks subtract this to get the client
    // height.
    int MenuHeight() const { return window->menuBar()->height(); }
    // Shows the window without the start-up sequence touching the test's state.
    void ShowPrepared()
    {
        // Has to come before show(): the first activation would otherwise run the start-up, which
        // reads Dict.INI over the options a test has set and empties the name of the dictionary it
        // has opened.
        window->MarkStartupDone();
        window->show();
        // A failure here leaves only this helper. A test calling it goes on with its next line;
        // when EnterKey calls it from SetUp, the test body is skipped.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Positions in the term list count from 1, so i + 1 appends: a count of 2 puts term0 at 1 and
    // term1 at 2. The terms are in memory only; the exit tests rely on DicT.Dat being absent until
    // a save writes it.
    void OpenWithTerms(const std::string &name, int count)
    {
        base.OpenDict(name);
        for (int i = 0; i < count; ++i)
            dict.TermList.InsertTerm(
                Entry("term" + std::to_string(i), "meaning" + std::to_string(i)), i + 1);
    }

    // The order of these members matters: `dict` and `session` refer into `base`, and `options` is
    // bound through `session`, so each must follow the one it is taken from.
    TTempBase base;
    TDictionary &dict = base.session.Dictionary;
    TScriptedMessages messages;
    TSession &session = base.session;
    TOptionValues &options = session.Options;
    std::unique_ptr<TMainThing> window;
    bool probeResult = true;
    int quitRequests = 0;
};

// The main window and the dialogs open in the middle of their screen, frame and all.
TEST(Windows, OpenCentredOnTheirScreen)
{
    TScriptedMessages messages;
    TSession session;
    session.Messages = &messages;
    CreateWindows(session);
    // The main window is really shown below, and without this mark its first activation would run
    // the whole start-up with its folder, options and device steps.
    MainThing->MarkStartupDone();
    const std::vector<QWidget *> windows
        = { MainThing, RecUntilPressForm, EditFieldsForm, Changesss };
    for (QWidget *w : windows) {
        SCOPED_TRACE(w->objectName().toStdString());
        // The dialogs centre themselves when shown; shown without exec, nothing else runs.
        if (w != MainThing)
            CentreOnScreen(*w);
        else
            w->show();
        // The available area leaves out task bars, and the frame includes the title bar and
        // borders, so it is the whole visible window that must be centred. One pixel of slack
        // allows for halves that round differently.
        const QPoint middle = w->screen()->availableGeometry().center();
        const QRect frame = w->frameGeometry();
        EXPECT_LE(std::abs(frame.center().x() - middle.x()), 1);
        EXPECT_LE(std::abs(frame.center().y() - middle.y()), 1);
    }
    MainThing->hide();
    DestroyWindows();
}

TEST_F(MainWindow, StartupTakesTheCurrentDirectoryAndOpensNothing)
{
    // The current directory is moved to a folder below the base, so the two candidates differ:
    // Default must appear in elsewhere and not in the base, and the 3 guesses can only come from
    // the Dict.INI in elsewhere.
    fs::create_directory(base / "elsewhere");
    fs::current_path(base / "elsewhere");
    WriteFile(base / "elsewhere/Dict.INI", "[Options]\nNumber Of Guesses=3\n");
    // With AppDir empty the start-up has to find the directory by itself. The name set next makes
    // sure that the empty name afterwards is the start-up's doing.
    session.AppDir.clear();
    dict.DictName = "Default";
    // A probe that answers false just clears WaveDeviceOK and shows no message. One that throws is
    // reported, as FailedStartupStepsStillLeaveAUsableProgram checks.
    probeResult = false;

    window->FormActivate();

    EXPECT_EQ(dict.AppDir, fs::current_path().string());
    EXPECT_EQ(dict.AppDir, base / "elsewhere");
    EXPECT_TRUE(fs::is_directory(base / "elsewhere/Default"));
    EXPECT_TRUE(fs::is_empty(base / "elsewhere/Default"));
    EXPECT_FALSE(fs::exists(base / "Default"));
    EXPECT_TRUE(dict.DictName.empty());
    EXPECT_EQ(Panel1(), "No dictionary!");
    EXPECT_EQ(Panel0(), "Hello! Welcome to Vocabrix!");
    EXPECT_EQ(options.NumberOfGuesses, 3);
    EXPECT_FALSE(options.WaveDeviceOK);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MainWindow, StartupLeavesAFullDefaultFolderUntouchedAndClosed)
{
    // The start-up makes the Default folder when it is missing, so here it already exists with a
    // subfolder, media and a hidden file, and none of that may change. The 1028 bytes of DicT.Dat
    // are the length of one saved term; a count of 0 afterwards shows that the list was not
    // loaded.
    fs::create_directory(base / "Default");
    fs::create_directory(base / "Default/sub");
    WriteFile(base / "Default/DicT.Dat", std::string(1028, 'x'));
    WriteFile(base / "Default/1.wav", "RIFF....");
    WriteFile(base / "Default/2.bmp", "BM....");
    WriteFile(base / "Default/.hidden", "h");
    const auto before = Tree(base / "Default");

    window->FormActivate();

    EXPECT_EQ(Tree(base / "Default"), before);
    EXPECT_TRUE(dict.DictName.empty());
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
    EXPECT_EQ(Panel1(), "No dictionary!");
    EXPECT_TRUE(messages.shown.empty());
}

// A file named Default and a device that cannot be opened: both errors are shown and the
// program is still left usable, with the options loaded and no dictionary open.
TEST_F(MainWindow, FailedStartupStepsStillLeaveAUsableProgram)
{
    // A plain file under the folder's name makes creating the folder fail, while Dict.INI beside
    // it stays readable for the later step.
    WriteFile(base / "Default", "not a folder");
    WriteFile(base / "Dict.INI", "[Options]\nNumber Of Guesses=3\nUseWave=0\n");
    // The return type is written out because a lambda that only throws would be deduced as void,
    // which does not fit a probe that answers bool.
    window->SetWaveProbe([]() -> bool { throw TMediaError("The wave device is busy"); });
    session.AppDir.clear();
    dict.DictName = "Default";

    window->FormActivate();

    const auto errors = messages.ErrorsShown();
    // Asserted, since the next lines index both errors. Their order is that of the steps, folder
    // first and device second, and the shown text gains a full stop: "The wave device is busy"
    // becomes "The wave device is busy."
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Default"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].back(), '.');
    EXPECT_EQ(errors[1], "The wave device is busy.");
    EXPECT_EQ(dict.AppDir, base.Path());
    EXPECT_TRUE(dict.DictName.empty());
    EXPECT_EQ(Panel1(), "No dictionary!");
    EXPECT_FALSE(options.WaveDeviceOK);
    EXPECT_EQ(options.NumberOfGuesses, 3);
    EXPECT_FALSE(options.UseWave);
    EXPECT_EQ(ReadFile(base / "Default"), "not a folder");
}

TEST_F(MainWindow, StartupRunsOnceAtTheFirstActivation)
{
    WriteFile(base / "Dict.INI", "[Options]\nNumber Of Guesses=3\n");
    EXPECT_FALSE(window->StartupDone());
    window->show();
    // Activation arrives through the event loop some time after show(), so the flag is polled for
    // up to five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(window->StartupDone(), 5000);
    EXPECT_EQ(options.NumberOfGuesses, 3);

    // Options changed during the run and an open dictionary survive later activations.
    options.NumberOfGuesses = 2;
    base.OpenDict("French");
    window->hide();
    window->show();
    window->activateWindow();
    QTest::qWait(50);
    // Called directly too, as the window system need not deliver an activation for the hide and
    // show above. Dict.INI still says 3, so a second start-up would turn the 2 back into 3 and
    // close French.
    window->FormActivate();
    EXPECT_EQ(options.NumberOfGuesses, 2);
    EXPECT_EQ(dict.DictName, "French");
}

// The name decides first: without one the panel says "No dictionary!" even with two terms in the
// list. With a name, 0 and 1 have wordings of their own and larger counts are written as numbers.
TEST_F(MainWindow, StatusPanelOneTellsTheDictionaryState)
{
    struct Case {
        const char *dict;
        int terms;
        const char *text;
    };
    const Case cases[] = {
        { "", 0, "No dictionary!" },
        { "", 2, "No dictionary!" }, // whatever the list holds
        { "French", 0, "Dictionary : no terms!" },
        { "French", 1, "Dictionary : one term" },
        { "French", 2, "Dictionary : 2 terms" },
        { "French", 12, "Dictionary : 12 terms" },
    };
    // The designed text, with capitals, stands until ShowDictionaryStatus runs for the first time.
    EXPECT_EQ(Panel1(), "Dictionary : No Terms!");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The list outlives each round, so it is emptied first; otherwise the case of French with
        // 0 terms would still hold the 2 from the case before.
        dict.TermList.FreeAllTerms();
        for (int i = 0; i < c.terms; ++i)
            dict.TermList.InsertTerm(
                Entry("t" + std::to_string(i), "m" + std::to_string(i)), i + 1);
        dict.DictName = c.dict;
        window->ShowDictionaryStatus();
        EXPECT_EQ(Panel1(), c.text);
    }
}

TEST_F(MainWindow, FormMatchesTheDesign)
{
    struct Control {
        const char *name;
        QRect geometry;
        // Compared for buttons and labels only. Line edits are checked for their length limit
        // instead.
        const char *text;
        bool hidden;
    };
    const Control controls[] = {
        { "PleaseEnterLabel", { 5, 29, 310, 24 }, "Please enter new term and definition:", true },
        { "WordEnterLabel", { 8, 64, 44, 20 }, "Term: ", true },
        { "MeanLabel", { 8, 104, 71, 20 }, "Definition:", true },
        { "PleaseDictLabel", { 16, 24, 82, 24 }, "Definition:", true },
        { "DoesMeanDictLabel", { 16, 104, 50, 24 }, "Term:", true },
        { "NewBut", { 72, 192, 97, 33 }, "New", false },
        { "DictBut", { 216, 192, 97, 33 }, "Quizzle", false },
        { "EnterNewOK", { 88, 192, 97, 33 }, "OK ", true },
        { "EnterNewCancel", { 192, 192, 105, 33 }, "Cancel", true },
        { "DictOK", { 72, 200, 97, 33 }, "OK", true },
        { "DictCancel", { 176, 200, 153, 33 }, "Stop DicTating", true },
        { "giveup", { 176, 136, 86, 29 }, "I GIVE UP!", true },
        { "recordEnter", { 88, 136, 97, 29 }, "Record", true },
        { "PlayBut", { 72, 136, 82, 29 }, "Play", true },
        { "BMPENTERbutton", { 192, 136, 105, 29 }, "Bitmap", true },
        { "WordEdit", { 88, 64, 248, 21 }, "", true },
        { "MeanEdit", { 88, 104, 248, 21 }, "", true },
        { "MeaningDictEdit", { 72, 104, 409, 21 }, "", true },
        { "Memo1", { 32, 64, 449, 25 }, "", true },
        { "Image1", { 352, 136, 129, 97 }, nullptr, false },
        { "MediaPlayer1", { 480, 224, 29, 30 }, nullptr, true },
    };
    for (const Control &c : controls) {
        SCOPED_TRACE(c.name);
        QWidget *w = Child<QWidget>(c.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), c.geometry);
        // isHidden tells whether the control itself was hidden. isVisible would be false for all
        // of them here, because the window has not been shown.
        EXPECT_EQ(w->isHidden(), c.hidden);
        // Everything hidden in idle mode is disabled too, except the labels and the player.
        if (qobject_cast<QPushButton *>(w) || qobject_cast<QLineEdit *>(w)) {
            EXPECT_EQ(w->isEnabled(), !c.hidden);
        }
        if (auto *b = qobject_cast<QPushButton *>(w)) {
            EXPECT_EQ(b->text().toStdString(), c.text);
        }
        if (auto *l = qobject_cast<QLabel *>(w)) {
            EXPECT_EQ(l->text().toStdString(), c.text);
        }
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            EXPECT_EQ(e->maxLength(), 250);
        }
    }
    EXPECT_EQ(Child<QWidget>("NewBut")->toolTip(), "Enter New Word");
    EXPECT_EQ(Child<QWidget>("DictBut")->toolTip(), "Test Yourself");
    EXPECT_EQ(Child<QWidget>("recordEnter")->toolTip(), "Record New WAV");
    EXPECT_EQ(Child<QWidget>("BMPENTERbutton")->toolTip(), "Associate With BMP");
    EXPECT_TRUE(Child<QWidget>("PlayBut")->toolTip().isEmpty());
    EXPECT_TRUE(Child<QLineEdit>("Memo1")->isReadOnly());
    EXPECT_EQ(window->windowTitle(), "Vocabrix");
    EXPECT_EQ(window->StatusPanel0()->text(), "Hello! Welcome to Vocabrix!");
    EXPECT_EQ(window->StatusPanel0()->width(), 350);
    // Both panels write in the bar's font, whatever their text.
    window->ShowDictionaryStatus();
    for (QLabel *panel : { window->StatusPanel0(), window->StatusPanel1() })
        EXPECT_EQ(panel->font().family(), "Courier New") << panel->objectName().toStdString();

    // The tab order among the controls that take the focus.
    const std::vector<std::string> order = { "NewBut", "DictBut", "WordEdit", "MeanEdit",
        "EnterNewOK", "EnterNewCancel", "MeaningDictEdit", "DictOK", "DictCancel", "giveup",
        "recordEnter", "PlayBut", "BMPENTERbutton", "Memo1" };
    std::vector<std::string> chain;
    QWidget *w = Child<QWidget>("NewBut");
    // The focus chain is a ring that also holds labels and inner widgets, so only names from the
    // list are collected. Without the limit of 200 steps, a control missing from the chain would
    // keep the loop going round for ever.
    for (int i = 0; i < 200 && chain.size() < order.size(); ++i, w = w->nextInFocusChain())
        if (std::find(order.begin(), order.end(), w->objectName().toStdString()) != order.end())
            chain.push_back(w->objectName().toStdString());
    EXPECT_EQ(chain, order);

    // The menu, in its order, with the separator before Exit.
    std::vector<std::string> items;
    // A separator stands as "-" in the list, so its place is compared together with the captions.
    for (QAction *a : Child<QMenu>("File1")->actions())
        items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ(items,
        (std::vector<std::string> {
            "&New", "&Load", "&Save", "Save &As...", "&Import...", "&Export...", "-", "E&xit" }));
    EXPECT_EQ(Child<QAction>("Edit1")->text(), "&Edit");
    EXPECT_EQ(Child<QAction>("Options1")->text(), "&Options");
    EXPECT_EQ(Child<QAction>("Help2")->text(), "Index");
    EXPECT_EQ(Child<QAction>("About1")->text(), "About");
    // An & in a caption only marks the letter for menu navigation and sets no shortcut, so this
    // holds for the captions with one as well.
    for (QAction *a : window->findChildren<QAction *>())
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
}

// The designed fonts may be replaced by wider ones; no caption may be cut off.
TEST_F(MainWindow, EveryCaptionFitsItsControl)
{
    ExpectCaptionsFit(window->centralWidget());
    // The label keeps its designed rectangle, so its caption has to fit by some other means than a
    // wider control.
    EXPECT_EQ(Child<QWidget>("MeanLabel")->geometry(), QRect(8, 104, 71, 20));
}

// The File and Dict items are disabled in entry and test mode, enabled in idle mode;
// Help stays enabled throughout.
TEST_F(MainWindow, MenuItemsAreEnabledExactlyInIdleMode)
{
    // The separator is in the list too, since it is disabled and enabled along with the items
    // around it.
    const std::vector<QAction *> modeItems = { Child<QAction>("New2"), Child<QAction>("Load1"),
        Child<QAction>("Save1"), Child<QAction>("SaveAs1"), Child<QAction>("ImportAction"),
        Child<QAction>("ExportAction"), window->SeparatorN1(), Child<QAction>("Exit1"),
        Child<QAction>("Edit1"), Child<QAction>("Options1") };
    const std::vector<QAction *> helpItems = { Child<QAction>("Help2"), Child<QAction>("About1") };
    auto expectIdle = [&](bool idle) {
        for (QAction *a : modeItems)
            EXPECT_EQ(a->isEnabled(), idle) << a->objectName().toStdString();
        for (QAction *a : helpItems)
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    };
    expectIdle(true);
    // Each toggle runs twice: the first call enters the mode and the second returns to idle. The
    // test mode therefore starts from idle, not from inside the entry mode.
    for (void (TMainThing::*toggle)() :
        { &TMainThing::ToggleEntryMode, &TMainThing::ToggleTestMode }) {
        (window.get()->*toggle)();
        expectIdle(false);
        (window.get()->*toggle)();
        expectIdle(true);
    }
}

// Sizes are those of the client area: it starts at 556 by 286 and stops shrinking at 550 by 260,
// so asking for 300 by 100 gives the minimum in both directions. Growing stretches the bevel and
// moves the status bar, while the buttons stay put.
TEST_F(MainWindow, ClientAreaNeverShrinksBelowTheMinimum)
{
    ShowPrepared();
    EXPECT_EQ(window->width(), 556);
    EXPECT_EQ(window->height() - MenuHeight(), 286);
    const QRect newBut = Child<QWidget>("NewBut")->geometry();

    window->resize(300, 100);
    // The window system may apply a resize later, so the width is polled; the height is read once
    // the width has settled.
    QTRY_COMPARE_WITH_TIMEOUT(window->width(), 550, 2000);
    EXPECT_EQ(window->height() - MenuHeight(), 260);

    window->resize(800, 400);
    QTRY_COMPARE_WITH_TIMEOUT(window->width(), 800, 2000);
    EXPECT_EQ(Child<QWidget>("Bevel1")->width(), 800);
    EXPECT_EQ(Child<QWidget>("NewBut")->geometry(), newBut);
    QWidget *bar = Child<QWidget>("StatusBar");
    // QRect::bottom() is the last row inside the rectangle, hence the height less 1 for a bar that
    // touches the lower edge.
    EXPECT_EQ(bar->geometry().bottom(), window->height() - 1);
}

TEST_F(MainWindow, OnlyABackgroundClickCounts)
{
    ShowPrepared();
    QTest::mouseClick(Child<QWidget>("Image1"), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(Panel0(), "Hello! Welcome to Vocabrix!");
    // The point (520, 40) is clear of the controls listed in FormMatchesTheDesign, the rightmost
    // of which ends at 480 + 29 = 509. The same point is used for both buttons, so only the button
    // makes the difference.
    QTest::mouseClick(window->centralWidget(), Qt::RightButton, {}, QPoint(520, 40));
    EXPECT_EQ(Panel0(), "Hello! Welcome to Vocabrix!");
    QTest::mouseClick(window->centralWidget(), Qt::LeftButton, {}, QPoint(520, 40));
    EXPECT_EQ(Panel0(), "Yeah, what do you want? ");
}

// Main window with an empty French open and already on screen, as the key tests need real focus.
// The base SetUp must run first, because both helpers use what it builds.
class EnterKey : public MainWindow {
protected:
    void SetUp() override
    {
        MainWindow::SetUp();
        OpenWithTerms("French", 0);
        ShowPrepared();
    }
};

TEST_F(EnterKey, EnterInAnEntryFieldRunsOkAndStillReachesTheField)
{
    window->NewButClick();
    auto *word = Child<QLineEdit>("WordEdit");
    int returns = 0;
    // Counts the field's own signal. It shows that the window acts on Enter without swallowing the
    // key before the field gets it.
    QObject::connect(word, &QLineEdit::returnPressed, [&returns] { ++returns; });
    word->setFocus();
    QTest::keyClicks(word, "chat");
    EXPECT_EQ(Panel0(), "Please enter new term & definition...");
    // The definition is still empty, so the OK run by this Enter refuses and says so. That message
    // is the proof that OK ran, and entry mode goes on for the second half.
    QTest::keyClick(word, Qt::Key_Return);
    EXPECT_EQ(Panel0(), "Hey, you should enter a definition!");
    EXPECT_EQ(returns, 1);

    auto *mean = Child<QLineEdit>("MeanEdit");
    mean->setFocus();
    QTest::keyClicks(mean, "cat");
    QTest::keyClick(mean, Qt::Key_Enter); // the keypad's Enter
    EXPECT_EQ(dict.TermList.CountTerms(), 1);
    EXPECT_TRUE(Child<QWidget>("EnterNewOK")->isHidden()); // back in idle mode
}

TEST_F(EnterKey, EnterOnTheCancelButtonOrAnotherKeyIsNotOk)
{
    window->NewButClick();
    auto *word = Child<QLineEdit>("WordEdit");
    word->setText("chat");
    auto *cancel = Child<QPushButton>("EnterNewCancel");
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    // Enter presses the focused Cancel, as a click does; it is no OK.
    EXPECT_EQ(Panel0(), "Okay. Whadd'ye want to do next?");
    EXPECT_TRUE(Child<QWidget>("EnterNewOK")->isHidden());
    EXPECT_EQ(dict.TermList.CountTerms(), 0);

    // Second half: other keys must not count as OK. The letter is appended to "chat", and Escape
    // neither leaves the entry mode nor clears the text, so the prompt stays and the field reads
    // "chata".
    window->NewButClick();
    word->setText("chat");
    word->setFocus();
    QTest::keyClick(word, Qt::Key_A);
    QTest::keyClick(word, Qt::Key_Escape);
    EXPECT_EQ(Panel0(), "Please enter new term & definition...");
    EXPECT_EQ(word->text(), "chata");
}

// A QLineEdit selects its whole text when focus arrives by Tab, and the next letter typed would
// then replace the term. The window has to undo that for this field. The text is set first, since
// an empty field has nothing to select.
TEST_F(EnterKey, TabbingIntoTheTermFieldDoesNotSelectItsText)
{
    window->NewButClick();
    auto *word = Child<QLineEdit>("WordEdit");
    word->setText("chat");
    Child<QLineEdit>("MeanEdit")->setFocus(Qt::TabFocusReason);
    word->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(word->hasFocus(), 2000);
    // Gives work that is queued at the focus change time to run before the selection is checked.
    QTest::qWait(20);
    EXPECT_FALSE(word->hasSelectedText());
}

TEST_F(EnterKey, EnterInTheAnswerFieldRunsTheTestsOk)
{
    dict.TermList.InsertTerm(Entry("chat", "cat"), 1);
    options.GiveGrade = false;
    options.NumberOfGuesses = 3;
    window->DictButClick();
    auto *answer = Child<QLineEdit>("MeaningDictEdit");
    ASSERT_FALSE(answer->isHidden());
    answer->setFocus();
    // A marker text: whatever the answer check writes to the panel replaces it, so the test shows
    // that OK ran without fixing the wording.
    window->StatusPanel0()->setText("before");
    QTest::keyClicks(answer, "chien");
    QTest::keyClick(answer, Qt::Key_Return);
    EXPECT_NE(Panel0(), "before");
}

// A refused exit must stop before its first effect: no save, no options file, no released list and
// no quit.
TEST_F(MainWindow, ExitAnsweredNoChangesNothing)
{
    OpenWithTerms("French", 2);
    messages.QueueConfirm(false);
    Child<QAction>("Exit1")->trigger();
    EXPECT_EQ(messages.ConfirmsShown(), std::vector<std::string> { "Really Quit?" });
    EXPECT_EQ(quitRequests, 0);
    EXPECT_FALSE(window->ShutDownDone());
    EXPECT_EQ(dict.DictName, "French");
    EXPECT_EQ(dict.TermList.CountTerms(), 2);
    EXPECT_FALSE(fs::exists(base / "French/DicT.Dat"));
    EXPECT_FALSE(fs::exists(base / "Dict.INI"));
}

TEST_F(MainWindow, ExitAnsweredYesSavesTheDictionaryAndTheOptions)
{
    OpenWithTerms("French", 2);
    options.NumberOfGuesses = 3;
    messages.QueueConfirm(true);
    Child<QAction>("Exit1")->trigger();
    // Each term takes 1028 bytes, so two give 2056. As the list is empty after the exit, this size
    // also shows that saving came before the release.
    EXPECT_EQ(fs::file_size(base / "French/DicT.Dat"), 2u * 1028u);
    EXPECT_NE(ReadFile(base / "Dict.INI").find("Number Of Guesses=3"), std::string::npos);
    EXPECT_EQ(quitRequests, 1);
    EXPECT_TRUE(window->ShutDownDone());
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
    EXPECT_TRUE(dict.DictName.empty()); // the released list can never be saved over French
    EXPECT_TRUE(messages.ErrorsShown().empty());
}

TEST_F(MainWindow, ExitWithoutADictionaryWritesOnlyTheOptions)
{
    messages.QueueConfirm(true);
    Child<QAction>("Exit1")->trigger();
    EXPECT_TRUE(fs::exists(base / "Dict.INI"));
    // Counts the entries directly in the base: the options file must be the only one, so no list
    // was written for a dictionary without a name.
    EXPECT_EQ(std::distance(fs::directory_iterator(base.Path()), fs::directory_iterator()), 1);
    EXPECT_EQ(quitRequests, 1);
}

TEST_F(MainWindow, ExitWhoseDictionarySaveFailsKeepsRunning)
{
    OpenWithTerms("French", 2);
    // A plain file in place of the dictionary's folder makes the save fail. The exit then stops
    // with the terms still in memory, ready for another try. The missing Dict.INI shows that the
    // options come after the dictionary.
    fs::remove_all(base / "French");
    WriteFile(base / "French", "in the way");
    messages.QueueConfirm(true);
    Child<QAction>("Exit1")->trigger();
    EXPECT_EQ(messages.ErrorsShown().size(), 1u);
    EXPECT_EQ(quitRequests, 0);
    EXPECT_FALSE(window->ShutDownDone());
    EXPECT_EQ(dict.TermList.CountTerms(), 2);
    EXPECT_EQ(dict.DictName, "French");
    EXPECT_FALSE(fs::exists(base / "Dict.INI"));
}

TEST_F(MainWindow, ExitWhoseOptionsCannotBeWrittenStillEnds)
{
    OpenWithTerms("French", 1);
    // A folder named Dict.INI blocks the options file. The dictionary has been saved by then, so
    // this failure is reported but does not hold up the exit, unlike a failed dictionary save.
    fs::create_directory(base / "Dict.INI");
    messages.QueueConfirm(true);
    Child<QAction>("Exit1")->trigger();
    const auto errors = messages.ErrorsShown();
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match only at the start, so this checks the beginning of the
    // message and leaves the rest open.
    EXPECT_EQ(errors[0].rfind("Unable to write to ", 0), 0u) << errors[0];
    EXPECT_EQ(fs::file_size(base / "French/DicT.Dat"), 1028u);
    EXPECT_EQ(quitRequests, 1);
    EXPECT_TRUE(dict.DictName.empty());
}

// Closing the window bypasses Exit: the list is released as after an exit, but the two unsaved
// terms and the changed option are dropped without a question, and the quit action is not called.
TEST_F(MainWindow, ClosingTheWindowWritesNothingAndAsksNothing)
{
    OpenWithTerms("French", 2);
    options.NumberOfGuesses = 3;
    ShowPrepared();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(fs::exists(base / "French/DicT.Dat"));
    EXPECT_FALSE(fs::exists(base / "Dict.INI"));
    EXPECT_TRUE(window->ShutDownDone());
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
    EXPECT_EQ(quitRequests, 0);
}

TEST(Windows, CreatedHiddenAndDestroyed)
{
    TSession session;
    CreateWindows(session);
    const std::vector<QWidget *> windows = { MainThing, RecUntilPressForm, RecordForSecForm,
        EditFieldsForm, Changesss, SavingNameForm, LoadFileForm };
    for (QWidget *w : windows) {
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
        // Each one must be a top-level window, whether or not it has a parent.
        EXPECT_TRUE(w->isWindow()) << w->objectName().toStdString();
    }
    EXPECT_FALSE(MainThing->StartupDone());
    DestroyWindows();
    // Reads the global pointers again, because the copies in `windows` still hold the old
    // addresses. The casts give the list one element type, without which the loop could not deduce
    // it.
    for (QWidget *w : { static_cast<QWidget *>(MainThing),
             static_cast<QWidget *>(RecUntilPressForm), static_cast<QWidget *>(RecordForSecForm),
             static_cast<QWidget *>(EditFieldsForm), static_cast<QWidget *>(Changesss),
             static_cast<QWidget *>(SavingNameForm), static_cast<QWidget *>(LoadFileForm) })
        EXPECT_EQ(w, nullptr);
}

} // namespace
