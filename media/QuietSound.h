#pragma once

// At start the sound library probes every ALSA device and JACK server it knows, and the libraries
// print each failed probe (some 80 lines on an ordinary desktop). This routes that noise away,
// unless VOCABRIX_SOUND_DEBUG is set to a non-empty value, and keeps JACK from starting a server
// of its own. Failures that matter still reach the user through the sound layer's errors.
// Call once, before the sound library starts.
void QuietSoundLibraries();
