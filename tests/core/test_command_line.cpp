// Reading the command line: the options, their faults and the choice of the base directory.
#include "core/CommandLine.h"
#include "tests/support/TempBase.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using TAction = TCommandLine::TAction;

// Parses `args` into `line` and checks its action; true when that is Fail, with its message
// checked to hold `error`.
bool Failed(const std::vector<std::string> &args, TAction action, const std::string &error,
    TCommandLine &line)
{
    // The parse goes into the caller's `line` before anything is checked, so a caller can go on to
    // compare the fields even after a wrong action has been recorded here.
    line = ParseCommandLine(args);
    EXPECT_EQ(line.action, action);
    // The expected action decides, not the parsed one. A row that expects Run but gets Fail has
    // failed in the check above, and the caller still compares its fields, which shows what the
    // parser made of the arguments.
    if (action != TAction::Fail)
        return false;
    // A part of the message is enough, so wording around it may change. An empty `error` is found
    // in any text, so a Fail row has to give some words for this check to mean anything.
    EXPECT_NE(line.error.find(error), std::string::npos) << line.error;
    return true;
}

// The rows also fix what wins when arguments compete. A fault beats Help, Help beats Version
// whichever comes first, and a repeated --base-dir keeps its last value, so "a" then "b" gives
// "b".
TEST(CommandLine, ArgumentsAreRead)
{
    // `baseDir` holds the option's text as typed, "words" staying relative; making it a full path
    // is left to ChooseBaseDir. When an unknown option and a missing value meet, as in
    // "--frobnicate --base-dir", the missing value is the one reported.
    const struct {
        std::vector<std::string> args;
        TAction action;
        std::string baseDir;
        bool userData;
        std::string error; // a part of the message
    } cases[] = {
        { {}, TAction::Run, "", false, "" },
        { { "--base-dir", "/tmp/words" }, TAction::Run, "/tmp/words", false, "" },
        { { "--base-dir=/tmp/words" }, TAction::Run, "/tmp/words", false, "" },
        { { "-b", "words" }, TAction::Run, "words", false, "" },
        { { "--base-dir", "a", "--base-dir", "b" }, TAction::Run, "b", false, "" },
        { { "--user-data" }, TAction::Run, "", true, "" },
        { { "-u" }, TAction::Run, "", true, "" },
        { { "--help" }, TAction::Help, "", false, "" },
        { { "-h" }, TAction::Help, "", false, "" },
        { { "--version" }, TAction::Version, "", false, "" },
        { { "-V" }, TAction::Version, "", false, "" },
        { { "--version", "--help" }, TAction::Help, "", false, "" },
        { { "--help", "--base-dir", "x", "--user-data" }, TAction::Help, "x", true, "" },
        { { "--base-dir" }, TAction::Fail, "", false, "base-dir" },
        { { "--base-dir=" }, TAction::Fail, "", false, "must not be empty" },
        { { "--base-dir", "x", "--user-data" }, TAction::Fail, "x", true,
            "cannot be used together" },
        { { "--frobnicate" }, TAction::Fail, "", false, "frobnicate" },
        { { "--help", "--frobnicate" }, TAction::Fail, "", false, "frobnicate" },
        { { "words" }, TAction::Fail, "", false, "extra operand 'words'" },
        { { "--", "--help" }, TAction::Fail, "", false, "extra operand '--help'" },
        // Short options run together, and a short option's value in the same argument.
        { { "-bwords" }, TAction::Run, "words", false, "" },
        { { "-b=words" }, TAction::Run, "words", false, "" },
        { { "-hV" }, TAction::Help, "", false, "" },
        { { "-Vu" }, TAction::Version, "", true, "" },
        { { "-hb", "x" }, TAction::Help, "x", false, "" },
        { { "-hbx" }, TAction::Help, "x", false, "" },
        // A value is taken as it stands, even when it looks like an option.
        { { "--base-dir", "--user-data" }, TAction::Run, "--user-data", false, "" },
        { { "-" }, TAction::Fail, "", false, "extra operand '-'" },
        { { "" }, TAction::Fail, "", false, "extra operand ''" },
        { { "-x" }, TAction::Fail, "", false, "Unknown option 'x'." },
        { { "-uxh" }, TAction::Fail, "", false, "Unknown option 'x'." },
        { { "--frobnicate", "-z" }, TAction::Fail, "", false, "Unknown options: frobnicate, z." },
        { { "--user-data=yes" }, TAction::Fail, "", false,
            "Unexpected value after '--user-data'." },
        { { "-u=yes" }, TAction::Fail, "", false, "Unexpected value after '-u'." },
        { { "-hu=yes" }, TAction::Fail, "", false, "Unexpected value after '-hu'." },
        { { "--dictionary" }, TAction::Fail, "", false, "Missing value after '--dictionary'." },
        { { "-b" }, TAction::Fail, "", false, "Missing value after '-b'." },
        { { "--base-dir", "--frobnicate" }, TAction::Run, "--frobnicate", false, "" },
        { { "--frobnicate", "--base-dir" }, TAction::Fail, "", false,
            "Missing value after '--base-dir'." },
    };
    for (const auto &c : cases) {
        // The rows have no names, so a failure is told apart by its arguments.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        TCommandLine line;
        if (Failed(c.args, c.action, c.error, line))
            continue;
        // Reached for rows that expect a successful parse; the directory and the flag written in a
        // Fail row are not compared.
        EXPECT_EQ(line.baseDir, c.baseDir);
        EXPECT_EQ(line.userData, c.userData);
        // Success leaves no message behind, so a caller may show `error` whenever it is not empty.
        EXPECT_EQ(line.error, "");
    }
}

// The rows tie the word list options together: a file to import or export needs a dictionary, the
// two directions exclude each other, and a format or a dictionary without either is refused.
TEST(CommandLine, WordListOptionsAreRead)
{
    // The accepted formats depend on the direction: "anki" passes with --import and is refused
    // with --export. An option left out stays "", so the code that runs the command can tell "not
    // given" from a chosen value.
    const struct {
        std::vector<std::string> args;
        TAction action;
        std::string importFile, exportFile, dictionary, format, duplicates;
        std::string error; // a part of the message
    } cases[] = {
        { { "--import", "w.csv", "--dictionary", "Spanish" }, TAction::Run, "w.csv", "", "Spanish",
            "", "", "" },
        { { "--export=w.kvtml", "--dictionary=Spanish", "--format=kvtml" }, TAction::Run, "",
            "w.kvtml", "Spanish", "kvtml", "", "" },
        // A file name is bytes, whatever the locale: one that is not UTF-8 is kept as given.
        { { "--import", "caf\xE9.csv", "--dictionary", "Caf\xE9" }, TAction::Run, "caf\xE9.csv", "",
            "Caf\xE9", "", "", "" },
        { { "--import", "n.txt", "--dictionary", "S", "--format", "anki", "--duplicates",
              "update" },
            TAction::Run, "n.txt", "", "S", "anki", "update", "" },
        { { "--import", "w.csv" }, TAction::Fail, "", "", "", "", "",
            "--dictionary NAME is missing" },
        { { "--import=", "--dictionary", "S" }, TAction::Fail, "", "", "", "", "",
            "must not be empty" },
        { { "--import", "a", "--export", "b", "--dictionary", "S" }, TAction::Fail, "", "", "", "",
            "", "cannot be used together" },
        { { "--export", "b", "--dictionary", "S", "--format", "anki" }, TAction::Fail, "", "", "",
            "", "", "unknown export format 'anki'" },
        { { "--export", "b", "--dictionary", "S", "--duplicates", "skip" }, TAction::Fail, "", "",
            "", "", "", "--duplicates goes with --import" },
        { { "--import", "a", "--dictionary", "S", "--duplicates", "all" }, TAction::Fail, "", "",
            "", "", "", "skip or update" },
        { { "--dictionary", "S" }, TAction::Fail, "", "", "", "", "",
            "goes with --import or --export" },
        { { "--format", "csv" }, TAction::Fail, "", "", "", "", "",
            "goes with --import or --export" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        TCommandLine line;
        if (Failed(c.args, c.action, c.error, line))
            continue;
        // Each row that gets here names a file to import or export, which is what makes it a word
        // list command instead of a start of the window.
        EXPECT_TRUE(line.WordListCommand());
        EXPECT_EQ(line.importFile, c.importFile);
        EXPECT_EQ(line.exportFile, c.exportFile);
        EXPECT_EQ(line.dictionary, c.dictionary);
        EXPECT_EQ(line.format, c.format);
        EXPECT_EQ(line.duplicates, c.duplicates);
    }
}

// The choice runs from the most explicit to the least: --base-dir, then --user-data, then the
// current directory unless that is the home folder, where the user's data folder takes over.
TEST(CommandLine, BaseDirectoryIsChosen)
{
    // Shared by the rows and the context below, so a row can put the current directory exactly on
    // the home folder.
    const std::string home = "/home/ann";
    const struct {
        const char *what;
        std::vector<std::string> args;
        std::string currentDir;
        std::string xdgDataHome;
        std::string expected;
    } cases[] = {
        { "the current directory", {}, "/srv/words", "", "/srv/words" },
        { "below the home folder", {}, "/home/ann/lists", "", "/home/ann/lists" },
        { "never the home folder", {}, home, "", "/home/ann/.local/share/vocabrix" },
        { "the XDG folder at home", {}, home, "/data/ann", "/data/ann/vocabrix" },
        { "a relative XDG variable is ignored", {}, home, "data",
            "/home/ann/.local/share/vocabrix" },
        { "--user-data anywhere", { "--user-data" }, "/srv/words", "",
            "/home/ann/.local/share/vocabrix" },
        { "--user-data with XDG", { "--user-data" }, "/srv", "/data/ann", "/data/ann/vocabrix" },
        { "--base-dir absolute", { "--base-dir", "/mnt/usb/words" }, home, "", "/mnt/usb/words" },
        { "--base-dir relative", { "--base-dir", "words/../french" }, "/srv", "", "/srv/french" },
        { "--base-dir may name the home folder", { "--base-dir", home }, "/srv", "", home },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Filled by position with three strings: current directory, home, XDG folder. Two of them
        // swapped would still compile.
        TBaseDirContext context { c.currentDir, home, c.xdgDataHome };
        // A relative --base-dir is joined to the current directory and tidied: "words/../french"
        // from "/srv" gives "/srv/french".
        EXPECT_EQ(ChooseBaseDir(ParseCommandLine(c.args), context), c.expected);
    }
}

TEST(CommandLine, HomeFolderIsRecognisedThroughAnyPath)
{
    // Real folders are needed here, because a symbolic link can be followed only on disk.
    TTempBase base;
    fs::create_directory(base / "home");
    fs::create_symlink(base / "home", base / "link");
    // The current directory is the link and home is written with a trailing slash, so comparing
    // the two as text would miss that they are one folder and put the data straight into it.
    const TBaseDirContext context { base / "link", base / "home/", "" };
    // A default TCommandLine stands for a start without options. The result is built from the home
    // path without a doubled slash.
    EXPECT_EQ(ChooseBaseDir(TCommandLine {}, context), base / "home/.local/share/vocabrix");
}

} // namespace
