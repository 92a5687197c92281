#include "app/Mainunit.h"
#include "dialogs/SpeakProgress.h"
#include "core/DictFiles.h"
#include "core/Errors.h"
#include "dialogs/ControlRules.h"
#include "dialogs/EnterKey.h"
#include "dialogs/FitCaption.h"
#include "core/Messages.h"
#include "core/OpenDictionary.h"
#include "core/Paths.h"
#include "core/Random.h"
#include "core/Settings.h"
#include "media/CentreOnScreen.h"
#include "media/RunSoon.h"
#include "media/WaveDevice.h"
#include "ui_Mainunit.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>
#include <filesystem>
#include <system_error>

TMainThing *MainThing = nullptr;

void InitMainunit(TSession &session)
{
    NameDictionary(session.Dictionary, "Default");
    SeedRandomFromClock();
    session.Dictionary.TermList.FreeAllTerms();
}

TMainThing::TMainThing(TSession &session, QWidget *parent)
    : QMainWindow(parent)
    , session_(session)
    , ui(new Ui::TMainThing)
{
    ui->setupUi(this);
    // "I was right", in test mode only when that rule is on; beside "I GIVE UP!".
    wasRightButton_ = new QPushButton("I was right", centralWidget());
    wasRightButton_->setObjectName("WasRightButton");
    wasRightButton_->setGeometry(266, 136, 82, 29);
    wasRightButton_->setFont(ui->giveup->font());
    wasRightButton_->setToolTip("Count this question as right (F2)");
    wasRightButton_->setHidden(true);
    wasRightButton_->setEnabled(false);
    FitCaptions(centralWidget());

    // The separator is a menu item of its own: the modes flip its enabled state too.
    N1_ = new QAction(this);
    N1_->setObjectName("N1");
    N1_->setSeparator(true);
    ui->File1->insertAction(ui->Exit1, N1_);

    // The learning aids go after the Dict menu's own items.
    answerRulesAction_ = ui->Dict1->addAction("&Answer rules...");
    answerRulesAction_->setObjectName("AnswerRulesAction");
    testMissedAction_ = ui->Dict1->addAction("Test the &missed terms");
    testMissedAction_->setObjectName("TestMissedAction");
    statisticsAction_ = ui->Dict1->addAction("S&tatistics");
    statisticsAction_->setObjectName("StatisticsAction");
    reviewDueAction_ = ui->Dict1->addAction("&Review due terms");
    reviewDueAction_->setObjectName("ReviewDueAction");
    reviewSettingsAction_ = ui->Dict1->addAction("Spaced review settin&gs...");
    reviewSettingsAction_->setObjectName("ReviewSettingsAction");

    // Made as children of the bar, so that they take its font.
    panel0_ = new QLabel("Hello! Welcome to Vocabrix!", ui->StatusBar);
    panel0_->setObjectName("StatusPanel0");
    panel0_->setFixedWidth(350);
    panel1_ = new QLabel("Dictionary : No Terms!", ui->StatusBar);
    panel1_->setObjectName("StatusPanel1");
    // The panels quote terms and meanings, which are never markup.
    panel0_->setTextFormat(Qt::PlainText);
    panel1_->setTextFormat(Qt::PlainText);
    ui->StatusBar->addWidget(panel0_);
    ui->StatusBar->addWidget(panel1_, 1);

    connect(ui->New2, &QAction::triggered, this,
        Guarded(*session_.Messages, this, &TMainThing::New2Click));
    connect(ui->Load1, &QAction::triggered, this,
        Guarded(*session_.Messages, this, &TMainThing::Load1Click));
    connect(ui->Save1, &QAction::triggered, this,
        Guarded(*session_.Messages, this, &TMainThing::Save1Click));
    connect(ui->SaveAs1, &QAction::triggered, this,
        Guarded(*session_.Messages, this, &TMainThing::SaveAs1Click));
    connect(ui->ImportAction, &QAction::triggered, this,
        Guarded(*session_.Messages, this, &TMainThing::ImportClick));
    connect(ui->ExportAction, &QAction::triggered, this,
        Guarded(*session_.Messages, this, &TMainThing::ExportClick));
    connect(ui->Exit1, &QAction::triggered, this,
        Guarded(*session_.Messages, this, &TMainThing::Exit1Click));
    connect(ui->Edit1, &QAction::triggered, this,
        Guarded(*session_.Messages, this, &TMainThing::Edit1Click));
    connect(ui->Options1, &QAction::triggered, this,
        Guarded(*session_.Messages, this, &TMainThing::Options1Click));
    connect(ui->PropertiesAction, &QAction::triggered, this,
        Guarded(*session_.Messages, this, &TMainThing::PropertiesClick));
    connect(ui->SpeakMissingAction, &QAction::triggered, this,
        Guarded(*session_.Messages, this, &TMainThing::SpeakMissingClick));
    // Imported terms come without recordings: speech can make them at once.
    connect(this, &TMainThing::WordListImported, this, [this]() {
        RunGuarded(*session_.Messages, [this]() { OfferToSpeakMissingRecordings(session_, this); });
    });
    connect(answerRulesAction_, &QAction::triggered, this,
        Guarded(*session_.Messages, this, &TMainThing::AnswerRulesClick));
    connect(testMissedAction_, &QAction::triggered, this,
        Guarded(*session_.Messages, this, &TMainThing::TestMissedClick));
    connect(statisticsAction_, &QAction::triggered, this,
        Guarded(*session_.Messages, this, &TMainThing::StatisticsClick));
    connect(reviewDueAction_, &QAction::triggered, this,
        Guarded(*session_.Messages, this, &TMainThing::ReviewDueClick));
    connect(reviewSettingsAction_, &QAction::triggered, this,
        Guarded(*session_.Messages, this, &TMainThing::ReviewSettingsClick));
    connect(wasRightButton_, &QPushButton::clicked, this,
        Guarded(*session_.Messages, this, &TMainThing::WasRightButtonClick));
    connect(ui->Help2, &QAction::triggered, this,
        Guarded(*session_.Messages, this, &TMainThing::Help2Click));
    connect(ui->About1, &QAction::triggered, this,
        Guarded(*session_.Messages, this, &TMainThing::About1Click));

    connect(ui->NewBut, &QPushButton::clicked, this,
        Guarded(*session_.Messages, this, &TMainThing::NewButClick));
    connect(ui->EnterNewOK, &QPushButton::clicked, this,
        Guarded(*session_.Messages, this, &TMainThing::EnterNewOKClick));
    connect(ui->EnterNewCancel, &QPushButton::clicked, this,
        Guarded(*session_.Messages, this, &TMainThing::EnterNewCancelClick));
    connect(ui->recordEnter, &QPushButton::clicked, this,
        Guarded(*session_.Messages, this, &TMainThing::recordEnterClick));
    connect(ui->speakEnter, &QPushButton::clicked, this,
        Guarded(*session_.Messages, this, &TMainThing::speakEnterClick));
    connect(ui->BMPENTERbutton, &QPushButton::clicked, this,
        Guarded(*session_.Messages, this, &TMainThing::BMPENTERbuttonClick));
    connect(ui->DictBut, &QPushButton::clicked, this,
        Guarded(*session_.Messages, this, &TMainThing::DictButClick));
    connect(ui->DictOK, &QPushButton::clicked, this,
        Guarded(*session_.Messages, this, &TMainThing::DictOKClick));
    connect(ui->giveup, &QPushButton::clicked, this,
        Guarded(*session_.Messages, this, &TMainThing::giveupClick));
    connect(ui->DictCancel, &QPushButton::clicked, this,
        Guarded(*session_.Messages, this, &TMainThing::DictCancelClick));
    connect(ui->PlayBut, &QPushButton::clicked, this,
        Guarded(*session_.Messages, this, &TMainThing::PlayButClick));

    probe_ = &ProbeWaveDevice;
    quit_ = [] { QCoreApplication::quit(); };

    // The client area below the menu is 556 x 286 (outer 564 x 332 with the frame); never
    // smaller than 550 x 260.
    const int menuHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    setMinimumSize(550, 260 + menuHeight);
    resize(556, 286 + menuHeight);

    // Key preview: the window sees every key before the focused control.
    qApp->installEventFilter(this);
}

TMainThing::~TMainThing()
{
    qApp->removeEventFilter(this);
    try {
        FormDestroy();
    } catch (...) {
    }
}

void TMainThing::FlipVisible(QWidget *w) { w->setHidden(!w->isHidden()); }
void TMainThing::FlipEnabled(QWidget *w) { w->setEnabled(!w->isEnabled()); }
void TMainThing::FlipVisibleEnabled(QWidget *w)
{
    FlipVisible(w);
    FlipEnabled(w);
}

void TMainThing::FlipModeMenuItems()
{
    for (QAction *item :
        { ui->Edit1, ui->Options1, ui->New2, ui->Load1, ui->Save1, ui->SaveAs1, ui->ImportAction,
            ui->ExportAction, N1_, ui->Exit1, ui->PropertiesAction, ui->SpeakMissingAction })
        item->setEnabled(!item->isEnabled());
    // The learning aids' items are off in the same modes.
    for (QAction *item : { answerRulesAction_, testMissedAction_, statisticsAction_ })
        item->setEnabled(!item->isEnabled());
    EnableReviewItems();
}

void TMainThing::EnableReviewItems()
{
    // Edit is on exactly in idle mode.
    const bool on = ui->Edit1->isEnabled() && !session_.Dictionary.DictName.empty();
    reviewDueAction_->setEnabled(on);
    reviewSettingsAction_->setEnabled(on);
}

void TMainThing::ShowIdleButtons(bool shown)
{
    for (QWidget *button :
        { static_cast<QWidget *>(ui->NewBut), static_cast<QWidget *>(ui->DictBut) }) {
        button->setEnabled(shown);
        button->setHidden(!shown);
    }
}

void TMainThing::ShowDictionaryStatus()
{
    EnableReviewItems();
    QString text;
    if (session_.Dictionary.DictName.empty())
        text = "No dictionary!";
    else if (const std::int32_t count = session_.Dictionary.TermList.CountTerms(); count == 0)
        text = "Dictionary : no terms!";
    else if (count == 1)
        text = "Dictionary : one term";
    else
        text = QString("Dictionary : %1 terms").arg(count);
    panel1_->setText(text);
}

// Every step that can run does: a failed step shows its error and the next step still runs,
// so that afterwards session_.AppDir is set, no dictionary is open and the options are loaded.
void TMainThing::FormActivate()
{
    if (startupDone_)
        return;
    startupDone_ = true;

    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    if (ec) {
        // Relative paths still reach the directory we were started in.
        session_.AppDir = ".";
        ReportError(
            *session_.Messages, TIOError("Cannot read the current directory: " + ec.message()));
    } else {
        session_.AppDir = current.string();
    }
    RunGuarded(*session_.Messages, [this] { EnsureDictFolder("Default", session_.AppDir); });
    RunGuarded(*session_.Messages, [this] { SetStartupDefaults(session_.Options, probe_); });
    CloseDictionary(session_.Dictionary);
    ShowDictionaryStatus();
    RunGuarded(*session_.Messages, [this] { LoadOptions(session_.Options, session_.AppDir); });
}

void TMainThing::FormClick() { panel0_->setText("Yeah, what do you want? "); }

void TMainThing::FormResize()
{
    const int menuHeight = menuWidget() && !menuWidget()->isHidden()
        ? (isVisible() ? menuWidget()->height() : menuWidget()->sizeHint().height())
        : 0;
    const int clientWidth = width();
    const int clientHeight = height() - menuHeight;
    if (clientHeight < 260 || clientWidth < 550)
        resize(std::max(clientWidth, 550), std::max(clientHeight, 260) + menuHeight);
    ui->Bevel1->resize(width(), ui->Bevel1->height());
}

void TMainThing::FormKeyPress(int key)
{
    if (key == Qt::Key_F2 && !wasRightButton_->isHidden() && wasRightButton_->isEnabled()) {
        RunGuarded(*session_.Messages, [this] { WasRightButtonClick(); });
        return;
    }
    if (!IsEnterKey(key))
        return;
    if (!ui->EnterNewOK->isHidden() && focusWidget() != ui->EnterNewCancel)
        RunGuarded(*session_.Messages, [this] { EnterNewOKClick(); });
    if (!ui->DictOK->isHidden() && focusWidget() != ui->DictCancel)
        RunGuarded(*session_.Messages, [this] { DictOKClick(); });
}

// Closing the window saves nothing and asks nothing; the term list is released once.
void TMainThing::FormClose()
{
    if (!shutDownDone_) {
        // The released list must never be taken for the open dictionary's content.
        CloseDictionary(session_.Dictionary);
        shutDownDone_ = true;
    }
}

void TMainThing::FormDestroy()
{
    if (!shutDownDone_) {
        session_.Dictionary.TermList.FreeAllTerms();
        shutDownDone_ = true;
    }
}

void TMainThing::Exit1Click()
{
    if (!session_.Messages->Confirm("Really Quit?"))
        return;
    if (!session_.Dictionary.DictName.empty())
        SaveDataFile(session_.Dictionary);
    // From here on nothing may save the released list over the dictionary.
    CloseDictionary(session_.Dictionary);
    shutDownDone_ = true;
    // The dictionary is safe on disk; an options file that cannot be written is reported and
    // the program still ends, as the user asked.
    RunGuarded(*session_.Messages, [this] { SaveOptions(session_.Options, session_.AppDir); });
    if (quit_)
        quit_();
}

bool TMainThing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched->isWidgetType()) {
        auto *target = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::KeyPress && target->window() == this) {
            // A key a control ignores travels up to its parents; handle it once, at the
            // control that has the focus (the window itself when none has).
            QWidget *receiver = focusWidget() ? focusWidget() : this;
            if (target == receiver) {
                const auto *keyEvent = static_cast<QKeyEvent *>(event);
                const int key = keyEvent->key();
                const QPointer<QWidget> focused(receiver);
                RunGuarded(*session_.Messages, [this, key] { FormKeyPress(key); });
                // Then the key reaches the focused control: Enter presses a focused button,
                // unless it is the OK that the preview has just run.
                if (focused && focused == focusWidget() && focused != ui->EnterNewOK
                    && focused != ui->DictOK && EnterPressesFocusedButton(focused, *keyEvent))
                    return true;
            }
        } else if (event->type() == QEvent::MouseButtonPress && target->window() == this) {
            lastPressed_ = target;
        } else if (event->type() == QEvent::MouseButtonDblClick && target->window() == this
            && qobject_cast<QAbstractButton *>(target) && target != lastPressed_) {
            // The second click of a double click, landing on the button that the first click
            // put in place of the one it pressed: it was meant for that one, and is ignored.
            return true;
        } else if (event->type() == QEvent::FocusIn && target == ui->WordEdit) {
            // The term field does not select its text when tabbed into.
            RunSoon(*ui->WordEdit, [edit = ui->WordEdit] { edit->deselect(); });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainThing::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !startupDone_)
        RunGuarded(*session_.Messages, [this] { FormActivate(); });
}

void TMainThing::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    CentreOnScreen(*this);
    // Should the window manager never activate the window, start up anyway.
    RunSoon(*this, [this] { RunGuarded(*session_.Messages, [this] { FormActivate(); }); });
}

void TMainThing::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    RunGuarded(*session_.Messages, [this] { FormResize(); });
}

void TMainThing::closeEvent(QCloseEvent *event)
{
    RunGuarded(*session_.Messages, [this] { FormClose(); });
    event->accept();
}

// Only a click on the background counts, not one on a control.
void TMainThing::mousePressEvent(QMouseEvent *event)
{
    QMainWindow::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    QWidget *hit = childAt(event->position().toPoint());
    if (!hit || hit == centralWidget())
        RunGuarded(*session_.Messages, [this] { FormClick(); });
}
