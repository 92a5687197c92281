#pragma once
#include "core/WaveFormat.h"
#include <cstdint>
#include <string>
#include <vector>

// Writes interleaved 16-bit samples, captured with `channels` at `sampleRate`, as a complete WAV
// file of `target`'s format in place of `path`: channels mixed or copied, the rate converted,
// the samples requantised. The file is written beside `path` and renamed over it, so a failure
// (TMediaError) leaves `path` as it was. Without `flush` nothing is flushed to the disk: the
// caller flushes many files at once.
void SaveConvertedWave(const std::string &path, const std::vector<std::int16_t> &samples,
    int channels, int sampleRate, const TWaveFormat &target, bool flush = true);

// The same written into `fd`, a new file of the caller's that nothing names yet (a batch's
// recording): no copy beside it, nothing flushed. `path` names it in errors.
void WriteConvertedWave(int fd, const std::string &path, const std::vector<std::int16_t> &samples,
    int channels, int sampleRate, const TWaveFormat &target);

// Maps one frame of `inChannels` onto `outChannels`: copied, averaged down to mono, or the
// missing channels filled with the mean of the present ones.
void MapChannels(const float *in, int inChannels, float *out, int outChannels);
