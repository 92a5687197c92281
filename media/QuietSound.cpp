/*
 * Replaces the message handlers of ALSA and JACK with empty functions, for the whole process.
 */
#include "media/QuietSound.h"
#include <alsa/asoundlib.h>
#include <cstdlib>
#include <jack/jack.h>

namespace {

// The parameters, the trailing ellipsis included, have to match ALSA's handler type.
void IgnoreAlsa(const char *, int, const char *, int, const char *, ...) { }

void IgnoreJack(const char *) { }

} // namespace

void QuietSoundLibraries()
{
    if (const char *debug = std::getenv("VOCABRIX_SOUND_DEBUG"); debug && *debug)
        return;
    // Keeps a JACK setting the user made on purpose.
    setenv("JACK_NO_START_SERVER", "1", 0);
    snd_lib_error_set_handler(&IgnoreAlsa);
    jack_set_error_function(&IgnoreJack);
    jack_set_info_function(&IgnoreJack);
}
