#pragma once
#include "core/Messages.h"
#include "media/SpeakMissing.h"
#include <functional>
#include <optional>
#include <string>

class QWidget;
class TDictionary;
struct TSession;

extern const char OfferSpeakingQuestion[];

// Before speaking: a dictionary that has no language yet gets it chosen now, in Dict|Properties
// preset from the desktop's language. True when the open dictionary's language can be spoken;
// false when the choice was cancelled or the synthesiser lacks the language (a message says so).
bool ChooseSpeechLanguage(IMessages &messages, TDictionary &dictionary, QWidget *parent);
// Speaks `text` (UTF-8) in the dictionary's language and voice into the next free recording of
// its folder, in WaveQuality `quality`, once ChooseSpeechLanguage has a language that can be
// spoken; `beforeNumbering` runs just before the number is taken (to free the number of a
// recording the caller gives up). The new file's name ("12.wav"), or nothing when there was no
// language.
std::optional<std::string> SpeakIntoNextWave(IMessages &messages, TDictionary &dictionary,
    std::int32_t quality, QWidget *parent, const std::string &text,
    const std::function<void()> &beforeNumbering = {});
// Speaks the missing recordings of the session's dictionary with a progress bar and Cancel, and
// says in the end how many it made. A missing language is asked for first (ChooseSpeechLanguage).
TSpeakOutcome RunSpeakMissing(TSession &session, QWidget *parent);
// For a command that has just added entries (an import): when some have no recording, asks
// whether to speak them and does it on Yes; a dictionary without a language that can be spoken
// shows Dict|Properties... first.
void OfferToSpeakMissingRecordings(TSession &session, QWidget *parent);
