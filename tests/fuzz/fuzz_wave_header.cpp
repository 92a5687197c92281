// Any bytes as the start of a WAV file: the header reader never fails and gives only formats
// that can be recorded.
#include "core/WaveFormat.h"
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    if (const auto format = ParseWaveFormat(bytes)) {
        if (format->channels < 1 || format->channels > 8 || format->sampleRate < 1000
            || format->sampleRate > 384000)
            std::abort();
        const int bits = format->bitsPerSample;
        const bool pcm = format->encoding == TWaveFormat::Pcm
            && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
        const bool real = format->encoding == TWaveFormat::Float && (bits == 32 || bits == 64);
        if (!pcm && !real)
            std::abort();
    }
    return 0;
}
