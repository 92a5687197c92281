#include "dialogs/ChangessUnit.h"
#include "core/Dictionary.h"
#include "media/CentreOnScreen.h"
#include "media/KeepOpen.h"
#include "dialogs/ControlRules.h"
#include "dialogs/EditFields.h"
#include "core/DictProperties.h"
#include "dialogs/EnterKey.h"
#include "dialogs/FieldText.h"
#include "core/Errors.h"
#include "core/Messages.h"
#include "core/TextCodec.h"
#include "ui_ChangessUnit.h"
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <string>

TChangesss *Changesss = nullptr;

namespace {
constexpr int EditLimit = 250;
}

TChangesss::TChangesss(IMessages &messages, TDictionary &dictionary, QWidget *parent)
    : QDialog(parent)
    , messages_(messages)
    , dictionary_(dictionary)
    , ui(new Ui::TChangesss)
{
    ui->setupUi(this);
    // A title bar without any buttons, no Escape: the dialog ends only through its buttons or
    // Enter.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    RefuseEscapeAndClose(*this);
    setFixedSize(size());
    ui->Edit1->installEventFilter(this);

    connect(ui->Button1, &QPushButton::clicked, this,
        [this]() { RunGuarded(messages_, [this]() { Button1Click(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, [this]() { done(QDialog::Rejected); });
}

TChangesss::~TChangesss()
{
    if (Changesss == this)
        Changesss = nullptr;
}

std::optional<TShortString> TChangesss::AskText()
{
    changedText_.Clear();
    if (exec() != QDialog::Accepted || changedText_.Empty())
        return std::nullopt;
    return changedText_;
}

void TChangesss::FormActivate()
{
    changedText_.Clear();
    const TShortString &start = changingWord_ ? entry_->Term : entry_->Meaning;
    setWindowTitle(changingWord_ ? "Choose new word" : "Choose new meaning");
    const QString text = ShortToField(start, dictionary_.Properties.Encoding);
    ShowTextWhole(*ui->Edit1, text, EditLimit);
    // The caption is the field's label.
    ui->Edit1->setAccessibleName(windowTitle());
    ui->Edit1->setFocus();
}

void TChangesss::Button1Click()
{
    // Text the code page cannot hold is not taken; the dialog stays open so it can be corrected.
    // A switch to UTF-8 re-encodes the entry the editor shows too.
    std::optional<TShortString> taken
        = FieldToShortOrSwitch(messages_, dictionary_, *ui->Edit1, false, { entry_ });
    if (!taken)
        return;
    TShortString text = *taken;
    TrimTrailingBlanks(text);
    if (!text.Empty())
        changedText_ = text;
    done(QDialog::Accepted);
}

void TChangesss::Edit1KeyPress(QChar key)
{
    if (key == QChar('\r'))
        Button1Click();
}

void TChangesss::FormKeyPress(QChar key)
{
    if (key == QChar('\r'))
        Button1Click();
}

void TChangesss::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window restored by the window manager is no new showing.
    if (event->spontaneous())
        return;
    CentreOnScreen(*this);
    RunGuarded(messages_, [this]() { FormActivate(); });
}

bool TChangesss::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Edit1 && event->type() == QEvent::KeyPress
        && IsEnterKey(static_cast<QKeyEvent *>(event))) {
        RunGuarded(messages_, [this]() { Edit1KeyPress(QChar('\r')); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TChangesss::keyPressEvent(QKeyEvent *event)
{
    if (IsEnterKey(event)) {
        RunGuarded(messages_, [this]() { FormKeyPress(QChar('\r')); });
        return;
    }
    QDialog::keyPressEvent(event);
}
