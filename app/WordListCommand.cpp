#include "app/WordListCommand.h"
#include "core/BaseLock.h"
#include "core/DictFiles.h"
#include "core/Errors.h"
#include "core/OpenDictionary.h"
#include "core/Paths.h"
#include "core/TermList.h"
#include "dialogs/SaveingName.h"
#include "exchange/WordLists.h"
#include <QCoreApplication>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

const char *const Usage
    = "usage: vocabrix --import FILE --dictionary NAME [--base-dir DIR] [--format csv|tsv|anki|kvtml]"
      " [--duplicates skip|update]\n"
      "       vocabrix --export FILE --dictionary NAME [--base-dir DIR] [--format csv|tsv|kvtml]";

struct TUsageError final : TAppError {
    using TAppError::TAppError;
};

// "--name value" and "--name=value"; every option takes a value.
std::map<std::string, std::string> ParseOptions(int argc, char **argv)
{
    static const char *const known[]
        = { "--import", "--export", "--dictionary", "--base-dir", "--format", "--duplicates" };
    std::map<std::string, std::string> options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool inline_ = false;
        if (std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inline_ = true;
        }
        bool isKnown = false;
        for (const char *k : known)
            isKnown = isKnown || arg == k;
        if (!isKnown)
            throw TUsageError("unknown argument \"" + arg + "\"");
        if (!inline_) {
            if (i + 1 >= argc)
                throw TUsageError(arg + " needs a value");
            value = argv[++i];
        }
        if (options.count(arg))
            throw TUsageError(arg + " is given twice");
        options[arg] = value;
    }
    return options;
}

void ApplyImportFormat(TImportRequest &request, const std::string &format)
{
    if (format == "kvtml") {
        request.Format = TListFormat::Kvtml;
        request.Columns = TColumns();
        return;
    }
    if (request.Format == TListFormat::Kvtml) {
        // Text after all: take the file's own text format.
        request.Format = TListFormat::Delimited;
        TTextSample sample = SampleTextFile(request.Path, 1);
        request.Text = sample.Format;
        request.Columns = SuggestColumns(sample.Format, sample.Rows.empty() ? std::vector<std::string>() : sample.Rows[0]);
    }
    if (format == "csv") {
        request.Format = TListFormat::Delimited;
        request.Text.Kind = TTextKind::Delimited;
        request.Text.Delimiter = ',';
    } else if (format == "tsv") {
        request.Format = TListFormat::Delimited;
        request.Text.Kind = TTextKind::Delimited;
        request.Text.Delimiter = '\t';
    } else if (format == "anki") {
        request.Format = TListFormat::Anki;
        request.Text.Kind = TTextKind::Anki;
    } else {
        throw TUsageError("unknown import format \"" + format + "\"");
    }
}

int Run(const std::map<std::string, std::string> &options)
{
    const bool importing = options.count("--import") != 0;
    if (importing == (options.count("--export") != 0))
        throw TUsageError("give either --import or --export");
    if (!options.count("--dictionary"))
        throw TUsageError("--dictionary is missing");
    const std::string name = options.at("--dictionary");
    if (!IsDictionaryName(QString::fromStdString(name)))
        throw TAppError("Wrong file name!!!");
    std::error_code ec;
    std::filesystem::path base = options.count("--base-dir") ? std::filesystem::path(options.at("--base-dir"))
                                                              : std::filesystem::current_path(ec);
    base = std::filesystem::absolute(base, ec);
    if (ec || !DirectoryExists(base.string()))
        throw TIOError("The base directory \"" + base.string() + "\" does not exist");
    AppDir = base.string();
    // An import saves the dictionary: never beside a running copy that would save over it.
    TBaseLock baseLock;
    if (importing)
        baseLock.Take(AppDir);
    const std::string file = std::filesystem::absolute(options.at(importing ? "--import" : "--export")).string();
    auto format = options.find("--format");
    CloseDictionary();

    if (importing) {
        TListPreview preview = PreviewList(file, 1);
        TImportRequest request = preview.Request;
        if (format != options.end())
            ApplyImportFormat(request, format->second);
        if (auto d = options.find("--duplicates"); d != options.end()) {
            if (d->second == "skip")
                request.Duplicates = TDuplicateRule::Skip;
            else if (d->second == "update")
                request.Duplicates = TDuplicateRule::UpdateMeaning;
            else
                throw TUsageError("--duplicates takes skip or update");
        }
        EnsureDictFolder(name, AppDir);
        NameDictionary(name);
        ReadDictionary();
        TImportSummary summary = ImportList(request);
        std::cout << summary.Text(TImportSummary::NoteLimit) << std::endl;
        return 0;
    }
    TExportFormat as = ExportFormatFor(file);
    if (format != options.end()) {
        auto named = ExportFormatNamed(format->second);
        if (!named)
            throw TUsageError("unknown export format \"" + format->second + "\"");
        as = *named;
    }
    const std::vector<std::string> dictionaries = ListDictionaries(AppDir);
    if (std::find(dictionaries.begin(), dictionaries.end(), name) == dictionaries.end())
        throw TAppError("There is no dictionary \"" + name + "\" in " + AppDir);
    NameDictionary(name);
    ReadDictionary();
    TExportResult result = ExportList(file, as);
    std::cout << result.Text(file) << std::endl;
    return 0;
}

} // namespace

std::optional<int> RunWordListCommand(int argc, char **argv)
{
    bool asked = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        asked = asked || arg == "--import" || arg == "--export" || arg.rfind("--import=", 0) == 0
            || arg.rfind("--export=", 0) == 0;
    }
    if (!asked)
        return std::nullopt;
    // No window and no display: a core application is enough for the image readers.
    QCoreApplication app(argc, argv);
    int status;
    try {
        status = Run(ParseOptions(argc, argv));
    } catch (const TUsageError &e) {
        std::cerr << "vocabrix: " << e.what() << "\n" << Usage << std::endl;
        status = 2;
    } catch (const std::exception &e) {
        std::cerr << "vocabrix: " << e.what() << "." << std::endl;
        status = 1;
    }
    CloseDictionary();
    return status;
}
