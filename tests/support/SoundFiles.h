#pragma once
// WAV files for the sound tests: tones to play and recordings read back.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sndfile.h>
#include <string>
#include <vector>

namespace sound {

// A Pulse server is there for the test run (scripts/test.sh starts a private one).
inline bool PulseAvailable()
{
    const char *server = std::getenv("PULSE_SERVER");
    return server && *server;
}

// A sine tone at `amplitude` (of full scale) in every channel; a WAV unless `majorFormat` names
// another of libsndfile's formats (SF_FORMAT_FLAC).
inline bool WriteTone(const std::string &path, double seconds, double frequency = 440,
    int rate = 44100, int channels = 2, int subFormat = SF_FORMAT_PCM_16, double amplitude = 0.5,
    int majorFormat = SF_FORMAT_WAV)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = majorFormat | subFormat;
    SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    const auto frames = static_cast<sf_count_t>(seconds * rate);
    std::vector<float> data(static_cast<std::size_t>(frames) * channels);
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[std::size_t(i) * channels + c]
                = float(amplitude * std::sin(2 * M_PI * frequency * double(i) / rate));
    const bool ok = sf_writef_float(f, data.data(), frames) == frames;
    return sf_close(f) == 0 && ok;
}

struct TSound {
    SF_INFO info {};
    std::vector<float> samples; // interleaved
    bool ok = false;

    sf_count_t Frames() const
    {
        return info.channels ? sf_count_t(samples.size()) / info.channels : 0;
    }
    float Peak() const
    {
        float peak = 0;
        for (float s : samples)
            peak = std::max(peak, std::fabs(s));
        return peak;
    }
    // The dominant frequency of channel 0 over its loud part, from zero crossings.
    double LoudFrequency(float threshold) const
    {
        const std::size_t ch = std::size_t(std::max(1, info.channels));
        const std::size_t frames = samples.size() / ch;
        std::size_t first = frames, last = 0;
        for (std::size_t i = 0; i < frames; ++i)
            if (std::fabs(samples[i * ch]) > threshold) {
                first = std::min(first, i);
                last = i;
            }
        if (first >= last)
            return 0;
        long long crossings = 0;
        for (std::size_t i = first + 1; i <= last; ++i)
            if ((samples[(i - 1) * ch] < 0) != (samples[i * ch] < 0))
                ++crossings;
        return double(crossings) / 2.0 / (double(last - first) / info.samplerate);
    }
    // The strongest amplitude (of full scale) of a `frequency` component in channel 0 over any
    // tenth of a second: other sounds mixed in do not hide it.
    double ToneAmplitude(double frequency) const
    {
        const std::size_t ch = std::size_t(std::max(1, info.channels));
        const std::size_t frames = samples.size() / ch;
        const std::size_t window = std::size_t(std::max(64, info.samplerate / 10));
        const double w = 2 * M_PI * frequency / info.samplerate;
        double best = 0;
        for (std::size_t start = 0; start + window <= frames; start += window / 2) {
            double re = 0, im = 0;
            for (std::size_t i = 0; i < window; ++i) {
                const double v = samples[(start + i) * ch];
                re += v * std::cos(w * double(i));
                im -= v * std::sin(w * double(i));
            }
            best = std::max(best, 2.0 * std::sqrt(re * re + im * im) / double(window));
        }
        return best;
    }
};

inline TSound ReadSound(const std::string &path)
{
    TSound s;
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &s.info);
    if (!f)
        return s;
    std::vector<float> block(4096 * std::size_t(std::max(1, s.info.channels)));
    for (;;) {
        const sf_count_t n = sf_readf_float(f, block.data(), 4096);
        if (n <= 0)
            break;
        s.samples.insert(s.samples.end(), block.begin(), block.begin() + n * s.info.channels);
    }
    sf_close(f);
    s.ok = true;
    return s;
}

} // namespace sound
