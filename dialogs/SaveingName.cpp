#include "dialogs/SaveingName.h"
#include "core/Dictionary.h"
#include "core/DictFiles.h"
#include "dialogs/ControlRules.h"
#include "dialogs/FitCaption.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "ui_SaveingName.h"
#include <QLineEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <filesystem>
#include <system_error>

TSavingNameForm *SavingNameForm = nullptr;

namespace {
bool IsNameCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.'
        || u == '[' || u == ']' || u == '^' || u == '_' || u == '`';
}
}

bool IsDictionaryName(const QString &name)
{
    if (name.isEmpty() || name.size() > 255)
        return false;
    bool pointsOnly = true;
    for (QChar c : name) {
        if (!IsNameCharacter(c))
            return false;
        if (c != QLatin1Char('.'))
            pointsOnly = false;
    }
    return !pointsOnly;
}

TSavingNameForm::TSavingNameForm(IMessages &messages, TDictionary &dictionary, QWidget *parent)
    : QDialog(parent)
    , messages_(messages)
    , dictionary_(dictionary)
    , ui(new Ui::TSavingNameForm)
{
    ui->setupUi(this);
    FitCaptions(this);
    connect(ui->Button1, &QPushButton::clicked, this, &TSavingNameForm::Button1Click);
}

TSavingNameForm::~TSavingNameForm() = default;

void TSavingNameForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RunGuarded(messages_, [this] { FormActivate(); });
}

std::optional<std::string> TSavingNameForm::AskName(bool keepOpenFolder)
{
    const bool keepBefore = keepOpenFolder_;
    keepOpenFolder_ = keepOpenFolder;
    nameAccepted_.reset();
    exec();
    keepOpenFolder_ = keepBefore;
    return nameAccepted_;
}

void TSavingNameForm::FormActivate()
{
    nameAccepted_.reset();
    ui->Edit1->clear();
    ui->Edit1->setFocus();
}

// Whatever came of the name, Done closes the dialog; the user starts the command again.
void TSavingNameForm::Button1Click()
{
    RunGuarded(messages_, [this] { TakeName(ui->Edit1->text()); });
    accept();
}

void TSavingNameForm::TakeName(const QString &text)
{
    if (!IsDictionaryName(text)) {
        messages_.ShowMessage("Wrong file name!!!");
        return;
    }
    const std::string name = text.toStdString(); // the allowed characters are all ASCII
    const std::string folder = JoinPath(dictionary_.AppDir, name);
    if (DirectoryExists(folder)) {
        const bool openFolder
            = !dictionary_.DictName.empty() && SameFileOrFolder(folder, dictionary_.Folder());
        // Only a folder with a record file is a dictionary; any other holds the user's own
        // files, which a replacement would sweep away.
        if (!openFolder && !HoldsRecordFile(folder) && !FolderIsEmpty(folder)) {
            messages_.ShowMessage("A folder named \"" + name
                + "\" exists and is not a dictionary: choose another name.");
            return;
        }
        if (!messages_.Confirm("This dictionary exists. replace it?"))
            return;
        // The open folder under another spelling stays the open dictionary's name.
        if (keepOpenFolder_ && openFolder) {
            nameAccepted_ = dictionary_.DictName;
            return;
        }
        EmptyDictFolder(dictionary_.AppDir, name);
        nameAccepted_ = name;
        return;
    }
    // A name whose folder cannot be made (a file of that name is in the way) is refused with
    // the reason: taking it would leave a dictionary that no command can save or leave.
    EnsureDictFolder(name, dictionary_.AppDir);
    nameAccepted_ = name;
}

// No button is the default one; Enter presses only a button that has the focus.
void TSavingNameForm::keyPressEvent(QKeyEvent *event)
{
    if (!EnterPressesFocusedButton(focusWidget(), *event))
        QDialog::keyPressEvent(event);
}
