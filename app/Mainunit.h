#pragma once
#include "core/Dictation.h"
#include "core/History.h"
#include "core/ImportPlan.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/TermList.h"
#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TMainThing;
}
class QLabel;
class QAction;
class QKeyEvent;
class QPushButton;

// Module initialisation: DictName "Default", the generator seeded, the term list empty.
void InitMainunit(TSession &session);

// Copies the pictures, then the recordings, of dictionary `source` into dictionary `destination`
// (both folders below `base`), replacing files of the same name; failed copies are skipped.
void CopyDictionaryMedia(
    const std::string &base, const std::string &source, const std::string &destination);

// The main window: term entry, the test, the dictionary commands, the status bar.
class TMainThing final : public QMainWindow {
    Q_OBJECT
public:
    // The window works on `session`, which outlives it.
    explicit TMainThing(TSession &session, QWidget *parent = nullptr);
    ~TMainThing() override;

    TSession &Session() { return session_; }
    // Test state, valid between the start and the end of a test.
    const TDictationState &TestState() const { return testState_; }
    // True once the term list has been released at the end of the program.
    bool ShutDownDone() const { return shutDownDone_; }
    // File names (number and ".wav", ".bmp") of the recording and the picture made for the
    // pending new entry; empty if none.
    const std::string &NewWavName() const { return newWavName_; }
    const std::string &NewBmpName() const { return newBmpName_; }

    Ui::TMainThing *Form() const { return ui.get(); }
    QLabel *StatusPanel0() const { return panel0_; }
    QLabel *StatusPanel1() const { return panel1_; }
    QAction *SeparatorN1() const { return N1_; }
    const TDictation &Dictation() const { return dictation_; }
    // The open dictionary's history, which the editor and the tests change.
    THistoryLog &HistoryLog() { return session_.Dictionary.History; }

    void ShowDictionaryStatus();
    // Runs the start-up sequence if it has not run yet (the first activation does this).
    void FormActivate();
    bool StartupDone() const { return startupDone_; }
    // For tests that set up AppDir and DictName themselves and then show the window: the
    // start-up sequence will not run (it would clear DictName).
    void MarkStartupDone() { startupDone_ = true; }
    // The device probe of the start-up sequence (the real wave device unless a test replaces it).
    void SetWaveProbe(TWaveProbe probe) { probe_ = std::move(probe); }
    // What Exit does last to end the program (QCoreApplication::quit unless a test replaces it).
    void SetQuitAction(std::function<void()> quit) { quit_ = std::move(quit); }

public slots:
    // Shell
    void FormClick();
    void FormResize();
    void FormKeyPress(int key);
    void FormClose();
    void FormDestroy();
    void Exit1Click();
    // Dictionary commands
    void New2Click();
    void Load1Click();
    void Save1Click();
    void SaveAs1Click();
    // Word lists in and out
    void ImportClick();
    void ExportClick();
    // Dict and Help menus
    void Edit1Click();
    void Options1Click();
    void PropertiesClick();
    void SpeakMissingClick();
    void AnswerRulesClick();
    void TestMissedClick();
    void StatisticsClick();
    void ReviewDueClick();
    void ReviewSettingsClick();
    void Help2Click();
    void About1Click();
    // Term entry
    void NewButClick();
    void EnterNewOKClick();
    void EnterNewCancelClick();
    void recordEnterClick();
    void speakEnterClick();
    void BMPENTERbuttonClick();
    // Test
    void DictButClick();
    void DictOKClick();
    void giveupClick();
    void DictCancelClick();
    void PlayButClick();
    void WasRightButtonClick();

public:
    // Mode switching: each flips states, called once to enter and once to leave a mode.
    void ToggleEntryMode();
    void ToggleTestMode();
    void AskNextTerm();
    void EndTest();
    // What ending and stopping a test share: the misses kept, the score, the idle mode back.
    void LeaveTest();
    void ShowTestProgress();
    bool IsTestComplete() const;
    // Shows a verdict's texts and goes where it leads: the same question, the next, or the end.
    void ShowVerdict(const TVerdict &verdict);
    // Starts a test of the whole list, or of just `only` when given; a review test asks `only`
    // in the order given.
    void StartTest(const std::vector<TShortString> *only, bool review = false);
    // Adds the test that just ended to the dictionary's history, when one is kept.
    void RecordHistory();
    // After the end or the stop of a test: its misses wait for Dict|Test the missed terms.
    void KeepMisses();

signals:
    // After an import that was not cancelled, with what it did (the terms it added among it).
    void WordListImported(const TImportSummary &summary);

protected:
    // Flip helpers; they use isHidden() so they work while the window itself is hidden.
    static void FlipVisible(QWidget *w);
    static void FlipEnabled(QWidget *w);
    static void FlipVisibleEnabled(QWidget *w);
    // Flips the items that entry and test mode disable: Dict's Edit and Options, then the File
    // items (New, Load, Save, Save As..., Import..., Export..., the separator, Exit); and the
    // Dict items beside them (Properties..., Speak missing recordings).
    void FlipModeMenuItems();
    // The two buttons of the idle window ("New Term", "Dictation"): shown and enabled while no
    // mode runs, hidden and disabled in either mode.
    void ShowIdleButtons(bool shown);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    TSession &session_;
    std::unique_ptr<Ui::TMainThing> ui;
    TDictationState testState_;
    bool shutDownDone_ = false;
    std::string newWavName_;
    std::string newBmpName_;
    TDictation dictation_ { session_.Dictionary.TermList, testState_ };
    QLabel *panel0_ = nullptr;
    QLabel *panel1_ = nullptr;
    QAction *N1_ = nullptr;
    QAction *answerRulesAction_ = nullptr;
    QAction *testMissedAction_ = nullptr;
    QAction *statisticsAction_ = nullptr;
    QAction *reviewDueAction_ = nullptr;
    QAction *reviewSettingsAction_ = nullptr;
    // Enabled in idle mode with a dictionary open.
    void EnableReviewItems();
    QPushButton *wasRightButton_ = nullptr;
    std::vector<TShortString> missed_;
    std::string missedDict_;
    bool startupDone_ = false;
    bool shownOnce_ = false;
    // The control that took the last mouse press, to tell whose a double click is.
    QPointer<QObject> lastPressed_;
    TWaveProbe probe_;
    std::function<void()> quit_;
};

extern TMainThing *MainThing;
