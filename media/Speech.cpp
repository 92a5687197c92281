/*
 * Drives espeak-ng to list its languages and voices and to turn text into 16-bit mono samples or a
 * WAV file. The engine is started on first use, and its state, the rate and the current sink are
 * shared by the whole process under SpeechMutex; the helpers that touch them expect the lock to be
 * held. A voice is chosen first, then Synthesize sets it and runs espeak_Synth, which hands the
 * sound back piece by piece through OnSamples. SpeakToWave passes the collected samples on for
 * conversion to the wanted format.
 */
#include "media/Speech.h"
#include "core/DictProperties.h"
#include "core/Errors.h"
#include "core/WaveFormat.h"
#include "media/WaveHeaderTemplate.h"
#include "media/WaveSaver.h"
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <espeak-ng/speak_lib.h>
#include <memory>
#include <mutex>
#include <set>
#include <unicode/coll.h>
#include <unicode/locid.h>

namespace {

// The synthesiser is one per process and not reentrant.
std::mutex SpeechMutex;
// In Hz, as espeak_Initialize returned it. Zero means the engine has not started, so this is also
// the flag EnsureInitialised tests.
int SynthRate = 0;

// What OnSamples needs during one espeak_Synth call. Both pointers are borrowed from Synthesize,
// whose caller owns the objects behind them.
struct TSink {
    std::vector<std::int16_t> *samples = nullptr;
    const TKeepGoing *keepGoing = nullptr;
    // Tells a stop asked for by keepGoing apart from a failure of the synthesiser.
    bool stopped = false;
};
// Set only around espeak_Synth, while SpeechMutex is held; it points to a local of Synthesize.
TSink *CurrentSink = nullptr;

// Called by espeak-ng with each piece of sound; returning 1 ends the synthesis, 0 lets it go on.
int OnSamples(short *wav, int count, espeak_EVENT *)
{
    if (!CurrentSink)
        return 1;
    // espeak-ng passes a null wav at the end of the synthesis, and a piece may hold no samples.
    if (wav && count > 0)
        CurrentSink->samples->insert(CurrentSink->samples->end(), wav, wav + count);
    // An empty function is never called, as that would throw std::bad_function_call; it counts as
    // "go on".
    if (CurrentSink->keepGoing && *CurrentSink->keepGoing && !(*CurrentSink->keepGoing)()) {
        CurrentSink->stopped = true;
        return 1;
    }
    return 0;
}

// Initialises once; the lock must be held.
void EnsureInitialised()
{
    if (SynthRate > 0)
        return;
    // Bit 15: a missing data folder is reported here, not by ending the program.
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0x8000);
    // SynthRate is still 0 here, so after a failure the next call tries to start the engine again.
    if (rate <= 0)
        throw TMediaError(
            "The speech synthesiser espeak-ng cannot start (is espeak-ng-data installed?)");
    espeak_SetSynthCallback(OnSamples);
    SynthRate = rate;
    // Reached only after the one successful start, so the engine is ended once, at normal exit.
    std::atexit([] { espeak_Terminate(); });
}

// Brings a tag to the form used for comparing: "pt_BR" becomes "pt-br". The lambda takes unsigned
// char because std::tolower is undefined for negative values.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
        [](unsigned char c) { return static_cast<char>(c == '_' ? '-' : std::tolower(c)); });
    return s;
}

// "en-us" gives "en". Without a hyphen find returns npos, and substr then gives the whole tag.
std::string Primary(const std::string &tag) { return tag.substr(0, tag.find('-')); }

struct TVoiceInfo {
    std::string name;
    std::string identifier;
    std::vector<std::string> languages;
};

std::vector<TVoiceInfo> Voices()
{
    std::vector<TVoiceInfo> out;
    // The array ends with a null pointer and belongs to espeak-ng, so names and languages are
    // copied out of it.
    const espeak_VOICE **list = espeak_ListVoices(nullptr);
    for (; list && *list; ++list) {
        const espeak_VOICE *v = *list;
        TVoiceInfo info;
        info.name = v->name ? v->name : "";
        info.identifier = v->identifier ? v->identifier : "";
        // Priority byte, name, zero byte; an empty name ends the list.
        for (const char *p = v->languages; p && *p;) {
            const char *name = p + 1;
            if (!*name)
                break;
            info.languages.push_back(Lower(name));
            // Steps over the name and its zero to the next priority byte. For "en" that is 2 + 1
            // bytes past the start of the name.
            p = name + std::char_traits<char>::length(name) + 1;
        }
        out.push_back(std::move(info));
    }
    return out;
}

// The voices for a tag: those of exactly that tag first, then those of its language.
std::vector<TVoiceInfo> VoicesFor(const std::string &tag)
{
    const std::string wanted = Lower(tag);
    std::vector<TVoiceInfo> exact, related;
    // The list is a temporary of this loop, so its entries can be moved from once both tests have
    // read them.
    for (TVoiceInfo &v : Voices()) {
        const bool isExact
            = std::find(v.languages.begin(), v.languages.end(), wanted) != v.languages.end();
        const bool isRelated = std::any_of(v.languages.begin(), v.languages.end(),
            [&](const std::string &l) { return Primary(l) == Primary(wanted); });
        // An exact match is tested first, so a voice that passes both tests is listed once. For
        // "pt-br", a voice with "pt-br" comes before one that has only "pt" or "pt-pt".
        if (isExact)
            exact.push_back(std::move(v));
        else if (isRelated)
            related.push_back(std::move(v));
    }
    exact.insert(exact.end(), related.begin(), related.end());
    return exact;
}

std::vector<std::string> LanguagesLocked()
{
    // Several voices can share a language; the set drops the repeats and gives the sorted order.
    std::set<std::string> all;
    for (const TVoiceInfo &v : Voices())
        // Variant voices (identifier "!v/...") speak no language of their own.
        if (v.identifier.rfind("!v", 0) != 0)
            all.insert(v.languages.begin(), v.languages.end());
    return std::vector<std::string>(all.begin(), all.end());
}

} // namespace

std::vector<std::string> SpeechLanguages()
{
    std::lock_guard<std::mutex> lock(SpeechMutex);
    EnsureInitialised();
    return LanguagesLocked();
}

std::string LanguageCaption(const std::string &tag, const std::string &displayLocale)
{
    const std::string name = LanguageName(tag, displayLocale);
    return name.empty() ? tag : name + " \u2014 " + tag;
}

std::vector<TSpeechLanguage> SpeechLanguageChoices(const std::string &displayLocale)
{
    std::vector<TSpeechLanguage> choices;
    for (const std::string &tag : SpeechLanguages())
        choices.push_back({ tag, LanguageCaption(tag, displayLocale) });
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(
        displayLocale.empty() ? icu::Locale::getDefault() : icu::Locale(displayLocale.c_str()),
        status));
    // Without a collator the choices simply stay in the tag order of SpeechLanguages.
    if (U_SUCCESS(status) && collator) {
        // Stable, so captions that compare equal keep their tag order.
        std::stable_sort(choices.begin(), choices.end(),
            [&collator](const TSpeechLanguage &a, const TSpeechLanguage &b) {
                // A new status for each comparison: ICU functions do nothing when they are given
                // one that already holds a failure.
                UErrorCode s = U_ZERO_ERROR;
                return collator->compareUTF8(a.Caption, b.Caption, s) == UCOL_LESS;
            });
    }
    return choices;
}

bool SpeechHasLanguage(const std::string &tag)
{
    if (tag.empty())
        return false;
    const std::string wanted = Lower(tag);
    // "pt-BR" is matched by "pt-br" or "pt", but not by "pt-pt" alone.
    for (const std::string &l : SpeechLanguages())
        if (l == wanted || l == Primary(wanted))
            return true;
    return false;
}

std::string MissingLanguageMessage(const std::string &tag)
{
    std::string list;
    for (const std::string &l : SpeechLanguages())
        list += (list.empty() ? "" : ", ") + l;
    const std::string what = tag.empty()
        ? std::string(
            "This dictionary has no language for speech; choose one in Dict|Properties...")
        : "The speech synthesiser has no voice for the language \"" + tag + "\"";
    return what + ". The languages it has: " + list;
}

std::vector<std::string> SpeechVoices(const std::string &tag)
{
    std::lock_guard<std::mutex> lock(SpeechMutex);
    EnsureInitialised();
    std::vector<std::string> names;
    for (const TVoiceInfo &v : VoicesFor(tag))
        if (v.identifier.rfind("!v", 0) != 0)
            names.push_back(v.name);
    return names;
}

// Only the language is checked here; a voice asked for by name is first tried when Synthesize sets
// it, and it gets no fallback.
TSpeechVoice ChooseSpeechVoice(const std::string &language, const std::string &voice)
{
    if (!SpeechHasLanguage(language))
        throw TMediaError(MissingLanguageMessage(language));
    TSpeechVoice chosen;
    chosen.Language = language;
    chosen.Voice = voice;
    if (voice.empty()) {
        // Taken only now because SpeechHasLanguage locks the same mutex itself, and std::mutex
        // cannot be locked twice by one thread.
        std::lock_guard<std::mutex> lock(SpeechMutex);
        EnsureInitialised();
        const std::vector<TVoiceInfo> voices = VoicesFor(language);
        if (!voices.empty())
            chosen.Fallback = voices.front().name;
    }
    return chosen;
}

bool Synthesize(const std::string &text, const std::string &language, const std::string &voice,
    std::vector<std::int16_t> &samples, int &sampleRate, const TKeepGoing &keepGoing)
{
    return Synthesize(text, ChooseSpeechVoice(language, voice), samples, sampleRate, keepGoing);
}

// The samples replace what the vector held. On a stop it is emptied again, so a false result never
// comes with half a text.
bool Synthesize(const std::string &text, const TSpeechVoice &voice,
    std::vector<std::int16_t> &samples, int &sampleRate, const TKeepGoing &keepGoing)
{
    std::lock_guard<std::mutex> lock(SpeechMutex);
    EnsureInitialised();
    espeak_ERROR chosen = EE_INTERNAL_ERROR;
    if (!voice.Voice.empty()) {
        chosen = espeak_SetVoiceByName(voice.Voice.c_str());
        if (chosen != EE_OK)
            throw TMediaError("The speech synthesiser has no voice \"" + voice.Voice + "\"");
    } else {
        // Only the language is filled in, which leaves the choice among its voices to espeak-ng.
        // The struct borrows the text of `wanted`, which therefore has to outlive the call.
        espeak_VOICE spec {};
        const std::string wanted = Lower(voice.Language);
        spec.languages = wanted.c_str();
        chosen = espeak_SetVoiceByProperties(&spec);
        // VoicesFor also accepts voices of a related tag, so the fallback can succeed where the
        // engine's own matching found nothing.
        if (chosen != EE_OK && !voice.Fallback.empty())
            chosen = espeak_SetVoiceByName(voice.Fallback.c_str());
        if (chosen != EE_OK)
            throw TMediaError(MissingLanguageMessage(voice.Language));
    }
    samples.clear();
    TSink sink;
    sink.samples = &samples;
    sink.keepGoing = &keepGoing;
    CurrentSink = &sink;
    // The size counts the closing zero byte. In synchronous mode the call returns after OnSamples
    // has received all the sound.
    const espeak_ERROR result = espeak_Synth(
        text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    // The sink is about to go out of scope. With null here, OnSamples would answer a call with
    // "stop" and not touch it.
    CurrentSink = nullptr;
    sampleRate = SynthRate;
    // Tested before the result, so a cancel is reported as false whatever code espeak_Synth
    // returned.
    if (sink.stopped) {
        samples.clear();
        return false;
    }
    if (result != EE_OK)
        throw TMediaError("The speech synthesiser failed to speak \"" + text + "\"");
    return true;
}

bool SpeakToWave(const std::string &text, const std::string &language, const std::string &voice,
    const std::string &path, int quality, const TKeepGoing &keepGoing)
{
    return SpeakToWave(text, ChooseSpeechVoice(language, voice), path, quality, keepGoing);
}

TWaveFormat SpeechWaveFormat(int quality)
{
    std::optional<TWaveFormat> target;
    // Keeps the index within the three templates: quality 1 reads entry 0 and quality 3 entry 2.
    // The format comes from the header bytes, so it is defined in one place.
    if (quality >= 1 && quality <= 3) {
        const TWaveHeader &header = WaveHeaderTemplate[quality - 1];
        target = ParseWaveFormat(std::string(header.begin(), header.end()));
    }
    // Empty for a quality out of range, and also if the template could not be parsed.
    if (!target)
        throw TMediaError("Unknown sound quality " + std::to_string(quality));
    return *target;
}

bool SpeakToWave(const std::string &text, const TSpeechVoice &voice, const std::string &path,
    int quality, const TKeepGoing &keepGoing, bool flush)
{
    // Comes first so that an unknown quality fails before time is spent on speaking.
    const TWaveFormat target = SpeechWaveFormat(quality);
    std::vector<std::int16_t> samples;
    int rate = 0;
    if (!Synthesize(text, voice, samples, rate, keepGoing))
        return false;
    // Reached only with the whole text spoken, so a stop leaves whatever was at `path` untouched.
    // The 1 is the mono output of espeak-ng.
    SaveConvertedWave(path, samples, 1, rate, target, flush);
    return true;
}
