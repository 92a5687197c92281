/*
 * Runs the dictionary editor: a sorted list of terms, the details of the selected one, and
 * commands that change its text, sound and picture or delete it. Each showing goes through
 * FormActivate, which refills the list only if the terms or their display changed.
 * ShowSelectedEntry then copies the selected entry into editEntry_, the working copy that the
 * commands change and write back to the dictionary's TermList. Commands that add or remove terms
 * must also keep rows_, the model's notices and rowsVersion_ in step. While quiet_ is set, a
 * change of the current row doesn't count as a click.
 */
#include "dialogs/EditFields.h"
#include "media/CentreOnScreen.h"
#include "dialogs/ChangessUnit.h"
#include "core/DictFiles.h"
#include "core/Errors.h"
#include "dialogs/EnterKey.h"
#include "dialogs/FieldText.h"
#include "dialogs/ListBoxOrder.h"
#include "dialogs/SpeakProgress.h"
#include "exchange/MediaConvert.h"
#include "media/LoadPicture.h"
#include "core/Messages.h"
#include "core/OpenDictionary.h"
#include "core/Paths.h"
#include "media/PictureBox.h"
#include "media/PlayWave.h"
#include "media/RecordingSteps.h"
#include "media/Speech.h"
#include "core/Session.h"
#include "core/TextCodec.h"
#include "ui_EditFields.h"
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QAbstractListModel>
#include <QStyle>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The list box's items: the editor's rows as they are, with nothing copied.
class TListRowsModel final : public QAbstractListModel {
public:
    // Keeps a reference to the rows, so they have to outlive the model or at least its last use.
    TListRowsModel(const TListRows &rows, QObject *parent)
        : QAbstractListModel(parent)
        , rows_(rows)
    {
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A plain list has no rows below a row, so a valid parent gets 0.
        return parent.isValid() ? 0 : static_cast<int>(rows_.Count());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Rows out of range and roles other than the text get an empty value, which leaves font
        // and colours to the view.
        if (!index.isValid() || index.row() >= rowCount()
            || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return rows_.Text(static_cast<std::size_t>(index.row()));
    }
    // Each runs a change of the rows, telling the views about it.
    template <class F> void Reset(F change)
    {
        // Qt needs the change enclosed between the begin and end calls; views drop their current
        // row on a reset, so the caller has to select one again.
        beginResetModel();
        change();
        endResetModel();
    }
    template <class F> void Remove(int row, F change)
    {
        // Announces exactly one row, so `change` must erase that row and no other.
        beginRemoveRows(QModelIndex(), row, row);
        change();
        endRemoveRows();
    }
    // Adds a row for `bytes` at its place; returns that row.
    int Add(TListRows &rows, std::string_view bytes)
    {
        // The place of the new row is worked out inside Insert, yet Qt has to be told of it before
        // the row count grows. The callback passes the place on at that point.
        const std::size_t row = rows.Insert(bytes, [this](std::size_t at) {
            beginInsertRows(QModelIndex(), static_cast<int>(at), static_cast<int>(at));
        });
        endInsertRows();
        return static_cast<int>(row);
    }

private:
    const TListRows &rows_;
};

TEditFieldsForm *EditFieldsForm = nullptr;

namespace {

const char *const ListFontFamily = "MS Sans Serif";

// Deletes one media file of the dictionary; never the folder itself, never reported.
void DeleteMediaFile(const TDictionary &dictionary, const TShortString &name)
{
    // An entry without a file has an empty name, and without an open dictionary there is no folder
    // to look in; both end here with nothing deleted.
    if (name.Empty() || dictionary.DictName.empty())
        return;
    const std::string path = MediaFilePath(dictionary, name, true);
    if (!path.empty())
        DeleteFileQuietly(path);
}

// Handles the events already waiting, pending repaints among them, before the caller goes on with
// its work.
void LetEventsRun() { QCoreApplication::processEvents(); }

} // namespace

// The session must have its Messages set, since the pointer is dereferenced here. The rows are
// tied to the dictionary's Properties, so they follow its settings rather than a copy.
TEditFieldsForm::TEditFieldsForm(TSession &session, QWidget *parent)
    : QDialog(parent)
    , messages_(*session.Messages)
    , dictionary_(session.Dictionary)
    , options_(session.Options)
    , ui(new Ui::TEditFieldsForm)
    , rows_(session.Dictionary.Properties)
{
    ui->setupUi(this);
    setWindowFlags(
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    // Labels take the size of their text, in the font their style gives them.
    ui->Label2->adjustSize();
    ui->Label5->adjustSize();

    popup_ = new QMenu(this);
    popup_->setObjectName("PopupMenu1");
    // Pop-up items run the same slots as the buttons, so a change to a button's command reaches
    // the menu as well.
    auto addItem = [this](const char *name, const char *caption, void (TEditFieldsForm::*slot)()) {
        QAction *item = popup_->addAction(caption);
        item->setObjectName(name);
        connect(item, &QAction::triggered, this, Guarded(messages_, this, slot));
        return item;
    };
    auto addSeparator = [this](const char *name) { popup_->addSeparator()->setObjectName(name); };
    ChangeWOrd1 = addItem("ChangeWOrd1", "Change Word", &TEditFieldsForm::Button7Click);
    ChangeMeaning1 = addItem("ChangeMeaning1", "Change Meaning", &TEditFieldsForm::Button8Click);
    DELETE1 = addItem("DELETE1", "DELETE", &TEditFieldsForm::Button6Click);
    addSeparator("N1");
    DeleteWav1 = addItem("DeleteWav1", "Delete Wav", &TEditFieldsForm::Button2Click);
    RecordWav1 = addItem("RecordWav1", "Record Wav", &TEditFieldsForm::Button3Click);
    PlayWav1 = addItem("PlayWav1", "Play Wav", &TEditFieldsForm::SpeedButton1Click);
    addSeparator("N2");
    DeleteBMP1 = addItem("DeleteBMP1", "Delete BMP", &TEditFieldsForm::Button4Click);
    AssignBMP1 = addItem("AssignBMP1", "Assign BMP", &TEditFieldsForm::Button5Click);

    // The list shows the rows as they are: nothing is copied into item objects.
    items_ = new TListRowsModel(rows_, this);
    // Has to come before the connection below: setModel gives the view a new selection model, and
    // a connection to the earlier one would hear nothing.
    ui->ListBox1->setModel(items_);
    // The view itself must still hear of every change (to scroll and repaint); only the
    // editor's own changes of the list do not count as a click.
    connect(
        ui->ListBox1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this]() {
            if (!quiet_)
                RunGuarded(messages_, [this]() { ListBox1Click(); });
        });
    connect(
        ui->ListBox1, &QWidget::customContextMenuRequested, this, &TEditFieldsForm::ShowListPopup);
    // The right button opens the pop-up only; it must not move the selection.
    ui->ListBox1->viewport()->installEventFilter(this);
    // The filter catches typing in the two text fields, which only show the entry, and answers it
    // with a message.
    ui->Memo1->installEventFilter(this);
    ui->Memo2->installEventFilter(this);

    connect(ui->Button1, &QPushButton::clicked, this,
        Guarded(messages_, this, &TEditFieldsForm::Button1Click));
    connect(ui->Button2, &QPushButton::clicked, this,
        Guarded(messages_, this, &TEditFieldsForm::Button2Click));
    connect(ui->Button3, &QPushButton::clicked, this,
        Guarded(messages_, this, &TEditFieldsForm::Button3Click));
    connect(ui->SpeakButton, &QPushButton::clicked, this,
        Guarded(messages_, this, &TEditFieldsForm::SpeakButtonClick));
    connect(ui->Button4, &QPushButton::clicked, this,
        Guarded(messages_, this, &TEditFieldsForm::Button4Click));
    connect(ui->Button5, &QPushButton::clicked, this,
        Guarded(messages_, this, &TEditFieldsForm::Button5Click));
    connect(ui->Button6, &QPushButton::clicked, this,
        Guarded(messages_, this, &TEditFieldsForm::Button6Click));
    connect(ui->Button7, &QPushButton::clicked, this,
        Guarded(messages_, this, &TEditFieldsForm::Button7Click));
    connect(ui->Button8, &QPushButton::clicked, this,
        Guarded(messages_, this, &TEditFieldsForm::Button8Click));
    connect(ui->Button9, &QPushButton::clicked, this,
        Guarded(messages_, this, &TEditFieldsForm::Button9Click));
    connect(ui->SpeedButton1, &QToolButton::clicked, this,
        Guarded(messages_, this, &TEditFieldsForm::SpeedButton1Click));
}

TEditFieldsForm::~TEditFieldsForm()
{
    // The model reads the rows, which go before the form's children do.
    delete items_;
    // The global pointer is cleared only if it names this form, so destroying another instance
    // leaves it intact.
    if (EditFieldsForm == this)
        EditFieldsForm = nullptr;
}

// Picks the list's font size from the number of entries: 25 give 14 points, 26 give 13, 51 give 12
// and 76 give 11. After a deletion, more than 75 entries get 10 instead of 11.
void TEditFieldsForm::ApplyListFontRule(bool afterDelete)
{
    // 25 entries counts with the short lists, so the size depends on the count alone.
    int size = 14;
    if (editTermCount_ > 25)
        size = 13;
    if (editTermCount_ > 50)
        size = 12;
    if (editTermCount_ > 75)
        size = afterDelete ? 10 : 11;
    QFont font = ui->ListBox1->font();
    font.setFamily(ListFontFamily);
    font.setPointSize(size);
    ui->ListBox1->setFont(font);
}

// Rebuilds all rows from the dictionary's terms. No row is current afterwards, so callers select
// one and then show its entry.
void TEditFieldsForm::FillList()
{
    const QScopedValueRollback<bool> quiet(quiet_, true);
    // Only terms that came since the last filling are converted and keyed.
    items_->Reset([this] {
        // Fill pulls the terms through a callback, so no separate list of them is built here. Its
        // second argument is the number of terms, held at 0 or above because a negative count
        // would become a huge std::size_t.
        rows_.Fill(
            [this](const std::function<void(std::string_view)> &take) {
                dictionary_.TermList.ForEachTerm(
                    [&take](const TTermEntry &entry, std::int32_t) { take(entry.Term.View()); });
            },
            static_cast<std::size_t>(std::max(dictionary_.TermList.CountTerms(), 0)));
    });
    // Remembers which set of terms the rows stand for; FormActivate compares this number to decide
    // whether it can skip the filling.
    rowsVersion_ = dictionary_.TermList.TermSetVersion();
}

// Puts one term at its sorted place without a refill and returns its row. The dictionary itself
// isn't touched, and the caller brings rowsVersion_ up to date.
int TEditFieldsForm::InsertSorted(const TShortString &term)
{
    const QScopedValueRollback<bool> quiet(quiet_, true);
    return items_->Add(rows_, term.View());
}

// Moves the selection without running the click handler, so the caller has to call
// ShowSelectedEntry itself. A row outside the list is ignored, which lets the -1 of RowOf be
// passed in directly.
void TEditFieldsForm::SelectRow(int row)
{
    const QScopedValueRollback<bool> quiet(quiet_, true);
    if (row >= 0 && row < ListCount())
        ui->ListBox1->setCurrentIndex(items_->index(row));
}

int TEditFieldsForm::ListCount() const { return items_->rowCount(); }

QString TEditFieldsForm::ListItem(int row) const { return items_->index(row).data().toString(); }

// Gives -1 when no row is current, as after a reset of the model.
int TEditFieldsForm::SelectedRow() const
{
    const QModelIndex current = ui->ListBox1->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Finds the row by the term's stored bytes, not by its displayed text, and gives -1 if there is
// none.
int TEditFieldsForm::RowOf(const TShortString &term) const
{
    const std::optional<std::size_t> row = rows_.Find(term.View());
    return row ? static_cast<int>(*row) : -1;
}

void TEditFieldsForm::SetDictionaryLabel(const QString &text)
{
    ui->Label1->setText(text);
    // The label doesn't grow with its text by itself; without this a longer name would be cut off.
    ui->Label1->adjustSize();
}

// Prepares each showing: takes the count, brings font and rows up to date, and starts at the first
// entry with the focus on Button1.
void TEditFieldsForm::FormActivate()
{
    // editTermCount_ is read from the dictionary here and then kept by the deleting commands
    // themselves. The font rule and the label depend on it.
    editTermCount_ = dictionary_.TermList.CountTerms();
    ApplyListFontRule(false);
    // Sorting is the cost of opening: rows that still show the same terms the same way stay.
    if (rowsVersion_ != dictionary_.TermList.TermSetVersion() || !rows_.Current())
        FillList();
    const QString prefix = "Dictionary : " + QString::fromStdString(dictionary_.DictName) + ", ";
    SetDictionaryLabel(prefix
        + (editTermCount_ == 1 ? QString("one term") : QString::number(editTermCount_) + " terms"));
    // Selecting is quiet, so the entry appears through the ShowSelectedEntry call below and is
    // loaded once.
    SelectRow(0);
    ui->Memo1->clear();
    ui->Memo2->clear();
    ShowSelectedEntry();
    ui->Button1->setFocus();
}

// Brings the whole form in line with the selected row. Commands end with it because it reads the
// entry afresh from the dictionary: whatever a command left in editEntry_ without storing it is
// replaced here.
void TEditFieldsForm::ShowSelectedEntry()
{
    const bool empty = ListCount() == 0;
    if (empty) {
        ui->Memo1->clear();
        ui->Memo2->clear();
        // An empty working copy also makes PopupMenu1Popup disable its commands, since that method
        // judges by this entry alone.
        editEntry_ = TTermEntry {};
        for (QWidget *w : std::initializer_list<QWidget *> { ui->Button2, ui->SpeedButton1,
                 ui->Button4, ui->Button3, ui->Button5, ui->Button6, ui->Button7, ui->Button8,
                 ui->Button9, ui->Memo1, ui->Memo2, ui->SpeakButton })
            w->setEnabled(false);
        ui->Image2->ClearPicture();
        return;
    }

    // Falls back to the first row, so from here on the row is valid and can be cast to an unsigned
    // index.
    if (SelectedRow() < 0)
        SelectRow(0);
    const int row = SelectedRow();
    // Looks the entry up by the row's stored bytes. The displayed text is a conversion of them and
    // isn't used as the key.
    dictionary_.TermList.FindTerm(
        TShortString(rows_.Bytes(static_cast<std::size_t>(row))), editEntry_);
    ui->Memo1->setText(ShortToField(editEntry_.Term, dictionary_.Properties.Encoding));
    ui->Memo2->setText(ShortToField(editEntry_.Meaning, dictionary_.Properties.Encoding));
    // Setting the text leaves the cursor at its end; moving it back shows the beginning of a long
    // text.
    ui->Memo1->setCursorPosition(0);
    ui->Memo2->setCursorPosition(0);
    for (QWidget *w : std::initializer_list<QWidget *> { ui->Button6, ui->Button7, ui->Button8,
             ui->Button9, ui->Button3, ui->Button5, ui->Memo1, ui->Memo2, ui->SpeakButton })
        w->setEnabled(true);
    // Playing and deleting a sound depend on the name in the entry, not on whether the file
    // exists.
    const bool hasWav = !editEntry_.WavFile.Empty();
    ui->Button2->setEnabled(hasWav);
    ui->SpeedButton1->setEnabled(hasWav);
    if (editEntry_.BmpFile.Empty()) {
        ui->Image2->ClearPicture();
        ui->Button4->setEnabled(false);
    } else {
        // Enabled even if the picture can't be found or loaded, so that the entry's reference to
        // it can still be removed.
        ui->Button4->setEnabled(true);
        const std::string picture = MediaFilePath(dictionary_, editEntry_.BmpFile);
        try {
            // An empty path means that no file was found for the name; it clears the picture just
            // as a failed load does, so the previous entry's picture never stays on view.
            if (picture.empty())
                ui->Image2->ClearPicture();
            else
                LoadPicture(*ui->Image2, picture);
        } catch (const std::exception &) {
            ui->Image2->ClearPicture();
        }
    }
}

void TEditFieldsForm::ListBox1Click() { ShowSelectedEntry(); }

void TEditFieldsForm::Button1Click() { done(QDialog::Accepted); }

// Reached through keyPressEvent when no control took the key: Enter closes the editor like
// Button1.
void TEditFieldsForm::FormKeyPress(QChar key)
{
    if (key == QChar('\r'))
        Button1Click();
}

// Answers a typing attempt. The key itself is held back by eventFilter, so the field's text stays
// as it is.
void TEditFieldsForm::MemoKeyPress(QChar key)
{
    if (key != QChar('O'))
        messages_.ShowMessage("You can't edit from here!");
}

void TEditFieldsForm::Memo1KeyPress(QChar key) { MemoKeyPress(key); }
void TEditFieldsForm::Memo2KeyPress(QChar key) { MemoKeyPress(key); }

// Plays the selected entry's sound. A missing or unplayable file is passed over, and the steps
// after the try block run in either case.
void TEditFieldsForm::SpeedButton1Click()
{
    LetEventsRun();
    try {
        const std::string sound = MediaFilePath(dictionary_, editEntry_.WavFile);
        if (!sound.empty())
            PlayWave(sound);
    } catch (const std::exception &) {
        // A file that cannot be played shows nothing.
    }
    StopAllSound();
    ShowSelectedEntry();
}

// Replaces the entry's recording in steps: the old file and its name go first, then a free number
// is taken, and the name is kept only if recording left a file.
void TEditFieldsForm::Button3Click()
{
    LetEventsRun();
    if (!editEntry_.WavFile.Empty()) {
        DeleteMediaFile(dictionary_, editEntry_.WavFile);
        // The list must never name the file just deleted, even if the recording fails.
        editEntry_.WavFile.Clear();
        dictionary_.TermList.UpdateTerm(editEntry_);
    }
    // The name is built from the number alone: if 7 is free, it becomes "7.wav".
    const std::string name = std::to_string(NextFreeWavNumber(dictionary_)) + ".wav";
    // Set before recording because the check below looks for the file under the entry's name.
    editEntry_.WavFile = TShortString(name);
    LetEventsRun();
    RecordWave(JoinPath(dictionary_.Folder(), name), options_);
    // A recording that left no file behind must not claim a number another entry may get.
    if (!FileExists(MediaFilePath(dictionary_, editEntry_.WavFile)))
        editEntry_.WavFile.Clear();
    // Stores either the new name or the empty one, so the dictionary agrees with what is on disk.
    dictionary_.TermList.UpdateTerm(editEntry_);
    ShowSelectedEntry();
}

// Speaks the term into a new wave file and swaps it for the entry's old one. Unlike Button3Click,
// it leaves the old file alone until there is a replacement.
void TEditFieldsForm::SpeakButtonClick()
{
    if (editEntry_.Term.Empty())
        return;
    // The old recording goes only once the new one is whole.
    const std::optional<std::string> name
        = SpeakIntoNextWave(messages_, dictionary_, options_.WaveQuality, this,
            FromCodePage(editEntry_.Term.View(), dictionary_.Properties.Encoding));
    // No name means no new wave: the entry and its old file stay untouched.
    if (!name)
        return;
    // The entry's own name, even of a missing file, kept its number: the new one differs.
    if (editEntry_.WavFile.Str() != *name)
        DeleteMediaFile(dictionary_, editEntry_.WavFile);
    // The name enters the entry only after the old file is gone, as the deletion above still needs
    // the old name.
    editEntry_.WavFile = TShortString(*name);
    dictionary_.TermList.UpdateTerm(editEntry_);
    ShowSelectedEntry();
}

// Deletes the sound file, then clears its name in the entry. The order matters, since the name is
// what leads to the file.
void TEditFieldsForm::Button2Click()
{
    DeleteMediaFile(dictionary_, editEntry_.WavFile);
    editEntry_.WavFile.Clear();
    dictionary_.TermList.UpdateTerm(editEntry_);
    ShowSelectedEntry();
}

// Does for the picture what Button2Click does for the sound; ShowSelectedEntry then clears the
// view and disables the button.
void TEditFieldsForm::Button4Click()
{
    DeleteMediaFile(dictionary_, editEntry_.BmpFile);
    editEntry_.BmpFile.Clear();
    dictionary_.TermList.UpdateTerm(editEntry_);
    ShowSelectedEntry();
}

void TEditFieldsForm::Button5Click()
{
    LetEventsRun();
    // Gives nothing if the user cancels, and the entry then keeps its picture.
    const std::optional<std::string> chosen = messages_.OpenFile(
        std::string("BMP Files|*.Bmp|") + OtherPicturesFilter, "", dictionary_.AppDir);
    if (chosen) {
        try {
            // If AssignPicture throws, the assignment doesn't happen and BmpFile keeps its old
            // name. Errors other than TMediaError aren't caught here and leave the method before
            // the entry is stored.
            editEntry_.BmpFile = TShortString(AssignPicture(
                dictionary_, *ui->Image2, *chosen, editEntry_.BmpFile, StoreMediaConverting));
        } catch (const TMediaError &error) {
            // The entry keeps the picture it had; the user learns why the file was not taken.
            messages_.ShowMessage(Sentence(error));
        }
    }
    dictionary_.TermList.UpdateTerm(editEntry_);
    ShowSelectedEntry();
}

void TEditFieldsForm::RemoveDictionaryFolder()
{
    // Without an open dictionary the folder would be the base directory itself.
    if (dictionary_.DictName.empty())
        return;
    // Closing comes last because the two steps before it still need the dictionary's name and
    // folder. If one of them throws, the dictionary isn't closed here.
    EmptyDictFolder(dictionary_);
    RemoveDictFolder(dictionary_.AppDir, dictionary_.DictName);
    CloseDictionary(dictionary_);
}

// Deletes the selected entry with its media files, its row and its number. When it was the last
// entry, the dictionary's folder is removed too. The term is cleared from editEntry_ partway, so
// steps that need it have to stay above that point.
void TEditFieldsForm::Button6Click()
{
    if (!messages_.Confirm("Really delete?"))
        return;
    if (!editEntry_.BmpFile.Empty()) {
        DeleteMediaFile(dictionary_, editEntry_.BmpFile);
        editEntry_.BmpFile.Clear();
    }
    if (!editEntry_.WavFile.Empty()) {
        DeleteMediaFile(dictionary_, editEntry_.WavFile);
        editEntry_.WavFile.Clear();
    }
    // The number has to be read while the entry is still in the list; CloseEntryNoGap needs it
    // after the deletion.
    const std::int32_t entryNo = dictionary_.TermList.GetEntryNo(editEntry_.Term);
    dictionary_.TermList.DeleteTerm(editEntry_);
    // The history is optional and lies in the dictionary's folder, so it needs both a log and an
    // open dictionary.
    if (historyLog_ && !dictionary_.DictName.empty())
        historyLog_->AppendForget(dictionary_.Folder(), editEntry_.Term.Str());
    // The list without the deleted entry's row is the list refilled, without sorting it again.
    const int row = RowOf(editEntry_.Term);
    // Keeps the term alone for the check below, because editEntry_.Term is cleared on the next
    // lines.
    TTermEntry gone;
    gone.Term = editEntry_.Term;
    editEntry_.Term.Clear();
    dictionary_.TermList.CloseEntryNoGap(entryNo);
    --editTermCount_;
    ApplyListFontRule(false);
    // Erasing one row is right only if the row was found and the dictionary no longer holds the
    // term. Otherwise the rows are rebuilt from what the dictionary does hold.
    if (row >= 0 && !dictionary_.TermList.TermExists(gone)) {
        const QScopedValueRollback<bool> quiet(quiet_, true);
        items_->Remove(row, [this, row] { rows_.Erase(static_cast<std::size_t>(row)); });
        rowsVersion_ = dictionary_.TermList.TermSetVersion();
    } else {
        FillList();
    }

    // Shared by the normal end and the failing one. It applies the after-delete font rule last:
    // with 80 entries left, the size set above is 11 and becomes 10 here.
    auto finish = [this]() {
        ApplyListFontRule(true);
        SelectRow(0);
        ShowSelectedEntry();
    };
    const QString prefix = "Dictionary : " + QString::fromStdString(dictionary_.DictName) + ", ";
    // Without entries the dictionary isn't kept: its label is emptied and its folder removed.
    if (editTermCount_ == 0) {
        SetDictionaryLabel(QString());
        try {
            RemoveDictionaryFolder();
        } catch (...) {
            // The command ends here, but the editor must not keep offering the deleted entry.
            finish();
            throw;
        }
    } else if (editTermCount_ == 1) {
        SetDictionaryLabel(prefix + "One Term");
    } else {
        SetDictionaryLabel(prefix + QString::number(editTermCount_) + " Terms");
    }
    finish();
}

// Deletes the whole dictionary: its record file, its terms with their media, the rows and at last
// the folder. Nothing happens unless the user confirms.
void TEditFieldsForm::Button9Click()
{
    if (!messages_.Confirm("Really delete ALL DICTIONARY??"))
        return;
    // FindFileNoCase finds the record in whatever letter case its name was written; if there is
    // none, the step is skipped.
    if (!dictionary_.DictName.empty())
        if (auto record = FindFileNoCase(dictionary_.Folder(), "Dict.Dat"))
            DeleteFileQuietly(*record);
    DeleteAllTermsWithMedia(dictionary_);
    editTermCount_ = 0;
    {
        const QScopedValueRollback<bool> quiet(quiet_, true);
        items_->Reset([this] { rows_.Clear(); });
        // Marks the empty rows as current for the emptied dictionary, so the next showing doesn't
        // take them for an older set of terms.
        rowsVersion_ = dictionary_.TermList.TermSetVersion();
    }
    ApplyListFontRule(false);
    SetDictionaryLabel(QString());
    try {
        RemoveDictionaryFolder();
    } catch (...) {
        // The rows are already empty, so the form shows its empty state before the error goes on
        // to the caller.
        ShowSelectedEntry();
        throw;
    }
    ShowSelectedEntry();
}

// Asks for a new term (`word` true) or meaning and gives nothing if the user cancels or leaves the
// text empty. Changesss must have been created before. It gets a pointer to editEntry_, which it
// may re-encode while it's open.
std::optional<TShortString> TEditFieldsForm::AskChangedText(bool word)
{
    Changesss->SetChangingWord(word);
    Changesss->SetEntry(editEntry_);
    const TTextEncoding encoding = dictionary_.Properties.Encoding;
    std::optional<TShortString> text = Changesss->AskText();
    // The dialog can switch the dictionary to UTF-8 even if no text comes back, so this check
    // doesn't depend on `text`.
    if (dictionary_.Properties.Encoding != encoding)
        RefillAfterSwitch();
    return text;
}

// Renames the selected entry by deleting it and inserting a copy under the new term. The copy
// keeps meaning, sound, picture and entry number.
void TEditFieldsForm::Button7Click()
{
    if (const std::optional<TShortString> text = AskChangedText(true)) {
        // A copy is changed so that editEntry_ still holds the old term, which is needed to delete
        // the entry, log the rename and find the old row.
        TTermEntry renamed = editEntry_;
        renamed.Term = *text;
        if (dictionary_.TermList.TermExists(renamed)) {
            messages_.ShowMessage("That word already exists!");
        } else {
            // Read before the deletion, so that the renamed entry can take the same number: entry
            // 5 is still entry 5 afterwards.
            const std::int32_t entryNo = dictionary_.TermList.GetEntryNo(editEntry_.Term);
            dictionary_.TermList.DeleteTerm(editEntry_);
            dictionary_.TermList.InsertTerm(renamed, entryNo);
            if (historyLog_ && !dictionary_.DictName.empty())
                historyLog_->AppendRename(
                    dictionary_.Folder(), editEntry_.Term.Str(), renamed.Term.Str());
            // Same result as refilling the list, without re-sorting all of it.
            const int oldRow = RowOf(editEntry_.Term);
            if (oldRow >= 0) {
                const QScopedValueRollback<bool> quiet(quiet_, true);
                items_->Remove(
                    oldRow, [this, oldRow] { rows_.Erase(static_cast<std::size_t>(oldRow)); });
            }
            // The old row is gone by now, so the returned row is the final one. Selecting it makes
            // ShowSelectedEntry load the renamed entry.
            SelectRow(InsertSorted(renamed.Term));
            // Both changes to the terms are already in the rows, so the next showing needs no
            // refill on their account.
            rowsVersion_ = dictionary_.TermList.TermSetVersion();
        }
    }
    ShowSelectedEntry();
}

// Changes the meaning only. The term stays the same, so the rows and their order need no update.
void TEditFieldsForm::Button8Click()
{
    if (const std::optional<TShortString> text = AskChangedText(false)) {
        TTermEntry changed = editEntry_;
        changed.Meaning = *text;
        if (dictionary_.TermList.MeaningUsedElsewhere(changed))
            messages_.ShowMessage("That meaning already exists!");
        else
            dictionary_.TermList.UpdateTerm(changed);
    }
    ShowSelectedEntry();
}

void TEditFieldsForm::RefillAfterSwitch()
{
    // Every row's bytes changed with the dictionary's encoding; editEntry_ was re-encoded alike.
    FillList();
    // The refill dropped the selection. Finding the row by term brings back the same entry, even
    // if the new encoding sorts it elsewhere.
    SelectRow(RowOf(editEntry_.Term));
}

// Sets the pop-up's items by the same conditions as the buttons: an empty term means that no entry
// is shown, and the sound and picture items follow the file names.
void TEditFieldsForm::PopupMenu1Popup()
{
    const bool shown = !editEntry_.Term.Empty();
    for (QAction *item : { ChangeWOrd1, ChangeMeaning1, DELETE1, RecordWav1, AssignBMP1 })
        item->setEnabled(shown);
    const bool hasWav = !editEntry_.WavFile.Empty();
    DeleteWav1->setEnabled(hasWav);
    PlayWav1->setEnabled(hasWav);
    DeleteBMP1->setEnabled(!editEntry_.BmpFile.Empty());
}

void TEditFieldsForm::ShowListPopup(const QPoint &pos)
{
    // The items are set before the menu appears, since the entry may have changed since it was
    // last open.
    RunGuarded(messages_, [this]() { PopupMenu1Popup(); });
    // The position comes relative to the list's viewport, while popup() expects screen
    // coordinates.
    popup_->popup(ui->ListBox1->viewport()->mapToGlobal(pos));
}

void TEditFieldsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, as on restoring a minimised window.
    // Skipping it keeps the user's selected entry, which FormActivate would reset to the first.
    if (event->spontaneous())
        return;
    // Looked up at the first showing, not while the program starts.
    if (ui->SpeedButton1->icon().isNull())
        ui->SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    CentreOnScreen(*this);
    RunGuarded(messages_, [this]() { FormActivate(); });
}

void TEditFieldsForm::keyPressEvent(QKeyEvent *event)
{
    // Reached only by keys that no control takes; Escape does not close the editor.
    if (IsEnterKey(event))
        RunGuarded(messages_, [this]() { FormKeyPress(QChar('\r')); });
    // Accepting each key without passing it to QDialog is what keeps Escape from closing the form.
    event->accept();
}

// Filters two kinds of events: right-button clicks on the list, and typing in the two text fields.
// Returning true stops an event before the control sees it.
bool TEditFieldsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->ListBox1->viewport()) {
        const QEvent::Type t = event->type();
        if ((t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease
                || t == QEvent::MouseButtonDblClick)
            && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
            return true;
        return QDialog::eventFilter(watched, event);
    }
    if ((watched == ui->Memo1 || watched == ui->Memo2) && event->type() == QEvent::KeyPress) {
        // Only keys that type a character count: printable ones, Enter and Backspace. Arrows,
        // Tab and shortcuts such as copy keep working.
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Keys such as the arrows carry no text and go on to the field, so the cursor can still be
        // moved.
        if (!text.isEmpty()) {
            const QChar key = text.front();
            if (key.isPrint() || key == QChar('\r') || key == QChar('\b')) {
                if (watched == ui->Memo1)
                    RunGuarded(messages_, [this, key]() { Memo1KeyPress(key); });
                else
                    RunGuarded(messages_, [this, key]() { Memo2KeyPress(key); });
                // Swallows the key after the message, so that neither the field nor keyPressEvent
                // gets it; Enter in these fields therefore doesn't close the editor.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
