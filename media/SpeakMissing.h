#pragma once
#include <cstdint>
#include <functional>

struct TSpeakOutcome {
    std::int32_t spoken = 0; // entries that got a recording
    std::int32_t total = 0; // entries that had none at the start
    bool cancelled = false;
};

// Asked before each entry and while it is spoken, with the entries done and the total; false
// cancels.
using TSpeakProgress = std::function<bool(std::int32_t done, std::int32_t total)>;

class TDictionary;

// Entries of the dictionary without a recording.
std::int32_t CountMissingRecordings(const TDictionary &dictionary);

// Gives every entry of the dictionary without a recording one made by speech, in the
// dictionary's language and voice and in the format of WaveQuality `quality`, as its next
// N.wav. Each entry names its file once the file is whole, and the record file is saved at the
// end, after a cancel or a failure too: the entries done so far keep their recordings and the
// one being spoken leaves no file. Should that save fail, the entries lose their new names and
// the new files go, and the error goes on. A language the synthesiser lacks is a TMediaError
// before anything is done.
TSpeakOutcome SpeakMissingRecordings(
    TDictionary &dictionary, std::int32_t quality, const TSpeakProgress &progress = {});
