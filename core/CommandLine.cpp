/*
 * Turns the arguments into a TCommandLine, picks the base folder and writes the help, with one
 * option table behind both parsing and help. ParseCommandLine() runs in stages: ReadArguments()
 * notes in a TParsed which options were found and their last values, then each found row's take
 * function copies its value into the result, and last come the checks on how options combine. A
 * stage that finds a fault sets Fail and a message. ChooseBaseDir() and HelpText() get the
 * directories from a context passed in and read no environment themselves.
 */
#include "core/CommandLine.h"
#include "core/AsciiText.h"
#include "core/DictFiles.h"
#include <algorithm>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A row's place in the table is also its index in TParsed's arrays. valueName must not be nullptr,
// since TakesValue() reads its first character.
struct TOptionRow {
    const char *shortName; // nullptr when there is none
    const char *longName;
    const char *valueName; // empty for a switch
    const char *help; // lines of the help text, joined with '\n'
    void (*take)(TCommandLine &line, const std::string &value);
};

// Rows are printed by the help and applied in this order, whatever the order on the command line.
// A new word-list option also needs its name in the lists of WordListProblem(), which say what
// commands it goes with, and in the usage lines of HelpText(), which are written by hand.
const TOptionRow Options[] = {
    { "b", "base-dir", "DIR",
        "keep the dictionaries, the options file Dict.INI and\nthe help page in DIR (created when "
        "missing)",
        [](TCommandLine &line, const std::string &value) { line.baseDir = value; } },
    { "u", "user-data", "",
        "keep them in your data folder (below), wherever\nvocabrix is started; the menu entry "
        "does this",
        [](TCommandLine &line, const std::string &) { line.userData = true; } },
    { nullptr, "import", "FILE",
        "read the word list FILE (CSV, TSV, Anki notes, kvtml,\nAnki package) into the "
        "dictionary NAME, without a\nwindow",
        [](TCommandLine &line, const std::string &value) { line.importFile = value; } },
    { nullptr, "export", "FILE", "write the dictionary NAME to FILE, without a window",
        [](TCommandLine &line, const std::string &value) { line.exportFile = value; } },
    { nullptr, "schedule", "",
        "print the spaced-review schedule of the dictionary\nNAME as a tab-separated table",
        [](TCommandLine &line, const std::string &) { line.schedule = true; } },
    { nullptr, "due", "",
        "print how many reviewed entries of the dictionary\nNAME are due today or earlier",
        [](TCommandLine &line, const std::string &) { line.due = true; } },
    { nullptr, "dictionary", "NAME",
        "the dictionary --import, --export, --schedule and\n--due work on",
        [](TCommandLine &line, const std::string &value) { line.dictionary = value; } },
    { nullptr, "format", "FORMAT",
        "csv, tsv, anki, kvtml or apkg; by default what the\nfile looks like (import) or its "
        "extension (export)",
        [](TCommandLine &line, const std::string &value) { line.format = value; } },
    { nullptr, "duplicates", "RULE",
        "skip (the default) or update: what --import does\nwith a term the dictionary holds",
        [](TCommandLine &line, const std::string &value) { line.duplicates = value; } },
    { nullptr, "term-field", "N|NAME",
        "the field of an Anki package's notes that holds the\nterm: its number (from 1) or its "
        "name; 1 by default",
        [](TCommandLine &line, const std::string &value) { line.termField = value; } },
    { nullptr, "meaning-field", "N|NAME", "the field that holds the meaning; 2 by default",
        [](TCommandLine &line, const std::string &value) { line.meaningField = value; } },
    { nullptr, "term-language", "LANG",
        "the language of a kvtml list that --import takes as\nthe terms, by its name or locale "
        "(the first one)",
        [](TCommandLine &line, const std::string &value) { line.termLanguage = value; } },
    { nullptr, "meaning-language", "LANG", "the one it takes as the meanings (the second one)",
        [](TCommandLine &line, const std::string &value) { line.meaningLanguage = value; } },
    { nullptr, "header", "WHEN",
        "yes, no or auto (the default): whether the first row\nof a text list names its columns",
        [](TCommandLine &line, const std::string &value) { line.header = value; } },
    { "h", "help", "", "display this help and exit",
        [](TCommandLine &line, const std::string &) {
            line.action = TCommandLine::TAction::Help;
        } },
    { "V", "version", "", "output version information and exit",
        [](TCommandLine &line, const std::string &) {
            // Help wins over version in either order of the arguments: its row comes first in the
            // table, and this test keeps the action it set.
            if (line.action != TCommandLine::TAction::Help)
                line.action = TCommandLine::TAction::Version;
        } },
};

constexpr std::size_t OptionCount = sizeof Options / sizeof Options[0];

// The options found, each with the last value given.
class TParsed {
public:
    // The row a name (short or long) names; -1 when none does.
    static int Row(const std::string &name)
    {
        // Short and long names share one search, so a single letter after two dashes is found as
        // well: "--h" is help.
        for (std::size_t i = 0; i < OptionCount; ++i)
            if (name == Options[i].longName
                || (Options[i].shortName && name == Options[i].shortName))
                return static_cast<int>(i);
        return -1;
    }
    // Here and in Value() the name must be in the table: Row() gives -1 for another, which the
    // cast would turn into an index far outside the arrays.
    bool IsSet(const char *longName) const { return set_[static_cast<std::size_t>(Row(longName))]; }
    const std::string &Value(const char *longName) const
    {
        return values_[static_cast<std::size_t>(Row(longName))];
    }
    // Without a value the earlier one stays; with one it is replaced, so "--header=yes
    // --header=no" ends as no.
    void Found(int row, const std::string *value)
    {
        set_[static_cast<std::size_t>(row)] = true;
        if (value)
            values_[static_cast<std::size_t>(row)] = *value;
    }

private:
    bool set_[OptionCount] = {};
    std::string values_[OptionCount];
};

bool TakesValue(int row) { return *Options[row].valueName != '\0'; }

// Reads `args` into `parsed`, the operands into `operands`; the text of the last fault into
// `error` (empty when there is none). Every argument is read, as Qt's parser did before it, so
// that a later unknown option is named even after a fault.
void ReadArguments(const std::vector<std::string> &args, TParsed &parsed,
    std::vector<std::string> &operands, std::string &error)
{
    // Unknown names are gathered to be listed in one message, which is written only if no other
    // fault has set error.
    std::vector<std::string> unknown;
    // The option named `name`, found in `argument`; its value after '=', else the next argument.
    const auto take = [&](const std::string &name, const std::string &argument, std::size_t &at) {
        const int row = TParsed::Row(name);
        const std::size_t assign = argument.find('=');
        if (!TakesValue(row)) {
            if (assign != std::string::npos)
                error = "Unexpected value after '" + argument.substr(0, assign) + "'.";
            parsed.Found(row, nullptr);
        } else if (assign != std::string::npos) {
            // Only the first '=' divides, so --import=a=b.csv names the file a=b.csv.
            const std::string value = argument.substr(assign + 1);
            parsed.Found(row, &value);
        } else if (at + 1 < args.size()) {
            // Moving at on makes the loop skip the argument used as the value. It is taken
            // whatever it looks like: in "--format --header" the format becomes --header.
            parsed.Found(row, &args[++at]);
        } else {
            error = "Missing value after '" + argument + "'.";
            parsed.Found(row, nullptr);
        }
    };
    bool operandsOnly = false;
    for (std::size_t at = 0; at < args.size(); ++at) {
        const std::string &argument = args[at];
        // A lone "-" and an empty argument count as operands, as does everything after "--";
        // ParseCommandLine() then refuses any operand.
        if (operandsOnly || argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
        } else if (argument == "--") {
            operandsOnly = true;
        } else if (argument[1] == '-') {
            // In --format=csv the '=' is at 8, so 6 characters from 2 give format. Without '=' the
            // count is npos - 2, still huge, and substr stops at the end of the text.
            const std::string name = argument.substr(2, argument.find('=') - 2);
            if (TParsed::Row(name) < 0)
                unknown.push_back(name);
            else
                take(name, argument, at);
        } else {
            // Short options run together; one that takes a value takes the rest of the argument.
            std::string name;
            // Tells that the value stood in this same argument. In -uV both switches are marked in
            // the loop; in -ubDIR u is marked, b takes DIR and the loop ends. In -ub the b is
            // last, so the loop stops without a value and take() below fetches the next argument.
            bool valueFound = false;
            for (std::size_t pos = 1; pos < argument.size(); ++pos) {
                name = argument.substr(pos, 1);
                const int row = TParsed::Row(name);
                if (row < 0) {
                    unknown.push_back(name);
                    continue;
                }
                if (TakesValue(row)) {
                    if (pos + 1 < argument.size()) {
                        // An '=' right after the letter is no part of the value: -bDIR and -b=DIR
                        // both give DIR.
                        const std::string value
                            = argument.substr(argument[pos + 1] == '=' ? pos + 2 : pos + 1);
                        parsed.Found(row, &value);
                        valueFound = true;
                    }
                    break;
                }
                // A switch followed by '=' is left to take() below, which reports the value: -h=x
                // gives "Unexpected value after '-h'."
                if (pos + 1 < argument.size() && argument[pos + 1] == '=')
                    break;
                parsed.Found(row, nullptr);
            }
            // Here name is the last letter looked at. When it is a switch marked already, marking
            // it again changes nothing; an unknown one is passed over, as it is in the unknown
            // list by now.
            if (!valueFound && TParsed::Row(name) >= 0)
                take(name, argument, at);
        }
    }
    if (!error.empty())
        return;
    if (unknown.size() == 1) {
        error = "Unknown option '" + unknown.front() + "'.";
    } else if (unknown.size() > 1) {
        error = "Unknown options: ";
        for (std::size_t i = 0; i < unknown.size(); ++i)
            error += (i ? ", " : "") + unknown[i];
        error += ".";
    }
}

std::string OptionColumn(const TOptionRow &row)
{
    std::string text = row.shortName ? std::string("  -") + row.shortName + ", --" + row.longName
                                     : std::string("      --") + row.longName;
    // The index comes from the row's address, so row must be an element of Options and not a copy.
    if (TakesValue(static_cast<int>(&row - Options)))
        text += std::string("=") + row.valueName;
    return text;
}

// The same path, or two paths of one folder (links, "..").
bool SameFolder(const std::string &a, const std::string &b)
{
    // An empty home matches no folder, so ChooseBaseDir() then keeps the current directory.
    if (a.empty() || b.empty())
        return false;
    const auto plain = [](const std::string &p) {
        // A normalised "/home/a/" keeps its end slash and has no file name; its parent path is
        // "/home/a", which then equals the form without the slash.
        fs::path n = fs::path(p).lexically_normal();
        return n.has_filename() ? n : n.parent_path();
    };
    return plain(a) == plain(b) || SameFileOrFolder(a, b);
}

// What is wrong with the word-list options; empty when nothing is.
std::string WordListProblem(const TCommandLine &line, const TParsed &parser)
{
    // Checks run from the choice of command to the details, and the first problem found is the one
    // reported. For the format, IsSet() is asked rather than whether the field is empty, so that
    // --format= with nothing after it is still refused.
    const bool importing = parser.IsSet("import"), exporting = parser.IsSet("export");
    const bool reviewing = parser.IsSet("schedule") || parser.IsSet("due");
    if (importing && exporting)
        return "--import and --export cannot be used together";
    // The bools add up as 0 or 1, so --schedule with --due makes 2 and is refused; --import with
    // --export has had its own message above.
    if (importing + exporting + parser.IsSet("schedule") + parser.IsSet("due") > 1)
        return "only one of --import, --export, --schedule and --due can be used";
    if (reviewing) {
        for (const char *name : { "format", "duplicates", "term-field", "meaning-field",
                 "term-language", "meaning-language", "header" })
            if (parser.IsSet(name))
                return std::string("--") + name + " goes with --import or --export";
        if (line.dictionary.empty())
            return "--dictionary NAME is missing";
        return "";
    }
    if (!importing && !exporting) {
        for (const char *name : { "dictionary", "format", "duplicates", "term-field",
                 "meaning-field", "term-language", "meaning-language", "header" })
            if (parser.IsSet(name))
                return std::string("--") + name + " goes with --import or --export";
        return "";
    }
    // WordListCommand() goes by the file names being non-empty, so an empty one would pass for no
    // command at all.
    if ((importing && line.importFile.empty()) || (exporting && line.exportFile.empty()))
        return std::string("the file of ") + (importing ? "--import" : "--export")
            + " must not be empty";
    if (line.dictionary.empty())
        return "--dictionary NAME is missing";
    const std::vector<std::string> formats = importing
        ? std::vector<std::string> { "csv", "tsv", "anki", "kvtml", "apkg" }
        : std::vector<std::string> { "csv", "tsv", "kvtml", "apkg" };
    if (parser.IsSet("format")
        && std::find(formats.begin(), formats.end(), line.format) == formats.end())
        return "unknown " + std::string(importing ? "import" : "export") + " format '" + line.format
            + "'";
    if (parser.IsSet("duplicates")
        && (exporting || (line.duplicates != "skip" && line.duplicates != "update")))
        return exporting ? "--duplicates goes with --import" : "--duplicates takes skip or update";
    for (const char *name : { "term-field", "meaning-field" }) {
        if (!parser.IsSet(name))
            continue;
        if (exporting)
            return std::string("--") + name + " goes with --import";
        if (Trimmed(parser.Value(name)).empty())
            return std::string("--") + name + " must not be empty";
    }
    if (exporting)
        for (const char *name : { "term-language", "meaning-language", "header" })
            if (parser.IsSet(name))
                return std::string("--") + name + " goes with --import";
    if (parser.IsSet("header") && line.header != "yes" && line.header != "no"
        && line.header != "auto")
        return "--header takes yes, no or auto";
    return "";
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string> &args)
{
    TParsed parser;
    std::vector<std::string> operands;
    TCommandLine line;
    if (ReadArguments(args, parser, operands, line.error); !line.error.empty()) {
        line.action = TCommandLine::TAction::Fail;
        return line;
    }
    if (!operands.empty()) {
        line.action = TCommandLine::TAction::Fail;
        line.error = "extra operand '" + operands.front() + "'";
        return line;
    }
    for (std::size_t i = 0; i < OptionCount; ++i)
        if (parser.IsSet(Options[i].longName))
            Options[i].take(line, parser.Value(Options[i].longName));

    // The combinations are checked only for a normal run, so --help --due shows the help although
    // no dictionary is named.
    if (line.action == TCommandLine::TAction::Run) {
        // An absent option also leaves baseDir empty, so only IsSet() can tell --base-dir= from
        // none.
        if (parser.IsSet("base-dir") && line.baseDir.empty()) {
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

std::string UserDataDir(const TBaseDirContext &context)
{
    // Relative paths in the variable are invalid and are ignored.
    if (!context.xdgDataHome.empty() && context.xdgDataHome.front() == '/')
        return (fs::path(context.xdgDataHome) / "vocabrix").string();
    return (fs::path(context.home) / ".local/share/vocabrix").string();
}

std::string ChooseBaseDir(const TCommandLine &line, const TBaseDirContext &context)
{
    // Joining an absolute path gives that path alone, while ../b from /home/a/words gives
    // /home/a/b; the ".." is resolved in the text, without following links. A folder named here is
    // used even if it is the home folder.
    if (!line.baseDir.empty())
        return (fs::path(context.currentDir) / line.baseDir).lexically_normal().string();
    if (line.userData || SameFolder(context.currentDir, context.home))
        return UserDataDir(context);
    return context.currentDir;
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
          "  or:  vocabrix --schedule|--due --dictionary NAME [--base-dir DIR]\n"
          "Learn vocabulary by dictation: keep dictionaries of terms with their "
          "meanings,\nrecordings and pictures, and test yourself on them.\n\n";
    const size_t column = 24;
    for (const TOptionRow &row : Options) {
        std::string left = OptionColumn(row);
        // At least two blanks must part the columns. "  -b, --base-dir=DIR" has 20 characters and
        // gets 4 blanks; "      --term-field=N|NAME" has 25, so its help starts on the next line,
        // 24 blanks in.
        left += left.size() + 2 <= column ? std::string(column - left.size(), ' ')
                                          : "\n" + std::string(column, ' ');
        std::string help = row.help;
        // Indents the later lines of the help. The search goes on after the line break just
        // handled, or it would find the same one for ever.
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
          "move your dictionaries; Help | Index in the program explains the rest.\n"
          "\n--schedule prints the header line\n"
          "  term\tstate\tdue\tstability\tdifficulty\treps\tlapses\tlast_review\n"
          "then one line per entry: state new, review or relearning, dates as YYYY-MM-DD\n"
          "(empty for new entries). --due prints one number, for a panel or a cron job.\n";
    return text;
}
