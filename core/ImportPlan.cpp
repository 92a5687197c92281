/*
 * Takes rows of terms and meanings from a source, judges each against a dictionary, and puts the
 * accepted ones into its term list together. RunImport drives it: the source's Next fills an item,
 * TImportBatch::Add decides on it and stores its media at once, Commit merges the outcome into the
 * list, and Settle ends the batch once the dictionary is saved. Until then Abandon takes list and
 * media back. A media reference is first held to the list's folder, and StoreMediaAsIs later
 * checks kind and bounds before copying. The batch's look-up tables hold views into text blocks it
 * owns, so a text must stay in its block while a table refers to it.
 */
#include "core/ImportPlan.h"
#include "core/Dictionary.h"
#include "core/ReplaceFile.h"
#include "core/AsciiText.h"
#include "core/DictFiles.h"
#include "core/Errors.h"
#include "core/Paths.h"
#include "core/TextCodec.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An entry is one line of text: line breaks and tabs inside a field become blanks.
std::string OneLine(std::string_view s)
{
    // Trimmed first, in one copy: the breaks and tabs turned into blanks all lie inside it.
    std::string out = Trimmed(s);
    // The text is packed in place: kept is the write position and does not overtake i. "a\r\nb"
    // becomes "a b", as the '\r' of a pair is dropped and its '\n' turns into the blank, while
    // "a\n\nb" keeps two blanks. Without a break kept starts at the end and the loop does not run.
    auto isBreak = [](char c) { return c == '\r' || c == '\n' || c == '\t'; };
    auto kept
        = static_cast<std::size_t>(std::find_if(out.begin(), out.end(), isBreak) - out.begin());
    for (std::size_t i = kept; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '\r' && i + 1 < out.size() && out[i + 1] == '\n')
            continue;
        out[kept++] = isBreak(c) ? ' ' : c;
    }
    out.resize(kept);
    return out;
}

bool StartsWith(const std::string &path, const char *magic, std::size_t n, std::size_t at = 0)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(at + n, '\0');
    // A file shorter than at + n bytes fails here, so the comparison below has a full head to look
    // at.
    if (!in.read(head.data(), static_cast<std::streamsize>(head.size())))
        return false;
    return std::memcmp(head.data() + at, magic, n) == 0;
}

// Any kind of file takes a name: a link or a folder at N.wav is passed over like a file.
bool NameTaken(const std::string &path)
{
    // lstat looks at the name itself and does not follow it, so a link whose target is gone still
    // counts as taken.
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string Quote(const std::string &s) { return "\"" + s + "\""; }

} // namespace

bool IsWavFile(const std::string &path)
{
    // A RIFF file has its tag at 0, a four-byte size, then the form at 8. The second test turns
    // down other RIFF kinds, such as AVI.
    return StartsWith(path, "RIFF", 4) && StartsWith(path, "WAVE", 4, 8);
}

bool IsBmpFile(const std::string &path) { return StartsWith(path, "BM", 2); }

bool PictureSizeFits(std::int64_t width, std::int64_t height, std::uint64_t bytes)
{
    // A picture stored top-down has a negative height, so sizes are compared without their sign.
    // In 64 bits even the smallest 32-bit value, -2147483648, can be negated. The sides are
    // compared before the area, so the product is formed just for sides within the limit.
    width = width < 0 ? -width : width;
    height = height < 0 ? -height : height;
    return bytes <= LargestPictureBytes && width <= LargestPictureSide
        && height <= LargestPictureSide
        && static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height)
        <= LargestPicturePixels;
}

bool SoundLengthFits(std::int64_t frames, std::int64_t rate)
{
    // Compares frames with rate times the limit in place of dividing, so no part of a second is
    // lost to rounding; a sound exactly at the limit fits. A rate of 0 or less gives no length and
    // is turned down.
    return rate > 0 && frames >= 0 && frames <= rate * LongestSoundSeconds;
}

namespace {

std::uint32_t Little32(const unsigned char *p)
{
    // The bytes are joined lowest first: 10 27 00 00 (hex) gives 0x2710, which is 10000. The last
    // byte is made unsigned before the shift, since as an int its top bit would land in the sign.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

// Judges a file by its header without reading it whole. Whatever cannot be worked out, such as an
// unreadable file or a sound whose data chunk is not found, counts as out of bounds.
bool MediaWithinBounds(const std::string &path, TMediaKind kind)
{
    const int fd = OpenPlainFileToRead(path);
    if (fd < 0)
        return false;
    struct stat st;
    unsigned char head[4096];
    // Size and head are taken through the same descriptor, so both describe one file even if the
    // name is given to another meanwhile.
    const bool stated = ::fstat(fd, &st) == 0;
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    // Thirty bytes cover the picture fields read below, which end at byte 26. The test also
    // catches a failed read, where got is -1.
    if (!stated || got < 30)
        return false;
    const auto bytes = static_cast<std::uint64_t>(st.st_size);
    // Width and height of a BMP sit at 18 and 22. The cast to a signed type brings back a negative
    // height: FFFFFF9C (hex) is -100 and is measured as 100.
    if (kind == TMediaKind::Picture)
        return PictureSizeFits(static_cast<std::int32_t>(Little32(head + 18)),
            static_cast<std::int32_t>(Little32(head + 22)), bytes);
    // The chunks of the header: "fmt " gives the bytes per second, "data" the sound's bytes.
    std::uint64_t perSecond = 0;
    // The first chunk starts at 12, behind the tag, the size and the form. Just the chunk heads
    // within the bytes read are seen, so a data chunk starting beyond them ends in the false
    // below.
    for (std::size_t at = 12; at + 8 <= static_cast<std::size_t>(got);) {
        const std::uint32_t size = Little32(head + at + 4);
        // The bytes per second lie 8 bytes into the chunk's body, at + 16 to at + 19, hence the
        // check for at + 20.
        if (std::memcmp(head + at, "fmt ", 4) == 0 && at + 20 <= static_cast<std::size_t>(got))
            perSecond = Little32(head + at + 16);
        if (std::memcmp(head + at, "data", 4) == 0) {
            // Without a rate the length in seconds is unknown. This also happens when "data" comes
            // before "fmt ".
            if (perSecond == 0)
                return false;
            const std::uint64_t limit = perSecond * LongestSoundSeconds;
            // A header that cannot tell ("as much as there is") counts the file's bytes.
            const std::uint64_t sound = size == 0xFFFFFFFFu ? bytes - at - 8 : size;
            // The second half holds the file itself to the limit, with the bytes before the sound
            // and 1 MiB for other chunks added. Otherwise a header naming a small size could bring
            // in a very large file.
            return sound <= limit && bytes <= limit + at + 8 + std::uint64_t(1024) * 1024;
        }
        // RIFF chunks start at even offsets, so an odd size has one byte of padding: a chunk of 5
        // bytes moves at on by 8 + 5 + 1 = 14.
        at += 8 + static_cast<std::size_t>(size) + (size & 1u);
    }
    return false;
}

// The tests run from cheap to costly, and each outcome feeds its own counter in StoreMedia. A copy
// that fails is LeftOut, the outcome for which StoreMedia then looks whether the target name was
// taken.
TMediaOutcome StoreMediaAsIs(const std::string &source, TMediaKind kind, const std::string &target)
{
    if (!FileExists(source))
        return TMediaOutcome::Missing;
    if (!IsPlainFileToRead(source))
        return TMediaOutcome::LeftOut;
    bool fits = kind == TMediaKind::Recording ? IsWavFile(source) : IsBmpFile(source);
    if (!fits)
        return TMediaOutcome::LeftOut;
    if (!MediaWithinBounds(source, kind))
        return TMediaOutcome::Refused;
    // A plain copy to a new name: the files are flushed to the disk together before the record
    // file is saved.
    return CopyToNewFile(source, target) ? TMediaOutcome::Stored : TMediaOutcome::LeftOut;
}

std::string EncodeForDictionary(const TDictionary &dictionary, const std::string &utf8)
{
    return ToCodePage(utf8, dictionary.Properties.Encoding);
}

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
            // A percent sign without two hex digits behind it stays as it is: "100%" is unchanged,
            // while "%41" becomes "A".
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

// Three results are possible: no path and no refusal when nothing was named, a refusal, or a
// resolved path inside the folder. Whether a file is there is left to the store.
TListMedia TakeListMedia(const std::string &folder, const std::string &reference)
{
    namespace fs = std::filesystem;
    TListMedia media;
    const std::string named = ResolveMediaPath(folder, reference);
    if (named.empty())
        return media;
    std::error_code ec;
    // The folder's links are resolved as well, so that both sides of the comparison have the same
    // form. If that fails nothing can be shown to lie inside, and the reference is refused.
    const fs::path root = fs::canonical(folder, ec);
    if (ec) {
        media.Refused = true;
        return media;
    }
    // Whole path parts are compared, not characters: seen from "/a/list", "/a/list2/x.wav" is
    // "../list2/x.wav" and so outside. The folder itself, ".", is no media file and does not count
    // as inside.
    auto inside = [&root](const fs::path &path) {
        const fs::path relative = path.lexically_relative(root);
        return !relative.empty() && *relative.begin() != ".." && !relative.is_absolute()
            && relative != ".";
    };
    // Links resolved: a link in the folder that leads out is refused like "../". A name
    // with nothing there is resolved as far as it goes, and counted missing when inside.
    const fs::path resolved = fs::weakly_canonical(fs::absolute(named, ec), ec);
    media.Refused = ec || !inside(resolved);
    // A refused path is dropped, so later steps know of it just by the Refused mark.
    media.Path = media.Refused ? "" : resolved.string();
    return media;
}

void TakeMedia(const std::string &folder, const std::string &recording, const std::string &picture,
    TImportItem &item)
{
    const TListMedia sound = TakeListMedia(folder, recording);
    const TListMedia image = TakeListMedia(folder, picture);
    item.RecordingPath = sound.Path;
    item.RecordingRefused = sound.Refused;
    item.PicturePath = image.Path;
    item.PictureRefused = image.Refused;
}

// Builds the report for the user. Parts whose counts are zero are mostly left out, but the skipped
// and refused lines appear in each report that was not cancelled. notesShown limits the listed
// rows and leaves the totals as they are.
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
    if (MediaStored || MediaMissing || MediaLeftOut || MediaRefused) {
        out << "\nRecordings and pictures: " << MediaStored << " stored, " << MediaMissing
            << " not found, " << MediaLeftOut << " left out (format not readable)";
        if (MediaRefused)
            out << ", " << MediaRefused
                << " refused (outside the list's folder, or too long or too large)";
        out << ".";
    }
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
    // Rows not listed come from two places: notes kept but not shown, and notes dropped at
    // NoteLimit. With 30 kept, 10 shown and 5 dropped, 30 - 10 + 5 = 25 more.
    std::size_t more = Notes.size() - shown + static_cast<std::size_t>(NotesNotKept);
    if (more)
        out << "\n... and " << more << " more.";
    return out.str();
}

// Fills the two tables from the present list, so that Add judges a row the same way against old
// entries and against rows taken earlier. The default encoder holds this, so the batch must stay
// where it was built.
TImportBatch::TImportBatch(
    TDictionary &dictionary, TDuplicateRule rule, TMediaStore store, TDictEncoder encode)
    : dictionary_(dictionary)
    , rule_(rule)
    , store_(std::move(store))
    , encode_(encode ? std::move(encode) : [this](const std::string &utf8) {
        return EncodeForDictionary(dictionary_, utf8);
    })
{
    // What an import that was killed stored without saving goes first.
    if (dictionary_.IsOpen())
        SweepMediaJournals(dictionary_.TermList, dictionary_.Folder());
    known_.reserve(static_cast<std::size_t>(dictionary_.TermList.CountTerms()));
    meaningCount_.reserve(static_cast<std::size_t>(dictionary_.TermList.CountTerms()));
    dictionary_.TermList.ForEachTerm([this](const TTermEntry &entry, std::int32_t) {
        // Every entry counts its meaning; a term held twice (a damaged file) keeps its first.
        const std::string_view meaning = Keep(entry.Meaning.View());
        ++meaningCount_[meaning];
        // The -1 marks an entry of the list; a term added by the batch has its index in added_
        // there.
        if (!known_.count(entry.Term.View()))
            known_.emplace(Keep(entry.Term.View()), TKnown { meaning, -1 });
    });
    // New entries are numbered on from the list's count: with 120 entries the first new one gets
    // 121.
    nextEntryNo_ = dictionary_.TermList.CountTerms() + 1;
}

namespace {
// Blocks of this size hold a batch's texts (each at most 255 bytes).
const std::size_t KeptTextBlock = std::size_t(64) * 1024;
} // namespace

// Gives back the room of the text kept last; for any other text nothing happens. Texts must
// therefore go back in reverse order, the meaning before its term. Nothing may use the view
// afterwards, since the next Keep writes over it.
void TImportBatch::Unkeep(std::string_view kept)
{
    if (!texts_.empty() && !kept.empty()
        && kept.data() + kept.size() == texts_.back().get() + textsUsed_)
        textsUsed_ -= kept.size();
}

// Copies a text into the batch's blocks and returns a view of the copy. Blocks do not move when
// texts_ grows, so earlier views stay valid. A text must fit into one block.
std::string_view TImportBatch::Keep(std::string_view text)
{
    if (text.empty())
        return {};
    // A text is not split: with 65500 of 65536 bytes used, one of 40 bytes opens a new block and
    // the last 36 bytes stay unused.
    if (texts_.empty() || KeptTextBlock - textsUsed_ < text.size()) {
        texts_.emplace_back(new char[KeptTextBlock]);
        textsUsed_ = 0;
    }
    char *at = texts_.back().get() + textsUsed_;
    std::memcpy(at, text.data(), text.size());
    textsUsed_ += text.size();
    return std::string_view(at, text.size());
}

void TImportBatch::Reserve(std::size_t rows)
{
    // Only the tables, whose growth hashes every key again; the rows may well be duplicates, so
    // a large file reserves at most a few megabytes, and beyond that the tables grow as they fill.
    rows = std::min<std::size_t>(rows, std::size_t(1) << 18);
    const std::size_t all
        = static_cast<std::size_t>(dictionary_.TermList.CountTerms()) + added_.size() + rows;
    known_.reserve(all);
    meaningCount_.reserve(all);
}

// Looks up without making an entry. A count can be 0 for a meaning that is in the table, when an
// update has taken it from its last term.
std::int32_t TImportBatch::EntriesWithMeaning(std::string_view meaning) const
{
    const auto found = meaningCount_.find(meaning);
    return found == meaningCount_.end() ? 0 : found->second;
}

TImportBatch::~TImportBatch()
{
    // A batch that was neither settled nor abandoned takes itself back, for instance when an
    // exception leaves its scope.
    if (!done_)
        Abandon();
}

// Counts a row that was not taken and keeps a note of it. Imported and updated rows fall to the
// default and leave no note.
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
    // The counters above go on past the limit; just the notes stop, so a long file of bad rows
    // does not fill the memory.
    if (summary_.Notes.size() < TImportSummary::NoteLimit)
        summary_.Notes.push_back({ verdict, item.Line, OneLine(item.Term) });
    else
        ++summary_.NotesNotKept;
}

// Stores one file under a new name and returns that name, or "" when there is none. A file that
// cannot be stored is counted but does not turn its row down.
std::string TImportBatch::StoreMedia(const std::string &source, TMediaKind kind, bool refused)
{
    // Must come before the test for an empty source: a refused reference has an empty path and
    // would otherwise pass uncounted.
    if (refused) {
        ++summary_.MediaRefused;
        return "";
    }
    if (source.empty())
        return "";
    // Set beforehand, so that an attempt ending before the store is called counts as left out.
    TMediaOutcome outcome = TMediaOutcome::LeftOut;
    std::string name = numbers_.Create(kind, [&](const std::string &target) {
        outcome = store_(source, kind, target);
        if (outcome == TMediaOutcome::Stored)
            return 0;
        // A store that fails leaves nothing: what is there came meanwhile, and is not ours.
        return outcome == TMediaOutcome::LeftOut && NameTaken(target) ? EEXIST : -1;
    });
    if (name.empty()) {
        ++(outcome == TMediaOutcome::Missing        ? summary_.MediaMissing
                : outcome == TMediaOutcome::Refused ? summary_.MediaRefused
                                                    : summary_.MediaLeftOut);
        return "";
    }
    ++summary_.MediaStored;
    return name;
}

// Judges one row and records what is to become of it; the term list itself stays unchanged. Checks
// that need no files come first, so media are stored just for rows that pass them. Each row taken
// changes the tables, and the rows after it are measured against that.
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
            // The limit is on encoded bytes, not letters: 200 times "é" is 400 bytes in UTF-8 and
            // too long, but 200 bytes in a one-byte code page and accepted.
            verdict = term.size() > 255 || meaning.size() > 255 ? TRowVerdict::TooLong
                                                                : TRowVerdict::Imported;
        } catch (const TCodePageError &refusal) {
            // The first refusal is kept with its line, as the example shown when RunImport offers
            // UTF-8.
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
    // One look-up for the check and the entry of a new term: a term seen before gives its copy
    // back at once.
    const std::string_view keptTerm = Keep(term);
    // A new term now stands in the table with an empty value until the row is taken at the end.
    // Each way out before that has to erase it, or a later row with the same term would be called
    // a duplicate.
    const auto [known, newTerm] = known_.try_emplace(keptTerm);
    if (!newTerm) {
        Unkeep(keptTerm);
        // With the same meaning there is nothing to update, so such a row is a duplicate under
        // either rule, and its media are not looked at.
        if (rule_ == TDuplicateRule::Skip || known->second.Meaning == meaning) {
            Note(TRowVerdict::DuplicateTerm, item);
            return TRowVerdict::DuplicateTerm;
        }
        // The term's own meaning was ruled out above, so a count here belongs to another entry.
        if (EntriesWithMeaning(meaning) > 0) {
            Note(TRowVerdict::DuplicateMeaning, item);
            return TRowVerdict::DuplicateMeaning;
        }
        // The count moves from the old meaning to the new one, which frees the old for later rows.
        // If "cat" changes from "Katze" to "Kater", "Katze" falls to 0 and a later term may take
        // it.
        --meaningCount_[known->second.Meaning];
        const std::string_view kept = Keep(meaning);
        ++meaningCount_[kept];
        known->second.Meaning = kept;
        // A term this batch added is changed in its waiting row; one from the list is changed in a
        // copy in updates_.
        if (known->second.Added >= 0) {
            TPending &row = added_[static_cast<std::size_t>(known->second.Added)];
            row.Meaning = kept;
            // Media fill a gap and do not replace a file the entry has, here and in the three like
            // cases below.
            if (row.WavFile.empty())
                row.WavFile = Keep(
                    StoreMedia(item.RecordingPath, TMediaKind::Recording, item.RecordingRefused));
            if (row.BmpFile.empty())
                row.BmpFile
                    = Keep(StoreMedia(item.PicturePath, TMediaKind::Picture, item.PictureRefused));
        } else {
            auto update = updates_.find(term);
            // The list's entry is copied at its first update, and a second update of the same term
            // goes on from that copy, so the earlier change is not lost.
            if (update == updates_.end()) {
                TTermEntry existing;
                dictionary_.TermList.FindTerm(TShortString(term), existing);
                update = updates_.emplace(term, existing).first;
            }
            TTermEntry &entry = update->second;
            entry.Meaning = TShortString(meaning);
            if (entry.WavFile.Empty())
                entry.WavFile = TShortString(
                    StoreMedia(item.RecordingPath, TMediaKind::Recording, item.RecordingRefused));
            if (entry.BmpFile.Empty())
                entry.BmpFile = TShortString(
                    StoreMedia(item.PicturePath, TMediaKind::Picture, item.PictureRefused));
        }
        // Counts changes, not entries: a term updated by two rows adds 2.
        ++summary_.Updated;
        return TRowVerdict::Updated;
    }
    // The same for the meaning; one that was counted before keeps its first copy.
    const std::string_view keptMeaning = Keep(meaning);
    const auto [counted, newMeaning] = meaningCount_.try_emplace(keptMeaning, 0);
    if (!newMeaning)
        Unkeep(keptMeaning);
    // The count decides, not newMeaning: a meaning freed by an update is still in the table with 0
    // and may be used. When it is taken, the term leaves known_ before its text is given back, as
    // the key points at that text.
    if (counted->second > 0) {
        known_.erase(known);
        Unkeep(keptTerm);
        Note(TRowVerdict::DuplicateMeaning, item);
        return TRowVerdict::DuplicateMeaning;
    }
    TPending row;
    row.Term = keptTerm;
    // The table's own copy is used, because the one kept above was given back if the meaning was
    // known already.
    row.Meaning = counted->first;
    try {
        row.WavFile
            = Keep(StoreMedia(item.RecordingPath, TMediaKind::Recording, item.RecordingRefused));
        row.BmpFile = Keep(StoreMedia(item.PicturePath, TMediaKind::Picture, item.PictureRefused));
    } catch (...) {
        // The row was not taken: its term is not known.
        known_.erase(known);
        throw;
    }
    // Numbered after the media are stored, so a row that throws there uses up no number.
    row.EntryNo = nextEntryNo_++;
    // The size before push_back is the index the row is about to get: the third row gets 2.
    known->second = TKnown { row.Meaning, static_cast<std::int32_t>(added_.size()) };
    ++counted->second;
    added_.push_back(row);
    // Terms and lines grow together, so the same index in both lists means the same row.
    summary_.ImportedTerms.push_back(std::move(term));
    summary_.ImportedLines.push_back(item.Line);
    ++summary_.Imported;
    return TRowVerdict::Imported;
}

// Brings the gathered rows into the dictionary's list in memory; saving is left to the caller.
void TImportBatch::Commit()
{
    // Set before the list is touched, so that Abandon also takes the list back when something
    // below throws.
    committed_ = true;
    if (!numbers_.Made().empty()) {
        // The media were copied without a flush each; one flush of the file system holds them all.
        FlushFileSystemOf(dictionary_.Folder());
    }
    // The new rows in Meaning order (their meanings are all different): the term list then
    // merges them in one pass instead of sorting its entries, and saving walks them in the
    // order they were made.
    struct TInOrder {
        std::string_view Meaning;
        const TPending *Row;
    };
    // The pointers lead into added_, which must not grow until the list has taken the rows.
    std::vector<TInOrder> inOrder;
    inOrder.reserve(added_.size());
    for (const TPending &row : added_)
        inOrder.push_back({ row.Meaning, &row });
    // Byte order, as the term list sorts its meanings; on a tie (there is none) file order.
    std::sort(inOrder.begin(), inOrder.end(), [](const TInOrder &a, const TInOrder &b) {
        const int order = a.Meaning.compare(b.Meaning);
        return order < 0 || (order == 0 && a.Row < b.Row);
    });
    std::size_t at = 0;
    // Hands over one row per call and returns false at the end. The position lies outside the
    // function object, so copies of it would go on at the same place.
    auto yieldAdded = [&inOrder, &at](TTermEntry &entry, std::int32_t &entryNo) {
        if (at == inOrder.size())
            return false;
        const TPending &row = *inOrder[at++].Row;
        // The entry comes with every byte 0.
        entry.Term.Assign(row.Term);
        entry.Meaning.Assign(row.Meaning);
        entry.WavFile.Assign(row.WavFile);
        entry.BmpFile.Assign(row.BmpFile);
        entryNo = row.EntryNo;
        return true;
    };
    if (updates_.empty()) {
        dictionary_.TermList.InsertTermsFrom(yieldAdded);
        return;
    }
    // A changed meaning moves its entry: the list is built again, in one sorted pass.
    std::vector<TWholeEntry> kept;
    kept.reserve(static_cast<std::size_t>(dictionary_.TermList.CountTerms()));
    dictionary_.TermList.ForEachTerm([&](const TTermEntry &entry, std::int32_t entryNo) {
        auto update = updates_.find(entry.Term.Str());
        // The entry as it was is kept for Abandon, while its changed copy goes into the new list
        // under the old number.
        if (update != updates_.end())
            replaced_.push_back(entry);
        kept.push_back({ update == updates_.end() ? entry : update->second, entryNo });
    });
    // Entries were copied by value above, since the list gives up its own here.
    dictionary_.TermList.FreeAllTerms();
    InsertWhole(dictionary_.TermList, kept, yieldAdded);
}

// Feeds whole entries with their numbers to the list, then whatever the second source yields. An
// empty then ends the feed after the entries.
void TImportBatch::InsertWhole(TTermList &list, const std::vector<TWholeEntry> &entries,
    const std::function<bool(TTermEntry &entry, std::int32_t &entryNo)> &then)
{
    std::size_t next = 0;
    list.InsertTermsFrom([&](TTermEntry &entry, std::int32_t &entryNo) {
        if (next == entries.size())
            return then ? then(entry, entryNo) : false;
        entry = entries[next].Entry;
        entryNo = entries[next].EntryNo;
        ++next;
        return true;
    });
}

// To be called once the dictionary is saved. From then on the destructor leaves list and media as
// they are.
void TImportBatch::Settle()
{
    done_ = true;
    numbers_.Settle();
}

// Undoes the batch at whatever stage it is. Clearing committed_ means that a second call does not
// touch the list again.
void TImportBatch::Abandon()
{
    done_ = true;
    if (committed_) {
        committed_ = false;
        // The new entries go, the updated ones get back what they held.
        for (const TPending &row : added_) {
            // The term alone is filled in to name the entry to delete. The new rows go first, so
            // the rebuilding below meets just entries that were there before.
            TTermEntry entry;
            entry.Term = TShortString(row.Term);
            dictionary_.TermList.DeleteTerm(entry);
        }
        // An update changes meaning and media but not the term, so the old entries can be found
        // again by term. As in Commit, a changed meaning moves an entry, so the list is built anew
        // with the numbers kept.
        if (!replaced_.empty()) {
            std::vector<TWholeEntry> all;
            all.reserve(static_cast<std::size_t>(dictionary_.TermList.CountTerms()));
            std::unordered_map<std::string, const TTermEntry *> before;
            for (const TTermEntry &entry : replaced_)
                before.emplace(entry.Term.Str(), &entry);
            dictionary_.TermList.ForEachTerm([&](const TTermEntry &entry, std::int32_t entryNo) {
                auto old = before.find(entry.Term.Str());
                all.push_back({ old == before.end() ? entry : *old->second, entryNo });
            });
            dictionary_.TermList.FreeAllTerms();
            InsertWhole(dictionary_.TermList, all, nullptr);
        }
    }
    // Needed without a commit as well, because Add stores media long before Commit.
    numbers_.Abandon();
}

// Guesses in two steps: the first two columns that are not meta columns become term and meaning,
// then known column names overrule this. For the header "Front, Sound, Back" the places give 0 and
// 1, and the names then set meaning to 2 and recording to 1.
TColumns SuggestColumns(const TTextFormat &format, const std::vector<std::string> &firstRow)
{
    TColumns columns;
    std::vector<int> text;
    // At least two columns are assumed, so an empty first row still suggests 0 and 1.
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
    // The last match wins: with "word, term" the term is taken from column 1.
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
    // Media references in the rows are resolved against the folder of the list itself.
    folder_ = FolderOfPath(path);
}

// Gives the next row as an item, or false at the end. The item is reset each time, since the
// caller may pass the same one again and old media paths must not carry over.
bool TTextImportSource::Next(TImportItem &item)
{
    TTextRow row;
    if (!reader_.Next(row))
        return false;
    // The header is read past once; a list holding nothing else ends here.
    if (headerPending_) {
        headerPending_ = false;
        if (!reader_.Next(row))
            return false;
    }
    // A field is moved out at its last use; a column chosen twice is copied before that.
    auto field = [&row](int column, std::initializer_list<int> later) {
        // A negative column, or one beyond the end of a short row, reads as empty.
        if (column < 0 || static_cast<std::size_t>(column) >= row.Fields.size())
            return std::string();
        std::string &text = row.Fields[static_cast<std::size_t>(column)];
        return std::find(later.begin(), later.end(), column) != later.end() ? text
                                                                            : std::move(text);
    };
    item = TImportItem();
    item.Line = row.Line;
    // The order of these four calls matters: each names the columns read after it, so a text still
    // needed is copied and not moved away.
    item.Term = field(columns_.Term, { columns_.Meaning, columns_.Recording, columns_.Picture });
    item.Meaning = field(columns_.Meaning, { columns_.Recording, columns_.Picture });
    std::string recording = field(columns_.Recording, { columns_.Picture });
    std::string picture = field(columns_.Picture, {});
    // Both fields share one sound, and it is used just when the recording column gave nothing.
    if (format_.Kind == TTextKind::Anki) {
        std::string sound;
        item.Term = AnkiFieldText(item.Term, format_, sound);
        item.Meaning = AnkiFieldText(item.Meaning, format_, sound);
        if (recording.empty())
            recording = sound;
    }
    TakeMedia(folder_, recording, picture, item);
    return true;
}

// An estimate from the part read: 10 rows in 500 of 100000 bytes give 2000. It is 0 before the
// first read, which also keeps the division from a zero.
std::size_t TTextImportSource::RowsExpected() const
{
    if (reader_.BytesRead() == 0)
        return 0;
    // The rows of the bytes read so far, scaled to the whole file.
    return static_cast<std::size_t>(static_cast<double>(reader_.RowsRead())
        * static_cast<double>(reader_.TotalBytes()) / static_cast<double>(reader_.BytesRead()));
}

double TTextImportSource::Done() const
{
    // An empty file counts as finished, which avoids dividing by zero.
    return reader_.TotalBytes() == 0
        ? 1.0
        : static_cast<double>(reader_.BytesRead()) / static_cast<double>(reader_.TotalBytes());
}

// Runs an import from first row to saved file. It ends in one of four ways: imported, cancelled,
// stopped for a switch to UTF-8, or with an exception passed on; in the last three the batch is
// abandoned first.
TImportSummary RunImport(TDictionary &dictionary, IImportSource &source, TDuplicateRule rule,
    const TMediaStore &store, const TImportProgress &progress, const TUtf8Offer &offerUtf8)
{
    TImportBatch batch(dictionary, rule, store);
    TImportItem item;
    std::size_t rows = 0;
    // Starts as true when there is nobody to ask, and the question is put at most once per import.
    bool offered = !offerUtf8;
    bool reserved = false;
    try {
        while (source.Next(item)) {
            // Done after the first row, as the source can estimate nothing before it has read some
            // bytes.
            if (!reserved) {
                reserved = true;
                batch.Reserve(source.RowsExpected());
            }
            batch.Add(item);
            if (!offered && batch.CodePageRefusal()) {
                offered = true;
                // On a yes the rows so far are given up, because their texts were encoded before
                // the switch. The summary returned is a new one with just this mark set.
                if (offerUtf8(*batch.CodePageRefusal())) {
                    batch.Abandon();
                    TImportSummary switched;
                    switched.SwitchedToUtf8 = true;
                    return switched;
                }
            }
            // The caller is asked every 256 rows, and an answer of false cancels. Rows are not
            // counted when there is no progress function.
            if (progress && ++rows % 256 == 0 && !progress(source.Done())) {
                batch.Abandon();
                TImportSummary cancelled = batch.Summary();
                cancelled.Cancelled = true;
                return cancelled;
            }
        }
        // The last point at which the user can cancel; the list is unchanged until here.
        if (progress && !progress(1.0)) {
            batch.Abandon();
            TImportSummary cancelled = batch.Summary();
            cancelled.Cancelled = true;
            return cancelled;
        }
        batch.Commit();
        // Should the save fail, the list and the folder go back to what they were.
        SaveDataFile(dictionary);
    } catch (...) {
        batch.Abandon();
        throw;
    }
    // Has to follow the save: once settled, the batch no longer takes back what it did.
    batch.Settle();
    // The batch is done with it: its hundred thousand terms are not copied.
    return std::move(batch.Summary());
}
