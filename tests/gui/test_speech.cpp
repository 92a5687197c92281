// Pronunciations by speech: the WAV of each quality, the missing-language message, Speak in term
// entry and in the editor, and the batch of missing recordings with its Cancel.
#include "core/DictProperties.h"
#include "core/Errors.h"
#include "core/ReplaceFile.h"
#include "dialogs/EditFields.h"
#include "dialogs/Properties.h"
#include "dialogs/SpeakProgress.h"
#include "media/PlayWave.h"
#include "media/SpeakMissing.h"
#include "media/Speech.h"
#include "core/WaveFormat.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/MainWindowHarness.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/SoundLeaks.h"
#include <QApplication>
#include <QComboBox>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <unicode/uloc.h>
#include <set>

// Checks speech from the synthesiser up to the window. Plain tests call the speaking functions
// directly on a temporary folder, while the fixture tests click the real controls of the main
// window, the editor and the dialogs over an open dictionary that the fixture makes Spanish. Each
// result is then looked for where it has to show: in the entry's WAV name, in the files of the
// dictionary's folder and in the messages the harness collected. Answers to questions and dialogs
// are queued before the click that raises them.
VOCABRIX_SOUND_LIBRARIES_KEEP_MEMORY()

using namespace harness;

namespace {

// Gives the format a file of this quality must have, by parsing the header template itself.
// Qualities count from 1, so quality 2 reads element 1; the result is dereferenced unchecked, so
// the number must have a template and its header must parse.
TWaveFormat QualityFormat(int quality)
{
    const TWaveHeader &h = WaveHeaderTemplate[quality - 1];
    return *ParseWaveFormat(std::string(h.begin(), h.end()));
}

// Sorted because a directory is listed in no fixed order. The sort is by bytes, so digits come
// before capitals: "3.wav" stands before "DicT.Dat" in the expected lists.
std::vector<std::string> FilesIn(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The asserts here leave only this helper, not the test that called it; they keep the later lines
// from reading a format or sound that is not there.
void ExpectAudibleSpeech(const std::string &path, const TWaveFormat &format)
{
    const std::optional<TWaveFormat> got = ReadWaveFormat(path);
    ASSERT_TRUE(got.has_value()) << path;
    EXPECT_TRUE(*got == format) << path;
    const sound::TSound s = sound::ReadSound(path);
    ASSERT_TRUE(s.ok);
    // Frames rather than samples, so the channel count does not change the length: 22050 frames at
    // a rate of 22050 make 1 second. The limits catch a cut-off or runaway file, and the peak
    // catches one that is all silence.
    const double seconds = double(s.Frames()) / s.info.samplerate;
    EXPECT_GT(seconds, 0.2) << path;
    EXPECT_LT(seconds, 5.0) << path;
    EXPECT_GT(s.Peak(), 0.05f) << path;
}

class SpeechTest : public MainWindowTest {
protected:
    // The base opens the dictionary first. Storing the properties also writes their file, so every
    // test of this fixture starts with DictPropertiesFileName in its folder and must count it when
    // it lists the files.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        TDictProperties p;
        p.Language = "es";
        SetDictProperties(dict, p);
    }
};

} // namespace

TEST(Speech, EveryQualityHoldsAudibleSpeechWithItsHeaderAndPlays)
{
    TTempBase base;
    for (int quality : { 1, 2, 3 }) {
        SCOPED_TRACE(quality);
        const std::string path = base / (std::to_string(quality) + ".wav");
        ASSERT_TRUE(SpeakToWave("buenos días", "es", "", path, quality));
        ExpectAudibleSpeech(path, QualityFormat(quality));
        // Playing needs a sound server; without one the file checks above still count.
        if (sound::PulseAvailable()) {
            EXPECT_NO_THROW(PlayWave(path));
        }
    }
}

TEST(Speech, LanguagesAndTheMessageForAMissingOne)
{
    // "EN-us" shows that the case of a tag does not matter, and the empty tag counts as a language
    // that is not there rather than as a default.
    struct TCase {
        const char *tag;
        bool has;
    };
    for (const TCase &c :
        { TCase { "es", true }, TCase { "ru", true }, TCase { "el", true }, TCase { "pt-BR", true },
            TCase { "EN-us", true }, TCase { "tlh", false }, TCase { "", false } })
        EXPECT_EQ(SpeechHasLanguage(c.tag), c.has) << c.tag;
    const std::vector<std::string> languages = SpeechLanguages();
    ASSERT_FALSE(languages.empty());
    try {
        std::vector<std::int16_t> samples;
        int rate = 0;
        // This has to throw, so the line after it is reached only when the language was wrongly
        // accepted.
        Synthesize("nuqneH", "tlh", "", samples, rate);
        ADD_FAILURE() << "a missing language must be refused";
    } catch (const TMediaError &e) {
        const std::string text = e.what();
        EXPECT_EQ(text, MissingLanguageMessage("tlh"));
        EXPECT_NE(text.find("\"tlh\""), std::string::npos);
        // Each tag is sought with a space before and a comma after, so " es," is found only as a
        // whole item of the list and not inside a longer word.
        for (const char *listed : { "es", "ru", "el" })
            EXPECT_NE(text.find(std::string(" ") + listed + ","), std::string::npos) << listed;
    }
}

TEST(Speech, StoppedSpeechLeavesNoFile)
{
    TTempBase base;
    const std::string path = base / "1.wav";
    int asked = 0;
    // The callback says whether to go on: the first question gets 1 < 2, true, the second 2 < 2,
    // false. The stop therefore falls after speaking has begun, when a partly written file could
    // be left behind.
    EXPECT_FALSE(SpeakToWave("uno dos tres cuatro cinco seis siete ocho", "es", "", path, 1,
        [&asked] { return ++asked < 2; }));
    EXPECT_TRUE(FilesIn(base.Path()).empty());
}

// The recording is made before the term is stored: until OK it exists only as a file and as the
// window's pending name, and OK hands that name to the new entry.
TEST_F(SpeechTest, SpeakInEntryMakesThePendingRecording)
{
    session.Options.WaveQuality = 2;
    Btn("NewBut")->click();
    ASSERT_FALSE(Btn("speakEnter")->isHidden());
    ASSERT_TRUE(Btn("speakEnter")->isEnabled());
    Edit("WordEdit")->setText("gato");
    Edit("MeanEdit")->setText("cat");
    Btn("speakEnter")->click();
    EXPECT_EQ(w->NewWavName(), "1.wav");
    EXPECT_EQ(Panel0(), "WAV spoken... ");
    ExpectAudibleSpeech(InFolder("1.wav"), QualityFormat(2));
    // After OK the window must be back in its idle state, with the Speak button of the entry
    // hidden again.
    Btn("EnterNewOK")->click();
    TTermEntry stored;
    dict.TermList.FindTerm(TShortString("gato"), stored);
    EXPECT_EQ(stored.WavFile.Str(), "1.wav");
    EXPECT_TRUE(Btn("speakEnter")->isHidden());
    EXPECT_EQ(Snapshot(*w), idle);
}

TEST_F(SpeechTest, SpeakWithoutTermOrLanguageSaysWhy)
{
    // An empty term is answered in the status panel, with no message box and no pending name.
    Btn("NewBut")->click();
    Btn("speakEnter")->click();
    EXPECT_EQ(Panel0(), "Hey, you should enter a term!");
    EXPECT_TRUE(w->NewWavName().empty());

    // A changed copy keeps the other properties as they are. The language is set but the
    // synthesiser lacks it, so Speak reports that in a message, and the folder gains no file.
    TDictProperties p = dict.Properties;
    p.Language = "tlh";
    SetDictProperties(dict, p);
    Edit("WordEdit")->setText("Qapla'");
    Btn("speakEnter")->click();
    EXPECT_EQ(
        messages.MessagesShown(), std::vector<std::string> { MissingLanguageMessage("tlh") + "." });
    EXPECT_TRUE(w->NewWavName().empty());
    EXPECT_EQ(FilesIn(Folder()), std::vector<std::string> { DictPropertiesFileName });
}

// A dictionary without a language (every new one): Speak asks for it there and then, preset
// from the desktop's language, and speaks once it is chosen; Cancel speaks nothing.
TEST_F(SpeechTest, SpeakWithNoLanguageAsksForItAndThenSpeaks)
{
    // Copied, because the default locale is replaced on the next lines and has to be put back at
    // the end; it belongs to the whole process, so later tests would otherwise run in Spanish.
    const std::string desktop = uloc_getDefault();
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("es_ES", &status);
    // Pairs a way of asking for speech with the check that it left a recording, so that one loop
    // can hold all ways to the same rule.
    struct TWay {
        const char *name;
        std::function<void()> speak;
        std::function<bool()> spoken;
    };
    TEditFieldsForm editor(session);
    const TWay ways[] = {
        { "term entry",
            [this] {
                Btn("NewBut")->click();
                Edit("WordEdit")->setText("gato");
                Edit("MeanEdit")->setText("cat");
                Btn("speakEnter")->click();
            },
            [this] { return w->NewWavName() == "1.wav"; } },
        { "the editor",
            [&editor] {
                // The one form serves every round, and each round replaces the terms, so it has to
                // load its list again before the click.
                editor.FormActivate();
                editor.findChild<QPushButton *>("SpeakButton")->click();
            },
            [this] {
                TTermEntry e;
                dict.TermList.FindTerm(TShortString("perro"), e);
                return !e.WavFile.Empty();
            } },
        { "Speak missing recordings", [this] { Act("SpeakMissingAction")->trigger(); },
            [this] { return CountMissingRecordings(dict) == 0; } },
    };
    // Each way runs first with Cancel and then with OK, six rounds in all.
    for (bool confirm : { false, true }) {
        for (const TWay &way : ways) {
            SCOPED_TRACE(std::string(way.name) + (confirm ? ", OK" : ", Cancel"));
            // The term entry round stops before its own OK and leaves entry mode open; it is
            // closed here so that the next round starts from the idle window.
            if (!Btn("EnterNewCancel")->isHidden())
                Btn("EnterNewCancel")->click();
            // Both the properties in memory and their file go, or the language chosen in an
            // earlier OK round would still be there and nothing would be asked.
            ResetDictProperties(dict);
            std::filesystem::remove(InFolder(DictPropertiesFileName));
            dict.TermList.FreeAllTerms();
            dict.TermList.InsertTerm(TypedEntry(dict, "perro", "dog"), 1);
            messages.Clear();
            QString preset;
            // Set up before the speaking starts, because the click does not return until the
            // dialog is answered. The flag behind the returned pointer tells whether the dialog
            // came at all.
            auto asked = AnswerNextDialog<TPropertiesDialog>([&](TPropertiesDialog *d) {
                preset = d->LanguageBox()->currentText();
                d->findChild<QPushButton *>(confirm ? "OkButton" : "CancelButton")->click();
            });
            way.speak();
            EXPECT_TRUE(*asked);
            // The locale es_ES set above yields the language's name in Spanish, then its tag.
            EXPECT_EQ(preset.toStdString(), "Español \u2014 es");
            EXPECT_EQ(dict.Properties.Language, confirm ? "es" : "");
            EXPECT_EQ(way.spoken(), confirm);
            // Messages as such are allowed, since the batch reports its result; none may send the
            // user off to the menu for the language.
            for (const std::string &shown : messages.MessagesShown())
                EXPECT_EQ(shown.find("Dict|Properties"), std::string::npos) << shown;
        }
    }
    if (!Btn("EnterNewCancel")->isHidden())
        Btn("EnterNewCancel")->click();
    uloc_setDefault(desktop.c_str(), &status);
}

// The new file takes a free number while the old one still exists, hence 2.wav, and the old file
// goes once the entry names the new one.
TEST_F(SpeechTest, SpeakInTheEditorReplacesTheEntrysRecording)
{
    WriteSmallWav(InFolder("1.wav"));
    dict.TermList.InsertTerm(TypedEntry(dict, "perro", "dog", "1.wav"), 1);
    TEditFieldsForm form(session);
    form.FormActivate();
    QPushButton *speak = form.findChild<QPushButton *>("SpeakButton");
    EXPECT_EQ(speak->geometry(), QRect(376, 168, 45, 25)) << "beside Record, nothing moved";
    EXPECT_LE(speak->fontMetrics().horizontalAdvance(speak->text()), speak->width());
    speak->click();
    TTermEntry stored;
    dict.TermList.FindTerm(TShortString("perro"), stored);
    EXPECT_EQ(stored.WavFile.Str(), "2.wav");
    EXPECT_FALSE(std::filesystem::exists(InFolder("1.wav")));
    ExpectAudibleSpeech(InFolder("2.wav"), QualityFormat(session.Options.WaveQuality));
}

TEST_F(SpeechTest, CancelKeepsTheEntriesDoneAndLeavesNoHalfWrittenFile)
{
    const char *terms[] = { "uno", "dos", "tres", "cuatro", "cinco" };
    // Raised before each use, so the terms go in at positions 1 to 5.
    std::int32_t n = 0;
    for (const char *t : terms)
        dict.TermList.InsertTerm(TypedEntry(dict, t, std::string("number ") + t), ++n);
    // "tres" gets a recording of its own, which leaves four of the five missing and makes 1.wav a
    // number the batch may not take.
    WriteSmallWav(InFolder("1.wav"));
    TTermEntry tres;
    dict.TermList.FindTerm(TShortString("tres"), tres);
    tres.WavFile = TShortString("1.wav");
    dict.TermList.UpdateTerm(tres);
    ASSERT_EQ(CountMissingRecordings(dict), 4);

    // Cancelled while the third one is being spoken.
    bool speakingThird = false;
    // With done at 0 and 1 the callback says go on. At 2 it is asked once before the third entry
    // and says yes, then again during its speech and says no, so exactly two recordings are
    // finished.
    const TSpeakOutcome outcome = SpeakMissingRecordings(
        dict, session.Options.WaveQuality, [&](std::int32_t done, std::int32_t total) {
            EXPECT_EQ(total, 4);
            if (done < 2)
                return true;
            if (!speakingThird) {
                speakingThird = true; // asked before the third entry
                return true;
            }
            return false;
        });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.spoken, 2);
    EXPECT_EQ(outcome.total, 4);
    EXPECT_EQ(CountMissingRecordings(dict), 2);
    // Only whole recordings are there, each named by its entry; the record file says so.
    EXPECT_EQ(FilesIn(Folder()),
        (std::vector<std::string> {
            "1.wav", "2.wav", "3.wav", "DicT.Dat", DictPropertiesFileName }));
    // Read back from disk, so that the names are proved saved in spite of the cancel and not
    // merely held in memory.
    dict.TermList.FreeAllTerms();
    LoadDataFile(dict);
    std::vector<std::string> named;
    dict.TermList.ForEachTerm([&](const TTermEntry &e, std::int32_t) {
        if (!e.WavFile.Empty())
            named.push_back(e.WavFile.Str());
    });
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (std::vector<std::string> { "1.wav", "2.wav", "3.wav" }));
    for (const char *name : { "2.wav", "3.wav" })
        ExpectAudibleSpeech(InFolder(name), QualityFormat(session.Options.WaveQuality));
}

TEST_F(SpeechTest, MenuCommandSpeaksEveryMissingRecordingWithProgress)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "sol", "sun"), 1);
    dict.TermList.InsertTerm(TypedEntry(dict, "luna", "moon"), 2);
    Act("SpeakMissingAction")->trigger();
    EXPECT_EQ(CountMissingRecordings(dict), 0);
    EXPECT_EQ(messages.MessagesShown(), std::vector<std::string> { "2 of 2 recordings spoken." });
}

TEST_F(SpeechTest, CancelButtonOfTheProgressStopsTheBatch)
{
    // Twenty terms give the cancel time to arrive before the batch is through.
    for (int i = 0; i < 20; ++i)
        dict.TermList.InsertTerm(
            TypedEntry(dict, "palabra" + std::to_string(i), "word " + std::to_string(i)), i + 1);
    QTimer cancel;
    // A timer of 0 ms fires whenever the event loop turns, so it presses Cancel as soon as the
    // progress dialog is visible, while the call below is still running.
    QObject::connect(&cancel, &QTimer::timeout, [] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<QProgressDialog *>(top); p && p->isVisible())
                p->cancel();
    });
    cancel.start(0);
    const TSpeakOutcome outcome = RunSpeakMissing(session, w);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_LT(outcome.spoken, 20);
    // How many were spoken depends on timing, so the checks only relate the numbers: with 3
    // spoken, 17 are missing and 3 files exist.
    EXPECT_EQ(CountMissingRecordings(dict), 20 - outcome.spoken);
    const std::vector<std::string> files = FilesIn(Folder());
    // Looks for ".wav" anywhere in the name, so a leftover such as "4.wav.tmp" would be counted
    // too and break the match.
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                  [](const std::string &f) { return f.find(".wav") != std::string::npos; }),
        outcome.spoken);
}

TEST_F(SpeechTest, AfterAnImportTheOfferSpeaksOnYesOnly)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "agua", "water"), 1);
    // No answer is queued for this first offer, which the harness takes as No.
    OfferToSpeakMissingRecordings(session, w);
    EXPECT_EQ(messages.ConfirmsShown(), std::vector<std::string> { OfferSpeakingQuestion });
    EXPECT_EQ(CountMissingRecordings(dict), 1) << "No speaks nothing";
    messages.Clear();
    messages.QueueConfirm(true);
    OfferToSpeakMissingRecordings(session, w);
    EXPECT_EQ(CountMissingRecordings(dict), 0);
    messages.Clear();
    OfferToSpeakMissingRecordings(session, w);
    EXPECT_TRUE(messages.ConfirmsShown().empty()) << "nothing missing, nothing asked";
}

TEST_F(SpeechTest, AnImportEndsWithTheOffer)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "fuego", "fire"), 1);
    messages.QueueConfirm(true);
    // The signal is sent by hand with an empty summary: the offer depends on entries lacking a
    // recording, not on what the import counted.
    emit w->WordListImported(TImportSummary {});
    EXPECT_EQ(messages.ConfirmsShown(), std::vector<std::string> { OfferSpeakingQuestion });
    EXPECT_EQ(CountMissingRecordings(dict), 0);
}

TEST_F(SpeechTest, TheOfferAsksForTheLanguageOfADictionaryWithoutOne)
{
    ResetDictProperties(dict);
    dict.TermList.InsertTerm(TypedEntry(dict, "water", "agua"), 1);
    messages.QueueConfirm(true);
    // Two answers are needed in turn: the queued Yes for the offer, then this dialog for the
    // language, after which the batch goes on by itself.
    auto chosen = AnswerNextDialog<TPropertiesDialog>([](TPropertiesDialog *d) {
        d->LanguageBox()->setEditText("en");
        d->findChild<QPushButton *>("OkButton")->click();
    });
    OfferToSpeakMissingRecordings(session, w);
    EXPECT_TRUE(*chosen);
    EXPECT_EQ(dict.Properties.Language, "en");
    EXPECT_EQ(CountMissingRecordings(dict), 0);
    EXPECT_EQ(messages.MessagesShown(), std::vector<std::string> { "1 of 1 recordings spoken." });
}

namespace {

// An entry that names 1.wav whose file is missing keeps its number; and a batch whose final
// save fails leaves neither names nor files behind.
TEST_F(SpeechTest, MissingRecordingsTakeNoNamedNumberAndGoWhenTheSaveFails)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "uno", "one", "1.wav"), 1);
    dict.TermList.InsertTerm(TypedEntry(dict, "dos", "two"), 2);
    dict.TermList.InsertTerm(TypedEntry(dict, "tres", "three"), 3);
    // Saved first, so that there is a record file whose bytes can be compared after the failed
    // batch.
    SaveDataFile(dict);
    const std::string record = InFolder("DicT.Dat");
    const std::string before = ReadFile(record);
    const std::vector<std::string> files = FilesIn(Folder());
    // Stands in for the rename and returns 0 or an error number. Only a rename onto the record
    // file fails, as if the disk were full; the recordings are really put in place, so the batch
    // has something to take back.
    SetReplaceSeam({ nullptr, [record](const std::string &from, const std::string &to) {
                        return to == record ? ENOSPC
                                            : (::rename(from.c_str(), to.c_str()) ? errno : 0);
                    } });
    EXPECT_THROW(SpeakMissingRecordings(dict, session.Options.WaveQuality), TIOError);
    // The normal rename must be back before the second run, which has to succeed.
    SetReplaceSeam({});
    EXPECT_EQ(FilesIn(Folder()), files);
    EXPECT_EQ(ReadFile(record), before);
    // Two, not three: an entry that names a file counts as recorded even when the file is gone.
    // The names given during the failed batch are out of memory as well.
    EXPECT_EQ(CountMissingRecordings(dict), 2);

    const TSpeakOutcome outcome = SpeakMissingRecordings(dict, session.Options.WaveQuality);
    EXPECT_EQ(outcome.spoken, 2);
    TTermEntry dos, tres;
    dict.TermList.FindTerm(TShortString("dos"), dos);
    dict.TermList.FindTerm(TShortString("tres"), tres);
    // Compared as a set, since which entry is spoken first does not matter here; what matters is
    // that 1.wav stays reserved for "uno".
    EXPECT_EQ((std::set<std::string> { dos.WavFile.Str(), tres.WavFile.Str() }),
        (std::set<std::string> { "2.wav", "3.wav" }));
    EXPECT_FALSE(std::filesystem::exists(InFolder("1.wav")));
}

} // namespace
