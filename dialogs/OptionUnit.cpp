#include "dialogs/OptionUnit.h"
#include "media/CentreOnScreen.h"
#include "dialogs/ControlRules.h"
#include "dialogs/EnterKey.h"
#include "dialogs/FitCaption.h"
#include "core/Messages.h"
#include "core/DictationOrder.h"
#include "core/OptionsText.h"
#include "dialogs/UpDown.h"
#include "ui_OptionUnit.h"
#include <QFocusEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <algorithm>

namespace {

// True for the empty text and for texts made of zeros only ("0", "00", "000").
bool IsZeroOrEmpty(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u'0'; });
}

int ToWholeNumber(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : fallback;
}

const char *const AllWordsText = "All";
const char *const NoSecondsText = "--";
const char *const DefaultWordsText = "1";
const char *const DefaultSecondsText = "2";
}

TOptionForm::TOptionForm(IMessages &messages, TOptionValues &options, QWidget *parent)
    : QDialog(parent)
    , messages_(messages)
    , options_(options)
    , ui(new Ui::TOptionForm)
{
    ui->setupUi(this);
    // The designed places were measured for a narrower system font and a smaller check box.
    PreferNarrowFace(this);
    FitCaptions(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(444, 347);
    CentreOnScreen(*this);

    guesses_[0] = ui->OneTry;
    guesses_[1] = ui->TwoTries;
    guesses_[2] = ui->ThreeTries;
    guesses_[3] = ui->UnlimitedTries;
    orders_[0] = ui->OrderRandomly;
    orders_[1] = ui->OrderAlphabet;
    orders_[2] = ui->OrderByEntrance;

    ui->UpDown1->SetRange(1, 100);
    ui->UpDown1->SetPosition(1);
    ui->UpDown1->SetAssociate(ui->NumberOfWordsEdit);
    ui->UpDown2->SetRange(1, 60);
    ui->UpDown2->SetPosition(2);
    ui->UpDown2->SetAssociate(ui->SecEdit);

    // toggled fires for user clicks and for ticks set from code, but only on a real change,
    // which FormActivate and DefaultRestoreButtonClick rely on.
    connect(ui->UseAllWords, &QCheckBox::toggled, this,
        Guarded(messages_, this, &TOptionForm::UseAllWordsClick));
    connect(
        ui->SecRec, &QCheckBox::toggled, this, Guarded(messages_, this, &TOptionForm::SecRecClick));
    connect(ui->RecWave, &QCheckBox::toggled, this,
        Guarded(messages_, this, &TOptionForm::RecWaveClick));
    connect(ui->OkBut, &QPushButton::clicked, this, [this]() {
        RunGuarded(messages_, [this]() { OkButClick(); });
        accept();
    });
    connect(ui->CancelBut, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->DefaultRestoreButton, &QPushButton::clicked, this,
        Guarded(messages_, this, &TOptionForm::DefaultRestoreButtonClick));

    ui->NumberOfWordsEdit->installEventFilter(this);
    ui->SecEdit->installEventFilter(this);
}

TOptionForm::~TOptionForm() = default;

bool TOptionForm::IsAllDigits(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

int TOptionForm::SelectedItem(const QRadioButton *const *buttons, int count)
{
    for (int i = 0; i < count; ++i)
        if (buttons[i]->isChecked())
            return i;
    return -1;
}

bool TOptionForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // Switching to another program or opening a context menu does not leave the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == ui->NumberOfWordsEdit)
                RunGuarded(messages_, [this]() { NumberOfWordsEditExit(); });
            else if (watched == ui->SecEdit)
                RunGuarded(messages_, [this]() { SecEditExit(); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

int TOptionForm::GroupOf(const QWidget *widget) const
{
    if (std::find(std::begin(guesses_), std::end(guesses_), widget) != std::end(guesses_))
        return 0;
    if (std::find(std::begin(orders_), std::end(orders_), widget) != std::end(orders_))
        return 1;
    return -1;
}

bool TOptionForm::focusNextPrevChild(bool next)
{
    // Each radio group is one tab stop: Tab leaves a group in one step and enters the next one
    // on its chosen item (Qt alone would stop on every button, or on the group's first one,
    // where Space would change the choice).
    const int leaving = GroupOf(focusWidget());
    if (!QDialog::focusNextPrevChild(next))
        return false;
    for (int step = 0; step < 16; ++step) {
        const int group = GroupOf(focusWidget());
        if (group < 0)
            break;
        if (group == leaving) {
            QDialog::focusNextPrevChild(next);
            continue;
        }
        QRadioButton *const *buttons = group == 0 ? guesses_ : orders_;
        const int chosen = SelectedItem(buttons, group == 0 ? 4 : 3);
        if (chosen >= 0)
            buttons[chosen]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        break;
    }
    return true;
}

void TOptionForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        RunGuarded(messages_, [this]() { FormActivate(); });
}

void TOptionForm::keyPressEvent(QKeyEvent *event)
{
    // No button is the dialog's default: Enter presses only the button that has the focus.
    if (IsEnterKey(event)) {
        EnterPressesFocusedButton(focusWidget(), *event);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TOptionForm::UseAllWordsClick()
{
    const bool all = ui->UseAllWords->isChecked();
    ui->NumberOfWordsEdit->setText(all ? AllWordsText : DefaultWordsText);
    ui->UpDown1->setEnabled(!all);
    ui->NumberOfWordsEdit->setEnabled(!all);
}

void TOptionForm::SecRecClick()
{
    const bool timed = ui->SecRec->isChecked();
    ui->SecEdit->setText(timed ? DefaultSecondsText : NoSecondsText);
    for (QWidget *w : { static_cast<QWidget *>(ui->UpDown2), static_cast<QWidget *>(ui->SecEdit),
             static_cast<QWidget *>(ui->Label3) })
        w->setEnabled(timed);
}

void TOptionForm::RecWaveClick()
{
    const bool record = ui->RecWave->isChecked();
    ui->SecEdit->setText(record ? DefaultSecondsText : NoSecondsText);
    for (QWidget *w : { static_cast<QWidget *>(ui->UpDown2), static_cast<QWidget *>(ui->SecEdit),
             static_cast<QWidget *>(ui->SecRec), static_cast<QWidget *>(ui->Label3),
             static_cast<QWidget *>(ui->QualList) })
        w->setEnabled(record);
}

void TOptionForm::FormActivate()
{
    if (options_.NumberOfGuesses > 0)
        guesses_[std::min(options_.NumberOfGuesses, 3) - 1]->setChecked(true);
    else
        ui->UnlimitedTries->setChecked(true);

    // An order the dialog cannot show (only a hand-edited file holds one) keeps the designed
    // choice.
    // The radio buttons stand in the orders' number order.
    if (IsOptionsOrder(OrderOfNumber(options_.DictationOrder)))
        orders_[options_.DictationOrder - 1]->setChecked(true);

    ui->CaseSens->setChecked(options_.CaseSensitive);
    ui->RecWave->setChecked(options_.UseWave);
    if (ui->RecWave->isChecked())
        ui->SecRec->setEnabled(true);
    ui->GiveGradeBox->setChecked(options_.GiveGrade);

    if (options_.RecordSeconds == -1) {
        ui->SecEdit->setText(NoSecondsText);
        ui->SecRec->setChecked(false);
        ui->UpDown2->setEnabled(false);
        ui->SecEdit->setEnabled(false);
    } else {
        // The field holds two characters; a larger hand-edited value shows as the largest allowed.
        ui->SecEdit->setText(QString::number(std::min(options_.RecordSeconds, 60)));
        ui->SecRec->setChecked(true);
    }

    if (options_.WaveDeviceOK)
        ui->QualList->setCurrentIndex(
            options_.WaveQuality >= 1 && options_.WaveQuality <= 3 ? options_.WaveQuality - 1 : -1);

    if (options_.NumberOfTerms == -1) {
        ui->NumberOfWordsEdit->setText(AllWordsText);
        ui->UseAllWords->setChecked(true);
        ui->UpDown1->setEnabled(false);
        ui->NumberOfWordsEdit->setEnabled(false);
    } else {
        // A hand-edited options file may hold a count wider than the three typed characters;
        // the field shows and keeps it whole.
        const QString count = QString::number(options_.NumberOfTerms);
        ui->NumberOfWordsEdit->setMaxLength(std::max(3, int(count.size())));
        ui->NumberOfWordsEdit->setText(count);
        ui->UseAllWords->setChecked(false);
    }

    ui->OkBut->setFocus();
}

void TOptionForm::OkButClick()
{
    // Clicking OK normally takes the focus from a field first; never read an unmended text.
    NumberOfWordsEditExit();
    SecEditExit();

    const int guess = SelectedItem(guesses_, 4);
    options_.NumberOfGuesses = guess >= 0 && guess < 3 ? guess + 1 : -1;
    const int order = SelectedItem(orders_, 3);
    if (order >= 0)
        options_.DictationOrder = order + 1;
    options_.CaseSensitive = ui->CaseSens->isChecked();
    options_.GiveGrade = ui->GiveGradeBox->isChecked();
    if (ui->SecRec->isChecked() && ui->RecWave->isChecked())
        options_.RecordSeconds = std::clamp(ToWholeNumber(ui->SecEdit->text(), 2), 1, 60);
    else
        options_.RecordSeconds = -1;
    options_.UseWave = ui->RecWave->isChecked();
    options_.WaveQuality = ui->QualList->currentIndex() + 1; // no selection gives 0
    if (ui->UseAllWords->isChecked())
        options_.NumberOfTerms = -1;
    else
        options_.NumberOfTerms = std::max(1, ToWholeNumber(ui->NumberOfWordsEdit->text(), 1));
}

void TOptionForm::DefaultRestoreButtonClick()
{
    ui->UpDown1->setEnabled(false);
    ui->NumberOfWordsEdit->setEnabled(false);
    ui->UpDown2->setEnabled(true);
    ui->SecEdit->setEnabled(true);
    ui->RecWave->setEnabled(true);
    if (options_.WaveDeviceOK) {
        ui->RecWave->setChecked(true);
        ui->SecEdit->setText(DefaultSecondsText);
        ui->SecRec->setChecked(true);
        ui->QualList->setEnabled(true);
        ui->QualList->setCurrentIndex(0);
    }
    ui->Label3->setEnabled(true);
    ui->OneTry->setChecked(true);
    ui->CaseSens->setChecked(false);
    ui->OrderRandomly->setChecked(true);
    ui->GiveGradeBox->setChecked(true);
    ui->UseAllWords->setChecked(true);
    ui->NumberOfWordsEdit->setText(AllWordsText);
}

void TOptionForm::NumberOfWordsEditExit()
{
    if (ui->UseAllWords->isChecked())
        return;
    const QString text = ui->NumberOfWordsEdit->text();
    // An empty field or a field of zeros would give a test without questions.
    if (!IsAllDigits(text) || IsZeroOrEmpty(text))
        ui->NumberOfWordsEdit->setText(DefaultWordsText);
}

void TOptionForm::SecEditExit()
{
    if (!ui->SecRec->isChecked())
        return;
    const QString text = ui->SecEdit->text();
    // An empty field or a field of zeros would give a recording of no length.
    if (!IsAllDigits(text) || IsZeroOrEmpty(text))
        ui->SecEdit->setText(DefaultSecondsText);
    else if (text.toInt() > 60)
        ui->SecEdit->setText("60");
}
