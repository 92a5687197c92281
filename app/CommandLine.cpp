/*
 * Turns a parsed command line into either an exit code or a process standing in its base
 * directory. TakeCommandLine gathers the process's directories first, since both the help text and
 * the choice of the base directory need them, and enters that directory only when the program is
 * to run. Help and version text go to out with code 0, problems go to err with code 1, and an
 * empty result tells the caller to carry on.
 */
#include "app/CommandLine.h"
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

TBaseDirContext BaseDirContextOfProcess()
{
    TBaseDirContext context;
    std::error_code ec;
    // With an error code current_path does not throw; a current directory that cannot be read
    // leaves the path empty.
    context.currentDir = fs::current_path(ec).string();
    if (const char *home = std::getenv("HOME"); home && *home)
        context.home = home;
    else if (const passwd *user = getpwuid(getuid()); user && user->pw_dir)
        context.home = user->pw_dir;
    if (const char *data = std::getenv("XDG_DATA_HOME"))
        context.xdgDataHome = data;
    return context;
}

std::optional<std::string> EnterBaseDir(const std::string &dir)
{
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        // Sets ec anew, so an error left by the is_directory test above does not count as a
        // failure here.
        fs::create_directories(dir, ec);
        if (ec)
            return "cannot create the base directory '" + dir + "': " + ec.message();
    }
    fs::current_path(dir, ec);
    if (ec)
        return "cannot use '" + dir + "' as the base directory: " + ec.message();
    return std::nullopt;
}

std::string VersionText()
{
    return "vocabrix (Vocabrix) " VOCABRIX_VERSION "\n"
           "Copyright (C) 2026 The Vocabrix developers.\n"
           "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::optional<int> TakeCommandLine(const TCommandLine &line, std::ostream &out, std::ostream &err)
{
    const TBaseDirContext context = BaseDirContextOfProcess();
    switch (line.action) {
    case TCommandLine::TAction::Help:
        out << HelpText(context);
        return 0;
    case TCommandLine::TAction::Version:
        out << VersionText();
        return 0;
    case TCommandLine::TAction::Fail:
        err << "vocabrix: " << line.error << "\nTry 'vocabrix --help' for more information.\n";
        return 1;
    case TCommandLine::TAction::Run:
        break;
    }
    if (const auto problem = EnterBaseDir(ChooseBaseDir(line, context))) {
        err << "vocabrix: " << *problem << "\n";
        return 1;
    }
    return std::nullopt;
}
