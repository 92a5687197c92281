#include "core/Process.h"
#include <csignal>

void PrepareProcess()
{
    // The signal's default ends the process, with the unsaved change lost and the temporary
    // file left; ignored, the write fails with EFBIG and the save reports it.
    std::signal(SIGXFSZ, SIG_IGN);
}
