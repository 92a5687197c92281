// Temporary bodies so that everything links while settings and text conversion are written.
// Remove each function from here as its real body lands.
#include "Settings.h"
#include "TextCodec.h"

std::int32_t NumberOfGuesses, NumberOfTerms, DictationOrder, RecordSeconds, WaveQuality;
bool GiveGrade, CaseSensitive, WaveDeviceOK, UseWave;
void SetStartupDefaults(const TWaveProbe &) { }
void LoadOptions() { }
void SaveOptions() { }
void ResetSettings() { }

int CurrentCodePage() { return 1252; }
void SetCodePage(int) { }
std::string ToCodePage(std::string_view s) { return std::string(s); }
bool CanEncode(std::string_view) { return true; }
std::string FromCodePage(std::string_view s) { return std::string(s); }
std::string LowerCodePage(std::string_view s) { return std::string(s); }

