#include "media/WaveDevice.h"
#include "core/Errors.h"
#include "media/PortAudioUse.h"
#include "media/PortAudioWaveDevice.h"
#include <algorithm>
#include <future>
#include <portaudio.h>

namespace {
TWaveDeviceFactory &Factory()
{
    static TWaveDeviceFactory factory;
    return factory;
}
}

std::unique_ptr<TWaveDevice> CreateWaveDevice()
{
    if (Factory())
        return Factory()();
    return std::make_unique<TPortAudioWaveDevice>();
}

void SetWaveDeviceFactory(TWaveDeviceFactory factory) { Factory() = std::move(factory); }

bool ProbeWaveDevice()
{
    TPortAudioUse portAudio;
    // No sound device at all: the device cannot be opened, which start-up reports.
    if (const PaDeviceIndex count = Pa_GetDeviceCount(); count < 0)
        throw TMediaError(PortAudioText("Cannot open the sound device", count));
    else if (count == 0)
        throw TMediaError("Cannot open the sound device: there is no sound device");
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo *info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (!info || info->maxOutputChannels < 1)
        return false;
    PaStreamParameters params {};
    params.device = device;
    params.channelCount = std::min(2, info->maxOutputChannels);
    params.sampleFormat = paInt16;
    params.suggestedLatency = info->defaultLowOutputLatency;
    // Can play: an output stream opens on it.
    PaStream *stream = nullptr;
    if (Pa_OpenStream(&stream, nullptr, &params, info->defaultSampleRate,
            paFramesPerBufferUnspecified, paNoFlag, nullptr, nullptr)
        != paNoError)
        return false;
    Pa_CloseStream(stream);
    return true;
}

TWaveProbe StartWaveProbe()
{
    std::shared_future<bool> result = std::async(std::launch::async, &ProbeWaveDevice).share();
    return [result] { return result.get(); };
}
