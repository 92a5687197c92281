#include "core/AsciiText.h"
#include "core/DictFiles.h"
#include "core/DictProperties.h"
#include "core/Errors.h"
#include "dialogs/FieldText.h"
#include "dialogs/SpeakProgress.h"
#include "exchange/MediaConvert.h"
#include "media/LoadPicture.h"
#include "app/Mainunit.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "media/RecordingSteps.h"
#include "core/Settings.h"
#include "core/TermList.h"
#include "media/WaveHeaderTemplate.h"
#include "ui_Mainunit.h"
#include <QCoreApplication>
#include <QLabel>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

std::string PendingPath(const TDictionary &dictionary, const std::string &name)
{
    return JoinPath(dictionary.Folder(), name);
}

void DeletePending(const TDictionary &dictionary, std::string &name)
{
    if (!name.empty())
        DeleteFileQuietly(PendingPath(dictionary, name));
    name.clear();
}

} // namespace

void TMainThing::ToggleEntryMode()
{
    ui->Image1->move(372, 28);
    FlipVisible(ui->PleaseEnterLabel);
    FlipModeMenuItems();
    FlipVisibleEnabled(ui->BMPENTERbutton);
    ui->Image1->ClearPicture();
    FlipVisible(ui->WordEnterLabel);
    FlipVisibleEnabled(ui->WordEdit);
    ui->WordEdit->clear();
    if (session_.Options.UseWave)
        FlipEnabled(ui->recordEnter);
    FlipVisible(ui->recordEnter);
    FlipVisibleEnabled(ui->speakEnter);
    FlipVisible(ui->MeanLabel);
    FlipVisibleEnabled(ui->MeanEdit);
    ui->MeanEdit->clear();
    FlipVisibleEnabled(ui->EnterNewOK);
    FlipVisibleEnabled(ui->EnterNewCancel);
}

void TMainThing::NewButClick()
{
    if (session_.Dictionary.DictName.empty()) {
        session_.Messages->ShowMessage("No dictionary! Use File|New or File|Load to use one!");
        return;
    }
    ShowIdleButtons(false);
    newWavName_.clear();
    newBmpName_.clear();
    StatusPanel0()->setText("Please enter new term & definition...");
    ToggleEntryMode();
    ui->WordEdit->setFocus();
}

void TMainThing::EnterNewOKClick()
{
    StatusPanel0()->setText("Okay. Whadd'ye want to do next?");

    // Text the dictionary cannot hold is refused before anything is judged or stored.
    const TTextEncoding encoding = session_.Dictionary.Properties.Encoding;
    std::optional<TShortString> term
        = FieldToShortOrSwitch(*session_.Messages, session_.Dictionary, *ui->WordEdit);
    if (!term)
        return;
    const std::optional<TShortString> meaning
        = FieldToShortOrSwitch(*session_.Messages, session_.Dictionary, *ui->MeanEdit);
    if (!meaning)
        return;
    // The meaning may have switched the dictionary to UTF-8: the term is taken again in it.
    if (session_.Dictionary.Properties.Encoding != encoding)
        term = FieldToShortOrSwitch(*session_.Messages, session_.Dictionary, *ui->WordEdit);
    if (!term)
        return;
    TTermEntry entry;
    entry.Term = *term;
    entry.Meaning = *meaning;
    TrimTrailingBlanks(entry.Term);
    TrimTrailingBlanks(entry.Meaning);
    ui->WordEdit->setText(ShortToField(entry.Term, session_.Dictionary.Properties.Encoding));
    ui->MeanEdit->setText(ShortToField(entry.Meaning, session_.Dictionary.Properties.Encoding));

    if (!entry.Term.Empty() && !entry.Meaning.Empty()) {
        if (session_.Dictionary.TermList.TermExists(entry)) {
            StatusPanel0()->setText(ShortMessage(
                "There's already a term ", entry.Term, session_.Dictionary.Properties.Encoding));
            return;
        }
        if (session_.Dictionary.TermList.MeaningExists(entry)) {
            StatusPanel0()->setText(ShortMessage("There's already a definition ", entry.Meaning,
                session_.Dictionary.Properties.Encoding));
            return;
        }
        entry.WavFile = TShortString(newWavName_);
        entry.BmpFile = TShortString(newBmpName_);
        // From here the files belong to the stored entry: a later Cancel must not delete them,
        // even when the save below fails and the window stays in entry mode.
        newWavName_.clear();
        newBmpName_.clear();
        session_.Dictionary.TermList.InsertTerm(
            entry, session_.Dictionary.TermList.CountTerms() + 1);
        ShowDictionaryStatus();
        SaveDataFile(session_.Dictionary);
        ToggleEntryMode();
        ShowIdleButtons(true);
        ui->NewBut->setFocus();
        return;
    }
    if (!entry.Term.Empty()) {
        StatusPanel0()->setText(session_.Dictionary.TermList.TermExists(entry)
                ? "Hey, you should enter a definition."
                : "Hey, you should enter a definition!");
        ui->MeanEdit->setFocus();
        return;
    }
    StatusPanel0()->setText("Hey, you should enter a term!");
    ui->WordEdit->setFocus();
}

void TMainThing::EnterNewCancelClick()
{
    StatusPanel0()->setText("Okay. Whadd'ye want to do next?");
    ShowDictionaryStatus();
    DeletePending(session_.Dictionary, newWavName_);
    DeletePending(session_.Dictionary, newBmpName_);
    ShowIdleButtons(true);
    ToggleEntryMode();
}

void TMainThing::recordEnterClick()
{
    // The earlier recording goes first, so that its number is free again.
    DeletePending(session_.Dictionary, newWavName_);
    newWavName_ = std::to_string(NextFreeWavNumber(session_.Dictionary)) + ".wav";
    RecordWave(PendingPath(session_.Dictionary, newWavName_), session_.Options);
    // A recording that left no file at all must not be named by the entry.
    if (!FileExists(PendingPath(session_.Dictionary, newWavName_)))
        newWavName_.clear();
    StatusPanel0()->setText("WAV recorded... ");
    ui->EnterNewOK->setFocus();
}

void TMainThing::speakEnterClick()
{
    std::string text = ui->WordEdit->text().toStdString();
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (text.empty()) {
        StatusPanel0()->setText("Hey, you should enter a term!");
        ui->WordEdit->setFocus();
        return;
    }
    const std::optional<std::string> spoken = SpeakIntoNextWave(
        *session_.Messages, session_.Dictionary, session_.Options.WaveQuality, this, text, [this] {
            // The earlier recording goes first, so that its number is free again.
            DeletePending(session_.Dictionary, newWavName_);
            StatusPanel0()->setText("Speaking... ");
        });
    if (!spoken)
        return;
    newWavName_ = *spoken;
    StatusPanel0()->setText("WAV spoken... ");
    ui->EnterNewOK->setFocus();
}

void TMainThing::BMPENTERbuttonClick()
{
    const QString hint = ui->BMPENTERbutton->toolTip();
    ui->BMPENTERbutton->setToolTip(QString());
    struct THintBack {
        QWidget *button;
        QString hint;
        ~THintBack() { button->setToolTip(hint); }
    } hintBack { ui->BMPENTERbutton, hint };

    QCoreApplication::processEvents();

    const std::optional<std::string> chosen = session_.Messages->OpenFile(
        std::string("BMP Files|*.bmp|") + OtherPicturesFilter, "bmp", session_.AppDir);
    // Cancelled: an attached picture stays attached, with its file and its preview.
    if (chosen) {
        try {
            newBmpName_ = AssignPicture(session_.Dictionary, *ui->Image1, *chosen,
                TShortString(newBmpName_), StoreMediaConverting);
        } catch (const TMediaError &error) {
            // Not a picture we can show: nothing stays attached, and no unnamed copy is left.
            ui->Image1->ClearPicture();
            DeletePending(session_.Dictionary, newBmpName_);
            // A bitmap that fails says nothing, as it always did; another kind of picture was
            // chosen as one the program converts, so the user learns why it was not.
            if (AsciiLower(std::filesystem::path(*chosen).extension().string()) != ".bmp"
                && FileExists(*chosen))
                session_.Messages->ShowMessage(Sentence(error));
        }
    }
    ui->EnterNewOK->setFocus();
}
