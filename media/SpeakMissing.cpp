#include "media/SpeakMissing.h"
#include "core/DictFiles.h"
#include "core/DictProperties.h"
#include "core/Errors.h"
#include "core/Paths.h"
#include "core/ReplaceFile.h"
#include "core/Settings.h"
#include "core/TermList.h"
#include "core/TextCodec.h"
#include "media/Speech.h"
#include <string>
#include <vector>

std::int32_t CountMissingRecordings()
{
    std::int32_t missing = 0;
    ForEachTerm([&](const TTermEntry &entry, std::int32_t) {
        if (entry.WavFile.Empty())
            ++missing;
    });
    return missing;
}

TSpeakOutcome SpeakMissingRecordings(const TSpeakProgress &progress)
{
    const TDictProperties &properties = OpenDictProperties();
    // The language checked and the voice looked up once for the whole batch.
    const TSpeechVoice voice = ChooseSpeechVoice(properties.Language, properties.Voice);

    // The terms first: speaking changes entries, and the list is not walked while it changes.
    std::vector<TShortString> terms;
    ForEachTerm([&](const TTermEntry &entry, std::int32_t) {
        if (entry.WavFile.Empty())
            terms.push_back(entry.Term);
    });
    TSpeakOutcome outcome;
    outcome.total = static_cast<std::int32_t>(terms.size());
    if (terms.empty())
        return outcome;

    const auto keepGoing = [&]() { return !progress || progress(outcome.spoken, outcome.total); };
    try {
        for (const TShortString &term : terms) {
            if (!keepGoing()) {
                outcome.cancelled = true;
                break;
            }
            const std::string name = std::to_string(NextFreeWavNumber()) + ".wav";
            // Flushed all together before the record file names them.
            if (!SpeakToWave(FromCodePage(term.View()), voice, JoinPath(DictFolder(), name),
                    WaveQuality, keepGoing, false)) {
                outcome.cancelled = true;
                break;
            }
            TTermEntry entry;
            FindTerm(term, entry);
            entry.WavFile = TShortString(name);
            UpdateTerm(entry);
            ++outcome.spoken;
        }
    } catch (...) {
        // What was spoken before the failure stays named by its entries.
        if (outcome.spoken > 0) {
            FlushFileSystemOf(DictFolder());
            SaveDataFile();
        }
        throw;
    }
    if (outcome.spoken > 0) {
        FlushFileSystemOf(DictFolder());
        SaveDataFile();
    }
    return outcome;
}
