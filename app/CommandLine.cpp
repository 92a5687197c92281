#include "app/CommandLine.h"
#include "core/DictFiles.h"
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct TOptionRow {
    QStringList names; // the short name first, when there is one
    QString valueName; // empty for a switch
    const char *help; // lines of the help text, joined with '\n'
    void (*take)(TCommandLine &line, const QString &value);
};

std::string Local(const QString &text) { return text.toLocal8Bit().toStdString(); }

const TOptionRow Options[] = {
    { { "b", "base-dir" }, "DIR",
        "keep the dictionaries, the options file Dict.INI and\nthe help page in DIR (created when "
        "missing)",
        [](TCommandLine &line, const QString &value) { line.baseDir = Local(value); } },
    { { "u", "user-data" }, "",
        "keep them in your data folder (below), wherever\nvocabrix is started; the menu entry "
        "does this",
        [](TCommandLine &line, const QString &) { line.userData = true; } },
    { { "import" }, "FILE",
        "read the word list FILE (CSV, TSV, Anki notes, kvtml,\nAnki package) into the "
        "dictionary NAME, without a\nwindow",
        [](TCommandLine &line, const QString &value) { line.importFile = Local(value); } },
    { { "export" }, "FILE", "write the dictionary NAME to FILE, without a window",
        [](TCommandLine &line, const QString &value) { line.exportFile = Local(value); } },
    { { "dictionary" }, "NAME", "the dictionary --import and --export work on",
        [](TCommandLine &line, const QString &value) { line.dictionary = Local(value); } },
    { { "format" }, "FORMAT",
        "csv, tsv, anki, kvtml or apkg; by default what the\nfile looks like (import) or its "
        "extension (export)",
        [](TCommandLine &line, const QString &value) { line.format = Local(value); } },
    { { "duplicates" }, "RULE",
        "skip (the default) or update: what --import does\nwith a term the dictionary holds",
        [](TCommandLine &line, const QString &value) { line.duplicates = Local(value); } },
    { { "term-field" }, "N|NAME",
        "the field of an Anki package's notes that holds the\nterm: its number (from 1) or its "
        "name; 1 by default",
        [](TCommandLine &line, const QString &value) { line.termField = Local(value); } },
    { { "meaning-field" }, "N|NAME", "the field that holds the meaning; 2 by default",
        [](TCommandLine &line, const QString &value) { line.meaningField = Local(value); } },
    { { "term-language" }, "LANG",
        "the language of a kvtml list that --import takes as\nthe terms, by its name or locale "
        "(the first one)",
        [](TCommandLine &line, const QString &value) { line.termLanguage = Local(value); } },
    { { "meaning-language" }, "LANG", "the one it takes as the meanings (the second one)",
        [](TCommandLine &line, const QString &value) { line.meaningLanguage = Local(value); } },
    { { "header" }, "WHEN",
        "yes, no or auto (the default): whether the first row\nof a text list names its columns",
        [](TCommandLine &line, const QString &value) { line.header = Local(value); } },
    { { "h", "help" }, "", "display this help and exit",
        [](TCommandLine &line, const QString &) { line.action = TCommandLine::TAction::Help; } },
    { { "V", "version" }, "", "output version information and exit",
        [](TCommandLine &line, const QString &) {
            if (line.action != TCommandLine::TAction::Help)
                line.action = TCommandLine::TAction::Version;
        } },
};

std::string OptionColumn(const TOptionRow &row)
{
    std::string text = "  ";
    for (const QString &name : row.names) {
        if (text.size() > 2)
            text += ", ";
        text += (name.size() == 1 ? "-" : "--") + Local(name);
    }
    if (row.names.size() == 1 && row.names.front().size() > 1)
        text.insert(2, "    "); // long options line up with the others' long names
    if (!row.valueName.isEmpty())
        text += "=" + Local(row.valueName);
    return text;
}

// The same path, or two paths of one folder (links, "..").
bool SameFolder(const std::string &a, const std::string &b)
{
    if (a.empty() || b.empty())
        return false;
    const auto plain = [](const std::string &p) {
        fs::path n = fs::path(p).lexically_normal();
        return n.has_filename() ? n : n.parent_path();
    };
    return plain(a) == plain(b) || SameFileOrFolder(a, b);
}

// What is wrong with the word-list options; empty when nothing is.
std::string WordListProblem(const TCommandLine &line, const QCommandLineParser &parser)
{
    const bool importing = parser.isSet("import"), exporting = parser.isSet("export");
    if (importing && exporting)
        return "--import and --export cannot be used together";
    if (!importing && !exporting) {
        for (const char *name : { "dictionary", "format", "duplicates", "term-field",
                 "meaning-field", "term-language", "meaning-language", "header" })
            if (parser.isSet(name))
                return std::string("--") + name + " goes with --import or --export";
        return "";
    }
    if ((importing && line.importFile.empty()) || (exporting && line.exportFile.empty()))
        return std::string("the file of ") + (importing ? "--import" : "--export")
            + " must not be empty";
    if (line.dictionary.empty())
        return "--dictionary NAME is missing";
    const std::vector<std::string> formats = importing
        ? std::vector<std::string> { "csv", "tsv", "anki", "kvtml", "apkg" }
        : std::vector<std::string> { "csv", "tsv", "kvtml", "apkg" };
    if (parser.isSet("format")
        && std::find(formats.begin(), formats.end(), line.format) == formats.end())
        return "unknown " + std::string(importing ? "import" : "export") + " format '" + line.format
            + "'";
    if (parser.isSet("duplicates")
        && (exporting || (line.duplicates != "skip" && line.duplicates != "update")))
        return exporting ? "--duplicates goes with --import" : "--duplicates takes skip or update";
    for (const char *name : { "term-field", "meaning-field" }) {
        if (!parser.isSet(name))
            continue;
        if (exporting)
            return std::string("--") + name + " goes with --import";
        if (parser.value(name).trimmed().isEmpty())
            return std::string("--") + name + " must not be empty";
    }
    if (exporting)
        for (const char *name : { "term-language", "meaning-language", "header" })
            if (parser.isSet(name))
                return std::string("--") + name + " goes with --import";
    if (parser.isSet("header") && line.header != "yes" && line.header != "no"
        && line.header != "auto")
        return "--header takes yes, no or auto";
    return "";
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string> &args)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    for (const TOptionRow &row : Options) {
        QCommandLineOption option(row.names);
        if (!row.valueName.isEmpty())
            option.setValueName(row.valueName);
        parser.addOption(option);
    }
    QStringList all { "vocabrix" };
    for (const std::string &arg : args)
        all << QString::fromLocal8Bit(arg.c_str());

    TCommandLine line;
    if (!parser.parse(all)) {
        line.action = TCommandLine::TAction::Fail;
        line.error = Local(parser.errorText());
        return line;
    }
    if (!parser.positionalArguments().isEmpty()) {
        line.action = TCommandLine::TAction::Fail;
        line.error = "extra operand '" + Local(parser.positionalArguments().front()) + "'";
        return line;
    }
    for (const TOptionRow &row : Options)
        if (parser.isSet(row.names.back()))
            row.take(line, row.valueName.isEmpty() ? QString() : parser.value(row.names.back()));

    if (line.action == TCommandLine::TAction::Run) {
        if (parser.isSet("base-dir") && line.baseDir.empty()) {
            line.action = TCommandLine::TAction::Fail;
            line.error = "the base directory must not be empty";
        } else if (!line.baseDir.empty() && line.userData) {
            line.action = TCommandLine::TAction::Fail;
            line.error = "--base-dir and --user-data cannot be used together";
        } else if (const std::string problem = WordListProblem(line, parser); !problem.empty()) {
            line.action = TCommandLine::TAction::Fail;
            line.error = problem;
        }
    }
    return line;
}

TBaseDirContext BaseDirContextOfProcess()
{
    TBaseDirContext context;
    std::error_code ec;
    context.currentDir = fs::current_path(ec).string();
    if (const char *home = std::getenv("HOME"); home && *home)
        context.home = home;
    else if (const passwd *user = getpwuid(getuid()); user && user->pw_dir)
        context.home = user->pw_dir;
    if (const char *data = std::getenv("XDG_DATA_HOME"))
        context.xdgDataHome = data;
    return context;
}

std::string UserDataDir(const TBaseDirContext &context)
{
    // Relative paths in the variable are invalid and are ignored.
    if (!context.xdgDataHome.empty() && context.xdgDataHome.front() == '/')
        return (fs::path(context.xdgDataHome) / "vocabrix").string();
    return (fs::path(context.home) / ".local/share/vocabrix").string();
}

std::string ChooseBaseDir(const TCommandLine &line, const TBaseDirContext &context)
{
    if (!line.baseDir.empty())
        return (fs::path(context.currentDir) / line.baseDir).lexically_normal().string();
    if (line.userData || SameFolder(context.currentDir, context.home))
        return UserDataDir(context);
    return context.currentDir;
}

std::optional<std::string> EnterBaseDir(const std::string &dir)
{
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec)
            return "cannot create the base directory '" + dir + "': " + ec.message();
    }
    fs::current_path(dir, ec);
    if (ec)
        return "cannot use '" + dir + "' as the base directory: " + ec.message();
    return std::nullopt;
}

std::string HelpText(const TBaseDirContext &context)
{
    std::string text
        = "Usage: vocabrix [OPTION]...\n"
          "  or:  vocabrix --import FILE --dictionary NAME [--base-dir DIR]\n"
          "                [--format csv|tsv|anki|kvtml|apkg] [--duplicates skip|update]\n"
          "                [--term-field N|NAME] [--meaning-field N|NAME]\n"
          "                [--term-language LANG --meaning-language LANG]\n"
          "                [--header yes|no|auto]\n"
          "  or:  vocabrix --export FILE --dictionary NAME [--base-dir DIR]\n"
          "                [--format csv|tsv|kvtml|apkg]\n"
          "Learn vocabulary by dictation: keep dictionaries of terms with their "
          "meanings,\nrecordings and pictures, and test yourself on them.\n\n";
    const size_t column = 24;
    for (const TOptionRow &row : Options) {
        std::string left = OptionColumn(row);
        left += left.size() + 2 <= column ? std::string(column - left.size(), ' ')
                                          : "\n" + std::string(column, ' ');
        std::string help = row.help;
        for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
            help.insert(at + 1, std::string(column, ' '));
        text += left + help + "\n";
    }
    text += "\nWithout an option the dictionaries are kept in the current directory, except\n"
            "when that is your home folder itself: then, as with --user-data, they are kept\n"
            "in your data folder, $XDG_DATA_HOME/vocabrix (~/.local/share/vocabrix when\n"
            "XDG_DATA_HOME is not set), which is created when missing. For you that is\n  "
        + UserDataDir(context)
        + "\n\nEach dictionary is a folder there. Copy the whole base directory to keep or\n"
          "move your dictionaries; Help | Index in the program explains the rest.\n";
    return text;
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
