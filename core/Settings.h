#pragma once
#include "core/DictationOrder.h"
#include <cstdint>
#include <functional>
#include <string>

// The eight user options and the device flag; read directly by every part of the program.
extern std::int32_t NumberOfGuesses;
extern std::int32_t NumberOfTerms;
extern TDictationOrder DictationOrder;
extern bool GiveGrade;
extern bool CaseSensitive;
extern bool WaveDeviceOK;
extern bool UseWave;
extern std::int32_t RecordSeconds;
extern std::int32_t WaveQuality;

// Answer rules and learning aids, all off unless the user turns them on. They live in a section
// of their own of the options file, written only once one of them has been on.
extern bool IgnoreAccents; // answers compared without accents (é = e, ß = ss)
extern bool NearMisses; // one slipped key is pointed out once per question, at no try's cost
extern bool Alternatives; // "colour; color" and "colour / color" accept each spelling
extern bool ClaimRight; // "I was right" counts a wrong verdict or a reveal as right
extern bool HardestFirst; // tests ask the entries with the lowest share of right answers first
extern bool KeepHistory; // each test adds to the dictionary's history file

// The longest recording the program keeps, in seconds; an imported sound is held to it too.
constexpr std::int32_t LongestRecordingSeconds = 300;

// The wave-audio probe: true when the device opened and can play; throws TMediaError when it
// cannot be opened. The sound layer supplies it.
using TWaveProbe = std::function<bool()>;

// Start-up values, then the probe (WaveDeviceOK and UseWave follow it). A failing probe leaves
// both false and rethrows its error.
void SetStartupDefaults(const TWaveProbe &probe);
// Reads "Dict.INI" of AppDir; missing file, keys or bad values give the key defaults.
void LoadOptions();
// Writes all eight keys, and the answer rules' section once it is in use; throws TIOError
// "Unable to write to <path>: <reason>" when it cannot.
void SaveOptions();
// Writes the answer rules' section alone, at once (Dict|Answer rules' OK); the rest of the file
// stays as it is on the disk. Nothing is written while the section is not in use. Throws TIOError
// "Unable to write to <path>" when it cannot.
void SaveAnswerRules();
// Zeros and false, as before start-up (for tests).
void ResetSettings();
// The options file: "Dict.INI" in AppDir, or the name it already has there in another case.
std::string OptionsFilePath();
