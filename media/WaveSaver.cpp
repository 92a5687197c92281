/*
 * Converts 16-bit samples to a target WAV format and writes them through libsndfile. Blocks of
 * samples become floats in the target's channel layout, pass through a resampler if the rates
 * differ, and go to the writer, which is then closed explicitly so that late write errors are
 * seen. One entry point writes to a descriptor the caller has opened, the other replaces a file by
 * its path; both check the formats first, because the inner steps divide by the channel count.
 */
#include "media/WaveSaver.h"
#include "core/Errors.h"
#include "core/ReplaceFile.h"
#include "media/Resampler.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
// Bounds the conversion buffer however long the recording is: for stereo, 4096 frames take 8192
// floats.
constexpr std::size_t BlockFrames = 4096;

// A width without a case of its own is written as 16-bit PCM, and a float format that is not
// 64-bit as 32-bit float.
int SubFormat(const TWaveFormat &f)
{
    if (f.encoding == TWaveFormat::Float)
        return f.bitsPerSample == 64 ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT;
    switch (f.bitsPerSample) {
    // WAV stores 8-bit PCM unsigned, unlike the wider sizes.
    case 8:
        return SF_FORMAT_PCM_U8;
    case 24:
        return SF_FORMAT_PCM_24;
    case 32:
        return SF_FORMAT_PCM_32;
    default:
        return SF_FORMAT_PCM_16;
    }
}

// libsndfile's text without its own frame ("System error : ... ."), as the error box adds one.
std::string SoundFileText(const char *text)
{
    // Building a std::string from a null pointer is undefined, so null becomes an empty text.
    std::string s = text ? text : "";
    const std::string prefix = "System error : ";
    if (s.compare(0, prefix.size(), prefix) == 0)
        s.erase(0, prefix.size());
    while (!s.empty() && (s.back() == '.' || s.back() == ' '))
        s.pop_back();
    return s;
}

TMediaError SaveFailure(const std::string &target, const std::string &reason)
{
    return TMediaError("Cannot save the recording in \"" + target + "\": " + reason);
}
}

// Maps one frame; inChannels must be at least 1. Stereo 0.5 and 0.1 become 0.3 in mono, and mono
// is copied to both sides of stereo. From 2 to 4 channels the first two are kept and the others
// get the mean; from 3 to 2 the third is dropped.
void MapChannels(const float *in, int inChannels, float *out, int outChannels)
{
    if (inChannels == outChannels) {
        std::memcpy(out, in, sizeof(float) * std::size_t(outChannels));
        return;
    }
    float sum = 0;
    for (int c = 0; c < inChannels; ++c)
        sum += in[c];
    // The mean, unlike the sum, cannot leave the range of the inputs.
    const float mean = sum / float(inChannels);
    for (int c = 0; c < outChannels; ++c)
        out[c] = (outChannels == 1 || c >= inChannels) ? mean : in[c];
}

namespace {
// Closes the writer when an exception unwinds; its result is lost here, so the normal path goes
// through CloseWave.
struct TSoundFileCloser {
    void operator()(SNDFILE *f) const { sf_close(f); }
};
using TSoundFile = std::unique_ptr<SNDFILE, TSoundFileCloser>;

// A WAV writer on `fd` in the target format, clipping rather than wrapping; errors raise
// TMediaError.
TSoundFile OpenWaveWriter(int fd, const std::string &path, const TWaveFormat &target)
{
    SF_INFO info {};
    info.channels = target.channels;
    info.samplerate = target.sampleRate;
    info.format = SF_FORMAT_WAV | SubFormat(target);
    // SF_FALSE leaves the descriptor open when the writer is closed, so it still belongs to the
    // caller.
    TSoundFile file(sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE));
    // There is no handle to ask, and sf_strerror gives the error of a failed open for a null one.
    if (!file)
        throw SaveFailure(path, SoundFileText(sf_strerror(nullptr)));
    // Resampling can overshoot full scale, which would wrap to the opposite sign in an integer
    // format.
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return file;
}

// The rate converter, or nullptr when the rates agree.
std::unique_ptr<TResampler> RateConverter(int sampleRate, const TWaveFormat &target)
{
    if (sampleRate == target.sampleRate)
        return nullptr;
    // Built for the target's channel count because the channels are mapped before the rate is
    // converted.
    auto resampler = std::make_unique<TResampler>(sampleRate, target.sampleRate, target.channels);
    if (!resampler->Ready())
        throw TMediaError("Cannot convert the recording: " + resampler->Error());
    return resampler;
}

// Hands the samples on block by block, as floats in the target's channel layout.
template <typename TEmit>
void MapSamples(
    const std::vector<std::int16_t> &samples, int channels, int targetChannels, const TEmit &emit)
{
    const std::size_t inCh = std::size_t(channels), outCh = std::size_t(targetChannels);
    std::vector<float> frameIn(inCh), mapped(BlockFrames * outCh);
    // Whole frames only: 5 samples in 2 channels give 2 frames, and the odd sample is left out.
    const std::size_t totalFrames = samples.size() / inCh;
    for (std::size_t start = 0; start < totalFrames; start += BlockFrames) {
        // The last block may be shorter: 10000 frames go out as 4096, 4096 and 1808.
        const std::size_t frames = std::min(BlockFrames, totalFrames - start);
        for (std::size_t i = 0; i < frames; ++i) {
            const std::int16_t *s = &samples[(start + i) * inCh];
            for (std::size_t c = 0; c < inCh; ++c)
                frameIn[c] = float(s[c]) / 32768.0f;
            MapChannels(frameIn.data(), channels, &mapped[i * outCh], targetChannels);
        }
        // The buffer is reused for the next block, so the receiver must be done with it on return.
        emit(mapped.data(), frames);
    }
}

// Closes the writer, which writes out what it still holds; errors raise TMediaError.
void CloseWave(TSoundFile file, const std::string &path)
{
    // Released first, or the deleter would close it a second time. The handle is gone after
    // sf_close, so the text is looked up from the error number.
    if (const int error = sf_close(file.release()); error != 0)
        throw SaveFailure(path, SoundFileText(sf_error_number(error)));
}

// The whole WAV file, written by libsndfile to `fd`; errors raise TMediaError.
void WriteWave(int fd, const std::string &path, const std::vector<std::int16_t> &samples,
    int channels, int sampleRate, const TWaveFormat &target)
{
    TSoundFile file = OpenWaveWriter(fd, path, target);
    const std::unique_ptr<TResampler> resampler = RateConverter(sampleRate, target);

    auto write = [&](const float *data, std::size_t frames) {
        // Counts frames, not single samples; fewer written than asked is a failure, such as a full
        // disk.
        if (frames && sf_writef_float(file.get(), data, sf_count_t(frames)) != sf_count_t(frames))
            throw SaveFailure(path, SoundFileText(sf_strerror(file.get())));
        return true;
    };
    // Without a converter the final empty block writes nothing; with one it flushes it.
    auto emit = [&](const float *data, std::size_t frames) {
        if (!resampler)
            write(data, frames);
        else if (!resampler->Process(data, frames, write))
            throw TMediaError("Cannot convert the recording: " + resampler->Error());
    };
    MapSamples(samples, channels, target.channels, emit);
    // Has to come before CloseWave, as the converter may still hand frames to the writer. With no
    // samples at all this is the only block.
    emit(nullptr, 0);
    CloseWave(std::move(file), path);
}
}

// The descriptor is neither opened nor closed here; `path` serves only for the error texts.
void WriteConvertedWave(int fd, const std::string &path, const std::vector<std::int16_t> &samples,
    int channels, int sampleRate, const TWaveFormat &target)
{
    if (channels < 1 || sampleRate < 1 || target.channels < 1 || target.sampleRate < 1)
        throw TMediaError("Cannot save the recording in \"" + path + "\": no format");
    WriteWave(fd, path, samples, channels, sampleRate, target);
}

void SaveConvertedWave(const std::string &path, const std::vector<std::int16_t> &samples,
    int channels, int sampleRate, const TWaveFormat &target, bool flush)
{
    // Checked before ReplaceFile starts, so an unusable format does not touch the file system.
    if (channels < 1 || sampleRate < 1 || target.channels < 1 || target.sampleRate < 1)
        throw TMediaError("Cannot save the recording in \"" + path + "\": no format");
    TReplaceOptions options;
    options.flush = flush;
    const int error = ReplaceFile(
        path,
        [&](int fd) {
            // Errors of the conversion leave by exception, so 0 is the only value returned to
            // ReplaceFile.
            WriteWave(fd, path, samples, channels, sampleRate, target);
            return 0;
        },
        options);
    // What is left here is an errno value from the replacing itself.
    if (error)
        throw SaveFailure(path, std::strerror(error));
}
