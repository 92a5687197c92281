#pragma once
#include <string>

// Holds PortAudio initialised while it lives. Initialisation is counted under a lock, so users
// on any thread (a sound played while a recording device is open) share one; the last one out
// terminates. Throws TMediaError with PortAudio's text when it cannot be initialised.
class TPortAudioUse final {
public:
    TPortAudioUse();
    ~TPortAudioUse();
    TPortAudioUse(const TPortAudioUse &) = delete;
    TPortAudioUse &operator=(const TPortAudioUse &) = delete;
};

// "<what>: <PortAudio's text for code>".
std::string PortAudioText(const std::string &what, int code);
