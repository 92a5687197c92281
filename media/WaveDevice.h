#pragma once
#include "core/Settings.h"
#include <functional>
#include <memory>
#include <string>

// Our wave-audio device, in place of the platform's media control interface.
// Opening on a header-only WAV file takes its format (channels, rate, bits) as the recording
// format. Every failure to open raises TMediaError carrying the device's own text.
class TWaveDevice {
public:
    virtual ~TWaveDevice() = default;
    virtual void Open(const std::string &file) = 0;
    // Records from position 0; returns at once while the device records on its own thread.
    virtual void Record() = 0;
    // Returns when the recording has stopped; audio buffered up to now is kept.
    virtual void Stop() = 0;
    // Writes the recording as a complete WAV file of the opened format in place of `file`.
    virtual void Save(const std::string &file) = 0;
    virtual void Close() = 0;
    // The longest recording the device keeps once opened; what comes after is not stored.
    virtual double CapacitySeconds() const { return 300; }
    // Seconds of sound the last recording lost because they came faster than they could be
    // kept (complete after Stop).
    virtual double LostSeconds() const { return 0; }
};

using TWaveDeviceFactory = std::function<std::unique_ptr<TWaveDevice>()>;

// The recording dialogs get their device here; tests install a fake.
std::unique_ptr<TWaveDevice> CreateWaveDevice();
void SetWaveDeviceFactory(TWaveDeviceFactory factory); // empty: the real device again

// Opens the device without a file, learns whether it can play, closes it.
// Throws TMediaError when it cannot be opened (no sound system or no sound device at all);
// false when there is a device but no output that opens.
bool ProbeWaveDevice();
// Its two ways of asking. ALSA alone: the "default" PCM takes a 16-bit stream of 2 (or 1)
// channels; false says nothing about the other outputs. PortAudio: its default output opens a
// stream, after PortAudio has looked at every output there is (throws as above).
bool DefaultPcmPlays();
bool PortAudioOutputPlays();
// Starts ProbeWaveDevice on a worker thread at once and gives a probe that waits for its result
// (or its error) when start-up asks for it, so that the windows are made meanwhile.
TWaveProbe StartWaveProbe();
