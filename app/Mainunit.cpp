#include "Mainunit.h"
#include "Messages.h"
#include "Paths.h"
#include "Random.h"
#include "ui_Mainunit.h"
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>

std::int32_t AskedCount = 0;
std::int32_t TermsToAsk = 0;
std::int32_t RightCount = 0;
std::int32_t TryCount = 0;
TTermEntry CurrentTerm;
std::string NewBmpName;
bool ShutDownDone = false;
TMainThing *MainThing = nullptr;

void InitMainunit()
{
    DictName = "Default";
    SeedRandomFromClock();
    FreeAllTerms();
}

namespace {
// Qt must never see an exception; every handler runs guarded.
template <typename Slot> auto guarded(TMainThing *w, Slot slot)
{
    return [w, slot]() { RunGuarded([w, slot]() { (w->*slot)(); }); };
}
}

TMainThing::TMainThing(QWidget *parent) : QMainWindow(parent), ui(new Ui::TMainThing)
{
    ui->setupUi(this);

    // The separator is a menu item of its own: the modes flip its enabled state too.
    N1_ = new QAction(this);
    N1_->setObjectName("N1");
    N1_->setSeparator(true);
    ui->File1->insertAction(ui->Exit1, N1_);

    panel0_ = new QLabel("Hello! Welcome to Vocabrix!", this);
    panel0_->setObjectName("StatusPanel0");
    panel0_->setFixedWidth(350);
    panel1_ = new QLabel("Dictionary : No Terms!", this);
    panel1_->setObjectName("StatusPanel1");
    ui->StatusBar->addWidget(panel0_);
    ui->StatusBar->addWidget(panel1_, 1);

    connect(ui->New2, &QAction::triggered, this, guarded(this, &TMainThing::New2Click));
    connect(ui->Load1, &QAction::triggered, this, guarded(this, &TMainThing::Load1Click));
    connect(ui->Save1, &QAction::triggered, this, guarded(this, &TMainThing::Save1Click));
    connect(ui->SaveAs1, &QAction::triggered, this, guarded(this, &TMainThing::SaveAs1Click));
    connect(ui->Exit1, &QAction::triggered, this, guarded(this, &TMainThing::Exit1Click));
    connect(ui->Edit1, &QAction::triggered, this, guarded(this, &TMainThing::Edit1Click));
    connect(ui->Options1, &QAction::triggered, this, guarded(this, &TMainThing::Options1Click));
    connect(ui->Help2, &QAction::triggered, this, guarded(this, &TMainThing::Help2Click));
    connect(ui->About1, &QAction::triggered, this, guarded(this, &TMainThing::About1Click));

    connect(ui->NewBut, &QPushButton::clicked, this, guarded(this, &TMainThing::NewButClick));
    connect(ui->EnterNewOK, &QPushButton::clicked, this, guarded(this, &TMainThing::EnterNewOKClick));
    connect(ui->EnterNewCancel, &QPushButton::clicked, this,
            guarded(this, &TMainThing::EnterNewCancelClick));
    connect(ui->recordEnter, &QPushButton::clicked, this, guarded(this, &TMainThing::recordEnterClick));
    connect(ui->BMPENTERbutton, &QPushButton::clicked, this,
            guarded(this, &TMainThing::BMPENTERbuttonClick));
    connect(ui->DictBut, &QPushButton::clicked, this, guarded(this, &TMainThing::DictButClick));
    connect(ui->DictOK, &QPushButton::clicked, this, guarded(this, &TMainThing::DictOKClick));
    connect(ui->giveup, &QPushButton::clicked, this, guarded(this, &TMainThing::giveupClick));
    connect(ui->DictCancel, &QPushButton::clicked, this, guarded(this, &TMainThing::DictCancelClick));
    connect(ui->PlayBut, &QPushButton::clicked, this, guarded(this, &TMainThing::PlayButClick));
}

TMainThing::~TMainThing() = default;

void TMainThing::FlipVisible(QWidget *w) { w->setHidden(!w->isHidden()); }
void TMainThing::FlipEnabled(QWidget *w) { w->setEnabled(!w->isEnabled()); }
void TMainThing::FlipVisibleEnabled(QWidget *w)
{
    FlipVisible(w);
    FlipEnabled(w);
}

void TMainThing::FlipModeMenuItems()
{
    for (QAction *item : { ui->Edit1, ui->Options1, ui->New2, ui->Load1, ui->Save1, ui->SaveAs1, N1_,
                           ui->Exit1 })
        item->setEnabled(!item->isEnabled());
}

// --- to be written: the shell ---
void TMainThing::ShowDictionaryStatus() { }
void TMainThing::FormActivate() { }
void TMainThing::FormClick() { }
void TMainThing::FormResize() { }
void TMainThing::FormKeyPress(int) { }
void TMainThing::FormClose() { }
void TMainThing::FormDestroy() { }
void TMainThing::Exit1Click() { }
bool TMainThing::eventFilter(QObject *watched, QEvent *event) { return QMainWindow::eventFilter(watched, event); }
void TMainThing::changeEvent(QEvent *event) { QMainWindow::changeEvent(event); }
void TMainThing::showEvent(QShowEvent *event) { QMainWindow::showEvent(event); }
void TMainThing::resizeEvent(QResizeEvent *event) { QMainWindow::resizeEvent(event); }
void TMainThing::closeEvent(QCloseEvent *event) { QMainWindow::closeEvent(event); }
void TMainThing::mousePressEvent(QMouseEvent *event) { QMainWindow::mousePressEvent(event); }
