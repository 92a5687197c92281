#include "core/DictFiles.h"
#include "core/Errors.h"
#include "app/FieldText.h"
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

namespace {

// The settings as this test runs them. A hand-edited options file can hold values the options
// dialog never makes; those run as a missing key would, so that a test always asks something,
// always ends, and the settings themselves stay as the user wrote them.
struct TTestRules {
    std::int32_t Guesses = -1;
    std::int32_t Terms = -1;
    std::int32_t Order = 2;
};
TTestRules Rules;

TTestRules RulesFromSettings()
{
    TTestRules r;
    if (NumberOfGuesses == -1 || (NumberOfGuesses >= 1 && NumberOfGuesses <= 3))
        r.Guesses = NumberOfGuesses;
    if (NumberOfTerms == -1 || NumberOfTerms >= 1)
        r.Terms = NumberOfTerms;
    if (DictationOrder >= 1 && DictationOrder <= 3)
        r.Order = DictationOrder;
    return r;
}

QString Score()
{
    return QString("Okay! you got right %1 out of %2").arg(RightCount).arg(AskedCount);
}

} // namespace

void TMainThing::ShowTestProgress()
{
    StatusPanel1()->setText(QString("So far: %1(%2)").arg(AskedCount).arg(TermsToAsk));
}

bool TMainThing::IsTestComplete() const
{
    return AskedCount >= TermsToAsk && (Rules.Terms == -1 || Rules.Terms > 0);
}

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
    if (Rules.Guesses == -1)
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
    ui->NewBut->setEnabled(false);
    ui->NewBut->setHidden(true);
    ui->DictBut->setEnabled(false);
    ui->DictBut->setHidden(true);

    Rules = RulesFromSettings();
    AskedCount = 0;
    TermsToAsk = Rules.Terms == -1 ? CountTerms() : Rules.Terms;
    if (CountTerms() < TermsToAsk)
        TermsToAsk = CountTerms();
    RightCount = 0;
    TryCount = 0;

    ShowTestProgress();
    ToggleTestMode();
    AskNextTerm();
}

void TMainThing::AskNextTerm()
{
    ShowTestProgress();
    ++AskedCount;
    TTermEntry picked = CurrentTerm;
    switch (Rules.Order) {
    case 1:
        PickRandomTerm(picked);
        break;
    case 3:
        GetTermByEntryNo(AskedCount, picked);
        break;
    default:
        GetTermAt(AskedCount, picked);
        break;
    }
    CurrentTerm = picked;
    TryCount = 0;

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
    TShortString answer;
    try {
        answer = FieldToShort(ui->MeaningDictEdit->text());
    } catch (const TTextError &e) {
        // Not a try: the user retypes what the dictionary can hold.
        Messages().ShowMessage(std::string(e.what()) + ".");
        ui->MeaningDictEdit->setFocus();
        return;
    }
    TrimTrailingBlanks(answer);
    ui->MeaningDictEdit->setText(ShortToField(answer));

    const bool right = CaseSensitive
        ? answer == CurrentTerm.Term
        : LowerCodePage(answer.View()) == LowerCodePage(CurrentTerm.Term.View());
    if (right) {
        StatusPanel0()->setText("Hey! that was true! whaddye know?");
        ++RightCount;
        if (IsTestComplete())
            EndTest();
        else
            AskNextTerm();
        return;
    }
    if (Rules.Guesses == -1 || Rules.Guesses > TryCount + 1) {
        if (Rules.Guesses == -1)
            StatusPanel0()->setText(QString("That wasn't right...try number %1").arg(TryCount + 1));
        else
            StatusPanel0()->setText(
                QString("Oops.Try again (%1)").arg(Rules.Guesses - TryCount - 1));
        ++TryCount;
        ui->MeaningDictEdit->clear();
        return;
    }
    StatusPanel0()->setText(ShortMessage("Oops...The correct term was ", CurrentTerm.Term));
    Messages().ShowMessage(ShortMessage("The correct term was ", CurrentTerm.Term).toStdString());
    if (IsTestComplete()) {
        ui->giveup->setHidden(true);
        ui->giveup->setEnabled(false);
        EndTest();
    } else {
        AskNextTerm();
    }
}

void TMainThing::giveupClick()
{
    StatusPanel0()->setText(ShortMessage("Oops...The correct term was ", CurrentTerm.Term));
    Messages().ShowMessage(ShortMessage("The correct term was ", CurrentTerm.Term).toStdString());
    if (IsTestComplete())
        EndTest();
    else
        AskNextTerm();
}

void TMainThing::EndTest()
{
    ShowTestProgress();
    if (GiveGrade)
        Messages().ShowMessage(Score().toStdString());
    ToggleTestMode();
    ui->PlayBut->setEnabled(false);
    ui->NewBut->setHidden(false);
    ui->NewBut->setEnabled(true);
    ui->DictBut->setEnabled(true);
    ui->DictBut->setHidden(false);
    StatusPanel0()->setText(
        GiveGrade ? QString("You got %1/%2").arg(RightCount).arg(AskedCount) : QString());
    ShowDictionaryStatus();
}

void TMainThing::DictCancelClick()
{
    ShowTestProgress();
    if (GiveGrade)
        Messages().ShowMessage(Score().toStdString());
    ToggleTestMode();
    ui->PlayBut->setEnabled(false);
    ShowDictionaryStatus();
    StatusPanel0()->setText("Okay. DicTation stopped.");
    ui->giveup->setHidden(true);
    ui->giveup->setEnabled(false);
    ui->NewBut->setEnabled(true);
    ui->NewBut->setHidden(false);
    ui->DictBut->setEnabled(true);
    ui->DictBut->setHidden(false);
}
