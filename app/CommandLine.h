#pragma once
#include "core/CommandLine.h"
#include <iosfwd>
#include <optional>
#include <string>

// The base directory's context of this process: its current directory and environment.
TBaseDirContext BaseDirContextOfProcess();

// Creates the folder when it is missing and makes it the current directory, where start-up
// takes it from. Returns a message when it cannot.
std::optional<std::string> EnterBaseDir(const std::string &dir);

std::string VersionText();

// The program's first step: answers --help and --version, reports a wrong command line, or
// enters the base directory. Returns the exit code when the program ends here.
std::optional<int> TakeCommandLine(const TCommandLine &line, std::ostream &out, std::ostream &err);
