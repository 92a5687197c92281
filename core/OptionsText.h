#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The program's options: the eight stored ones, as the options file's section "Options" holds
// them, the answer rules, and whether the sound device works (found at start-up, never stored).
struct TOptionValues {
    std::int32_t NumberOfGuesses = 0;
    std::int32_t NumberOfTerms = 0;
    std::int32_t DictationOrder = 0;
    bool GiveGrade = false;
    bool CaseSensitive = false;
    bool UseWave = false;
    std::int32_t RecordSeconds = 0;
    std::int32_t WaveQuality = 0;
    // Section "Answer Rules": all off when missing; written only once the section is there or
    // one of them is on, so a file that never had them keeps the eight keys alone.
    bool IgnoreAccents = false;
    bool NearMisses = false;
    bool Alternatives = false;
    bool ClaimRight = false;
    bool HardestFirst = false;
    bool KeepHistory = false;
    bool WaveDeviceOK = false;
};

// The options that the text of an options file gives; a key that is missing or holds no number
// gets its key default. Any text is read.
TOptionValues ParseOptionsText(std::string_view text);
// `old` with the eight keys (and the answer rules, see above) set to `values` (other sections and
// keys stay); nothing when `old` cannot be read as an options file, since writing it back would
// drop what it holds.
std::optional<std::string> WriteOptionsText(std::string_view old, const TOptionValues &values);
// `old` with the answer rules' section set to `values` and every other byte as it was: the
// section is replaced where it stands (its name in any case), or added at the end once one of
// the rules is on.
std::string WriteAnswerRulesText(std::string_view old, const TOptionValues &values);
