#include "app/WordListCommand.h"
#include "core/BaseLock.h"
#include "core/DictFiles.h"
#include "core/DictProperties.h"
#include "core/Errors.h"
#include "core/OpenDictionary.h"
#include "core/Paths.h"
#include "core/Session.h"
#include "core/TermList.h"
#include "core/Clock.h"
#include "core/History.h"
#include "core/Messages.h"
#include "core/Review.h"
#include "dialogs/SaveingName.h"
#include "exchange/Kvtml.h"
#include "exchange/WordLists.h"
#include <QCoreApplication>
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

void ApplyImportFormat(TImportRequest &request, const std::string &format)
{
    if (format == "kvtml" || format == "apkg") {
        request.Format = format == "kvtml" ? TListFormat::Kvtml : TListFormat::AnkiPackage;
        request.Columns = TColumns();
        return;
    }
    if (request.Format == TListFormat::Kvtml || request.Format == TListFormat::AnkiPackage) {
        // Text after all: take the file's own text format.
        TTextSample sample = SampleTextFile(request.Path, 1);
        request.Text = sample.Format;
        request.Columns = SuggestColumns(
            sample.Format, sample.Rows.empty() ? std::vector<std::string>() : sample.Rows[0]);
    }
    request.Format = format == "anki" ? TListFormat::Anki : TListFormat::Delimited;
    request.Text.Kind = format == "anki" ? TTextKind::Anki : TTextKind::Delimited;
    if (format == "csv")
        request.Text.Delimiter = ',';
    else if (format == "tsv")
        request.Text.Delimiter = '\t';
}

// The two languages of a kvtml list that the command line names; the others keep their places.
void ChooseKvtmlLanguages(
    TImportRequest &request, const std::string &term, const std::string &meaning)
{
    if (request.Format != TListFormat::Kvtml)
        throw TAppError("--term-language and --meaning-language go with a kvtml list");
    const std::vector<TKvtmlLanguage> languages = KvtmlLanguages(request.Path);
    const auto find = [&languages](const std::string &wanted, int otherwise) {
        if (wanted.empty())
            return otherwise;
        const int at = FindKvtmlLanguage(languages, wanted);
        if (at < 0) {
            std::string all;
            for (const TKvtmlLanguage &language : languages)
                all += (all.empty() ? "" : ", ") + language.Caption()
                    + (language.Locale.empty() || language.Locale == language.Caption()
                            ? std::string()
                            : " (" + language.Locale + ")");
            throw TAppError("The list has no language \"" + wanted + "\"; it has " + all);
        }
        return at;
    };
    // One that is not named is the first of the others.
    int termAt = find(term, -1), meaningAt = find(meaning, -1);
    if (termAt < 0)
        termAt = meaningAt == 0 ? 1 : 0;
    if (meaningAt < 0)
        meaningAt = termAt == 0 ? 1 : 0;
    request.Columns.Term = termAt;
    request.Columns.Meaning = meaningAt;
    if (termAt == meaningAt)
        throw TAppError("The terms and the meanings must be two languages of the list");
}

// False when rows were refused and none came in: the summary then goes to `err`.
bool Import(TDictionary &dictionary, const TCommandLine &line, const std::string &file,
    std::ostream &out, std::ostream &err)
{
    TImportRequest request = PreviewList(file, 1).Request;
    if (!line.format.empty())
        ApplyImportFormat(request, line.format);
    if (line.duplicates == "update")
        request.Duplicates = TDuplicateRule::UpdateMeaning;
    if (!line.termField.empty() || !line.meaningField.empty()) {
        if (request.Format != TListFormat::AnkiPackage)
            throw TAppError(
                "--term-field and --meaning-field go with Anki packages (.apkg, .colpkg)");
        if (!line.termField.empty())
            request.Anki.TermField = line.termField;
        if (!line.meaningField.empty())
            request.Anki.MeaningField = line.meaningField;
    }
    if (!line.termLanguage.empty() || !line.meaningLanguage.empty())
        ChooseKvtmlLanguages(request, line.termLanguage, line.meaningLanguage);
    if ((line.header == "yes" || line.header == "no") && request.Format == TListFormat::Delimited) {
        request.Text.Header = line.header == "yes";
        const std::vector<std::vector<std::string>> first = SampleRows(file, request.Text, 1);
        request.Columns = SuggestColumns(
            request.Text, first.empty() ? std::vector<std::string>() : first.front());
    }
    EnsureDictFolder(line.dictionary, dictionary.AppDir);
    NameDictionary(dictionary, line.dictionary);
    ReadDictionary(dictionary);
    // No one to ask here: only a dictionary without entries (as this import made it) is
    // switched to UTF-8 for a list its code page cannot hold.
    const auto switchEmpty = [&dictionary](const TCodePageError &) {
        if (dictionary.TermList.CountTerms() != 0)
            return false;
        SwitchOpenDictionaryToUtf8(dictionary);
        return true;
    };
    const TImportSummary summary = ImportList(dictionary, request, nullptr, switchEmpty);
    const bool failed = summary.Refused() > 0 && summary.Imported == 0 && summary.Updated == 0;
    (failed ? err : out) << summary.Text(TImportSummary::NoteLimit) << std::endl;
    return !failed;
}

void OpenExisting(TDictionary &dictionary, const std::string &name)
{
    const std::vector<std::string> dictionaries = ListDictionaries(dictionary.AppDir);
    if (std::find(dictionaries.begin(), dictionaries.end(), name) == dictionaries.end())
        throw TAppError("There is no dictionary \"" + name + "\" in " + dictionary.AppDir);
    NameDictionary(dictionary, name);
    ReadDictionary(dictionary);
}

// False when media the entries name were missing: the summary then goes to `err`.
bool Export(TDictionary &dictionary, const TCommandLine &line, const std::string &file,
    std::ostream &out, std::ostream &err)
{
    TExportFormat as = ExportFormatFor(file);
    if (!line.format.empty())
        as = *ExportFormatNamed(line.format);
    OpenExisting(dictionary, line.dictionary);
    const TExportResult result = ExportList(dictionary, file, as);
    // Media the list lacks are a failure to report, though the list was written.
    (result.MediaMissing ? err : out) << result.Text(file) << std::endl;
    return result.MediaMissing == 0;
}

// --schedule and --due read; they never write to the dictionary.
void Schedule(TDictionary &dictionary, const TCommandLine &line, std::ostream &out)
{
    OpenExisting(dictionary, line.dictionary);
    THistoryLog log(dictionary.TermList, false);
    const TDictHistory &history = log.Get(dictionary.Folder(), OpenDictProperties().Review);
    if (line.schedule)
        out << ScheduleTable(dictionary.TermList, history) << std::flush;
    else
        out << CountDue(MapHistoryToList(dictionary.TermList, history), Today()) << std::endl;
}

} // namespace

int RunWordListCommand(
    const TCommandLine &line, int argc, char **argv, std::ostream &out, std::ostream &err)
{
    // No window and no display: a core application is enough for the image readers.
    QCoreApplication app(argc, argv);
    TSession session;
    const bool importing = !line.importFile.empty();
    int status = 0;
    try {
        // The file is named from where the command was given, before the base directory is entered.
        const std::string file = line.schedule || line.due
            ? std::string()
            : std::filesystem::absolute(importing ? line.importFile : line.exportFile).string();
        if (!IsDictionaryName(QString::fromStdString(line.dictionary)))
            throw TAppError("Wrong file name!!!");
        const std::string base = ChooseBaseDir(line, BaseDirContextOfProcess());
        if (!importing && !DirectoryExists(base))
            throw TIOError("The base directory \"" + base + "\" does not exist");
        if (const auto problem = EnterBaseDir(base))
            throw TIOError(*problem);
        session.AppDir = std::filesystem::current_path().string();
        // Not beside a window on the same folder, which would save over what comes in here.
        TBaseLock lock;
        const std::string note = lock.Take(session.AppDir);
        if (!note.empty())
            err << "vocabrix: " << note << "." << std::endl;
        if (line.schedule || line.due) {
            Schedule(session.Dictionary, line, out);
        } else if (importing) {
            if (!Import(session.Dictionary, line, file, out, err))
                status = 1;
        } else {
            if (!Export(session.Dictionary, line, file, out, err))
                status = 1;
        }
    } catch (const std::exception &e) {
        err << "vocabrix: " << Sentence(e) << std::endl;
        status = 1;
    }
    CloseDictionary(session.Dictionary);
    return status;
}
