#pragma once
#include "app/CommandLine.h"

// Runs --import, --export, --schedule or --due as the command line asks
// (TCommandLine::WordListCommand), without a window or a display, in the base directory the other
// options choose; gives the exit status. The summary goes to `out`, a failure's message to `err`;
// so does the summary of an import whose every row was refused, which fails.
int RunWordListCommand(
    const TCommandLine &line, int argc, char **argv, std::ostream &out, std::ostream &err);
