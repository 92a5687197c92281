#include "media/SpeakMissing.h"
#include "core/DictFiles.h"
#include "core/DictProperties.h"
#include "core/Dictionary.h"
#include "core/Errors.h"
#include "core/MediaNumbers.h"
#include "core/Paths.h"
#include "core/ReplaceFile.h"
#include "core/TermList.h"
#include "core/TextCodec.h"
#include "media/Speech.h"
#include "media/WaveSaver.h"
#include <cstring>
#include <string>
#include <vector>

std::int32_t CountMissingRecordings(const TDictionary &dictionary)
{
    std::int32_t missing = 0;
    dictionary.TermList.ForEachTerm([&](const TTermEntry &entry, std::int32_t) {
        if (entry.WavFile.Empty())
            ++missing;
    });
    return missing;
}

TSpeakOutcome SpeakMissingRecordings(
    TDictionary &dictionary, std::int32_t quality, const TSpeakProgress &progress)
{
    TTermList &list = dictionary.TermList;
    const TDictProperties &properties = OpenDictProperties();
    // The language checked and the voice looked up once for the whole batch.
    const TSpeechVoice voice = ChooseSpeechVoice(properties.Language, properties.Voice);

    // The terms first: speaking changes entries, and the list is not walked while it changes.
    std::vector<TShortString> terms;
    list.ForEachTerm([&](const TTermEntry &entry, std::int32_t) {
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
    TMediaNumbers numbers(dictionary, true);
    std::vector<TShortString> spoken;
    const auto save = [&]() {
        if (spoken.empty())
            return;
        try {
            FlushFileSystemOf(dictionary.Folder());
            SaveDataFile(dictionary);
        } catch (...) {
            // Not saved: the entries lose the names again and the files go.
            for (const TShortString &term : spoken) {
                TTermEntry entry;
                list.FindTerm(term, entry);
                entry.WavFile.Clear();
                list.UpdateTerm(entry);
            }
            numbers.Abandon();
            throw;
        }
        numbers.Settle();
    };
    const TWaveFormat format = SpeechWaveFormat(quality);
    try {
        for (const TShortString &term : terms) {
            if (!keepGoing()) {
                outcome.cancelled = true;
                break;
            }
            std::vector<std::int16_t> samples;
            int rate = 0;
            if (!Synthesize(FromCodePage(term.View()), voice, samples, rate, keepGoing)) {
                outcome.cancelled = true;
                break;
            }
            // The file is new and named by nothing until the save, so it is written in place;
            // the batch flushes all of them together before the record file names them.
            int error = 0;
            const std::string name
                = numbers.Create(TMediaKind::Recording, [&](const std::string &path) {
                      return error = WriteNewFile(path, [&](int fd) {
                          WriteConvertedWave(fd, path, samples, 1, rate, format);
                          return 0;
                      });
                  });
            if (name.empty())
                throw TIOError("Cannot write a recording in \"" + dictionary.Folder()
                    + "\": " + std::strerror(error));
            TTermEntry entry;
            list.FindTerm(term, entry);
            entry.WavFile = TShortString(name);
            list.UpdateTerm(entry);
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
