#pragma once
#include "core/Errors.h"
#include "core/ImportText.h"
#include "core/MediaNumbers.h"
#include "core/Settings.h"
#include "core/TermList.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Taking a word list into the open dictionary: each row is checked and either becomes an entry
// or is counted with the reason it was left out. Nothing reaches the term list until the whole
// list has been read, so a cancelled or failed import leaves the dictionary as it was.

// One row of a word list; texts are UTF-8, media paths are full paths (empty: none).
struct TImportItem {
    int Line = 0;
    std::string Term;
    std::string Meaning;
    std::string RecordingPath;
    std::string PicturePath;
    // The row named a recording or picture outside the list's folder (see TakeListMedia).
    bool RecordingRefused = false;
    bool PictureRefused = false;
};

enum class TDuplicateRule { Skip, UpdateMeaning };

enum class TRowVerdict {
    Imported,
    Updated,
    DuplicateTerm,
    DuplicateMeaning,
    Empty,
    TooLong,
    CannotHold,
};

// Refused: too long a sound or too large a picture to be a dictionary's (see the bounds below).
enum class TMediaOutcome { Stored, Missing, LeftOut, Refused };
// What an imported medium may be at most: a sound as long as the longest recording the program
// keeps, a picture of a size a dictionary's picture box could ever show.
constexpr std::int32_t LongestSoundSeconds = LongestRecordingSeconds;
constexpr std::int32_t LargestPictureSide = 8192;
constexpr std::uint64_t LargestPicturePixels = std::uint64_t(4096) * 4096;
constexpr std::uint64_t LargestPictureBytes = std::uint64_t(64) * 1024 * 1024;
// Whether a picture of `width` x `height` pixels and `bytes` bytes is within the bounds.
bool PictureSizeFits(std::int64_t width, std::int64_t height, std::uint64_t bytes);
// Whether a sound of `frames` at `rate` (per second) is within the bound.
bool SoundLengthFits(std::int64_t frames, std::int64_t rate);
// Whether a WAV or BMP file taken as it is keeps within the bounds: the sound's length from its
// header (and a file no larger than that length needs), the picture's size from its header.
bool MediaWithinBounds(const std::string &path, TMediaKind kind);
// Puts the media file `source` into the dictionary as `target` (a full path ending in ".wav" or
// ".bmp"), converting it when it needs to be. `target` is a name nothing holds yet; the store
// creates it as a new file (never through a link) and leaves nothing there when it fails.
using TMediaStore = std::function<TMediaOutcome(
    const std::string &source, TMediaKind kind, const std::string &target)>;
// Copies WAV and BMP files as they are; any other format is left out.
TMediaOutcome StoreMediaAsIs(const std::string &source, TMediaKind kind, const std::string &target);
// True when the file starts like a WAV (RIFF/WAVE) or a BMP ("BM") file.
bool IsWavFile(const std::string &path);
bool IsBmpFile(const std::string &path);

struct TImportSummary {
    struct TNote {
        TRowVerdict Verdict;
        int Line;
        std::string Term; // UTF-8, as the file had it
    };
    std::int32_t Imported = 0;
    std::int32_t Updated = 0;
    std::int32_t DuplicateTerms = 0;
    std::int32_t DuplicateMeanings = 0;
    std::int32_t Empty = 0;
    std::int32_t TooLong = 0;
    std::int32_t CannotHold = 0;
    std::int32_t MediaStored = 0;
    std::int32_t MediaMissing = 0;
    std::int32_t MediaLeftOut = 0;
    // Outside the list's folder, too long or too large.
    std::int32_t MediaRefused = 0;
    // Notes of Anki's cloze note types, which hold no term and meaning.
    std::int32_t ClozeLeftOut = 0;
    // The rows left out, with their line numbers; at most NoteLimit of them are kept.
    std::vector<TNote> Notes;
    std::int32_t NotesNotKept = 0;
    // Terms (dictionary text) of the entries that were added, in file order.
    std::vector<std::string> ImportedTerms;
    // The line (TImportItem::Line) of each of them.
    std::vector<int> ImportedLines;
    bool Cancelled = false;
    // The dictionary was switched to UTF-8 for the list (the rows were then read again).
    bool SwitchedToUtf8 = false;
    // What the list held that the dictionary does not keep (languages beyond the two, lessons),
    // one sentence each.
    std::vector<std::string> Remarks;

    static constexpr std::size_t NoteLimit = 200;
    std::int32_t Skipped() const { return DuplicateTerms + DuplicateMeanings; }
    std::int32_t Refused() const { return Empty + TooLong + CannotHold; }
    // The summary the user reads, with the lines of the rows left out.
    std::string Text(std::size_t notesShown = 20) const;
};

// Text as the dictionary stores it (in its encoding, at the time of the call); throws
// TTextError when it cannot be held.
using TDictEncoder = std::function<std::string(const std::string &utf8)>;
std::string EncodeForDictionary(const TDictionary &dictionary, const std::string &utf8);

// Checks rows against a dictionary and against the rows before them; Commit puts the result
// into its term list, Abandon deletes the media files already stored. The media are journaled
// (see TMediaNumbers) until Settle, once the record file that names them is saved. The
// dictionary outlives the batch.
class TImportBatch final {
public:
    TImportBatch(TDictionary &dictionary, TDuplicateRule rule, TMediaStore store = StoreMediaAsIs,
        TDictEncoder encode = {});
    ~TImportBatch();
    TImportBatch(const TImportBatch &) = delete;
    TImportBatch &operator=(const TImportBatch &) = delete;

    // Room in the tables for about `rows` more rows, so that they do not grow row by row.
    void Reserve(std::size_t rows);
    TRowVerdict Add(const TImportItem &item);
    // The term list gains the new entries and the updated meanings; nothing is saved.
    void Commit();
    // The saved record file names the media: they are the dictionary's now.
    void Settle();
    // Deletes the media stored; after a Commit, takes the term list back to what it was before.
    void Abandon();
    const TImportSummary &Summary() const { return summary_; }
    // The first row that only the code page refused, its line in the message; null: none.
    const TCodePageError *CodePageRefusal() const
    {
        return codePageRefusal_ ? &*codePageRefusal_ : nullptr;
    }
    TImportSummary &Summary() { return summary_; }

private:
    // A row taken: its texts, kept in the batch's own store, and its entrance number.
    struct TPending {
        std::string_view Term, Meaning, WavFile, BmpFile;
        std::int32_t EntryNo;
    };
    // A term of the dictionary or of a row taken: its meaning, and the row's index in added_
    // (-1: an entry of the dictionary).
    struct TKnown {
        std::string_view Meaning;
        std::int32_t Added = -1;
    };
    void Note(TRowVerdict verdict, const TImportItem &item);
    std::string StoreMedia(const std::string &source, TMediaKind kind, bool refused);
    // A copy of `text` that lasts as long as the batch.
    std::string_view Keep(std::string_view text);
    // Gives back the copy Keep made last, when nothing was kept after it.
    void Unkeep(std::string_view kept);
    std::int32_t EntriesWithMeaning(std::string_view meaning) const;
    // An entry of the list whole, with its entrance number.
    struct TWholeEntry {
        TTermEntry Entry;
        std::int32_t EntryNo;
    };
    // Builds the term list from `entries`, then from `then` until it returns false.
    static void InsertWhole(TTermList &list, const std::vector<TWholeEntry> &entries,
        const std::function<bool(TTermEntry &entry, std::int32_t &entryNo)> &then);

    TDictionary &dictionary_;
    TDuplicateRule rule_;
    TMediaStore store_;
    TDictEncoder encode_;
    TImportSummary summary_;
    // The texts the tables and rows below view, in blocks that never move.
    std::vector<std::unique_ptr<char[]>> texts_;
    std::size_t textsUsed_ = 0;
    // Term -> its meaning, for the dictionary's entries and the rows taken so far.
    std::unordered_map<std::string_view, TKnown> known_;
    // Meaning -> how many entries hold it.
    std::unordered_map<std::string_view, std::int32_t> meaningCount_;
    std::vector<TPending> added_;
    // Existing terms whose meaning (and missing media) the import changes.
    std::unordered_map<std::string, TTermEntry> updates_;
    std::int32_t nextEntryNo_ = 1;
    TMediaNumbers numbers_ { dictionary_, true };
    // What Commit changed, so that Abandon can take it back: the updated entries as they were.
    std::vector<TTermEntry> replaced_;
    bool committed_ = false;
    bool done_ = false;
    std::optional<TCodePageError> codePageRefusal_;
};

// A word list read row by row.
class IImportSource {
public:
    virtual ~IImportSource() = default;
    virtual bool Next(TImportItem &item) = 0;
    // How much of the file has been read, from 0 to 1.
    virtual double Done() const = 0;
    // About how many rows the source holds, once the first has been read (0: it cannot tell).
    virtual std::size_t RowsExpected() const { return 0; }
};

// Which fields of a text row hold what (from 0; -1: none).
struct TColumns {
    int Term = 0;
    int Meaning = 1;
    int Recording = -1;
    int Picture = -1;
};
// The columns a format suggests: Anki's meta columns passed over, a header's names followed.
TColumns SuggestColumns(const TTextFormat &format, const std::vector<std::string> &firstRow);

// Rows of a delimited or Anki text file as import items; media names are taken relative to the
// file's folder.
class TTextImportSource final : public IImportSource {
public:
    TTextImportSource(const std::string &path, const TTextFormat &format, const TColumns &columns);
    bool Next(TImportItem &item) override;
    double Done() const override;
    std::size_t RowsExpected() const override;

private:
    TTextRowReader reader_;
    TTextFormat format_;
    TColumns columns_;
    std::string folder_;
    bool headerPending_;
};

// Where an import's progress goes; returning false cancels it.
using TImportProgress = std::function<bool(double done)>;

// Asked once, at the first row that only the code page refuses, while nothing is changed yet;
// true when it switched the dictionary to UTF-8.
using TUtf8Offer = std::function<bool(const TCodePageError &refusal)>;

// Reads the whole source into the dictionary and saves it once at the end. A cancelled
// import changes nothing and returns with Cancelled set; an error (reading the file, saving)
// is raised after the same clean-up. When the offer switches the dictionary, the import stops
// there, changing nothing else, with SwitchedToUtf8 set: the caller reads the list again.
TImportSummary RunImport(TDictionary &dictionary, IImportSource &source, TDuplicateRule rule,
    const TMediaStore &store = StoreMediaAsIs, const TImportProgress &progress = nullptr,
    const TUtf8Offer &offerUtf8 = nullptr);

// A media reference of a list as a full path: absolute as it stands, relative to `folder`,
// "file:" URLs without their scheme.
std::string ResolveMediaPath(const std::string &folder, const std::string &reference);

// A media reference of a list, taken only from the list's folder and below: `Path` is the file
// with every link resolved, or the path as named when nothing is there (it is then counted as
// missing); `Refused` when it leads out of `folder` (by "..", an absolute path, a link or a
// "file:" URL). Nothing outside is opened. Every import of media from a folder goes through it.
struct TListMedia {
    std::string Path;
    bool Refused = false;
};
TListMedia TakeListMedia(const std::string &folder, const std::string &reference);
// A row's recording and picture references taken so into the item.
void TakeMedia(const std::string &folder, const std::string &recording, const std::string &picture,
    TImportItem &item);
