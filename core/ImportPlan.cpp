#include "core/ImportPlan.h"
#include "core/ReplaceFile.h"
#include "core/AsciiText.h"
#include "core/DictFiles.h"
#include "core/Errors.h"
#include "core/Paths.h"
#include "core/TextCodec.h"
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An entry is one line of text: line breaks and tabs inside a field become blanks.
std::string OneLine(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
            continue;
        out += c == '\r' || c == '\n' || c == '\t' ? ' ' : c;
    }
    return Trimmed(out);
}

bool StartsWith(const std::string &path, const char *magic, std::size_t n, std::size_t at = 0)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(at + n, '\0');
    if (!in.read(head.data(), static_cast<std::streamsize>(head.size())))
        return false;
    return std::memcmp(head.data() + at, magic, n) == 0;
}

std::set<std::string> LowerNames(const std::string &folder, const char *pattern)
{
    std::set<std::string> out;
    for (const std::string &file : ListPlainFiles(folder, pattern))
        out.insert(AsciiLower(BaseNameOf(file)));
    return out;
}

// Any kind of file takes a name: a link or a folder at N.wav is passed over like a file.
bool NameTaken(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string Quote(const std::string &s) { return "\"" + s + "\""; }

} // namespace

bool IsWavFile(const std::string &path)
{
    return StartsWith(path, "RIFF", 4) && StartsWith(path, "WAVE", 4, 8);
}

bool IsBmpFile(const std::string &path) { return StartsWith(path, "BM", 2); }

TMediaOutcome StoreMediaAsIs(const std::string &source, TMediaKind kind, const std::string &target)
{
    if (!FileExists(source))
        return TMediaOutcome::Missing;
    if (!IsPlainFileToRead(source))
        return TMediaOutcome::LeftOut;
    bool fits = kind == TMediaKind::Recording ? IsWavFile(source) : IsBmpFile(source);
    if (!fits)
        return TMediaOutcome::LeftOut;
    // A plain copy to a new name: the files are flushed to the disk together before the record
    // file is saved.
    return CopyToNewFile(source, target) ? TMediaOutcome::Stored : TMediaOutcome::LeftOut;
}

std::string EncodeForDictionary(const std::string &utf8) { return ToCodePage(utf8); }

std::string ResolveMediaPath(const std::string &folder, const std::string &reference)
{
    std::string ref = Trimmed(reference);
    if (ref.empty())
        return "";
    if (ref.rfind("file:", 0) == 0) {
        ref.erase(0, 5);
        if (ref.rfind("//", 0) == 0) {
            ref.erase(0, 2);
            std::size_t slash = ref.find('/');
            ref = slash == std::string::npos ? "" : ref.substr(slash);
        }
        std::string decoded;
        for (std::size_t i = 0; i < ref.size(); ++i) {
            if (ref[i] == '%' && i + 2 < ref.size()
                && std::isxdigit(static_cast<unsigned char>(ref[i + 1]))
                && std::isxdigit(static_cast<unsigned char>(ref[i + 2]))) {
                decoded += static_cast<char>(std::stoi(ref.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                decoded += ref[i];
            }
        }
        ref = decoded;
    }
    // Lists made on Windows name their files with backslashes.
    std::replace(ref.begin(), ref.end(), '\\', '/');
    if (ref.empty() || ref[0] == '/')
        return ref;
    return JoinPath(folder, ref);
}

std::string TImportSummary::Text(std::size_t notesShown) const
{
    std::ostringstream out;
    if (Cancelled) {
        out << "The import was cancelled; the dictionary is as it was.";
        return out.str();
    }
    if (SwitchedToUtf8)
        out << "The dictionary was switched to UTF-8.\n";
    out << "Imported: " << Imported << (Imported == 1 ? " entry" : " entries") << ".";
    if (Updated)
        out << "\nMeaning updated: " << Updated << (Updated == 1 ? " entry" : " entries") << ".";
    out << "\nSkipped: " << Skipped() << " (duplicate term " << DuplicateTerms
        << ", duplicate meaning " << DuplicateMeanings << ").";
    out << "\nRefused: " << Refused() << " (empty " << Empty << ", over 255 bytes " << TooLong
        << ", text the dictionary cannot hold " << CannotHold << ").";
    if (MediaStored || MediaMissing || MediaLeftOut)
        out << "\nRecordings and pictures: " << MediaStored << " stored, " << MediaMissing
            << " not found, " << MediaLeftOut << " left out (format not readable).";
    if (ClozeLeftOut)
        out << "\n"
            << ClozeLeftOut << (ClozeLeftOut == 1 ? " cloze note" : " cloze notes") << " left out.";
    for (const std::string &remark : Remarks)
        out << "\n" << remark;
    std::size_t shown = 0;
    for (const TNote &note : Notes) {
        if (shown == notesShown)
            break;
        ++shown;
        out << "\nLine " << note.Line << ": ";
        switch (note.Verdict) {
        case TRowVerdict::DuplicateTerm:
            out << "duplicate term";
            break;
        case TRowVerdict::DuplicateMeaning:
            out << "duplicate meaning";
            break;
        case TRowVerdict::Empty:
            out << "empty";
            break;
        case TRowVerdict::TooLong:
            out << "over 255 bytes";
            break;
        case TRowVerdict::CannotHold:
            out << "text the dictionary cannot hold";
            break;
        default:
            break;
        }
        if (!note.Term.empty())
            out << " "
                << Quote(note.Term.size() > 40 ? note.Term.substr(0, 40) + "..." : note.Term);
    }
    std::size_t more = Notes.size() - shown + static_cast<std::size_t>(NotesNotKept);
    if (more)
        out << "\n... and " << more << " more.";
    return out.str();
}

TImportBatch::TImportBatch(TDuplicateRule rule, TMediaStore store, TDictEncoder encode)
    : rule_(rule)
    , store_(std::move(store))
    , encode_(std::move(encode))
{
    known_.reserve(static_cast<std::size_t>(CountTerms()));
    meaningCount_.reserve(static_cast<std::size_t>(CountTerms()));
    ForEachTerm([this](const TTermEntry &entry, std::int32_t) {
        // Every entry counts its meaning; a term held twice (a damaged file) keeps its first.
        const std::string_view meaning = Keep(entry.Meaning.View());
        ++meaningCount_[meaning];
        if (!known_.count(entry.Term.View()))
            known_.emplace(Keep(entry.Term.View()), TKnown { meaning, -1 });
    });
    nextEntryNo_ = CountTerms() + 1;
}

namespace {
// Blocks of this size hold a batch's texts (each at most 255 bytes).
const std::size_t KeptTextBlock = std::size_t(64) * 1024;
} // namespace

std::string_view TImportBatch::Keep(std::string_view text)
{
    if (text.empty())
        return {};
    if (texts_.empty() || KeptTextBlock - textsUsed_ < text.size()) {
        texts_.emplace_back(new char[KeptTextBlock]);
        textsUsed_ = 0;
    }
    char *at = texts_.back().get() + textsUsed_;
    std::memcpy(at, text.data(), text.size());
    textsUsed_ += text.size();
    return std::string_view(at, text.size());
}

std::int32_t TImportBatch::EntriesWithMeaning(std::string_view meaning) const
{
    const auto found = meaningCount_.find(meaning);
    return found == meaningCount_.end() ? 0 : found->second;
}

TImportBatch::~TImportBatch()
{
    if (!done_)
        Abandon();
}

void TImportBatch::Note(TRowVerdict verdict, const TImportItem &item)
{
    switch (verdict) {
    case TRowVerdict::DuplicateTerm:
        ++summary_.DuplicateTerms;
        break;
    case TRowVerdict::DuplicateMeaning:
        ++summary_.DuplicateMeanings;
        break;
    case TRowVerdict::Empty:
        ++summary_.Empty;
        break;
    case TRowVerdict::TooLong:
        ++summary_.TooLong;
        break;
    case TRowVerdict::CannotHold:
        ++summary_.CannotHold;
        break;
    default:
        return;
    }
    if (summary_.Notes.size() < TImportSummary::NoteLimit)
        summary_.Notes.push_back({ verdict, item.Line, OneLine(item.Term) });
    else
        ++summary_.NotesNotKept;
}

std::string TImportBatch::StoreMedia(const std::string &source, TMediaKind kind)
{
    if (source.empty())
        return "";
    const bool wav = kind == TMediaKind::Recording;
    std::int32_t &next = wav ? nextWav_ : nextBmp_;
    const std::string folder = DictFolder();
    const char *ext = wav ? ".wav" : ".bmp";
    if (next == 0) {
        next = wav ? NextFreeWavNumber() : NextFreeBmpNumber();
        taken_[wav] = LowerNames(folder, wav ? "*.wav" : "*.bmp");
    }
    while (taken_[wav].count(std::to_string(next) + ext)
        || NameTaken(JoinPath(folder, std::to_string(next) + ext)))
        ++next;
    std::string name = std::to_string(next) + ext;
    const std::string target = JoinPath(folder, name);
    TMediaOutcome outcome = store_(source, kind, target);
    if (outcome != TMediaOutcome::Stored) {
        // A store that fails leaves nothing; a name taken meanwhile is not ours to delete.
        ++(outcome == TMediaOutcome::Missing ? summary_.MediaMissing : summary_.MediaLeftOut);
        return "";
    }
    storedFiles_.push_back(target);
    taken_[wav].insert(name);
    ++summary_.MediaStored;
    return name;
}

TRowVerdict TImportBatch::Add(const TImportItem &item)
{
    const std::string termText = OneLine(item.Term);
    const std::string meaningText = OneLine(item.Meaning);
    TRowVerdict verdict;
    std::string term, meaning;
    if (termText.empty() || meaningText.empty()) {
        verdict = TRowVerdict::Empty;
    } else {
        try {
            term = encode_(termText);
            meaning = encode_(meaningText);
            verdict = term.size() > 255 || meaning.size() > 255 ? TRowVerdict::TooLong
                                                                : TRowVerdict::Imported;
        } catch (const TCodePageError &refusal) {
            if (!codePageRefusal_)
                codePageRefusal_.emplace(
                    "Line " + std::to_string(item.Line) + ": " + refusal.what());
            verdict = TRowVerdict::CannotHold;
        } catch (const TTextError &) {
            verdict = TRowVerdict::CannotHold;
        }
    }
    if (verdict != TRowVerdict::Imported) {
        Note(verdict, item);
        return verdict;
    }
    auto known = known_.find(term);
    if (known != known_.end()) {
        if (rule_ == TDuplicateRule::Skip || known->second.Meaning == meaning) {
            Note(TRowVerdict::DuplicateTerm, item);
            return TRowVerdict::DuplicateTerm;
        }
        if (EntriesWithMeaning(meaning) > 0) {
            Note(TRowVerdict::DuplicateMeaning, item);
            return TRowVerdict::DuplicateMeaning;
        }
        --meaningCount_[known->second.Meaning];
        const std::string_view kept = Keep(meaning);
        ++meaningCount_[kept];
        known->second.Meaning = kept;
        if (known->second.Added >= 0) {
            TPending &row = added_[static_cast<std::size_t>(known->second.Added)];
            row.Meaning = kept;
            if (row.WavFile.empty())
                row.WavFile = Keep(StoreMedia(item.RecordingPath, TMediaKind::Recording));
            if (row.BmpFile.empty())
                row.BmpFile = Keep(StoreMedia(item.PicturePath, TMediaKind::Picture));
        } else {
            auto update = updates_.find(term);
            if (update == updates_.end()) {
                TTermEntry existing;
                FindTerm(TShortString(term), existing);
                update = updates_.emplace(term, existing).first;
            }
            TTermEntry &entry = update->second;
            entry.Meaning = TShortString(meaning);
            if (entry.WavFile.Empty())
                entry.WavFile = TShortString(StoreMedia(item.RecordingPath, TMediaKind::Recording));
            if (entry.BmpFile.Empty())
                entry.BmpFile = TShortString(StoreMedia(item.PicturePath, TMediaKind::Picture));
        }
        ++summary_.Updated;
        return TRowVerdict::Updated;
    }
    if (EntriesWithMeaning(meaning) > 0) {
        Note(TRowVerdict::DuplicateMeaning, item);
        return TRowVerdict::DuplicateMeaning;
    }
    TPending row;
    row.Term = Keep(term);
    row.Meaning = Keep(meaning);
    row.WavFile = Keep(StoreMedia(item.RecordingPath, TMediaKind::Recording));
    row.BmpFile = Keep(StoreMedia(item.PicturePath, TMediaKind::Picture));
    row.EntryNo = nextEntryNo_++;
    known_.emplace(row.Term, TKnown { row.Meaning, static_cast<std::int32_t>(added_.size()) });
    ++meaningCount_[row.Meaning];
    added_.push_back(row);
    summary_.ImportedTerms.push_back(term);
    ++summary_.Imported;
    return TRowVerdict::Imported;
}

void TImportBatch::Commit()
{
    done_ = true;
    if (!storedFiles_.empty()) {
        // The media were copied without a flush each; one flush of the file system holds them all.
        FlushFileSystemOf(DictFolder());
    }
    std::size_t at = 0;
    auto yieldAdded = [this, &at](TTermEntry &entry, std::int32_t &entryNo) {
        if (at == added_.size())
            return false;
        const TPending &row = added_[at++];
        entry = TTermEntry();
        entry.Term = TShortString(row.Term);
        entry.Meaning = TShortString(row.Meaning);
        entry.WavFile = TShortString(row.WavFile);
        entry.BmpFile = TShortString(row.BmpFile);
        entryNo = row.EntryNo;
        return true;
    };
    if (updates_.empty()) {
        InsertTermsFrom(yieldAdded);
        return;
    }
    // A changed meaning moves its entry: the list is built again, in one sorted pass.
    struct TWhole {
        TTermEntry Entry;
        std::int32_t EntryNo;
    };
    std::vector<TWhole> kept;
    kept.reserve(static_cast<std::size_t>(CountTerms()));
    ForEachTerm([&](const TTermEntry &entry, std::int32_t entryNo) {
        auto update = updates_.find(entry.Term.Str());
        kept.push_back({ update == updates_.end() ? entry : update->second, entryNo });
    });
    FreeAllTerms();
    std::size_t next = 0;
    InsertTermsFrom([&](TTermEntry &entry, std::int32_t &entryNo) {
        if (next == kept.size())
            return yieldAdded(entry, entryNo);
        entry = kept[next].Entry;
        entryNo = kept[next].EntryNo;
        ++next;
        return true;
    });
}

void TImportBatch::Abandon()
{
    done_ = true;
    for (const std::string &file : storedFiles_)
        DeleteFileQuietly(file);
    storedFiles_.clear();
}

TColumns SuggestColumns(const TTextFormat &format, const std::vector<std::string> &firstRow)
{
    TColumns columns;
    std::vector<int> text;
    const int count = std::max<int>(static_cast<int>(firstRow.size()), 2);
    for (int i = 0; i < count && text.size() < 2; ++i)
        if (std::find(format.MetaColumns.begin(), format.MetaColumns.end(), i)
            == format.MetaColumns.end())
            text.push_back(i);
    if (text.size() == 2) {
        columns.Term = text[0];
        columns.Meaning = text[1];
    }
    const std::vector<std::string> &names = format.Header ? firstRow : format.ColumnNames;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        const std::string key = AsciiLower(Trimmed(names[static_cast<std::size_t>(i)]));
        if (key == "term" || key == "word" || key == "front" || key == "question"
            || key == "expression")
            columns.Term = i;
        else if (key == "meaning" || key == "definition" || key == "translation" || key == "back"
            || key == "answer")
            columns.Meaning = i;
        else if (key == "recording" || key == "sound" || key == "audio")
            columns.Recording = i;
        else if (key == "picture" || key == "image")
            columns.Picture = i;
    }
    return columns;
}

TTextImportSource::TTextImportSource(
    const std::string &path, const TTextFormat &format, const TColumns &columns)
    : reader_(path, format)
    , format_(format)
    , columns_(columns)
    , headerPending_(format.Header)
{
    folder_ = FolderOfPath(path);
}

bool TTextImportSource::Next(TImportItem &item)
{
    TTextRow row;
    if (!reader_.Next(row))
        return false;
    if (headerPending_) {
        headerPending_ = false;
        if (!reader_.Next(row))
            return false;
    }
    auto field = [&row](int column) {
        return column >= 0 && static_cast<std::size_t>(column) < row.Fields.size()
            ? row.Fields[static_cast<std::size_t>(column)]
            : std::string();
    };
    item = TImportItem();
    item.Line = row.Line;
    item.Term = field(columns_.Term);
    item.Meaning = field(columns_.Meaning);
    std::string recording = field(columns_.Recording);
    std::string picture = field(columns_.Picture);
    if (format_.Kind == TTextKind::Anki) {
        std::string sound;
        item.Term = AnkiFieldText(item.Term, format_, sound);
        item.Meaning = AnkiFieldText(item.Meaning, format_, sound);
        if (recording.empty())
            recording = sound;
    }
    item.RecordingPath = ResolveMediaPath(folder_, recording);
    item.PicturePath = ResolveMediaPath(folder_, picture);
    return true;
}

double TTextImportSource::Done() const
{
    return reader_.TotalBytes() == 0
        ? 1.0
        : static_cast<double>(reader_.BytesRead()) / static_cast<double>(reader_.TotalBytes());
}

TImportSummary RunImport(IImportSource &source, TDuplicateRule rule, const TMediaStore &store,
    const TImportProgress &progress, const TUtf8Offer &offerUtf8)
{
    TImportBatch batch(rule, store);
    TImportItem item;
    std::size_t rows = 0;
    bool offered = !offerUtf8;
    try {
        while (source.Next(item)) {
            batch.Add(item);
            if (!offered && batch.CodePageRefusal()) {
                offered = true;
                if (offerUtf8(*batch.CodePageRefusal())) {
                    batch.Abandon();
                    TImportSummary switched;
                    switched.SwitchedToUtf8 = true;
                    return switched;
                }
            }
            if (progress && ++rows % 256 == 0 && !progress(source.Done())) {
                batch.Abandon();
                TImportSummary cancelled = batch.Summary();
                cancelled.Cancelled = true;
                return cancelled;
            }
        }
        if (progress && !progress(1.0)) {
            batch.Abandon();
            TImportSummary cancelled = batch.Summary();
            cancelled.Cancelled = true;
            return cancelled;
        }
        batch.Commit();
    } catch (...) {
        batch.Abandon();
        throw;
    }
    SaveDataFile();
    return batch.Summary();
}
