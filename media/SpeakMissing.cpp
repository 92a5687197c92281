#include "media/SpeakMissing.h"
#include "core/DictFiles.h"
#include "core/DictProperties.h"
#include "core/Errors.h"
#include "core/MediaNumbers.h"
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
    // One count of the numbers for the batch; the files are journaled until the record file
    // that names them is saved.
    TMediaNumbers numbers(true);
    std::vector<TShortString> spoken;
    const auto save = [&]() {
        if (spoken.empty())
            return;
        try {
            FlushFileSystemOf(DictFolder());
            SaveDataFile();
        } catch (...) {
            // Not saved: the entries lose the names again and the files go.
            for (const TShortString &term : spoken) {
                TTermEntry entry;
                FindTerm(term, entry);
                entry.WavFile.Clear();
                UpdateTerm(entry);
            }
            numbers.Abandon();
            throw;
        }
        numbers.Settle();
    };
    try {
        for (const TShortString &term : terms) {
            if (!keepGoing()) {
                outcome.cancelled = true;
                break;
            }
            const std::string name = numbers.Reserve(TMediaKind::Recording);
            const std::string path = JoinPath(DictFolder(), name);
            bool whole = false;
            try {
                // Flushed all together before the record file names them.
                whole = SpeakToWave(
                    FromCodePage(term.View()), voice, path, WaveQuality, keepGoing, false);
            } catch (...) {
                DeleteFileQuietly(path);
                numbers.Release(name);
                throw;
            }
            if (!whole) {
                DeleteFileQuietly(path);
                numbers.Release(name);
                outcome.cancelled = true;
                break;
            }
            TTermEntry entry;
            FindTerm(term, entry);
            entry.WavFile = TShortString(name);
            UpdateTerm(entry);
            spoken.push_back(term);
            ++outcome.spoken;
        }
    } catch (...) {
        // What was spoken before the failure stays named by its entries.
        save();
        throw;
    }
    save();
    return outcome;
}
