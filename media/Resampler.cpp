/*
 * Wraps one soxr converter that keeps its state between calls, so a stream can be fed in blocks
 * and flushed at the end by a call with null data. Each call loops, handing soxr the unread input
 * and passing the output to the sink from a buffer that is reused.
 */
#include "media/Resampler.h"
#include <algorithm>
#include <soxr.h>

void TResampler::TSoxrDeleter::operator()(soxr *s) const { soxr_delete(s); }

TResampler::TResampler(double inRate, double outRate, int channels)
    : ratio_(outRate / inRate)
    , channels_(std::size_t(channels))
{
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_t soxr = soxr_create(inRate, outRate, unsigned(channels), &error, &io, &quality, nullptr);
    if (error) {
        soxr_delete(soxr);
        soxr = nullptr;
    }
    soxr_.reset(soxr);
    // Keeps Error() non-empty even when soxr gave no text.
    if (!soxr_)
        error_ = error ? error : "?";
}

TResampler::~TResampler() = default;

bool TResampler::Process(const float *data, std::size_t frames,
    const std::function<bool(const float *data, std::size_t frames)> &sink)
{
    if (!soxr_)
        return false;
    // Room for what one block gives, with some to spare for the converter's delay.
    const std::size_t capacity
        = std::max(out_.size() / channels_, std::size_t(double(frames) * ratio_) + 256);
    // The buffer never shrinks. With a ratio of 2, 1000 input frames need room for 2256 output
    // frames; a flush on a fresh buffer gets 256.
    out_.resize(capacity * channels_);
    std::size_t done = 0;
    for (;;) {
        std::size_t used = 0, produced = 0;
        if (soxr_error_t error = soxr_process(soxr_.get(), data ? data + done * channels_ : nullptr,
                data ? frames - done : 0, &used, out_.data(), capacity, &produced)) {
            error_ = error;
            return false;
        }
        if (!sink(out_.data(), produced))
            return false;
        // soxr may take only part of the input, so the next round starts after the frames already
        // used.
        done += used;
        // Flushing (no input) ends when nothing more comes out; a stalled converter ends too.
        if (produced == 0 && (!data || used == 0))
            return true;
        if (data && done >= frames)
            return true;
    }
}
