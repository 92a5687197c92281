#pragma once
#include "core/WaveFormat.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Pronunciations made by speech synthesis (espeak-ng, offline), written as any recording is.

// The languages the synthesiser has, as lower-case tags ("de", "en-us", "ru"), sorted.
std::vector<std::string> SpeechLanguages();
// A language to choose for a dictionary: its tag and the caption a list shows ("German — de").
struct TSpeechLanguage {
    std::string Tag;
    std::string Caption;
};
// The synthesiser's languages by name in the language of `displayLocale` (an ICU locale name; ""
// for the desktop's), sorted by caption; a language ICU has no name for shows its tag alone.
std::vector<TSpeechLanguage> SpeechLanguageChoices(const std::string &displayLocale = {});
// The caption of one tag as the list shows it.
std::string LanguageCaption(const std::string &tag, const std::string &displayLocale = {});
// True when a voice speaks the BCP 47 tag, or at least its language ("pt-BR" by "pt").
bool SpeechHasLanguage(const std::string &tag);
// The message for a language the synthesiser lacks; it lists those it has.
std::string MissingLanguageMessage(const std::string &tag);
// Voice names the synthesiser offers for a language (the first one is the language's own).
std::vector<std::string> SpeechVoices(const std::string &tag);

// Asked while speaking; false stops it.
using TKeepGoing = std::function<bool()>;

// A language and voice checked and looked up once, for speaking many texts in them.
struct TSpeechVoice {
    std::string Language;
    std::string Voice; // as asked; empty for the language's own
    std::string Fallback; // the voice named when the language's own cannot be set
};
// TMediaError when the language or (on first use) the voice is missing.
TSpeechVoice ChooseSpeechVoice(const std::string &language, const std::string &voice);

// `text` (UTF-8) spoken as 16-bit mono samples at `sampleRate`. False when `keepGoing` stopped
// it. TMediaError when the language or the voice is missing or the synthesiser fails.
bool Synthesize(const std::string &text, const std::string &language, const std::string &voice,
    std::vector<std::int16_t> &samples, int &sampleRate, const TKeepGoing &keepGoing = {});
bool Synthesize(const std::string &text, const TSpeechVoice &voice,
    std::vector<std::int16_t> &samples, int &sampleRate, const TKeepGoing &keepGoing = {});

// Speaks `text` into `path` as a complete WAV file in the format of WaveQuality `quality`. The
// file is written beside `path` and renamed into place, so a stop (false) or a failure
// (TMediaError) leaves no file there.
bool SpeakToWave(const std::string &text, const std::string &language, const std::string &voice,
    const std::string &path, int quality, const TKeepGoing &keepGoing = {});
// The same in a voice chosen before. Without `flush` the file is not flushed to the disk: the
// caller of many flushes them together before anything names them.
// The WAV format of a recording quality (1 to 3); TMediaError for any other.
TWaveFormat SpeechWaveFormat(int quality);
bool SpeakToWave(const std::string &text, const TSpeechVoice &voice, const std::string &path,
    int quality, const TKeepGoing &keepGoing = {}, bool flush = true);
