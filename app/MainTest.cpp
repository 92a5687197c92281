#include "core/DictFiles.h"
#include "core/Errors.h"
#include "dialogs/FieldText.h"
#include "core/TextCodec.h"
#include "media/LoadPicture.h"
#include "app/Mainunit.h"
#include "dialogs/ControlRules.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "media/PlayWave.h"
#include "core/Settings.h"
#include "core/TermList.h"
#include "ui_Mainunit.h"
#include <QLabel>
#include <exception>
#include <filesystem>
#include <string>

void TMainThing::ShowTestProgress()
{
    StatusPanel1()->setText(QString::fromStdString(dictation_.Progress()));
}

bool TMainThing::IsTestComplete() const { return dictation_.IsComplete(); }

void TMainThing::ToggleTestMode()
{
    ClearAskedFlags();
    ui->Image1->move(352, 136);
    ui->Image1->ClearPicture();
    FlipVisible(ui->PleaseDictLabel);
    FlipVisibleEnabled(ui->Memo1);
    ui->Memo1->clear();
    FlipModeMenuItems();
    FlipVisible(ui->DoesMeanDictLabel);
    if (UseWave)
        FlipVisibleEnabled(ui->PlayBut);
    FlipVisibleEnabled(ui->MeaningDictEdit);
    ui->MeaningDictEdit->clear();
    ui->Image1->ClearPicture();
    FlipVisibleEnabled(ui->DictOK);
    FlipVisibleEnabled(ui->DictCancel);
    if (dictation_.Rules().Guesses == -1)
        FlipVisibleEnabled(ui->giveup);
}

void TMainThing::DictButClick()
{
    if (DictName.empty()) {
        Messages().ShowMessage("No dictionary! use File|New or File|Load to use one!");
        return;
    }
    if (CountTerms() == 0) {
        StatusPanel0()->setText("The dictionary is empty!");
        return;
    }
    StatusPanel0()->setText("Okay, Quizzle.go on, don't be shy!");
    ShowIdleButtons(false);

    dictation_.Start(TDictationRules::FromSettings(), CountTerms());

    ShowTestProgress();
    ToggleTestMode();
    AskNextTerm();
}

void TMainThing::AskNextTerm()
{
    ShowTestProgress();
    dictation_.AskNext();

    if (!CurrentTerm.BmpFile.Empty()) {
        try {
            const std::string picture = MediaFilePath(CurrentTerm.BmpFile);
            if (picture.empty())
                throw TMediaError("Cannot load the picture \""
                    + FromCodePage(CurrentTerm.BmpFile.View())
                    + "\": it is no file of the dictionary's folder");
            LoadPicture(*ui->Image1, picture);
        } catch (const TAppError &e) {
            // The question stands without its picture; the user learns why and goes on.
            ui->Image1->ClearPicture();
            ReportError(e);
        }
    } else {
        ui->Image1->ClearPicture();
    }
    // Set, not flipped, per question; the end of a test leaves it disabled again for idle mode.
    ui->PlayBut->setEnabled(!CurrentTerm.WavFile.Empty());
    ShowTextWhole(*ui->Memo1, ShortToField(CurrentTerm.Meaning), 250);
    ui->MeaningDictEdit->clear();
    ui->MeaningDictEdit->setFocus();
}

void TMainThing::PlayButClick()
{
    StatusPanel0()->setText("PLAYING WAV... ");
    try {
        PlayWave(MediaFilePath(CurrentTerm.WavFile));
    } catch (const std::exception &) {
        StopAllSound();
    }
    StatusPanel0()->setText("Done! ");
}

void TMainThing::DictOKClick()
{
    // Text the dictionary cannot hold is not a try: the user retypes it.
    const std::optional<TShortString> answer = FieldToShortOrRefuse(*ui->MeaningDictEdit);
    if (!answer)
        return;
    const TVerdict verdict = dictation_.Judge(*answer);
    ui->MeaningDictEdit->setText(ShortToField(verdict.Answer));
    ShowVerdict(verdict);
}

void TMainThing::giveupClick() { ShowVerdict(dictation_.GiveUp()); }

void TMainThing::ShowVerdict(const TVerdict &verdict)
{
    StatusPanel0()->setText(QString::fromStdString(verdict.Status));
    if (!verdict.Box.empty())
        Messages().ShowMessage(verdict.Box);
    switch (verdict.After) {
    case TVerdict::TAfter::Stay:
        // The same question stays; the focus is not moved.
        ui->MeaningDictEdit->clear();
        break;
    case TVerdict::TAfter::NextQuestion:
        AskNextTerm();
        break;
    case TVerdict::TAfter::EndTest:
        // The give-up button, there only with unlimited tries, leaves with the test mode.
        EndTest();
        break;
    }
}

void TMainThing::EndTest()
{
    ShowTestProgress();
    if (GiveGrade)
        Messages().ShowMessage(dictation_.ScoreMessage());
    ToggleTestMode();
    ui->PlayBut->setEnabled(false);
    ShowIdleButtons(true);
    StatusPanel0()->setText(
        GiveGrade ? QString::fromStdString(dictation_.ScoreStatus()) : QString());
    ShowDictionaryStatus();
}

void TMainThing::DictCancelClick()
{
    ShowTestProgress();
    if (GiveGrade)
        Messages().ShowMessage(dictation_.ScoreMessage());
    ToggleTestMode();
    ui->PlayBut->setEnabled(false);
    ShowDictionaryStatus();
    StatusPanel0()->setText("Okay. DicTation stopped.");
    ui->giveup->setHidden(true);
    ui->giveup->setEnabled(false);
    ShowIdleButtons(true);
}
