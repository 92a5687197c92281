/*
 * Makes speech recordings for dictionary entries, one at a time or for those that lack one. Both
 * ways first pass through ChooseSpeechLanguage, which makes sure that the dictionary has a
 * language and the synthesiser can speak it. The batch run shows a progress dialog, whose Cancel
 * button is polled from a callback, and ends with a count.
 */
#include "dialogs/SpeakProgress.h"
#include "core/DictProperties.h"
#include "core/Errors.h"
#include "core/DictFiles.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/Session.h"
#include "dialogs/Properties.h"
#include "media/Speech.h"
#include <QCoreApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <string>

const char OfferSpeakingQuestion[] = "Some entries have no recording. Speak them now?";

// Opens the properties dialog only when no language is set. A language chosen there is stored by
// the dialog's OK and stays stored even if the synthesiser then turns out to lack it and this
// returns false.
bool ChooseSpeechLanguage(IMessages &messages, TDictionary &dictionary, QWidget *parent)
{
    if (dictionary.Properties.Language.empty()) {
        TPropertiesDialog form(messages, dictionary, parent);
        // Only the language is asked for here; the encoding is the editor's and entry's business.
        form.Utf8Button()->setEnabled(false);
        form.PresetLanguage(DesktopLanguage());
        // OK with a blank language box is accepted by the dialog, so the language is tested again.
        if (form.exec() != QDialog::Accepted || dictionary.Properties.Language.empty())
            return false;
    }
    if (!SpeechHasLanguage(dictionary.Properties.Language)) {
        messages.ShowMessage(MissingLanguageMessage(dictionary.Properties.Language) + ".");
        return false;
    }
    return true;
}

// Returns the bare file name, such as "12.wav" for number 12; the file itself goes into the
// dictionary's folder. Without a usable language the result is empty and beforeNumbering is not
// called.
std::optional<std::string> SpeakIntoNextWave(IMessages &messages, TDictionary &dictionary,
    std::int32_t quality, QWidget *parent, const std::string &text,
    const std::function<void()> &beforeNumbering)
{
    if (!ChooseSpeechLanguage(messages, dictionary, parent))
        return std::nullopt;
    // Runs before the number is picked, so the choice sees whatever the callback changed. Calling
    // an empty std::function would throw.
    if (beforeNumbering)
        beforeNumbering();
    QCoreApplication::processEvents();
    const TDictProperties &properties = dictionary.Properties;
    std::string name = std::to_string(NextFreeWavNumber(dictionary)) + ".wav";
    SpeakToWave(
        text, properties.Language, properties.Voice, JoinPath(dictionary.Folder(), name), quality);
    return name;
}

TSpeakOutcome RunSpeakMissing(TSession &session, QWidget *parent)
{
    TDictionary &dictionary = session.Dictionary;
    TSpeakOutcome outcome;
    if (!dictionary.IsOpen()) {
        session.Messages->ShowMessage("No dictionary! Use File|New or File|Load to use one!");
        return outcome;
    }
    const std::int32_t missing = CountMissingRecordings(dictionary);
    if (missing == 0) {
        session.Messages->ShowMessage("Every entry has a recording.");
        return outcome;
    }
    if (!ChooseSpeechLanguage(*session.Messages, dictionary, parent))
        return outcome;
    QProgressDialog progress("Speaking the missing recordings...", "Cancel", 0, missing, parent);
    progress.setObjectName("SpeakProgress");
    progress.setWindowTitle("Speak missing recordings");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // Left on, these two would reset and hide the dialog as soon as the value reached the maximum,
    // before the run has returned.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    progress.show();
    outcome = SpeakMissingRecordings(
        dictionary, session.Options.WaveQuality, [&progress](std::int32_t done, std::int32_t) {
            if (progress.value() != done)
                progress.setValue(done);
            // Lets a click on Cancel arrive, so that wasCanceled() below can see it.
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
    progress.close();
    session.Messages->ShowMessage(std::to_string(outcome.spoken) + " of "
        + std::to_string(outcome.total) + " recordings spoken"
        + (outcome.cancelled ? " (cancelled)." : "."));
    return outcome;
}

void OfferToSpeakMissingRecordings(TSession &session, QWidget *parent)
{
    if (!session.Dictionary.IsOpen() || CountMissingRecordings(session.Dictionary) == 0)
        return;
    if (!session.Messages->Confirm(OfferSpeakingQuestion))
        return;
    // A word list seldom says its language: it is asked for first.
    if (!ChooseSpeechLanguage(*session.Messages, session.Dictionary, parent))
        return;
    // Checks the language once more, but it is set by now, so the properties dialog does not open
    // twice.
    RunSpeakMissing(session, parent);
}
