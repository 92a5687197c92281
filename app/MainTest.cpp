/*
 * Runs a test in the main window, from choosing the terms to writing down the result. The starting
 * commands meet in StartTest, which sets up dictation_, switches the window to test mode and asks
 * the first question. Answers, give-ups and claims produce a TVerdict, and ShowVerdict displays it
 * and then stays, asks the next term or ends the test. A finished and a cancelled test both leave
 * through LeaveTest, which keeps the misses and the history before the window returns to idle. The
 * question on show is read from testState_.CurrentTerm after dictation_.AskNext().
 */
#include "core/DictFiles.h"
#include "core/Clock.h"
#include "core/DictProperties.h"
#include "core/History.h"
#include "core/Review.h"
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
#include <QPushButton>
#include <chrono>
#include <exception>
#include <filesystem>
#include <string>

void TMainThing::ShowTestProgress()
{
    StatusPanel1()->setText(QString::fromStdString(dictation_.Progress()));
}

bool TMainThing::IsTestComplete() const { return dictation_.IsComplete(); }

// Switches test mode on and off by flipping, so it has to run exactly once at the start and once
// at the end; an extra call would leave the controls inverted. UseWave and the dictation's rules
// must be the same at both calls, or a button flipped in would not be flipped out.
void TMainThing::ToggleTestMode()
{
    session_.Dictionary.TermList.ClearAskedFlags();
    ui->Image1->move(352, 136);
    ui->Image1->ClearPicture();
    FlipVisible(ui->PleaseDictLabel);
    FlipVisibleEnabled(ui->Memo1);
    ui->Memo1->clear();
    FlipModeMenuItems();
    FlipVisible(ui->DoesMeanDictLabel);
    if (session_.Options.UseWave)
        FlipVisibleEnabled(ui->PlayBut);
    FlipVisibleEnabled(ui->MeaningDictEdit);
    ui->MeaningDictEdit->clear();
    ui->Image1->ClearPicture();
    FlipVisibleEnabled(ui->DictOK);
    FlipVisibleEnabled(ui->DictCancel);
    if (dictation_.Rules().Guesses == -1)
        FlipVisibleEnabled(ui->giveup);
    // Enabled only while there is a verdict to take back.
    if (dictation_.Rules().Answer.ClaimRight)
        FlipVisible(wasRightButton_);
    wasRightButton_->setEnabled(false);
}

void TMainThing::DictButClick() { StartTest(nullptr); }

void TMainThing::TestMissedClick()
{
    std::vector<TShortString> still;
    // The misses count only for the dictionary they came from, and terms removed or renamed since
    // that test are dropped. If A and B were missed and B is now gone, only A is asked.
    if (!session_.Dictionary.DictName.empty() && missedDict_ == session_.Dictionary.DictName)
        for (const TShortString &term : missed_) {
            TTermEntry probe;
            probe.Term = term;
            if (session_.Dictionary.TermList.TermExists(probe))
                still.push_back(term);
        }
    if (still.empty()) {
        StatusPanel0()->setText("No missed terms to test.");
        return;
    }
    StartTest(&still);
}

namespace {

// A test needs an open dictionary with entries; says why when there is none.
bool ReadyForTest(IMessages &messages, const TDictionary &dictionary, QLabel *panel)
{
    if (!dictionary.IsOpen()) {
        messages.ShowMessage("No dictionary! use File|New or File|Load to use one!");
        return false;
    }
    if (dictionary.TermList.CountTerms() == 0) {
        panel->setText("The dictionary is empty!");
        return false;
    }
    return true;
}

} // namespace

void TMainThing::ReviewDueClick()
{
    if (!ReadyForTest(*session_.Messages, session_.Dictionary, StatusPanel0()))
        return;
    const TReviewSettings &settings = session_.Dictionary.Properties.Review;
    // The first use puts the dictionary under spaced review: from now on every answer counts.
    session_.Dictionary.History.StartReview(session_.Dictionary.Folder(), settings, ClockNow());
    const TDictHistory &history
        = session_.Dictionary.History.Get(session_.Dictionary.Folder(), settings);
    const TListHistory &list
        = session_.Dictionary.History.List(session_.Dictionary.Folder(), settings);
    const TReviewPlan plan
        = PlanReview(session_.Dictionary.TermList, history, list, Today(), TFsrs(), settings);
    if (plan.Terms.empty()) {
        session_.Messages->ShowMessage(NothingDueMessage(list, Today()));
        return;
    }
    StartTest(&plan.Terms, true);
}

// A null list means the whole dictionary. With review set the list is dereferenced unchecked, so
// it must not be null; it is then asked in the order given.
void TMainThing::StartTest(const std::vector<TShortString> *only, bool review)
{
    if (!ReadyForTest(*session_.Messages, session_.Dictionary, StatusPanel0()))
        return;
    StatusPanel0()->setText("Okay, Quizzle.go on, don't be shy!");
    ShowIdleButtons(false);

    const TDictationRules rules = TDictationRules::FromSettings(session_.Options);
    // Only Hardest first reads the history; the others leave its file alone.
    static const TDictHistory noHistory;
    // A review takes the empty history as well, since its order is already fixed by the plan.
    const TDictHistory &history = !review && rules.Order == TDictationOrder::HardestFirst
        ? session_.Dictionary.History.Get(
            session_.Dictionary.Folder(), session_.Dictionary.Properties.Review)
        : noHistory;
    if (review)
        dictation_.StartInOrder(rules, *only);
    else if (only)
        dictation_.StartWith(rules, *only, history);
    else
        dictation_.Start(rules, session_.Dictionary.TermList.CountTerms(), history);

    ShowTestProgress();
    // Reads dictation_.Rules() to decide which buttons appear, so the dictation must have been
    // started above. It also clears the picture and the fields, so the first question can be shown
    // only after it.
    ToggleTestMode();
    AskNextTerm();
}

void TMainThing::AskNextTerm()
{
    ShowTestProgress();
    dictation_.AskNext();

    if (!testState_.CurrentTerm.BmpFile.Empty()) {
        try {
            const std::string picture
                = MediaFilePath(session_.Dictionary, testState_.CurrentTerm.BmpFile);
            // An empty path means that the name was not accepted as a file of the dictionary's
            // folder; LoadPicture is not called with it.
            if (picture.empty())
                throw TMediaError("Cannot load the picture \""
                    + FromCodePage(testState_.CurrentTerm.BmpFile.View(),
                        session_.Dictionary.Properties.Encoding)
                    + "\": it is no file of the dictionary's folder");
            LoadPicture(*ui->Image1, picture);
        } catch (const TAppError &e) {
            // The question stands without its picture; the user learns why and goes on.
            ui->Image1->ClearPicture();
            ReportError(*session_.Messages, e);
        }
    } else {
        ui->Image1->ClearPicture();
    }
    // Set, not flipped, per question; the end of a test leaves it disabled again for idle mode.
    ui->PlayBut->setEnabled(!testState_.CurrentTerm.WavFile.Empty());
    ShowTextWhole(*ui->Memo1,
        ShortToField(testState_.CurrentTerm.Meaning, session_.Dictionary.Properties.Encoding), 250);
    ui->MeaningDictEdit->clear();
    ui->MeaningDictEdit->setFocus();
}

void TMainThing::PlayButClick()
{
    StatusPanel0()->setText("PLAYING WAV... ");
    try {
        // A recording that cannot be played brings no message box; sound is stopped and the test
        // goes on.
        PlayWave(MediaFilePath(session_.Dictionary, testState_.CurrentTerm.WavFile));
    } catch (const std::exception &) {
        StopAllSound();
    }
    StatusPanel0()->setText("Done! ");
}

void TMainThing::DictOKClick()
{
    // Text the dictionary cannot hold is not a try: the user retypes it.
    const std::optional<TShortString> answer = FieldToShortOrRefuse(
        *session_.Messages, *ui->MeaningDictEdit, session_.Dictionary.Properties.Encoding);
    if (!answer)
        return;
    const TVerdict verdict = dictation_.Judge(*answer);
    // Puts the judged form of the answer into the field before ShowVerdict runs, because after a
    // near miss that text stays there to be corrected.
    ui->MeaningDictEdit->setText(
        ShortToField(verdict.Answer, session_.Dictionary.Properties.Encoding));
    ShowVerdict(verdict);
}

void TMainThing::giveupClick() { ShowVerdict(dictation_.GiveUp()); }

void TMainThing::WasRightButtonClick()
{
    // Asks the dictation again instead of relying on the button's state, which was set at the last
    // verdict.
    if (dictation_.CanClaim())
        ShowVerdict(dictation_.Claim());
}

// Common end of answering, giving up and claiming: status line first, then the box if there is
// text for one, then the step named by verdict.After.
void TMainThing::ShowVerdict(const TVerdict &verdict)
{
    StatusPanel0()->setText(QString::fromStdString(verdict.Status));
    if (!verdict.Box.empty()) {
        if (verdict.Kind == TVerdict::TKind::Revealed && dictation_.Rules().Answer.ClaimRight) {
            if (session_.Messages->Choose(verdict.Box, { "OK", "I was right" }) == 1) {
                dictation_.ClaimRevealed();
                StatusPanel0()->setText("Counted as right.");
            }
        } else {
            session_.Messages->ShowMessage(verdict.Box);
        }
    }
    // Has to stand before the switch: EndTest reaches ToggleTestMode, which disables the button,
    // and setting it afterwards could enable it again in idle mode. AskNextTerm leaves it alone,
    // so the last verdict may still be claimed while the next question shows.
    wasRightButton_->setEnabled(dictation_.CanClaim());
    switch (verdict.After) {
    case TVerdict::TAfter::Stay:
        // The same question stays; the focus is not moved. A near miss keeps the answer to
        // be corrected.
        if (verdict.Kind != TVerdict::TKind::Almost)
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

void TMainThing::RecordHistory()
{
    if (session_.Dictionary.DictName.empty())
        return;
    const TReviewSettings &settings = session_.Dictionary.Properties.Review;
    // Under spaced review every answer is a review, whatever the answer rules keep.
    if (!(session_.Options.KeepHistory || session_.Options.HardestFirst)
        && !(session_.Dictionary.History.HasFile(session_.Dictionary.Folder())
            && session_.Dictionary.History.Get(session_.Dictionary.Folder(), settings)
                   .UnderReview()))
        return;
    // One time for the whole test: the answers and the test's own record carry the same moment.
    const std::int64_t now = ClockNow();
    std::vector<TAnswerRecord> answers;
    answers.reserve(dictation_.Outcomes().size());
    for (const TOutcome &o : dictation_.Outcomes())
        answers.push_back({ o.Term, now, o.Grade, o.Tries, o.RightFirst });
    session_.Dictionary.History.AppendTest(session_.Dictionary.Folder(), settings, answers,
        { now, testState_.RightCount, testState_.AskedCount });
}

void TMainThing::KeepMisses()
{
    missed_ = dictation_.Missed();
    // TestMissedClick compares this name with the open dictionary before it uses the misses.
    missedDict_ = session_.Dictionary.DictName;
    // The test is over whatever the history's file does.
    RunGuarded(*session_.Messages, [this] { RecordHistory(); });
}

void TMainThing::LeaveTest()
{
    // Kept before the score box opens, so the result does not wait for the user to close it.
    KeepMisses();
    ShowTestProgress();
    if (session_.Options.GiveGrade)
        session_.Messages->ShowMessage(dictation_.ScoreMessage());
    ToggleTestMode();
    // A flip alone is not enough. If the last term had no recording, the button was disabled and
    // the flip in ToggleTestMode turned it on; this sets it off whatever came before.
    ui->PlayBut->setEnabled(false);
}

void TMainThing::EndTest()
{
    LeaveTest();
    ShowIdleButtons(true);
    // Written after LeaveTest, whose steps may leave text of their own; without grading the panel
    // is emptied.
    StatusPanel0()->setText(
        session_.Options.GiveGrade ? QString::fromStdString(dictation_.ScoreStatus()) : QString());
    ShowDictionaryStatus();
}

void TMainThing::DictCancelClick()
{
    // Stopping early still keeps the misses and records the outcomes gathered so far.
    LeaveTest();
    ShowDictionaryStatus();
    StatusPanel0()->setText("Okay. DicTation stopped.");
    // Set outright, not flipped, so it does no harm when ToggleTestMode has already put the button
    // away or it was never shown.
    ui->giveup->setHidden(true);
    ui->giveup->setEnabled(false);
    ShowIdleButtons(true);
}
