#include "media/PlayWave.h"
#include "media/PortAudioUse.h"
#include "media/Resampler.h"
#include "media/WaveSaver.h"
#include <QApplication>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <portaudio.h>
#include <sndfile.h>
#include <thread>
#include <vector>

namespace {
constexpr sf_count_t ChunkFrames = 2048;
constexpr int MaxFileChannels = 64;
// Beyond the sound's own length: a stream through a sound server may start late.
constexpr double WaitMargin = 3.0;

bool Playing = false;
bool StopRequested = false;
double LengthLimit = 0;

using TClock = std::chrono::steady_clock;

struct TSndFileCloser {
    void operator()(SNDFILE *f) const { sf_close(f); }
};

class TOutput final {
public:
    TOutput(PaStream *stream, double rate)
        : stream_(stream)
        , rate_(rate)
        , start_(TClock::now())
    {
    }
    ~TOutput()
    {
        // A sound cut short is dropped; one played to its end is let run out.
        if (finished_)
            Pa_StopStream(stream_);
        else
            Pa_AbortStream(stream_);
        Pa_CloseStream(stream_);
    }
    // Queues `frames` frames; false when the play has to end (stopped, too late, an error).
    bool Write(const float *data, unsigned long frames, int channels)
    {
        while (frames > 0) {
            if (StopRequested || TClock::now() > Deadline())
                return false;
            const long available = Pa_GetStreamWriteAvailable(stream_);
            if (available < 0)
                return false;
            if (available == 0) {
                // Windows are repainted while we wait; user input waits until the end.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            const unsigned long n = std::min(frames, (unsigned long)available);
            const PaError error = Pa_WriteStream(stream_, data, n);
            if (error != paNoError && error != paOutputUnderflowed)
                return false;
            data += std::size_t(n) * std::size_t(channels);
            frames -= n;
            queued_ += n;
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    }
    double SecondsQueued() const { return double(queued_) / rate_; }
    void Finished() { finished_ = true; }

private:
    TClock::time_point Deadline() const
    {
        return start_
            + std::chrono::duration_cast<TClock::duration>(
                std::chrono::duration<double>(SecondsQueued() + WaitMargin));
    }

    PaStream *stream_;
    double rate_;
    TClock::time_point start_;
    unsigned long long queued_ = 0;
    bool finished_ = false;
};

using TSoundFile = std::unique_ptr<SNDFILE, TSndFileCloser>;

// The sound file opened for reading, or nullptr when there is nothing to play (a missing file
// beeps).
TSoundFile OpenSound(const std::string &path, SF_INFO &info)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        QApplication::beep();
        return nullptr;
    }
    // A folder, or a pipe that would block the reader: nothing to play.
    if (!std::filesystem::is_regular_file(path, ec))
        return nullptr;
    TSoundFile file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file || info.channels < 1 || info.channels > MaxFileChannels || info.samplerate < 1000
        || info.samplerate > 768000)
        return nullptr;
    return file;
}

struct TOutputChoice {
    PaStreamParameters params;
    double rate;
};

// The default output device with at most two of the sound's channels, at the sound's own rate
// when the device takes it, else at the device's.
std::optional<TOutputChoice> ChooseOutput(const SF_INFO &info)
{
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo *deviceInfo = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (!deviceInfo || deviceInfo->maxOutputChannels < 1)
        return std::nullopt;
    TOutputChoice choice {};
    choice.params.device = device;
    choice.params.channelCount = std::min({ info.channels, 2, deviceInfo->maxOutputChannels });
    choice.params.sampleFormat = paFloat32;
    choice.params.suggestedLatency = deviceInfo->defaultLowOutputLatency;
    choice.rate = info.samplerate;
    if (Pa_IsFormatSupported(nullptr, &choice.params, choice.rate) != paFormatIsSupported)
        choice.rate = deviceInfo->defaultSampleRate;
    return choice;
}

// A started stream, or nullptr when the device is busy or unusable (nothing is played then).
PaStream *StartStream(const TOutputChoice &choice)
{
    PaStream *stream = nullptr;
    if (Pa_OpenStream(&stream, nullptr, &choice.params, choice.rate, paFramesPerBufferUnspecified,
            paNoFlag, nullptr, nullptr)
        != paNoError)
        return nullptr;
    if (Pa_StartStream(stream) != paNoError) {
        Pa_CloseStream(stream);
        return nullptr;
    }
    return stream;
}

// Sends the whole sound (or up to the length limit) to the output; false when the play had to
// end early.
bool SendSound(
    SNDFILE &file, const SF_INFO &info, int channels, TResampler *resampler, TOutput &output)
{
    const std::size_t inCh = std::size_t(info.channels), outCh = std::size_t(channels);
    std::vector<float> in(std::size_t(ChunkFrames) * inCh),
        mapped(std::size_t(ChunkFrames) * outCh);
    auto write = [&](const float *data, std::size_t frames) {
        return output.Write(data, (unsigned long)frames, channels);
    };
    auto send = [&](const float *data, std::size_t frames) {
        return resampler ? resampler->Process(data, frames, write) : write(data, frames);
    };

    for (;;) {
        // Only what the file really holds is read, whatever its header claims.
        const sf_count_t read = sf_readf_float(&file, in.data(), ChunkFrames);
        if (read <= 0)
            break;
        for (sf_count_t i = 0; i < read; ++i)
            MapChannels(&in[std::size_t(i) * inCh], info.channels, &mapped[std::size_t(i) * outCh],
                channels);
        if (!send(mapped.data(), std::size_t(read)))
            return false;
        if (LengthLimit > 0 && output.SecondsQueued() >= LengthLimit)
            break;
    }
    return !resampler || send(nullptr, 0);
}

void Play(const std::string &path)
{
    SF_INFO info {};
    const TSoundFile file = OpenSound(path, info);
    if (!file)
        return;

    TPortAudioUse portAudio;
    const std::optional<TOutputChoice> choice = ChooseOutput(info);
    if (!choice)
        return;
    const int channels = choice->params.channelCount;
    std::unique_ptr<TResampler> resampler;
    if (choice->rate != info.samplerate) {
        resampler = std::make_unique<TResampler>(info.samplerate, choice->rate, channels);
        if (!resampler->Ready())
            return;
    }
    PaStream *stream = StartStream(*choice);
    if (!stream)
        return;
    TOutput output(stream, choice->rate);
    if (SendSound(*file, info, channels, resampler.get(), output))
        output.Finished();
}
}

void PlayWave(const std::string &path)
{
    // A status text set just before is on the screen while the sound plays.
    QCoreApplication::processEvents();
    if (Playing)
        return;
    Playing = true;
    StopRequested = false;
    try {
        Play(path);
    } catch (...) {
        StopAllSound();
    }
    Playing = false;
    StopRequested = false;
}

void StopAllSound()
{
    if (Playing)
        StopRequested = true;
}

void SetPlayWaveLengthLimit(double seconds) { LengthLimit = std::max(0.0, seconds); }
