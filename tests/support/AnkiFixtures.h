#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Anki packages made by the tests themselves, small and of every generation, through SQLite,
// libzip and libzstd as Anki's own files are: the tables and the entries the reader needs, with
// the real names and layouts.

struct TFixtureNoteType {
    std::int64_t Id = 0;
    std::string Name;
    std::vector<std::string> Fields;
    bool Cloze = false;
};

// A row of the review log: its time (ms since 1970, the row's id), Anki's ease and kind.
struct TFixtureReview {
    std::int64_t Ms = 0;
    int Ease = 3;
    int Type = 1; // 0 learn, 1 review, 2 relearn, 3 filtered, 4 manual
};

// One card of a note: its template, its SM-2 state, its review log.
struct TFixtureCard {
    int Ord = 0;
    int Type = 0; // 2: in review
    std::int64_t Interval = 0; // days
    std::int64_t Factor = 0; // per mille
    std::int64_t Due = 0; // a review card's day, counted from the collection's creation
    std::vector<TFixtureReview> Reviews;
};

struct TFixtureNote {
    std::int64_t NoteType = 0;
    std::int64_t Deck = 1;
    std::vector<std::string> Fields;
};

struct TFixtureDeck {
    std::int64_t Id = 0;
    std::string Name; // "Parent::Child"
};

struct TFixturePackage {
    // 1: collection.anki2; 2: collection.anki21 beside the stand-in collection.anki2;
    // 3: collection.anki21b (schema 18, zstd) with meta, the stand-in and zstd media.
    int Generation = 1;
    std::vector<TFixtureNoteType> NoteTypes;
    std::vector<TFixtureDeck> Decks;
    std::vector<TFixtureNote> Notes;
    // Media by name, with their bytes; numbered inside the package.
    std::vector<std::pair<std::string, std::string>> Media;
    // The cards of the notes by their index; a note without any has one new card.
    std::vector<std::vector<TFixtureCard>> Cards;
    std::int64_t Created = 0; // the collection's crt, seconds
};

// A zip entry as it goes into the archive.
struct TZipEntry {
    std::string Name;
    std::string Bytes;
    bool Deflate = true;
};

// The note the stand-in collection of newer packages holds.
extern const char *const UpdateAnkiNote;

// A collection's SQLite file: schema 11 (note types as JSON in col) or 18 (tables of their own,
// declared with the unicase collation). `folder` takes the file while it is made.
std::string CollectionBytes(const TFixturePackage &package, int schema, const std::string &folder);
// The entries of a package, in the order Anki writes them.
std::vector<TZipEntry> PackageEntries(const TFixturePackage &package, const std::string &folder);
void WriteZip(const std::string &path, const std::vector<TZipEntry> &entries);
void WritePackage(const std::string &path, const TFixturePackage &package);
std::string ZstdBytes(const std::string &bytes);
// A zstd frame of `size` zero bytes (its header saying so), made without holding them.
std::string ZstdZeros(std::size_t size);
// The bytes of one entry of a zip archive ("" when it has none) and the names of all.
std::string ZipEntryBytes(const std::string &path, const std::string &name);
std::vector<std::string> ZipEntryNames(const std::string &path);
// A small package of the given generation: two note types (one a cloze), two decks, notes
// in several scripts with HTML, a recording, a picture and a reference the package lacks.
TFixturePackage SamplePackage(
    int generation, const std::string &wavBytes, const std::string &pngBytes);
