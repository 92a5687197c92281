#pragma once

// The sound server's client libraries, which PortAudio loads at run time, keep allocations to
// the end of the process; LeakSanitizer cannot tell them from ours, since they are unloaded
// before it reports. Executables that play or record for real switch leak detection off; every
// other test executable keeps it.
#define VOCABRIX_SOUND_LIBRARIES_KEEP_MEMORY()                                                     \
    extern "C" const char *__asan_default_options();                                               \
    extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }
