/*
 * Pairs one Pa_Initialize() with one Pa_Terminate() for users that overlap, by a count shared
 * across the process, and words PortAudio's errors.
 */
#include "media/PortAudioUse.h"
#include "core/Errors.h"
#include <mutex>
#include <portaudio.h>

namespace {
std::mutex UseMutex;
int UseCount = 0;
}

std::string PortAudioText(const std::string &what, int code)
{
    std::string text = what + ": " + Pa_GetErrorText(PaError(code));
    if (code == paUnanticipatedHostError) {
        if (const PaHostErrorInfo *host = Pa_GetLastHostErrorInfo();
            host && host->errorText && *host->errorText)
            text += std::string(" (") + host->errorText + ")";
    }
    return text;
}

TPortAudioUse::TPortAudioUse()
{
    std::lock_guard<std::mutex> lock(UseMutex);
    if (UseCount == 0) {
        if (const PaError error = Pa_Initialize(); error != paNoError)
            throw TMediaError(PortAudioText("Cannot start the sound system", error));
    }
    // Counted only after success: when the constructor throws, no destructor runs to take the
    // count back.
    ++UseCount;
}

TPortAudioUse::~TPortAudioUse()
{
    std::lock_guard<std::mutex> lock(UseMutex);
    if (--UseCount == 0)
        Pa_Terminate();
}
