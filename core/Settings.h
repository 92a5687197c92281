#pragma once
#include "core/DictationOrder.h"
#include "core/OptionsText.h"
#include <cstdint>
#include <functional>
#include <string>

// The longest recording the program keeps, in seconds; an imported sound is held to it too.
constexpr std::int32_t LongestRecordingSeconds = 300;

// The wave-audio probe: true when the device opened and can play; throws TMediaError when it
// cannot be opened. The sound layer supplies it.
using TWaveProbe = std::function<bool()>;

// Start-up values, then the probe (WaveDeviceOK and UseWave follow it). A failing probe leaves
// both false and rethrows its error.
void SetStartupDefaults(TOptionValues &options, const TWaveProbe &probe);
// Reads "Dict.INI" of the base folder; missing file, keys or bad values give the key defaults.
// WaveDeviceOK stays as it is.
void LoadOptions(TOptionValues &options, const std::string &base);
// Writes all eight keys, and the answer rules' section once it is in use; throws TIOError
// "Unable to write to <path>: <reason>" when it cannot.
void SaveOptions(const TOptionValues &options, const std::string &base);
// Writes the answer rules' section alone, at once (Dict|Answer rules' OK); the rest of the file
// stays as it is on the disk. Nothing is written while the section is not in use. Throws TIOError
// "Unable to write to <path>" when it cannot.
void SaveAnswerRules(const TOptionValues &options, const std::string &base);
// The options file: "Dict.INI" in the base folder, or the name it already has there in another
// case.
std::string OptionsFilePath(const std::string &base);
