#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The sample format of a WAV file: what a recording into it must have.
struct TWaveFormat {
    enum TEncoding { Pcm, Float } encoding = Pcm;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;

    bool operator==(const TWaveFormat &o) const
    {
        return encoding == o.encoding && channels == o.channels && sampleRate == o.sampleRate
            && bitsPerSample == o.bitsPerSample;
    }
};

// Channels, rate and bits from the RIFF/WAVE header's format chunk. Only the header is looked
// at, never the sizes it claims for the data; nullopt for anything that is not a WAV file of a
// format we can record (PCM of 8, 16, 24 or 32 bits or float of 32 or 64 bits, 1 to 8 channels,
// 1000 to 384000 samples per second).
std::optional<TWaveFormat> ParseWaveFormat(const std::string &bytes);
// The format of a file's header; nullopt as well when it is no plain file (a pipe is never
// waited for) or cannot be read.
std::optional<TWaveFormat> ReadWaveFormat(const std::string &path);
