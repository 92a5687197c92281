#pragma once
#include "core/ExportText.h"
#include "core/ImportPlan.h"
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Anki's packages (.apkg, .colpkg): a zip archive holding a collection, an SQLite database, and
// its media files. Three generations are read: "collection.anki2" (schema 11, media map as
// JSON), "collection.anki21" (the same schema; such packages also hold a "collection.anki2"
// whose one note asks the user to update Anki) and "collection.anki21b" (schema 18 compressed
// with zstd, media map and media compressed the same way). Written: the first generation, which
// every Anki and AnkiDroid imports.

class TDictionary;

struct TAnkiNoteType {
    std::int64_t Id = 0;
    std::string Name;
    std::vector<std::string> Fields;
    bool Cloze = false;
    std::int64_t Notes = 0;
};

struct TAnkiDeck {
    std::int64_t Id = 0;
    std::string Name; // parents joined with "::", as Anki shows it
    std::int64_t Notes = 0;
};

// What the package holds, for the preview.
struct TAnkiContents {
    int Generation = 0; // 1, 2 or 3
    std::vector<TAnkiNoteType> NoteTypes;
    std::vector<TAnkiDeck> Decks;
    std::int64_t Notes = 0;
};

// Which fields become the term and the meaning, and which decks are read.
struct TAnkiChoice {
    // A field number counted from 1, or a field's name as Anki shows it.
    std::string TermField = "1";
    std::string MeaningField = "2";
    // The decks whose notes are imported; empty: every deck.
    std::vector<std::int64_t> Decks;
};

// One note as the collection holds it. Its id and its cards' deck are kept so that a card's
// scheduling can be looked up by note later.
struct TAnkiNote {
    std::int64_t Id = 0;
    std::int64_t NoteType = 0;
    std::int64_t Deck = 0;
    std::vector<std::string> Fields;
};

// The scheduling of a note's card: its review log (seconds since 1970, Anki's ease 1 to 4) in
// time order, manual reschedulings and rows without an answer left out; else, for a card in
// review, its SM-2 interval (days), ease factor (per mille) and the time of its last review.
struct TAnkiSchedule {
    std::vector<std::pair<std::int64_t, int>> Reviews;
    std::int64_t Interval = 0;
    std::int64_t Factor = 0;
    std::int64_t LastReview = 0;
};

// An opened package. Nothing is unpacked onto the disk but the collection, into a private folder
// of the system's temporary folder that goes with the object (such folders of killed processes
// are swept); every entry read is bounded (256 MB, 200 times its compressed size) by the bytes
// that come out, not by what its header says. Throws TAppError for anything that is not a whole
// package.
class TAnkiPackage final {
public:
    explicit TAnkiPackage(const std::string &path);
    ~TAnkiPackage();
    TAnkiPackage(const TAnkiPackage &) = delete;
    TAnkiPackage &operator=(const TAnkiPackage &) = delete;

    const TAnkiContents &Contents() const { return contents_; }
    const TAnkiNoteType *NoteType(std::int64_t id) const;
    // Streams the notes in the order Anki made them.
    bool NextNote(TAnkiNote &note);
    // The card of the note with the most reviews (the first template's on a tie).
    TAnkiSchedule Schedule(std::int64_t noteId);
    bool HasMedia(const std::string &name) const;
    // Writes the media file the notes name `name` into `target` (a new file). False when the
    // package has no such file.
    bool ExtractMedia(const std::string &name, const std::string &target);
    // The private temporary folder; it is removed with the object.
    const std::string &TempFolder() const { return temp_; }

private:
    struct TState;
    std::unique_ptr<TState> state_;
    TAnkiContents contents_;
    std::string temp_;
};

// The field of a note type that a choice names (from 0); -1 when it has none.
int AnkiFieldIndex(const TAnkiNoteType &type, const std::string &choice);

// Notes of a package as import items: the chosen fields reduced to text as Anki's text export
// is, the first "[sound:x]" and "<img src="x">" of the two fields their recording and picture.
// Cloze notes are passed over and counted. An item's media paths stand for files of the
// package that StoreMedia takes out when the import stores them.
class TAnkiImportSource final : public IImportSource {
public:
    TAnkiImportSource(const std::string &path, const TAnkiChoice &choice);
    ~TAnkiImportSource() override;
    bool Next(TImportItem &item) override;
    double Done() const override;
    std::int32_t ClozeNotes() const { return cloze_; }
    // The note the last item came from: its id finds its cards (and their review log) when
    // scheduling is taken along.
    const TAnkiNote &CurrentNote() const { return note_; }
    // The media store for this source's items: a WAV or BMP goes straight into the dictionary,
    // another format through a temporary file into the converting store.
    TMediaOutcome StoreMedia(const std::string &source, TMediaKind kind, const std::string &target);
    // The history lines of the imported entries' schedules (summary.ImportedTerms and Lines),
    // `first` the time of the earliest; empty when none of their cards has any.
    std::string ScheduleLines(const TImportSummary &summary, std::int64_t &first);

private:
    std::string Pending(const std::string &name);
    void RemoveExtracted();

    TAnkiPackage package_;
    TAnkiChoice choice_;
    // Paths handed out for the current item -> the media names they stand for.
    std::unordered_map<std::string, std::string> pending_;
    std::vector<std::string> extracted_;
    TAnkiNote note_;
    // The item's line -> its note.
    std::unordered_map<int, std::int64_t> noteOfLine_;
    std::int64_t read_ = 0;
    std::int32_t cloze_ = 0;
    std::int32_t mediaNo_ = 0;
};

// The first rows of the notes for the preview (fields reduced to text), with the fields'
// headings: the names each position has in the note types.
std::vector<std::vector<std::string>> SampleAnkiNotes(const std::string &path, std::size_t rows,
    std::vector<std::string> &headings, TAnkiContents &contents);

// Writes the dictionary as a package of the first generation: one deck named `deckName`, a
// note type "Term"/"Meaning" asking the meaning and taking the term as a typed answer, the
// media numbered inside the package.
TExportResult ExportAnkiPackage(
    const TDictionary &dictionary, const std::string &path, const std::string &deckName);
