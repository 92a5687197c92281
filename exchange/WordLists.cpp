/*
 * Finds out what kind of word list a file is, previews it, imports it into a dictionary and
 * exports a dictionary again. A preview by path detects the format, builds a request with
 * suggested settings and passes it to the preview by request; the same request, perhaps changed,
 * then drives ImportList. Import wraps the file in a source for its format and lets RunImport do
 * the work, while export picks the writer by format. The request is what the preview and import
 * steps share, so its column numbers must mean the same in both.
 */
#include "exchange/WordLists.h"
#include "core/Dictionary.h"
#include "core/History.h"
#include "core/AsciiText.h"
#include "core/DictFiles.h"
#include "core/Errors.h"
#include "core/Paths.h"
#include "exchange/Kvtml.h"
#include "exchange/MediaConvert.h"
#include <algorithm>
#include <cctype>

namespace {

bool HasExtension(const std::string &path, const std::string &ext)
{
    // Only the path is lowered, so ext must be given in lower case with its dot. A path that is
    // nothing but the extension does not match.
    std::string lower = AsciiLower(path);
    return lower.size() > ext.size()
        && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0;
}

} // namespace

TListFormat DetectListFormat(const std::string &path)
{
    if (HasExtension(path, ".kvtml"))
        return TListFormat::Kvtml;
    if (HasExtension(path, ".apkg") || HasExtension(path, ".colpkg"))
        return TListFormat::AnkiPackage;
    // The extension told nothing, so the content decides. The two signatures are those of a ZIP
    // archive with entries and of an empty one.
    std::string start = ReadFileStart(path, 512);
    if (start.rfind("PK\x03\x04", 0) == 0 || start.rfind("PK\x05\x06", 0) == 0)
        return TListFormat::AnkiPackage;
    // Skips a UTF-8 byte order mark (3 bytes) and white space, so that the XML declaration is
    // compared at the first real character.
    std::size_t at = start.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    while (at < start.size() && std::isspace(static_cast<unsigned char>(start[at])))
        ++at;
    if (start.compare(at, 5, "<?xml") == 0 && start.find("<kvtml") != std::string::npos)
        return TListFormat::Kvtml;
    return TListFormat::Delimited;
}

TListPreview PreviewList(const std::string &path, std::size_t rows)
{
    TImportRequest request;
    request.Path = path;
    request.Format = DetectListFormat(path);
    if (request.Format == TListFormat::Kvtml || request.Format == TListFormat::AnkiPackage)
        return PreviewList(request, rows);
    // One row is enough here: it serves only to suggest the columns, and the rows to show are read
    // by the other PreviewList.
    TTextSample sample = SampleTextFile(path, 1);
    request.Text = sample.Format;
    request.Format
        = sample.Format.Kind == TTextKind::Anki ? TListFormat::Anki : TListFormat::Delimited;
    request.Columns = SuggestColumns(
        sample.Format, sample.Rows.empty() ? std::vector<std::string>() : sample.Rows.front());
    return PreviewList(request, rows);
}

TListPreview PreviewList(const TImportRequest &request, std::size_t rows)
{
    TListPreview preview;
    preview.Request = request;
    if (request.Format == TListFormat::Kvtml) {
        preview.Rows = SampleKvtml(request.Path, rows, preview.Headings, preview.KvtmlVersion);
        // Two of the languages, the first two unless others were chosen.
        const TColumns &c = preview.Request.Columns;
        const int count = static_cast<int>(preview.Headings.size());
        // A negative index, one past the languages or the same language twice resets both columns:
        // with two languages, a choice of 0 and 2 falls back to the defaults.
        if (c.Term < 0 || c.Meaning < 0 || c.Term >= count || c.Meaning >= count
            || c.Term == c.Meaning)
            preview.Request.Columns = TColumns();
        return preview;
    }
    if (request.Format == TListFormat::AnkiPackage) {
        preview.Rows = SampleAnkiNotes(request.Path, rows, preview.Headings, preview.Anki);
        // The boxes show the chosen fields as the note type with the most notes has them.
        const TAnkiNoteType *main = nullptr;
        // Cloze types are passed over, and of two types with equally many notes the earlier one
        // stays. When none is left, fields 0 and 1 are shown.
        for (const TAnkiNoteType &type : preview.Anki.NoteTypes)
            if (!type.Cloze && (!main || type.Notes > main->Notes))
                main = &type;
        const int term = main ? AnkiFieldIndex(*main, request.Anki.TermField) : 0;
        const int meaning = main ? AnkiFieldIndex(*main, request.Anki.MeaningField) : 1;
        preview.Request.Columns = TColumns();
        // A negative index, as for a field this note type lacks, becomes 0. Only the preview's
        // columns change; the choice in request.Anki stays as it was.
        preview.Request.Columns.Term = std::max(term, 0);
        preview.Request.Columns.Meaning = std::max(meaning, 0);
        return preview;
    }
    // The header counts as a row when read and is taken out below, so 20 wanted rows need 21.
    preview.Rows = SampleRows(request.Path, request.Text, rows + (request.Text.Header ? 1 : 0));
    if (request.Text.Kind == TTextKind::Anki)
        for (auto &row : preview.Rows)
            for (std::string &cell : row) {
                std::string sound;
                // The cell keeps the text alone; the sound name handed back is not shown in a
                // preview.
                cell = AnkiFieldText(cell, request.Text, sound);
            }
    std::size_t width = 0;
    for (const auto &row : preview.Rows)
        width = std::max(width, row.size());
    // A list needs a term and a meaning, so even an empty or one-column file shows two columns.
    width = std::max<std::size_t>(width, 2);
    if (request.Text.Header && !preview.Rows.empty()) {
        preview.Headings = preview.Rows.front();
        preview.Rows.erase(preview.Rows.begin());
    } else {
        preview.Headings = request.Text.ColumnNames;
    }
    // The header or the named columns may be fewer than the widest row, so the gaps are filled: a
    // header of "Word", "" and "Note" gets "Column 2" in the middle.
    preview.Headings.resize(width);
    for (std::size_t i = 0; i < width; ++i)
        if (preview.Headings[i].empty())
            preview.Headings[i] = "Column " + std::to_string(i + 1);
    return preview;
}

namespace {

// Makes one pass over the list. The source lives only as long as this call, so whatever the
// summary needs from it is fetched after RunImport and before returning.
TImportSummary ImportOnce(TDictionary &dictionary, const TImportRequest &request,
    const TImportProgress &progress, const TUtf8Offer &offerUtf8)
{
    if (request.Format == TListFormat::Kvtml) {
        TKvtmlImportSource source(request.Path, request.Columns.Term, request.Columns.Meaning);
        TImportSummary summary = RunImport(
            dictionary, source, request.Duplicates, StoreMediaConverting, progress, offerUtf8);
        summary.Remarks = source.Remarks();
        return summary;
    }
    if (request.Format == TListFormat::AnkiPackage) {
        TAnkiImportSource source(request.Path, request.Anki);
        // Media of a package are stored through its source, which the lambda holds by reference;
        // it must not outlive this block.
        TImportSummary summary = RunImport(
            dictionary, source, request.Duplicates,
            [&source](const std::string &from, TMediaKind kind, const std::string &target) {
                return source.StoreMedia(from, kind, target);
            },
            progress, offerUtf8);
        summary.ClozeLeftOut = source.ClozeNotes();
        // The cards' schedules come along for the entries this import added, once they are saved.
        if (!summary.Cancelled && !summary.SwitchedToUtf8 && summary.Imported > 0) {
            // ScheduleLines fills in first, so it needs a statement of its own before first is
            // passed on. A pass that switched to UTF-8 adds no schedules, because ImportList
            // repeats it.
            std::int64_t first = 0;
            const std::string lines = source.ScheduleLines(summary, first);
            dictionary.History.AppendReviews(dictionary.Folder(), TReviewSettings(), first, lines);
        }
        return summary;
    }
    TTextImportSource source(request.Path, request.Text, request.Columns);
    return RunImport(
        dictionary, source, request.Duplicates, StoreMediaConverting, progress, offerUtf8);
}

} // namespace

TImportSummary ImportList(TDictionary &dictionary, const TImportRequest &request,
    const TImportProgress &progress, const TUtf8Offer &offerUtf8)
{
    TImportSummary summary = ImportOnce(dictionary, request, progress, offerUtf8);
    if (!summary.SwitchedToUtf8)
        return summary;
    // The second pass gets no offer, so it cannot ask to switch again and there are at most two
    // passes. Its summary replaces the first one's, and the switch is then noted in it by hand.
    summary = ImportOnce(dictionary, request, progress, nullptr);
    summary.SwitchedToUtf8 = true;
    return summary;
}

std::optional<TExportFormat> ExportFormatNamed(const std::string &name)
{
    const std::string lower = AsciiLower(name);
    if (lower == "csv")
        return TExportFormat::Csv;
    if (lower == "tsv")
        return TExportFormat::Tsv;
    if (lower == "kvtml")
        return TExportFormat::Kvtml;
    if (lower == "apkg")
        return TExportFormat::AnkiPackage;
    return std::nullopt;
}

// Unlike ExportFormatNamed, which gives nothing for an unknown name, this falls back to CSV.
TExportFormat ExportFormatFor(const std::string &path)
{
    if (HasExtension(path, ".kvtml"))
        return TExportFormat::Kvtml;
    if (HasExtension(path, ".apkg"))
        return TExportFormat::AnkiPackage;
    if (HasExtension(path, ".tsv") || HasExtension(path, ".tab"))
        return TExportFormat::Tsv;
    return TExportFormat::Csv;
}

TExportResult ExportList(
    const TDictionary &dictionary, const std::string &path, TExportFormat format)
{
    // The list and its media folder beside it would stand in for the dictionary's own files.
    const std::string folder = FolderOfPath(path);
    if (dictionary.IsOpen() && SameFileOrFolder(folder, dictionary.Folder()))
        throw TAppError("A word list cannot be exported into the dictionary's own folder \""
            + dictionary.Folder() + "\"");
    switch (format) {
    case TExportFormat::Kvtml:
        return ExportKvtml(dictionary, path, dictionary.DictName);
    case TExportFormat::AnkiPackage:
        return ExportAnkiPackage(dictionary, path, dictionary.DictName);
    case TExportFormat::Tsv:
        return ExportDelimited(dictionary, path, '\t');
    // CSV leaves the switch for the return below, which also serves as the fallback for a value
    // outside the enum.
    case TExportFormat::Csv:
        break;
    }
    return ExportDelimited(dictionary, path, ',');
}
