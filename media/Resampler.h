#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct soxr;

// Interleaved float frames from one sample rate to another (libsoxr, high quality), block by
// block: playback and the WAV saver convert alike.
class TResampler final {
public:
    TResampler(double inRate, double outRate, int channels);
    ~TResampler();
    TResampler(const TResampler &) = delete;
    TResampler &operator=(const TResampler &) = delete;

    // False when soxr could not make the converter; Error() says why.
    bool Ready() const { return soxr_ != nullptr; }
    // Converts `frames` frames of `data`; with nullptr it flushes what the converter still holds.
    // Each converted block goes to `sink`, which says whether to go on. False when the sink
    // stopped it or the conversion failed (then Error() is not empty).
    bool Process(const float *data, std::size_t frames,
        const std::function<bool(const float *data, std::size_t frames)> &sink);
    const std::string &Error() const { return error_; }

private:
    struct TSoxrDeleter {
        void operator()(soxr *s) const;
    };
    std::unique_ptr<soxr, TSoxrDeleter> soxr_;
    double ratio_;
    std::size_t channels_;
    std::vector<float> out_;
    std::string error_;
};
