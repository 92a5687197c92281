// Any bytes as an options file: reading never fails, and what is written over them reads back
// as the values written.
#include "core/OptionsText.h"
#include <cstdlib>
#include <string_view>

namespace {
bool Same(const TOptionValues &a, const TOptionValues &b)
{
    return a.NumberOfGuesses == b.NumberOfGuesses && a.NumberOfTerms == b.NumberOfTerms
        && a.DictationOrder == b.DictationOrder && a.GiveGrade == b.GiveGrade
        && a.CaseSensitive == b.CaseSensitive && a.UseWave == b.UseWave
        && a.RecordSeconds == b.RecordSeconds && a.WaveQuality == b.WaveQuality;
}
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    TOptionValues values = ParseOptionsText(text);
    // Values that differ from the file's, so that a key left unwritten shows.
    values.NumberOfGuesses ^= 0x55;
    values.GiveGrade = !values.GiveGrade;
    values.WaveQuality += 1;
    if (const auto written = WriteOptionsText(text, values))
        if (!Same(ParseOptionsText(*written), values))
            std::abort();
    return 0;
}
