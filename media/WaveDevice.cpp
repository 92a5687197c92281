#include "media/WaveDevice.h"
#include "core/Errors.h"
#include "media/PortAudioUse.h"
#include "media/PortAudioWaveDevice.h"
#include <algorithm>
#include <alsa/asoundlib.h>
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

bool DefaultPcmPlays()
{
    snd_pcm_t *pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return false;
    snd_pcm_hw_params_t *params = nullptr;
    bool plays = snd_pcm_hw_params_malloc(&params) == 0;
    if (plays) {
        unsigned int rate = 44100;
        plays = snd_pcm_hw_params_any(pcm, params) >= 0
            && snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0
            && snd_pcm_hw_params_set_format(pcm, params, SND_PCM_FORMAT_S16) >= 0
            && (snd_pcm_hw_params_set_channels(pcm, params, 2) >= 0
                || snd_pcm_hw_params_set_channels(pcm, params, 1) >= 0)
            && snd_pcm_hw_params_set_rate_near(pcm, params, &rate, nullptr) >= 0
            && snd_pcm_hw_params(pcm, params) >= 0;
        snd_pcm_hw_params_free(params);
    }
    snd_pcm_close(pcm);
    return plays;
}

bool PortAudioOutputPlays()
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

// PortAudio's start opens every PCM the system defines (plugins such as a52 load a codec library
// each, jack looks for a server): 40-90 ms. Its default output is ALSA's "default" whenever that
// one plays, so when it does, that is the answer; any other case is left to PortAudio.
bool ProbeWaveDevice() { return DefaultPcmPlays() || PortAudioOutputPlays(); }

TWaveProbe StartWaveProbe()
{
    std::shared_future<bool> result = std::async(std::launch::async, &ProbeWaveDevice).share();
    return [result] { return result.get(); };
}
