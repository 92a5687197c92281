// Anki packages in, of every generation, and out; kvtml media that KDE's readers find.
#include "app/CommandLine.h"
#include "app/Mainunit.h"
#include "app/Windows.h"
#include "core/DictFiles.h"
#include "core/DictProperties.h"
#include "core/Clock.h"
#include "core/Errors.h"
#include "core/History.h"
#include "core/Paths.h"
#include "core/Review.h"
#include "core/TermList.h"
#include "core/TextCodec.h"
#include "dialogs/Import.h"
#include "dialogs/SaveingName.h"
#include "exchange/AnkiPackage.h"
#include "exchange/WordLists.h"
#include "tests/support/AnkiFixtures.h"
#include "tests/support/CaptionCheck.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/RecordFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QFormLayout>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <QXmlStreamReader>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <sndfile.h>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// FindTerm's result is not looked at, so this helper never reports a missing term itself; a test
// notices one through the fields it compares next. The UTF-8 text is first turned into the
// dictionary's own encoding, which a test may have changed since it began.
TTermEntry Find(TDictionary &dict, const std::string &utf8)
{
    TTermEntry e;
    dict.TermList.FindTerm(TShortString(ToCodePage(utf8, dict.Properties.Encoding)), e);
    return e;
}

// The way back from Find's conversion: stored text is turned into UTF-8 with the same encoding, so
// one expected byte string serves a dictionary in code page 1252 and one in UTF-8 alike.
std::string Utf8(const TShortString &s, TTextEncoding encoding)
{
    return FromCodePage(s.View(), encoding);
}

// Must equal the id that SamplePackage gives the deck "Languages::Greek". The field test imports
// this deck alone, and the form test expects the id once "Default" is unchecked.
const std::int64_t GreekDeck = 1700000000100;

// Every test in its own base folder, with the system's temporary folder one of its own, so
// that what a package leaves there is seen.
class Anki : public TTempBaseTest {
protected:
    // The code page is set before the dictionary is opened, and the folder is made before TMPDIR
    // names it. MakeEntriesWithMedia relies on code page 1252, as it writes its accented letter as
    // one byte.
    void SetUp() override
    {
        SetCodePage(1252);
        base.OpenDict("Words");
        fs::create_directory(base / "tmp");
        const char *old = std::getenv("TMPDIR");
        // The value is copied at once because the pointer from getenv may no longer hold after
        // setenv. hadTmp_ keeps "not set" apart from "set but empty", so that TearDown can bring
        // back either state.
        oldTmp_ = old ? old : "";
        hadTmp_ = old != nullptr;
        setenv("TMPDIR", (base / "tmp").c_str(), 1);
        wav_ = ReadFile(Fixture("media/cat.wav"));
        png_ = ReadFile(Fixture("media/cat.png"));
    }
    void TearDown() override
    {
        if (hadTmp_)
            setenv("TMPDIR", oldTmp_.c_str(), 1);
        else
            unsetenv("TMPDIR");
        ResetCodePage();
    }
    // Gives the bare names of what lies directly in the test's own temporary folder. Some tests
    // hand this same folder to the package builders as scratch space, so an empty result means
    // that those have tidied up as well.
    std::vector<std::string> TempLeftovers() const
    {
        std::vector<std::string> out;
        for (const auto &e : fs::directory_iterator(base / "tmp"))
            out.push_back(e.path().filename().string());
        return out;
    }
    // Writes the sample package in the layout of the given generation and returns its path. The
    // name matters where a suffix is under test, as with "deck.colpkg"; a second call with the
    // same name aims at the same path.
    std::string Sample(int generation, const std::string &name = "deck.apkg")
    {
        const std::string path = base / name;
        WritePackage(path, SamplePackage(generation, wav_, png_));
        return path;
    }
    std::string wav_, png_;
    std::string oldTmp_;
    bool hadTmp_ = false;
};

// The parameter is the package generation. One set of expectations serves the three layouts, so a
// change to SamplePackage has to keep its notes, decks and media alike in each of them.
class Generations : public Anki, public ::testing::WithParamInterface<int> { };

TEST_P(Generations, PreviewShowsNoteTypesDecksAndReducedFields)
{
    // The sample holds 7 notes: 6 of the plain type and 1 cloze. By deck the same 7 split into 6
    // in "Default", the cloze note among them, and 1 in the Greek deck. The preview thus counts
    // the cloze note in its deck, yet shows 6 rows.
    const TListPreview preview = PreviewList(Sample(GetParam()));
    EXPECT_EQ(preview.Request.Format, TListFormat::AnkiPackage);
    EXPECT_EQ(preview.Anki.Generation, GetParam());
    EXPECT_EQ(preview.Headings, (std::vector<std::string> { "Front", "Back" }));
    ASSERT_EQ(preview.Rows.size(), 6u); // the cloze note is not shown
    EXPECT_EQ(preview.Rows[0], (std::vector<std::string> { "caf\xC3\xA9", "coffee & cake" }));
    EXPECT_EQ(preview.Rows[1][0], "\xD0\xBA\xD0\xBE\xD1\x82");
    ASSERT_EQ(preview.Anki.NoteTypes.size(), 2u);
    EXPECT_EQ(preview.Anki.NoteTypes[0].Notes, 6);
    EXPECT_FALSE(preview.Anki.NoteTypes[0].Cloze);
    EXPECT_TRUE(preview.Anki.NoteTypes[1].Cloze);
    ASSERT_EQ(preview.Anki.Decks.size(), 2u);
    EXPECT_EQ(preview.Anki.Decks[0].Name, "Default");
    EXPECT_EQ(preview.Anki.Decks[0].Notes, 6);
    EXPECT_EQ(preview.Anki.Decks[1].Name, "Languages::Greek");
    EXPECT_EQ(preview.Anki.Decks[1].Notes, 1);
    EXPECT_EQ(preview.Request.Columns.Term, 0);
    EXPECT_EQ(preview.Request.Columns.Meaning, 1);
    EXPECT_TRUE(TempLeftovers().empty());
}

TEST_P(Generations, NotesBecomeEntriesWithTheirMedia)
{
    // Some of the sample's terms cannot be written in code page 1252, so the dictionary has to be
    // UTF-8 before the import. Later lookups go through Properties.Encoding and follow the change
    // by themselves.
    SwitchOpenDictionaryToUtf8(dict);
    // The counts add up to the sample's 7 notes: 5 imported, 1 with an empty term and 1 cloze. The
    // media are counted apart from the notes: 2 files stored and 1 reference without a file.
    const TImportSummary summary = ImportList(dict, PreviewList(Sample(GetParam())).Request);
    EXPECT_EQ(summary.Imported, 5) << summary.Text();
    EXPECT_EQ(summary.Empty, 1); // the term that is only a sound
    EXPECT_EQ(summary.ClozeLeftOut, 1);
    EXPECT_NE(summary.Text().find("1 cloze note left out."), std::string::npos);
    EXPECT_EQ(summary.MediaStored, 2);
    EXPECT_EQ(summary.MediaMissing, 1); // gone.mp3
    EXPECT_EQ(dict.TermList.CountTerms(), 5);
    // The stand-in collection of the newer packages never comes in.
    std::vector<std::string> terms;
    dict.TermList.ForEachTerm([&](const TTermEntry &e, std::int32_t) {
        terms.push_back(Utf8(e.Term, dict.Properties.Encoding));
    });
    for (const std::string &term : terms)
        EXPECT_EQ(term.find("Please update"), std::string::npos) << term;
    EXPECT_EQ(Utf8(Find(dict, "caf\xC3\xA9").Meaning, dict.Properties.Encoding), "coffee & cake");
    const TTermEntry cat = Find(dict, "\xD0\xBA\xD0\xBE\xD1\x82");
    EXPECT_EQ(Utf8(cat.Meaning, dict.Properties.Encoding), "cat animal");
    ASSERT_FALSE(cat.WavFile.Empty());
    // The recording is already a WAV file, so its bytes must arrive unchanged. The picture further
    // down goes in as PNG and is stored as BMP, which is why that one is checked by its kind and
    // not by its bytes.
    EXPECT_EQ(ReadFile(JoinPath(dict.Folder(), cat.WavFile.Str())), wav_);
    EXPECT_EQ(
        Utf8(Find(dict, "\xCE\xB3\xCE\xAC\xCF\x84\xCE\xB1").Meaning, dict.Properties.Encoding),
        "cat");
    const TTermEntry neko = Find(dict, "\xE7\x8C\xAB");
    EXPECT_EQ(Utf8(neko.Meaning, dict.Properties.Encoding), "cat (Japanese)");
    ASSERT_FALSE(neko.BmpFile.Empty());
    EXPECT_TRUE(IsBmpFile(JoinPath(dict.Folder(), neko.BmpFile.Str())));
    // A reference to a file that the package lacks costs the note its sound, not its place: the
    // entry comes in with its meaning and an empty WavFile.
    const TTermEntry ghost = Find(dict, "ghost");
    EXPECT_EQ(Utf8(ghost.Meaning, dict.Properties.Encoding), "not there");
    EXPECT_TRUE(ghost.WavFile.Empty());
    EXPECT_TRUE(TempLeftovers().empty());
}
INSTANTIATE_TEST_SUITE_P(Anki, Generations, ::testing::Values(1, 2, 3));

// A current package whose recording was stored without zstd still gives it.
TEST_F(Anki, AnUncompressedMediaFileOfACurrentPackageIsTaken)
{
    // Entry "0" is the recording, and only its bytes are put back to plain WAV. The picture keeps
    // the form the builder gave it, so the count of 2 shows that the compression is judged for
    // each file and not once for the package.
    std::vector<TZipEntry> entries = PackageEntries(SamplePackage(3, wav_, png_), base / "tmp");
    for (TZipEntry &entry : entries)
        if (entry.Name == "0")
            entry.Bytes = wav_;
    WriteZip(base / "raw.apkg", entries);
    SwitchOpenDictionaryToUtf8(dict);
    const TImportSummary summary = ImportList(dict, PreviewList(base / "raw.apkg").Request);
    EXPECT_EQ(summary.MediaStored, 2) << summary.Text();
    const TTermEntry cat = Find(dict, "\xD0\xBA\xD0\xBE\xD1\x82");
    EXPECT_EQ(ReadFile(JoinPath(dict.Folder(), cat.WavFile.Str())), wav_);
}

// Cancelled at its end, when every recording and picture has been stored: none stays.
TEST_F(Anki, CancelledImportLeavesNothing)
{
    SwitchOpenDictionaryToUtf8(dict);
    const std::string record = JoinPath(dict.Folder(), "DicT.Dat");
    const std::string before = ReadFile(record);
    // The callback returning false is the request to stop. It ignores the number it is given, so
    // its first call already cancels. The data file is then compared byte for byte, as an
    // unchanged count of terms would not show a rewritten file.
    const TImportSummary summary
        = ImportList(dict, PreviewList(Sample(3)).Request, [](double) { return false; });
    EXPECT_TRUE(summary.Cancelled);
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
    EXPECT_EQ(ReadFile(record), before);
    EXPECT_TRUE(ListPlainFiles(dict.Folder(), "*.wav").empty());
    EXPECT_TRUE(ListPlainFiles(dict.Folder(), "*.bmp").empty());
    EXPECT_TRUE(TempLeftovers().empty());
}

// A FLAC recording (made here through libsndfile) goes through the converting store.
TEST_F(Anki, RecordingsInOtherFormatsAreConverted)
{
    // The source file lies in the base folder, beside "tmp" and not in it, in spite of its name.
    // Inside "tmp" it would count as a leftover and fail the last check of the loop.
    const std::string flac = base / "tmp-hello.flac";
    ASSERT_TRUE(sound::WriteTone(flac, 0.1, 440, 8000, 1, SF_FORMAT_PCM_16, 0.5, SF_FORMAT_FLAC));
    for (int generation : { 1, 3 }) {
        SCOPED_TRACE(generation);
        // The sample's notes and media are replaced by one note and one file. Its first field,
        // "hello[sound:hello.flac]", has to come apart into the term "hello" and a recording.
        TFixturePackage package = SamplePackage(generation, wav_, png_);
        package.Notes = { { 1700000000001, 1, { "hello[sound:hello.flac]", "Hallo" } } };
        package.Media = { { "hello.flac", ReadFile(flac) } };
        WritePackage(base / "flac.apkg", package);
        // Without this the second round would meet the "hello" of the first as a duplicate and
        // would not store the recording again.
        dict.TermList.FreeAllTerms();
        const TImportSummary summary = ImportList(dict, PreviewList(base / "flac.apkg").Request);
        EXPECT_EQ(summary.MediaStored, 1) << summary.Text();
        const TTermEntry hello = Find(dict, "hello");
        ASSERT_FALSE(hello.WavFile.Empty());
        EXPECT_TRUE(IsWavFile(JoinPath(dict.Folder(), hello.WavFile.Str())));
        EXPECT_TRUE(TempLeftovers().empty());
    }
}

// A process killed while it read a package left its folder; the next package sweeps it, not
// the folder of a process that still runs.
TEST_F(Anki, FoldersOfKilledImportsAreSwept)
{
    // The folder name carries the process id between its dots. 2147483646 lies just below the top
    // of a signed 32-bit number and far above the ids that Linux hands out, so no running process
    // has it. The other folder bears this test's own id, which is surely in use.
    const std::string dead = base / "tmp/vocabrix-anki.2147483646.abcdef";
    const std::string live = base / "tmp/vocabrix-anki." + std::to_string(::getpid()) + ".ghijkl";
    for (const std::string &folder : { dead, live }) {
        fs::create_directory(folder);
        WriteFile(folder + "/collection", "left over");
    }
    // The preview itself is not wanted here. Reading any package is what sets off the sweep, so
    // the result is dropped and the two folders are looked at instead.
    PreviewList(Sample(1));
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live + "/collection"));
    fs::remove_all(live);
}

TEST_F(Anki, FieldsChosenByNameOrNumberAndDecksLeftOut)
{
    SwitchOpenDictionaryToUtf8(dict);
    TImportRequest request = PreviewList(Sample(3)).Request;
    // The two fields are swapped, one given by name and one by number. Numbers count from 1, so
    // "1" is "Front". With the Greek deck alone left in, the single entry has "cat" as its term
    // and the Greek word as its meaning.
    request.Anki.TermField = "Back";
    request.Anki.MeaningField = "1";
    request.Anki.Decks = { GreekDeck };
    TImportSummary summary = ImportList(dict, request);
    EXPECT_EQ(summary.Imported, 1) << summary.Text();
    EXPECT_EQ(Utf8(Find(dict, "cat").Meaning, dict.Properties.Encoding),
        "\xCE\xB3\xCE\xAC\xCF\x84\xCE\xB1");

    // Same request, but with a field that the sample's note types do not have. It must end in an
    // error that names the field, and the one entry from the first import must stay as it was.
    request.Anki.TermField = "Reading";
    try {
        ImportList(dict, request);
        FAIL() << "no error";
    } catch (const TAppError &e) {
        EXPECT_NE(std::string(e.what()).find("has a field \"Reading\""), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(dict.TermList.CountTerms(), 1);
}

// A zip whose entry claims 100 bytes and expands to 8 MB: only counting what comes out finds it.
std::string LyingZip(const std::string &path)
{
    WriteZip(path, { { "collection.anki2", std::string(std::size_t(8) << 20, '\0') } });
    std::string bytes = ReadFile(path);
    // Puts the number 100 in as four bytes, lowest first, as zip headers store it. Four bytes
    // replace four, so the length and the offsets held elsewhere in the archive stay right. The
    // length is passed along because the array has no closing zero.
    auto patch = [&bytes](std::size_t at) {
        const char small[4] = { 100, 0, 0, 0 };
        bytes.replace(at, 4, small, 4);
    };
    patch(22); // the local header's size
    // In a local header the uncompressed size stands at offset 22, and the first local header
    // begins the file. In a central header it stands at offset 24 from the signature. The archive
    // has one entry, so the first signature found is the one wanted.
    const std::size_t central = bytes.find(std::string("PK\x01\x02", 4));
    patch(central + 24);
    return bytes;
}

// One row per refused package. The text in what becomes the test's name, make writes the package
// to path and may use folder for scratch files, and message is a part of the error text, not the
// whole of it.
struct TBadPackage {
    const char *what;
    std::function<void(const std::string &path, const std::string &folder)> make;
    const char *message;
};

// The rows below change these entries by index, so the builder's order matters: in generation 1
// the collection is entry 0 and the media map is entry 1. The media are short markers, which is
// enough because the packages built here are to be refused.
std::vector<TZipEntry> Entries(int generation, const std::string &folder)
{
    return PackageEntries(SamplePackage(generation, "RIFF", "PNG"), folder);
}

const TBadPackage BadPackagesTable[] = {
    { "not a zip",
        [](const std::string &p, const std::string &) { WriteFile(p, "term,meaning\n"); },
        "is not an Anki package (not a zip archive)" },
    { "no collection",
        [](const std::string &p, const std::string &) {
            WriteZip(p, { { "media", "{}" } });
        },
        "holds no Anki collection" },
    { "damaged collection",
        [](const std::string &p, const std::string &) {
            // The length of 16 is given so that the zero byte at the end of SQLite's file mark is
            // kept. The file therefore starts like a real database, and the refusal has to come
            // from reading the 8192 bytes that follow.
            WriteZip(p,
                { { "collection.anki2",
                    std::string("SQLite format 3\0", 16) + std::string(8192, '\x5A') } });
        },
        "cannot be read" },
    { "truncated collection",
        [](const std::string &p, const std::string &folder) {
            std::vector<TZipEntry> entries = Entries(1, folder);
            // The zip around it is sound here and the database begins correctly; it simply ends
            // halfway. The next row cuts the archive instead of the collection.
            entries[0].Bytes.resize(entries[0].Bytes.size() / 2);
            WriteZip(p, entries);
        },
        "cannot be read" },
    { "truncated zip",
        [](const std::string &p, const std::string &folder) {
            WriteZip(p, Entries(1, folder));
            std::string bytes = ReadFile(p);
            // A zip keeps its directory at the end, so dropping the last third takes the directory
            // away while the first entries are still there. The expected text is loose, as it asks
            // only that the error speaks of an Anki package.
            WriteFile(p, bytes.substr(0, bytes.size() * 2 / 3));
        },
        "Anki package" },
    { "expands 200 times",
        [](const std::string &p, const std::string &) {
            // 16 MB are 16,777,216 bytes, and a 200th of that is about 83,886. Zeros pack far
            // smaller, so the ratio is passed, while the size stays well below the 256 MB limit
            // and cannot be what stops it.
            WriteZip(p, { { "collection.anki2", std::string(std::size_t(16) << 20, '\0') } });
        },
        "expands beyond 200 times its compressed size" },
    { "zstd expands 200 times",
        [](const std::string &p, const std::string &folder) {
            std::vector<TZipEntry> entries = Entries(3, folder);
            // The expansion sits inside the zstd frame. The zip layer sees a small entry of
            // ordinary size, so a limit kept only while unzipping would let it through.
            entries[1].Bytes = ZstdBytes(std::string(std::size_t(16) << 20, '\0'));
            WriteZip(p, entries);
        },
        "expands beyond 200 times its compressed size" },
    { "zstd expands beyond 256 MB",
        [](const std::string &p, const std::string &folder) {
            // Enough bytes after the frame that the ratio alone would let it pass.
            std::vector<TZipEntry> entries = Entries(3, folder);
            // The noise is 3 * 2^19 = 1,572,864 bytes, or 1.5 MB, and 300 MB over 1.5 MB is
            // exactly 200. The frame's own bytes bring the ratio just under that, so the 256 MB
            // limit has to be the one that acts. Less noise would make the ratio speak first.
            std::string noise(std::size_t(3) << 19, '\0');
            std::uint32_t x = 12345;
            // A simple generator with a fixed start, so each run makes the same bytes. It counts
            // in unsigned 32-bit numbers, where overflow is defined to wrap. The top byte is taken
            // because the low bits of such a generator repeat quickly, and the zip could then
            // shrink the noise.
            for (char &c : noise)
                c = char((x = x * 1103515245u + 12345u) >> 24);
            entries[1].Bytes = ZstdZeros(std::size_t(300) << 20) + noise;
            WriteZip(p, entries);
        },
        "expands beyond 256 MB" },
    { "header claims less",
        [](const std::string &p, const std::string &) { WriteFile(p, LyingZip(p)); },
        "Anki package" },
    { "entry named with ..",
        [](const std::string &p, const std::string &folder) {
            std::vector<TZipEntry> entries = Entries(1, folder);
            // This name has no slash in it, so a check for path separators alone would miss it.
            // The package is otherwise the good sample, which shows that one such entry is enough
            // to refuse the whole.
            entries.push_back({ "..", "x" });
            WriteZip(p, entries);
        },
        "which is not a plain name" },
    { "entry in a folder",
        [](const std::string &p, const std::string &folder) {
            std::vector<TZipEntry> entries = Entries(1, folder);
            entries.push_back({ "../../evil.wav", "x" });
            WriteZip(p, entries);
        },
        "which is not a plain name" },
    { "entry with an absolute path",
        [](const std::string &p, const std::string &folder) {
            std::vector<TZipEntry> entries = Entries(1, folder);
            // No ".." appears in this name; the slashes alone have to get it refused.
            entries.push_back({ "/tmp/evil.wav", "x" });
            WriteZip(p, entries);
        },
        "which is not a plain name" },
    { "media named with a path",
        [](const std::string &p, const std::string &folder) {
            std::vector<TZipEntry> entries = Entries(1, folder);
            // The names of the zip entries are plain in this package. The path stands in a value
            // of the media map, the name that the file behind entry "0" would go by, so the map
            // needs a check of its own.
            entries[1].Bytes = "{\"0\": \"../../outside.wav\"}";
            WriteZip(p, entries);
        },
        "its media map names a file \"../../outside.wav\"" },
    { "media map not JSON",
        [](const std::string &p, const std::string &folder) {
            std::vector<TZipEntry> entries = Entries(1, folder);
            entries[1].Bytes = "{\"0\": ";
            WriteZip(p, entries);
        },
        "its media map is not JSON" },
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// TBadPackage. Without it a failed row would be printed as raw bytes.
void PrintTo(const TBadPackage &row, std::ostream *os) { *os << row.what; }

class BadPackages : public Anki, public ::testing::WithParamInterface<TBadPackage> { };
TEST_P(BadPackages, AreRefusedAndChangeNothing)
{
    // The dictionary is given one entry and saved first, so that there is a data file whose bytes
    // can be compared after the refusal.
    dict.TermList.InsertTerm(Entry("tree", "Baum"), 1);
    SaveDataFile(dict);
    const std::string record = JoinPath(dict.Folder(), "DicT.Dat");
    const std::string before = ReadFile(record);
    const std::string path = base / "bad.apkg";
    GetParam().make(path, base / "tmp");
    try {
        // The error may come from the preview or from the import; the test accepts either. What
        // counts is the message and that the dictionary's folder still holds its data file and
        // nothing else.
        ImportList(dict, PreviewList(path).Request);
        FAIL() << "no error";
    } catch (const TAppError &e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
    EXPECT_EQ(dict.TermList.CountTerms(), 1);
    EXPECT_EQ(ReadFile(record), before);
    EXPECT_EQ(ListPlainFiles(dict.Folder(), "*"), (std::vector<std::string> { "DicT.Dat" }));
    EXPECT_TRUE(TempLeftovers().empty());
}
INSTANTIATE_TEST_SUITE_P(Anki, BadPackages, ::testing::ValuesIn(BadPackagesTable),
    [](const ::testing::TestParamInfo<TBadPackage> &row) {
        // GoogleTest takes only letters, digits and underscores in a test name, so other
        // characters become '_': "not a zip" gives "not_a_zip". The names must also differ after
        // this step, which is a rule for new rows of the table.
        std::string name = row.param.what;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// The dictionary's entries with media, as a user makes them.
void MakeEntriesWithMedia(TDictionary &dict, const std::string &wav, const std::string &bmp)
{
    dict.TermList.InsertTerm(Entry("a <b> c", "x & y", "1.wav", "1.bmp"), 1);
    dict.TermList.InsertTerm(Entry("tea", "Tee"), 2);
    dict.TermList.InsertTerm(Entry("caf\xE9", "Kaffee \"stark\"", "2.wav"), 3); // 2.wav is missing
    WriteFile(JoinPath(dict.Folder(), "1.wav"), wav);
    WriteFile(JoinPath(dict.Folder(), "1.bmp"), bmp);
    SaveDataFile(dict);
}

// Owns the connection from construction to destruction, so it must not be copied: two copies would
// close the same handle. A failed open is not reported here; it shows at the first call of Rows,
// when the statement cannot be prepared.
struct TDatabaseReader {
    sqlite3 *db = nullptr;
    explicit TDatabaseReader(const std::string &path)
    {
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~TDatabaseReader() { sqlite3_close(db); }
    // Returns each cell as text, with NULL turned into an empty string, so the two cannot be told
    // apart by the caller. A statement that fails to prepare marks the test as failed and gives no
    // rows, as st then stays null and the loop is skipped.
    std::vector<std::vector<std::string>> Rows(const std::string &sql)
    {
        std::vector<std::vector<std::string>> out;
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                // SQLite may reuse this buffer at the next step, so the text is copied into the
                // row straight away.
                const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                row.emplace_back(text ? text : "");
            }
            out.push_back(row);
        }
        // Has to come before the connection is closed, as sqlite3_close refuses while a statement
        // is still open. A null statement is allowed here.
        sqlite3_finalize(st);
        return out;
    }
};

TEST_F(Anki, ExportedCollectionIsSchema11WithTheTermMeaningNoteType)
{
    MakeEntriesWithMedia(dict, wav_, ReadFile(Fixture("media/dog.bmp")));
    const std::string out = base / "Words.apkg";
    // The format is worked out from the file's name. 3 entries go out but only 2 files, since
    // "2.wav" is missing. The archive then has the two numbered entries, and the map gives "0"
    // back as "1.wav" and "1" as "1.bmp".
    const TExportResult result = ExportList(dict, out, ExportFormatFor(out));
    EXPECT_EQ(result.Entries, 3);
    EXPECT_EQ(result.MediaCopied, 2);
    EXPECT_EQ(
        ZipEntryNames(out), (std::vector<std::string> { "collection.anki2", "media", "0", "1" }));
    const QJsonObject map
        = QJsonDocument::fromJson(QByteArray::fromStdString(ZipEntryBytes(out, "media"))).object();
    EXPECT_EQ(map.value("0").toString(), "1.wav");
    EXPECT_EQ(map.value("1").toString(), "1.bmp");
    EXPECT_EQ(ZipEntryBytes(out, "0"), wav_);

    const std::string collection = base / "collection.anki2";
    // SQLite opens files and not bytes in memory, so the collection is first taken out of the
    // archive.
    WriteFile(collection, ZipEntryBytes(out, "collection.anki2"));
    TDatabaseReader db(collection);
    const auto tables
        = db.Rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    EXPECT_EQ(tables,
        (std::vector<std::vector<std::string>> {
            { "cards" }, { "col" }, { "graves" }, { "notes" }, { "revlog" } }));
    const auto col = db.Rows("SELECT ver, models, decks FROM col");
    ASSERT_EQ(col.size(), 1u);
    EXPECT_EQ(col[0][0], "11");
    const QJsonObject models
        = QJsonDocument::fromJson(QByteArray::fromStdString(col[0][1])).object();
    ASSERT_EQ(models.size(), 1);
    // The note types are keyed by their id in the JSON, which the test does not know beforehand.
    // With exactly one present, the first is the one wanted, and its id is compared with the
    // notes' mid further down.
    const QJsonObject model = models.begin().value().toObject();
    QStringList fields;
    for (const QJsonValue &f : model.value("flds").toArray())
        fields << f.toObject().value("name").toString();
    EXPECT_EQ(fields, (QStringList { "Term", "Meaning" }));
    const QJsonArray templates = model.value("tmpls").toArray();
    ASSERT_EQ(templates.size(), 1);
    EXPECT_TRUE(templates[0].toObject().value("qfmt").toString().contains("{{Meaning}}"));
    EXPECT_TRUE(templates[0].toObject().value("afmt").toString().contains("{{type:Term}}"));
    QStringList decks;
    for (const QJsonValue &d :
        QJsonDocument::fromJson(QByteArray::fromStdString(col[0][2])).object())
        decks << d.toObject().value("name").toString();
    // Asks only that a deck bears the dictionary's name, so further decks in the collection would
    // not fail the test.
    EXPECT_TRUE(decks.contains("Words")) << decks.join(",").toStdString();
    // In list order, as the dictionary shows them.
    const auto notes = db.Rows("SELECT flds, mid FROM notes ORDER BY id");
    ASSERT_EQ(notes.size(), 3u);
    // Byte 1F parts the fields of a note. In a C++ string a hex escape runs on as long as hex
    // digits follow, and this works because 'K', 'T' and 'x' are none. A meaning that starts with
    // a letter from A to F would need the literal split in two.
    EXPECT_EQ(notes[0][0], "caf\xC3\xA9\x1fKaffee &quot;stark&quot;");
    EXPECT_EQ(notes[1][0], "tea\x1fTee");
    // Fields are HTML, so "<", ">" and "&" are escaped in the text while the tags added for the
    // media stay as they are. The picture and then the sound follow the meaning. The accented
    // entry's missing recording leaves no tag at all.
    EXPECT_EQ(notes[2][0], "a &lt;b&gt; c\x1fx &amp; y<br><img src=\"1.bmp\">[sound:1.wav]");
    EXPECT_EQ(notes[0][1], model.value("id").toVariant().toString().toStdString());
    EXPECT_EQ(db.Rows("SELECT count(*) FROM cards")[0][0], "3");
    EXPECT_TRUE(TempLeftovers().empty());
}

TEST_F(Anki, ExportThenImportGivesBackEveryEntryAndItsMedia)
{
    MakeEntriesWithMedia(dict, wav_, ReadFile(Fixture("media/dog.bmp")));
    std::vector<TTermEntry> before;
    dict.TermList.ForEachTerm([&](const TTermEntry &e, std::int32_t) { before.push_back(e); });
    // Kept as a copy because dict is the open dictionary, and its folder changes once "Again" is
    // opened. The old folder is still needed to compare the media.
    const std::string folder = dict.Folder();
    const std::string out = base / "Words.apkg";
    ExportList(dict, out, TExportFormat::AnkiPackage);
    dict.TermList.FreeAllTerms();
    base.OpenDict("Again");
    const TImportSummary summary = ImportList(dict, PreviewList(out).Request);
    EXPECT_EQ(summary.Imported, 3) << summary.Text();
    std::vector<TTermEntry> after;
    dict.TermList.ForEachTerm([&](const TTermEntry &e, std::int32_t) { after.push_back(e); });
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].Term, before[i].Term);
        EXPECT_EQ(after[i].Meaning, before[i].Meaning);
        for (auto field : { &TTermEntry::WavFile, &TTermEntry::BmpFile }) {
            // An entry counts as having a file only if the file was really there. For the missing
            // "2.wav" this is false, so the imported entry must have an empty name. The names may
            // change on the way, so the contents are compared and not the names.
            const bool had = !(before[i].*field).Empty()
                && FileExists(JoinPath(folder, (before[i].*field).Str()));
            ASSERT_EQ(!(after[i].*field).Empty(), had) << before[i].Term.Str();
            if (had) {
                EXPECT_EQ(ReadFile(JoinPath(dict.Folder(), (after[i].*field).Str())),
                    ReadFile(JoinPath(folder, (before[i].*field).Str())));
            }
        }
    }
    EXPECT_TRUE(TempLeftovers().empty());
}

// KDE's readers take each reference as a URL and resolve only "file:" ones, against the folder
// of the document; a bare relative path is dropped.
std::string ResolvedAsKdeDoes(const std::string &document, const QString &reference)
{
    const QUrl url(reference);
    // An empty result stands for a reference that such a reader would drop.
    if (url.scheme() != QLatin1String("file"))
        return "";
    // The path comes with its percent signs decoded, so "%20" is a space again. A relative path is
    // joined to the document's folder, while an absolute one would be kept as it is.
    const QString path = url.path();
    return QFileInfo(QDir(QFileInfo(QString::fromStdString(document)).absolutePath()), path)
        .absoluteFilePath()
        .toStdString();
}

TEST_F(Anki, KvtmlMediaAreFileUrlsThatKdeReadersResolve)
{
    MakeEntriesWithMedia(dict, wav_, ReadFile(Fixture("media/dog.bmp")));
    // The spaces in the folder and the file name are wanted: a reference is resolved correctly
    // only if the writer escapes such characters and the reader decodes them.
    fs::create_directory(base / "with space");
    const std::string out = base / "with space/my words.kvtml";
    ExportList(dict, out, TExportFormat::Kvtml);
    QFile file(QString::fromStdString(out));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    std::map<std::string, std::string> found;
    // readNextStartElement answers false at an end element too, not just at the end of the
    // document. The loop therefore goes on until atEnd, and the last branch steps past the end
    // element. A parse error also ends it, and the count of files found then shows it.
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (xml.isStartElement()
            && (xml.name() == QLatin1String("sound") || xml.name() == QLatin1String("image"))) {
            const QString reference = xml.readElementText();
            EXPECT_TRUE(reference.startsWith("file:")) << reference.toStdString();
            found[xml.name().toString().toStdString()] = ResolvedAsKdeDoes(out, reference);
        } else if (!xml.isStartElement()) {
            xml.readNext();
        }
    }
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(ReadFile(found["sound"]), wav_);
    EXPECT_EQ(ReadFile(found["image"]), ReadFile(Fixture("media/dog.bmp")));
    // Vocabrix reads its own export back with the media.
    dict.TermList.FreeAllTerms();
    base.OpenDict("Again");
    const TImportSummary summary = ImportList(dict, PreviewList(out).Request);
    EXPECT_EQ(summary.MediaStored, 2) << summary.Text();
}

TEST_F(Anki, ImportFormPicksFieldsAndDecks)
{
    TImportDialog form;
    form.SetPreview(PreviewList(Sample(2)));
    auto *box = form.findChild<QComboBox *>("TermColumnBox");
    auto *formLayout = form.findChild<QFormLayout *>();
    ASSERT_NE(formLayout, nullptr);
    EXPECT_EQ(qobject_cast<QLabel *>(formLayout->labelForField(box))->text(), "Term field:");
    auto *decks = form.findChild<QListWidget *>("DeckList");
    ASSERT_NE(decks, nullptr);
    ASSERT_EQ(decks->count(), 2);
    EXPECT_TRUE(decks->item(0)->text().startsWith("Default (6 notes)"));
    // An empty list stands for "no choice made" and takes in each deck. Once a deck is unchecked,
    // the list names those that remain.
    EXPECT_TRUE(form.Request().Anki.Decks.empty()); // every deck
    decks->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(form.Request().Anki.Decks, (std::vector<std::int64_t> { GreekDeck }));
    // The boxes count from 0 and the request from 1, so index 1 becomes "2" and index 0 becomes
    // "1".
    form.findChild<QComboBox *>("TermColumnBox")->setCurrentIndex(1);
    form.findChild<QComboBox *>("MeaningColumnBox")->setCurrentIndex(0);
    EXPECT_EQ(form.Request().Anki.TermField, "2");
    EXPECT_EQ(form.Request().Anki.MeaningField, "1");
    auto *import = form.findChild<QPushButton *>("ImportButton");
    EXPECT_TRUE(import->isEnabled());
    // With no deck left the button must go grey. The request would otherwise hold an empty list,
    // which means every deck, the opposite of what the form shows.
    decks->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(import->isEnabled());
    EXPECT_TRUE(TempLeftovers().empty());
}

TEST_F(Anki, CommandLineImportsChoosesFieldsAndRefusesBadPackages)
{
    const std::string deck = Sample(3, "deck.colpkg");
    // The fields are swapped on the command line, so the record searched for below has "coffee &
    // cake" as its term.
    TRun run = RunProgram(
        { "--import", QString::fromStdString(deck), "--dictionary", "Imp", "--term-field", "Back",
            "--meaning-field", "Front", "--base-dir", QString::fromStdString(base.Path()) },
        base.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("1 cloze note left out."), std::string::npos) << run.out;
    bool found = false;
    for (const TStoredRecord &r : ReadRecords(base / "Imp/DicT.Dat"))
        found = found || (r.Term == "coffee & cake" && r.Meaning == "caf\xC3\xA9");
    EXPECT_TRUE(found);

    // Forced: the content decides nothing when the format is named.
    fs::copy_file(deck, base / "deck.bin");
    run = RunProgram({ "--import", QString::fromStdString(base / "deck.bin"), "--dictionary", "Bin",
                         "--format", "apkg", "--base-dir", QString::fromStdString(base.Path()) },
        base.Path());
    EXPECT_EQ(run.status, 0) << run.err;

    const std::string record = base / "Imp/DicT.Dat";
    const std::string before = ReadFile(record);
    // A well-made zip whose collection is no database. The program has to report it, end with
    // status 1 and leave the data file of "Imp" as the first import wrote it.
    WriteZip(base / "bad.apkg", { { "collection.anki2", "not SQLite at all, not at all" } });
    run = RunProgram({ "--import", QString::fromStdString(base / "bad.apkg"), "--dictionary", "Imp",
                         "--base-dir", QString::fromStdString(base.Path()) },
        base.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot be read"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(record), before);

    // The field options apply to packages. With a CSV list they must be refused and not silently
    // ignored, even though "2" would be a valid column of this list.
    WriteFile(base / "list.csv", "term,meaning\ntea,Tee\n");
    run = RunProgram({ "--import", QString::fromStdString(base / "list.csv"), "--dictionary", "Imp",
                         "--term-field", "2", "--base-dir", QString::fromStdString(base.Path()) },
        base.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("go with Anki packages"), std::string::npos) << run.err;

    run = RunProgram({ "--export", QString::fromStdString(base / "out.apkg"), "--dictionary", "Imp",
                         "--base-dir", QString::fromStdString(base.Path()) },
        base.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    // The 5 entries come from the first import, so the two refused runs in between have added
    // nothing to "Imp".
    EXPECT_NE(run.out.find("Exported 5 entries"), std::string::npos) << run.out;
    EXPECT_TRUE(TempLeftovers().empty());
}

// File|Import... with a package: the preview, the UTF-8 offer for the Cyrillic note, a deck left
// out, the summary; then File|Export... writes a package of the dictionary.
TEST_F(Anki, ThroughTheMenus)
{
    TSession &session = base.session;
    TScriptedMessages messages;
    session.Messages = &messages;
    CreateWindows(session);
    TMainThing *window = MainThing;
    const std::string deck = Sample(3);
    // The answers are queued before the action is triggered, as the questions come up while the
    // trigger is still running: first the file to open, then the yes to UTF-8.
    messages.QueueFile(deck);
    messages.QueueConfirm(true);
    std::string format, types;
    // This also has to be in place before the trigger, which comes back only when the dialog is
    // done. previewed tells afterwards whether the dialog came up; without that check, a missing
    // dialog would leave the two texts empty and the reason unclear.
    auto previewed = AnswerNextDialog<TImportDialog>([&](TImportDialog *d) {
        format = d->findChild<QLabel *>("FormatLabel")->text().toStdString();
        types = d->findChild<QLabel *>("NoteTypesLabel")->text().toStdString();
        ExpectCaptionsFit(d);
        d->findChild<QListWidget *>("DeckList")->item(1)->setCheckState(Qt::Unchecked);
        d->findChild<QPushButton *>("ImportButton")->click();
    });
    window->findChild<QAction *>("ImportAction")->trigger();
    EXPECT_TRUE(*previewed);
    EXPECT_EQ(format, "Anki package (collection.anki21b, zstd)");
    EXPECT_NE(types.find("Cloze (Text, Back Extra): 1 note, cloze, left out"), std::string::npos)
        << types;
    ASSERT_FALSE(messages.MessagesShown().empty());
    const std::string summary = messages.MessagesShown().back();
    EXPECT_NE(summary.find("Imported: 4 entries."), std::string::npos) << summary;
    EXPECT_NE(summary.find("1 cloze note left out."), std::string::npos) << summary;
    EXPECT_EQ(dict.TermList.CountTerms(), 4); // the Greek deck left out
    // Empties the list so that the export's message can be expected as the only one.
    messages.Clear();
    messages.QueueFile(base / "out.apkg");
    window->findChild<QAction *>("ExportAction")->trigger();
    ASSERT_EQ(messages.MessagesShown().size(), 1u);
    // rfind with position 0 looks at the start alone, so a result of 0 means that the message
    // begins with this text.
    EXPECT_EQ(
        messages.MessagesShown()[0].rfind("Exported 4 entries to " + (base / "out.apkg"), 0), 0u)
        << messages.MessagesShown()[0];
    EXPECT_EQ(ZipEntryNames(base / "out.apkg").front(), "collection.anki2");
    DestroyWindows();
    EXPECT_TRUE(TempLeftovers().empty());
}

TEST(AnkiHelp, NamesTheNewOptions)
{
    const std::string help = HelpText(BaseDirContextOfProcess());
    for (const char *part : { "--term-field=N|NAME", "--meaning-field=N|NAME", "apkg" })
        EXPECT_NE(help.find(part), std::string::npos) << part;
}

} // namespace

namespace {

const std::int64_t DaySecs = 86400;
const std::int64_t FirstReview = 1700000000; // 2023-11-14
// 200 days before the first review, which is 1682720000 in seconds. Anki counts a review card's
// due date in days from the collection's creation, so the "cat" card depends on this number.
const std::int64_t Created = FirstReview - 200 * DaySecs;

// "dog" answered in Anki (Easy once, lapsed once, a manual rescheduling and an unanswered row
// among them), "cat" scheduled by SM-2 without a log, "bird" new.
TFixturePackage ScheduledPackage(int generation)
{
    TFixturePackage p;
    p.Generation = generation;
    p.Created = Created;
    p.NoteTypes = { { 1700000000001, "Basic", { "Front", "Back" }, false } };
    p.Decks = { { 1, "Default" } };
    TFixtureCard dog;
    dog.Type = 2;
    dog.Interval = 9;
    dog.Factor = 2300;
    dog.Reviews = { { FirstReview * 1000, 3, 0 }, { (FirstReview + 3 * DaySecs) * 1000, 4, 1 },
        { (FirstReview + 10 * DaySecs) * 1000, 1, 1 },
        { (FirstReview + 11 * DaySecs) * 1000, 0, 4 },
        { (FirstReview + 11 * DaySecs + 60) * 1000, 0, 1 },
        { (FirstReview + 12 * DaySecs) * 1000, 2, 2 } };
    // Another template's card with fewer reviews is not the one taken.
    TFixtureCard reverse;
    reverse.Ord = 1;
    reverse.Reviews = { { (FirstReview + DaySecs) * 1000, 1, 0 } };
    TFixtureCard cat;
    cat.Type = 2;
    cat.Interval = 20;
    // The ease is stored in thousandths: 2500 is the 2.5 that the test passes to FromSm2.
    cat.Factor = 2500;
    cat.Due = 220; // last reviewed on day 200, FirstReview's day
    p.Notes = { { 1700000000001, 1, { "dog", "Hund" } }, { 1700000000001, 1, { "cat", "Katze" } },
        { 1700000000001, 1, { "bird", "Vogel" } } };
    // The lists of cards follow the order of the notes. The reverse card stands first on purpose,
    // so that taking a note's first card would give the wrong log. The empty list leaves "bird"
    // without a schedule.
    p.Cards = { { reverse, dog }, { cat }, {} };
    return p;
}

std::string HistoryPath(TDictionary &dict) { return JoinPath(dict.Folder(), HistoryFileName); }

} // namespace

class Scheduling : public Anki, public ::testing::WithParamInterface<int> { };

TEST_P(Scheduling, ReviewLogIsReplayedAndSm2StatesSeeded)
{
    const std::string path = base / "scheduled.apkg";
    WritePackage(path, ScheduledPackage(GetParam()));
    const TImportSummary summary = ImportList(dict, PreviewList(path).Request);
    ASSERT_EQ(summary.Imported, 3) << summary.Text();
    const TDictHistory history = LoadHistory(dict.Folder(), dict.Properties.Encoding);
    ASSERT_TRUE(history.UnderReview());
    // The start of spaced review has to lie before the oldest answer, or that answer would not
    // count as a review. The expected history below is given its start one second early for the
    // same reason.
    EXPECT_LT(history.ReviewSince, FirstReview);

    // What the answers give with Easy taken as Good.
    TDictHistory expected;
    expected.ReviewSince = FirstReview - 1;
    const TFsrs fsrs;
    // The days are counted from the first review. Day 3 was Easy in Anki and stands here as Good.
    // Day 11 is absent, since its two rows carry no answer.
    const std::vector<std::pair<std::int64_t, TGrade>> answers
        = { { 0, TGrade::Good }, { 3, TGrade::Good }, { 10, TGrade::Again }, { 12, TGrade::Hard } };
    for (const auto &[day, grade] : answers) {
        TAnswerRecord a;
        a.Term = "dog";
        a.When = FirstReview + day * DaySecs;
        a.Grade = grade;
        expected.Record(a, fsrs, {});
    }
    const TReviewState *dog = history.FindReview("dog");
    const TReviewState *want = expected.FindReview("dog");
    ASSERT_TRUE(dog && want);
    // Four answers make four repetitions, and the Again on day 10 is the one lapse. The days are
    // worked out with LocalDay, not typed in, so the result holds in any time zone.
    EXPECT_EQ(dog->Reps, 4);
    EXPECT_EQ(dog->Lapses, 1);
    EXPECT_EQ(dog->LastDay, LocalDay(FirstReview + 12 * DaySecs));
    EXPECT_EQ(dog->DueDay, want->DueDay);
    EXPECT_DOUBLE_EQ(dog->Memory.Stability, want->Memory.Stability);
    EXPECT_EQ(dog->LastGrade, TGrade::Hard);
    ASSERT_TRUE(history.Find("dog"));
    // The answers also reach the ordinary record of how often a term was asked, not just its
    // review schedule.
    EXPECT_EQ(history.Find("dog")->Asked, 4);

    const TReviewState *cat = history.FindReview("cat");
    ASSERT_TRUE(cat);
    const TMemoryState seeded = fsrs.FromSm2(2.5, 20);
    EXPECT_NEAR(seeded.Stability, 20.0, 1e-6); // the interval recalls 90 % of the time
    // A seeded state counts as one repetition, dated to the day of the card's last review: due on
    // day 220 less an interval of 20 gives day 200, the day of FirstReview.
    EXPECT_EQ(cat->Reps, 1);
    EXPECT_EQ(cat->Lapses, 0);
    EXPECT_NEAR(cat->Memory.Stability, seeded.Stability, 1e-3);
    EXPECT_NEAR(cat->Memory.Difficulty, seeded.Difficulty, 1e-3);
    EXPECT_EQ(cat->LastDay, LocalDay(FirstReview));
    EXPECT_EQ(cat->DueDay, DueDayAfter("cat", cat->LastDay, cat->Memory, fsrs, {}));
    EXPECT_EQ(history.FindReview("bird"), nullptr);

    // The schedule the command line prints says the same.
    const std::string table = ScheduleTable(dict.TermList, history, dict.Properties.Encoding);
    EXPECT_NE(table.find("dog\treview\t" + DayText(dog->DueDay)), std::string::npos) << table;
    EXPECT_NE(table.find("cat\treview\t" + DayText(cat->DueDay)), std::string::npos) << table;
    EXPECT_NE(table.find("bird\tnew\t"), std::string::npos) << table;
}
INSTANTIATE_TEST_SUITE_P(Anki, Scheduling, ::testing::Values(1, 3));

TEST(AnkiSm2, LowerEaseIsHarderAndTheIntervalIsTheStability)
{
    const TFsrs fsrs;
    // 1.3 is the lowest ease that SM-2 allows. Both cards have the same interval, so the
    // difference in difficulty can come from the ease alone. The easy card needs no upper check,
    // being below the hard one.
    const TMemoryState easy = fsrs.FromSm2(2.5, 30), hard = fsrs.FromSm2(1.3, 30);
    EXPECT_NEAR(easy.Stability, 30.0, 1e-6);
    EXPECT_GT(hard.Difficulty, easy.Difficulty);
    EXPECT_GE(hard.Difficulty, 1.0);
    EXPECT_LE(hard.Difficulty, 10.0);
    EXPECT_GE(easy.Difficulty, 1.0);
}

TEST_F(Anki, SkippedDuplicateKeepsItsHistory)
{
    dict.TermList.InsertTerm(Entry("dog", "Hund"), 1);
    SaveDataFile(dict);
    // The answer comes a day after the start line, so it counts as one review. "dog" is a
    // duplicate and is skipped, and its Anki log must be skipped with it; otherwise its
    // repetitions would no longer be 1.
    const std::string old = "Vocabrix history 2\nS 2020-01-01T10:00:00Z\n"
                            "A 2020-01-02T10:00:00Z good 1 1 dog\n";
    WriteFile(HistoryPath(dict), old);
    const std::string path = base / "scheduled.apkg";
    WritePackage(path, ScheduledPackage(1));
    const TImportSummary summary = ImportList(dict, PreviewList(path).Request);
    EXPECT_EQ(summary.Imported, 2) << summary.Text();
    EXPECT_EQ(summary.DuplicateTerms, 1);
    const std::string now = ReadFile(HistoryPath(dict));
    // The old text must still be the exact beginning of the file, so the import may add lines but
    // not rewrite any.
    EXPECT_EQ(now.substr(0, old.size()), old);
    EXPECT_EQ(now.find(" dog\n", old.size()), std::string::npos) << now;
    // The search begins at the old text's closing line break, because that break stands before the
    // first new line. Starting at old.size() would miss an "S" line placed right there.
    EXPECT_EQ(now.find("\nS ", old.size() - 1), std::string::npos) << now; // already under review
    const TDictHistory history = LoadHistory(dict.Folder(), dict.Properties.Encoding);
    ASSERT_TRUE(history.FindReview("dog"));
    EXPECT_EQ(history.FindReview("dog")->Reps, 1);
    ASSERT_TRUE(history.FindReview("cat"));
    EXPECT_EQ(history.FindReview("cat")->Reps, 1);
}

// Anki's reviews are older than the dictionary's own start of spaced review: they still make
// the imported entries' schedules, and the entries reviewed here keep theirs.
TEST_F(Anki, ReviewsOlderThanTheDictionarysStartStillCount)
{
    dict.TermList.InsertTerm(Entry("owl", "Eule"), 1);
    SaveDataFile(dict);
    // The start line is from 2026 and the package's answers from 2023. "owl" has one answer on
    // each side of the start, so its single repetition at the end proves that the start still
    // holds for answers given here.
    const std::string old = "Vocabrix history 2\nS 2026-01-01T10:00:00Z\n"
                            "A 2025-12-01T10:00:00Z good 1 1 owl\n"
                            "A 2026-01-02T10:00:00Z good 1 1 owl\n";
    WriteFile(HistoryPath(dict), old);
    const std::string path = base / "scheduled.apkg";
    WritePackage(path, ScheduledPackage(1));
    const TImportSummary summary = ImportList(dict, PreviewList(path).Request);
    ASSERT_EQ(summary.Imported, 3) << summary.Text();
    const std::string now = ReadFile(HistoryPath(dict));
    EXPECT_EQ(now.substr(0, old.size()), old);
    // The import adds at least one line beginning with "R", and the old lines stay as they were.
    // The loaded history then has to show the 4 repetitions of "dog", although they are older than
    // the start.
    EXPECT_NE(now.find("\nR ", old.size() - 1), std::string::npos) << now;
    const TDictHistory history = LoadHistory(dict.Folder(), dict.Properties.Encoding);
    ASSERT_TRUE(history.FindReview("dog"));
    EXPECT_EQ(history.FindReview("dog")->Reps, 4);
    EXPECT_EQ(history.FindReview("dog")->Lapses, 1);
    ASSERT_TRUE(history.FindReview("cat"));
    EXPECT_EQ(history.FindReview("cat")->Reps, 1);
    // The dictionary's own answer from before its start is still no review.
    ASSERT_TRUE(history.FindReview("owl"));
    EXPECT_EQ(history.FindReview("owl")->Reps, 1);
}

TEST_F(Anki, WithoutSchedulingOrWhenCancelledNoHistoryIsWritten)
{
    SwitchOpenDictionaryToUtf8(dict);
    const std::string path = base / "scheduled.apkg";
    WritePackage(path, ScheduledPackage(3));
    // Two separate cases: this package has a schedule but the import is cancelled, while the
    // sample further down is imported in full and has no schedule to bring. Neither may create a
    // history file, as the file alone would be a change to the dictionary.
    EXPECT_TRUE(
        ImportList(dict, PreviewList(path).Request, [](double) { return false; }).Cancelled);
    EXPECT_FALSE(fs::exists(HistoryPath(dict)));
    EXPECT_EQ(ImportList(dict, PreviewList(Sample(3)).Request).Imported, 5);
    EXPECT_FALSE(fs::exists(HistoryPath(dict)));
}
