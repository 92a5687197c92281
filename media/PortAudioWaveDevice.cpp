/*
 * Records 16-bit samples from the default input and saves them in the format read from the target
 * file. Open() comes first: it picks a capture format and prepares the stream; Record() starts it,
 * and Stop() or Save() ends it. Sound goes from PortAudio's callback through ring_ to a drainer
 * thread that fills recorded_, whose content is settled only once Stop() has joined that thread.
 */
#include "media/PortAudioWaveDevice.h"
#include "core/Errors.h"
#include "media/WaveSaver.h"
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <portaudio.h>
#include <utility>

namespace {
constexpr double RingSeconds = 4;
// 64 MiB of 16-bit samples at most, whatever the capture format.
constexpr std::size_t MaxStoredSamples = std::size_t(32) * 1024 * 1024;
// The tail of the input still in the sound system's buffers is waited for this long at most.
constexpr double MaxTailWait = 0.3;
}

TPortAudioWaveDevice::~TPortAudioWaveDevice()
{
    // An exception that left the destructor would end the program.
    try {
        Close();
    } catch (...) {
    }
}

// Called by PortAudio while the stream runs, so it only hands samples to the ring and leaves the
// growing of recorded_ to DrainLoop(). The ring takes samples, the counter frames: 256 stereo
// frames push 512 samples and add 256 to heard_.
int TPortAudioWaveDevice::Callback(const void *input, void *, unsigned long frames,
    const PaStreamCallbackTimeInfo *, unsigned long, void *self)
{
    auto *device = static_cast<TPortAudioWaveDevice *>(self);
    if (input) {
        device->ring_->Push(static_cast<const std::int16_t *>(input),
            std::size_t(frames) * std::size_t(device->captureChannels_));
        device->heard_.fetch_add(frames, std::memory_order_relaxed);
    }
    return paContinue;
}

void TPortAudioWaveDevice::Open(const std::string &file)
{
    Close();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw TMediaError(
            "Cannot open the sound device on \"" + file + "\": the file does not exist");
    const std::optional<TWaveFormat> format = ReadWaveFormat(file);
    if (!format)
        throw TMediaError("Cannot open the sound device on \"" + file
            + "\": it is not a WAV file in a format that can be recorded");

    // Held locally until the stream is open: a throw below gives this use of PortAudio back, and
    // portAudio_ stays empty.
    auto portAudio = std::make_unique<TPortAudioUse>();
    const PaDeviceIndex device = Pa_GetDefaultInputDevice();
    const PaDeviceInfo *info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (!info || info->maxInputChannels < 1)
        throw TMediaError("Cannot open the sound device: there is no sound input");

    // The file's own format first; then what such hardware commonly offers, converted later.
    std::vector<int> rates { forced_.sampleRate.value_or(format->sampleRate),
        int(info->defaultSampleRate), 48000, 44100 };
    std::vector<int> channels { std::min(forced_.channels.value_or(format->channels),
                                    info->maxInputChannels),
        1, std::min(2, info->maxInputChannels) };
    PaError lastError = paInvalidSampleRate;
    PaStream *stream = nullptr;
    // Every channel count is tried at one rate before the next rate, so the wanted rate wins over
    // the wanted channels. A 22050 Hz mono file refused with 1 and with 2 channels goes on to the
    // device's default rate.
    for (int rate : rates) {
        for (int count : channels) {
            if (rate <= 0 || count <= 0)
                continue;
            PaStreamParameters params {};
            params.device = device;
            params.channelCount = count;
            params.sampleFormat = paInt16;
            // Through a sound server the default buffering starts streams late.
            params.suggestedLatency = info->defaultLowInputLatency;
            const PaError supported = Pa_IsFormatSupported(&params, nullptr, rate);
            if (supported != paFormatIsSupported) {
                lastError = supported;
                continue;
            }
            captureChannels_ = count;
            const PaError opened = Pa_OpenStream(&stream, &params, nullptr, rate,
                paFramesPerBufferUnspecified, paNoFlag, &TPortAudioWaveDevice::Callback, this);
            if (opened == paNoError) {
                captureRate_ = rate;
                break;
            }
            stream = nullptr;
            lastError = opened;
        }
        if (stream)
            break;
    }
    if (!stream) {
        // Clears the count left by the last attempt, so that CapacitySeconds() and
        // RecordedFrames() see no capture format.
        captureChannels_ = 0;
        throw TMediaError(
            PortAudioText("Cannot open the sound device on \"" + file + "\"", lastError));
    }
    if (const PaStreamInfo *streamInfo = Pa_GetStreamInfo(stream))
        inputLatency_ = streamInfo->inputLatency;
    // Samples of all channels in a second: 44100 Hz stereo gives 88200, a ring of 352800 and a
    // limit of 26460000, the full 300 seconds. At 96000 Hz stereo 57600000 would be needed, so
    // MaxStoredSamples cuts the recording to about 174 seconds. At 8000 Hz mono the ring would be
    // 32000, so the floor of 65536 applies.
    const std::size_t perSecond = std::size_t(captureRate_) * std::size_t(captureChannels_);
    ring_ = std::make_unique<TSampleRing>(
        std::max<std::size_t>(std::size_t(double(perSecond) * RingSeconds), 65536));
    maxSamples_ = std::min(perSecond * MaxRecordingSeconds, MaxStoredSamples);
    format_ = *format;
    stream_ = stream;
    portAudio_ = std::move(portAudio);
}

double TPortAudioWaveDevice::CapacitySeconds() const
{
    const std::size_t perSecond = std::size_t(captureRate_) * std::size_t(captureChannels_);
    return perSecond ? double(maxSamples_) / double(perSecond) : double(MaxRecordingSeconds);
}

double TPortAudioWaveDevice::LostSeconds() const
{
    const std::size_t perSecond = std::size_t(captureRate_) * std::size_t(captureChannels_);
    return ring_ && perSecond ? double(ring_->Dropped()) / double(perSecond) : 0;
}

void TPortAudioWaveDevice::DrainLoop()
{
    using namespace std::chrono_literals;
    auto drain = [this] {
        // The subtraction is unsigned: a full recorded_ has to give 0, not a huge room.
        const std::size_t room
            = maxSamples_ > recorded_.size() ? maxSamples_ - recorded_.size() : 0;
        ring_->DrainInto(recorded_, room);
    };
    while (draining_.load(std::memory_order_acquire)) {
        drain();
        std::this_thread::sleep_for(10ms);
    }
    // The stream has stopped: what it delivered last is kept too.
    drain();
}

void TPortAudioWaveDevice::Record()
{
    if (!stream_)
        throw TMediaError("The sound device is not open");
    // Joins an earlier drainer before the buffers it uses are cleared.
    Stop();
    recorded_.clear();
    ring_->Reset();
    heard_.store(0);
    draining_.store(true, std::memory_order_release);
    // Started ahead of the stream, so the ring is being emptied when the first block arrives.
    drainer_ = std::thread(&TPortAudioWaveDevice::DrainLoop, this);
    if (const PaError error = Pa_StartStream(stream_); error != paNoError) {
        // Stop() would return early here, as recording_ is still false, so the thread is ended on
        // the spot; a std::thread destroyed while joinable ends the program.
        draining_.store(false, std::memory_order_release);
        drainer_.join();
        throw TMediaError(PortAudioText("Cannot start recording", error));
    }
    recording_ = true;
}

void TPortAudioWaveDevice::Stop()
{
    if (!recording_)
        return;
    recording_ = false;
    // Sound said just before STOP is still on its way through the input buffers.
    std::this_thread::sleep_for(
        std::chrono::duration<double>(std::clamp(inputLatency_, 0.0, MaxTailWait)));
    if (Pa_StopStream(stream_) != paNoError)
        Pa_AbortStream(stream_);
    // Lowered only after the stream has ended, so that the drainer's last pass finds what the
    // callback pushed last.
    draining_.store(false, std::memory_order_release);
    if (drainer_.joinable())
        drainer_.join();
}

void TPortAudioWaveDevice::Save(const std::string &file)
{
    if (!stream_)
        throw TMediaError("The sound device is not open");
    Stop();
    SaveConvertedWave(file, recorded_, captureChannels_, captureRate_, format_);
}

void TPortAudioWaveDevice::Close()
{
    Stop();
    // The stream goes before the ring its callback writes to, and PortAudio is released last
    // because closing a stream needs it initialised.
    if (stream_) {
        Pa_CloseStream(stream_);
        stream_ = nullptr;
    }
    ring_.reset();
    // A fresh vector gives the memory back; clear() would keep it.
    recorded_ = std::vector<std::int16_t>();
    portAudio_.reset();
}

std::size_t TPortAudioWaveDevice::RecordedFrames() const
{
    return captureChannels_ ? recorded_.size() / std::size_t(captureChannels_) : 0;
}
