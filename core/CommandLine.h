#pragma once
#include <string>
#include <vector>

// What the command line asks for. A new option adds its field here and its row to the option
// table in CommandLine.cpp.
struct TCommandLine {
    enum class TAction { Run, Help, Version, Fail };
    TAction action = TAction::Run;
    // The message for Fail, without the program's name in front.
    std::string error;
    // --base-dir DIR; empty when not given.
    std::string baseDir;
    // --user-data: the user's data folder, whatever the current directory.
    bool userData = false;
    // --import FILE / --export FILE: a word list in or out of the dictionary --dictionary NAME,
    // without a window; --format and --duplicates say how (empty: as the file suggests).
    std::string importFile;
    std::string exportFile;
    std::string dictionary;
    std::string format;
    std::string duplicates;
    // --term-field / --meaning-field: the fields of an Anki package's notes (a number from 1 or
    // a name); empty: the first and the second.
    std::string termField;
    std::string meaningField;
    // --term-language X / --meaning-language Y: two languages of a kvtml list, by name or
    // locale; --header yes|no|auto: whether a text list's first row names the columns.
    std::string termLanguage;
    std::string meaningLanguage;
    std::string header;
    // --schedule / --due: the spaced-review schedule of --dictionary NAME, or how many of its
    // entries are due, without a window.
    bool schedule = false;
    bool due = false;
    bool WordListCommand() const
    {
        return !importFile.empty() || !exportFile.empty() || schedule || due;
    }
};

// Reads the arguments that follow the program's name, as GNU programs take them: "--name
// VALUE", "--name=VALUE", short options alone or run together ("-hV", "-bDIR", "-b DIR"), and
// "--" before operands.
TCommandLine ParseCommandLine(const std::vector<std::string> &args);

// What the choice of the base directory depends on besides the command line.
struct TBaseDirContext {
    std::string currentDir;
    std::string home; // $HOME
    std::string xdgDataHome; // $XDG_DATA_HOME, empty when unset
};

// $XDG_DATA_HOME/vocabrix, or ~/.local/share/vocabrix when that variable is unset or not an
// absolute path.
std::string UserDataDir(const TBaseDirContext &context);
// The base directory: --base-dir's folder (relative to the current directory), the user's data
// folder for --user-data, else the current directory unless that is the home folder itself,
// which is never used as one (the user's data folder is, then).
std::string ChooseBaseDir(const TCommandLine &line, const TBaseDirContext &context);

std::string HelpText(const TBaseDirContext &context);
