#pragma once
#include <string>

// Plays a WAV file and returns when it has ended; returns at once when the device is busy.
// Never reports an error; a missing file sounds the alert where there is one.
void PlayWave(const std::string &path);
// Stops all sound output of the program.
void StopAllSound();
// For tests: each play ends after this many seconds of sound (0: the whole file).
void SetPlayWaveLengthLimit(double seconds);
