/*
 * Lists the dictionaries found below AppDir and hands back the name picked. ChooseDictionary runs
 * the dialog modally; showing it triggers FormActivate, which rebuilds names_ and the list box
 * together, so one row number indexes both. Button1Click stores the name in chosen_ before
 * accepting, while Cancel leaves it empty.
 */
#include "dialogs/LoadFileUnit.h"
#include "core/Dictionary.h"
#include "core/DictFiles.h"
#include "dialogs/ControlRules.h"
#include "dialogs/FitCaption.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "ui_LoadFileUnit.h"
#include <QFile>
#include <QListWidget>
#include <QKeyEvent>
#include <QPushButton>

TLoadFileForm *LoadFileForm = nullptr;

TLoadFileForm::TLoadFileForm(IMessages &messages, const TDictionary &dictionary, QWidget *parent)
    : QDialog(parent)
    , messages_(messages)
    , dictionary_(dictionary)
    , ui(new Ui::TLoadFileForm)
{
    ui->setupUi(this);
    FitCaptions(this);
    connect(ui->Button1, &QPushButton::clicked, this, &TLoadFileForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here, where the Ui type is complete, because the unique_ptr must be able to delete it.
TLoadFileForm::~TLoadFileForm() = default;

void TLoadFileForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RunGuarded(messages_, [this] { FormActivate(); });
}

std::optional<std::string> TLoadFileForm::ChooseDictionary()
{
    chosen_.reset();
    // The result code can be ignored: chosen_ is set only just before accept().
    exec();
    return chosen_;
}

void TLoadFileForm::FormActivate()
{
    chosen_.reset();
    ui->ListBox1->clear();
    names_ = ListDictionaries(dictionary_.AppDir);
    // Decoded for display only; the choice is returned from names_ in its original bytes.
    for (const std::string &name : names_)
        ui->ListBox1->addItem(QFile::decodeName(QByteArray::fromStdString(name)));
    if (!names_.empty())
        ui->ListBox1->setCurrentRow(0);
    ui->ListBox1->setFocus();
}

void TLoadFileForm::Button1Click()
{
    RunGuarded(messages_, [this] {
        if (ui->ListBox1->count() == 0 || names_.empty()) {
            messages_.ShowMessage("Loading Default!!!");
            chosen_ = "Default";
            accept();
            return;
        }
        int row = ui->ListBox1->currentRow();
        const auto selected = ui->ListBox1->selectedItems();
        // A selected item wins over the current row, which still counts when nothing is selected.
        if (!selected.isEmpty())
            row = ui->ListBox1->row(selected.first());
        if (row < 0 || row >= static_cast<int>(names_.size()))
            return; // nothing chosen: the dialog stays open
        chosen_ = names_[static_cast<std::size_t>(row)];
        accept();
    });
}

// No button is the default one; Enter presses only a button that has the focus.
void TLoadFileForm::keyPressEvent(QKeyEvent *event)
{
    if (!EnterPressesFocusedButton(focusWidget(), *event))
        QDialog::keyPressEvent(event);
}
