// Word lists in and out: kvtml with its media, the command line without a display, and
// File|Import... and File|Export... driven as a user would.
#include "app/Mainunit.h"
#include "app/Windows.h"
#include "core/BaseLock.h"
#include "core/Clock.h"
#include "core/History.h"
#include "core/DictFiles.h"
#include "core/DictProperties.h"
#include "core/Errors.h"
#include "core/ExportText.h"
#include "core/Paths.h"
#include "core/ReplaceFile.h"
#include "core/TermList.h"
#include "core/TextCodec.h"
#include "dialogs/Import.h"
#include "dialogs/SaveingName.h"
#include "exchange/Kvtml.h"
#include "exchange/WordLists.h"
#include "tests/support/CaptionCheck.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/RecordFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include <QApplication>
#include <QBuffer>
#include <filesystem>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QLineEdit>
#include <cstring>
#include <sndfile.h>
#include <fstream>
#include <map>
#include <gtest/gtest.h>
#include <unicode/uloc.h>
#include <string>
#include <vector>

#include "tests/support/Sanitizer.h"
#ifdef VOCABRIX_ASAN
// The sanitizer runtime's count of live heap bytes (its header is not always installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

// Copies the entries out in the order ForEachTerm visits them. The copies stay usable after
// FreeAllTerms and after another dictionary is opened, and the round trip test needs that to
// compare old and new entries index by index.
std::vector<TTermEntry> Entries(const TDictionary &dict)
{
    std::vector<TTermEntry> out;
    dict.TermList.ForEachTerm([&](const TTermEntry &e, std::int32_t) { out.push_back(e); });
    return out;
}

// The result of FindTerm is not looked at, so a missing term shows up as an entry with empty
// fields, and a test that expects absence checks for an empty Term. The term has to be given in
// the dictionary's own encoding: in a code page 1252 dictionary "café" is "caf\xE9", not its UTF-8
// bytes.
TTermEntry Find(const TDictionary &dict, const std::string &term)
{
    TTermEntry e;
    dict.TermList.FindTerm(TShortString(term), e);
    return e;
}

// Gives each test an open, empty dictionary "Words" under its own temporary base folder. Nothing
// is saved at this point: tests that start the program as a separate process call SaveDataFile
// first if it has to see their entries.
class WordLists : public TTempBaseTest {
protected:
    void SetUp() override
    {
        // The code page is fixed before the dictionary opens, so that bytes such as \xE9 in the
        // tests mean the same letter on every machine. It is set by a free function, not held by
        // the test object, so TearDown has to reset it.
        SetCodePage(1252);
        base.OpenDict("Words");
    }
    void TearDown() override { ResetCodePage(); }
};

// The three entries name five media files between them, and each must land in exactly one count: 3
// stored, 1 left out, 1 missing. A lost or unreadable file costs its entry only that file, so all
// three entries still come in.
TEST_F(WordLists, KvtmlEntriesBringTheirMediaConverted)
{
    // The preview is more than a display: its Request holds what was found out about the list
    // (format, delimiter, header, columns), and handing it to ImportList makes the import read the
    // list the same way. Tests that choose other columns change the Request in between.
    TListPreview preview = PreviewList(Fixture("animals.kvtml"));
    EXPECT_EQ(preview.Request.Format, TListFormat::Kvtml);
    EXPECT_EQ(preview.Headings, (std::vector<std::string> { "English", "German" }));
    ASSERT_EQ(preview.Rows.size(), 3u);
    TImportSummary summary = ImportList(dict, preview.Request);
    EXPECT_EQ(summary.Imported, 3);
    EXPECT_EQ(summary.MediaStored, 3); // cat.wav, cat.png as BMP, dog.bmp
    EXPECT_EQ(summary.MediaLeftOut, 1); // noise.ogg, which no reader takes
    EXPECT_EQ(summary.MediaMissing, 1); // missing.wav
    TTermEntry cat = Find(dict, "cat"), dog = Find(dict, "dog"), ghost = Find(dict, "ghost");
    EXPECT_EQ(cat.Meaning.Str(), "Katze");
    EXPECT_EQ(cat.WavFile.Str(), "1.wav");
    // A recording that is WAV already is stored byte for byte under a new number, so the files can
    // be compared whole. The PNG below is converted and its bytes differ from the source, so it is
    // decoded and judged by its size and one pixel.
    EXPECT_EQ(ReadFile(JoinPath(dict.Folder(), "1.wav")), ReadFile(Fixture("media/cat.wav")));
    ASSERT_FALSE(cat.BmpFile.Empty());
    const std::string catPicture = JoinPath(dict.Folder(), cat.BmpFile.Str());
    EXPECT_TRUE(IsBmpFile(catPicture));
    QImage converted(QString::fromStdString(catPicture));
    ASSERT_FALSE(converted.isNull());
    EXPECT_EQ(converted.size(), QSize(4, 4));
    EXPECT_EQ(converted.pixelColor(1, 1), QColor(0, 255, 0));
    EXPECT_EQ(dog.Meaning.Str(), "Hund & Co");
    EXPECT_TRUE(dog.WavFile.Empty());
    EXPECT_EQ(
        ReadFile(JoinPath(dict.Folder(), dog.BmpFile.Str())), ReadFile(Fixture("media/dog.bmp")));
    EXPECT_TRUE(ghost.WavFile.Empty());
    // Nothing here calls SaveDataFile, so finding three records on disk shows that ImportList
    // writes the record file itself.
    std::vector<TStoredRecord> records = ReadRecords(JoinPath(dict.Folder(), "DicT.Dat"));
    ASSERT_EQ(records.size(), 3u);
}

TEST_F(WordLists, SoundsLibsndfileReadsBecomeWav)
{
    // A FLAC made here through libsndfile, as another program would have written it.
    const std::string flac = base / "hello.flac";
    {
        // For writing, libsndfile takes the sample rate, channel count and format from this
        // structure, so all three are set before sf_open. The rest must be zero, which the empty
        // braces see to.
        SF_INFO info {};
        info.samplerate = 8000;
        info.channels = 1;
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        SNDFILE *f = sf_open(flac.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        std::vector<short> samples(800);
        // A square wave: (i / 10) % 2 flips every 10 samples, so samples 0 to 9 are -4000 and 10
        // to 19 are 4000. That is a 20 sample period, 400 Hz at 8000 samples a second, and 800
        // samples last a tenth of a second.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<short>((i / 10) % 2 ? 4000 : -4000);
        sf_writef_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
        // Closing writes out what the encoder still holds. The FLAC has to be complete before the
        // import below opens it.
        sf_close(f);
    }
    // The recording is named without a folder, so it has to be found beside the list, not in the
    // folder the test runs in. The heading row says which column holds it.
    WriteFile(base / "list.csv", "term,meaning,recording\nhello,Hallo,hello.flac\n");
    TListPreview preview = PreviewList(base / "list.csv");
    TImportSummary summary = ImportList(dict, preview.Request);
    EXPECT_EQ(summary.MediaStored, 1) << summary.Text();
    TTermEntry hello = Find(dict, "hello");
    EXPECT_EQ(hello.WavFile.Str(), "1.wav");
    // The new name ends in .wav whatever the source was, so the name proves nothing. IsWavFile
    // looks at the stored file itself.
    EXPECT_TRUE(IsWavFile(JoinPath(dict.Folder(), "1.wav")));
}

// Holds the preview and the import to the same cleaning of the text: whatever the table shows for
// a row must be what the dictionary then holds.
TEST_F(WordLists, AnkiPreviewShowsTheTextThatIsImported)
{
    const TListPreview preview = PreviewList(Fixture("anki.txt"));
    ASSERT_EQ(preview.Request.Format, TListFormat::Anki);
    ASSERT_GE(preview.Rows.size(), 3u);
    ImportList(dict, preview.Request);
    for (const std::vector<std::string> &row : preview.Rows) {
        // The columns are indexes counted from 0. If one were unset and negative, the cast would
        // make it huge and at() would throw, so the test would fail instead of reading past the
        // row.
        const std::string term = row.at(static_cast<std::size_t>(preview.Request.Columns.Term));
        const std::string meaning
            = row.at(static_cast<std::size_t>(preview.Request.Columns.Meaning));
        // No character that opens an HTML tag, an entity or a bracketed mark may be left in a
        // term, which shows that the markup in the notes was taken out before the preview.
        EXPECT_EQ(term.find_first_of("<&["), std::string::npos) << term;
        // Preview rows are UTF-8 while the dictionary holds text in its own encoding. The term is
        // therefore converted to look it up, and the stored meaning is converted back to compare
        // it.
        const TTermEntry stored = Find(dict, ToCodePage(term, dict.Properties.Encoding));
        EXPECT_EQ(FromCodePage(stored.Meaning.View(), dict.Properties.Encoding), meaning) << term;
    }
}

// One list that must be refused. The text is only the beginning of the expected message, so
// details after it may change without breaking the test.
struct TBadList {
    const char *file;
    const char *text;
};
// GoogleTest finds this by argument type and uses it to show the parameter. Without it a failure
// would print the raw bytes of the structure instead of the file's name.
void PrintTo(const TBadList &row, std::ostream *os) { *os << row.file; }
class BadLists : public WordLists, public ::testing::WithParamInterface<TBadList> { };
TEST_P(BadLists, AreRefusedAndChangeNothing)
{
    // The entry is put in memory and deliberately not saved. Afterwards one term and still no
    // DicT.Dat show both that the refusal left the list alone and that nothing was written on the
    // way.
    dict.TermList.InsertTerm(Entry("tree", "Baum"), 1);
    try {
        // Both calls are inside the try because the test does not care which of them refuses the
        // file, only that no list gets through the two.
        TListPreview preview = PreviewList(Fixture(GetParam().file));
        ImportList(dict, preview.Request);
        FAIL() << "no error";
    } catch (const TAppError &e) {
        EXPECT_EQ(std::string(e.what()).substr(0, std::strlen(GetParam().text)), GetParam().text);
    }
    EXPECT_EQ(dict.TermList.CountTerms(), 1);
    EXPECT_FALSE(FileExists(JoinPath(dict.Folder(), "DicT.Dat")));
}
INSTANTIATE_TEST_SUITE_P(Files, BadLists,
    ::testing::Values(TBadList { "notxml.kvtml", "The file is not a kvtml file" },
        TBadList { "binary.bin", "The file is not a text file" },
        TBadList { "empty.csv", "The file is empty" }));

// More than two languages: the preview shows them all, any two are taken, and the summary says
// what the dictionary does not keep.
TEST_F(WordLists, KvtmlWithThreeLanguagesTakesTheTwoChosen)
{
    TListPreview preview = PreviewList(Fixture("three.kvtml"));
    // The literal is cut after \xA7 because a hex escape takes in every hex digit that follows: in
    // "\xA7ais" the letter a would become part of the number.
    EXPECT_EQ(preview.Headings,
        (std::vector<std::string> { "English", "Deutsch",
            "Fran\xC3\xA7"
            "ais" }));
    ASSERT_EQ(preview.Rows.size(), 3u);
    EXPECT_EQ(preview.Rows[2], (std::vector<std::string> { "blue", "blau", "bleu" }))
        << "by the translations' ids, whatever their order";
    EXPECT_EQ(preview.Request.Columns.Term, 0);
    EXPECT_EQ(preview.Request.Columns.Meaning, 1);

    // Column 2 is French and column 0 English, so the terms come from the last language and the
    // meanings from the first. Column 1, German, is then the one the summary must name as left
    // out.
    preview.Request.Columns.Term = 2;
    preview.Request.Columns.Meaning = 0;
    const TImportSummary summary = ImportList(dict, preview.Request);
    EXPECT_EQ(summary.Imported, 3);
    EXPECT_EQ(Find(dict, "rouge").Meaning.Str(), "red");
    EXPECT_EQ(Find(dict, "bleu").Meaning.Str(), "blue");
    const std::string text = summary.Text();
    // The sentences are looked for one by one, so their order and the text around them are free to
    // change.
    for (const char *said :
        { "Languages left out: Deutsch.", "The list's 2 lessons were merged into one.",
            "1 entry the list marks inactive came in like the others." })
        EXPECT_NE(text.find(said), std::string::npos) << said << "\n" << text;
}

// A word list of one language with a hint per word (as guessing games keep them): the hints
// are the meanings, and a word without one is refused as empty.
TEST_F(WordLists, KvtmlOfOneLanguageTakesItsCommentsAsTheMeanings)
{
    const TListPreview preview = PreviewList(Fixture("hints.kvtml"));
    EXPECT_EQ(preview.Headings, (std::vector<std::string> { "de", "Comment" }));
    ASSERT_EQ(preview.Rows.size(), 3u);
    EXPECT_EQ(preview.Rows[1], (std::vector<std::string> { "Eule", "Ein Vogel, der nachts jagt." }))
        << "the comment before the text";
    EXPECT_EQ(preview.Request.Columns.Term, 0);
    EXPECT_EQ(preview.Request.Columns.Meaning, 1);

    const TImportSummary summary = ImportList(dict, preview.Request);
    // Of the three rows, one has no comment and so no meaning. It is counted as empty, and the
    // other two are imported.
    EXPECT_EQ(summary.Imported, 2);
    EXPECT_EQ(Find(dict, "Igel").Meaning.Str(), "Er rollt sich bei Gefahr zu einer Stachelkugel.");
    EXPECT_EQ(Find(dict, "Eule").Meaning.Str(), "Ein Vogel, der nachts jagt.");
    const std::string text = summary.Text();
    EXPECT_NE(text.find("its entries' comments came in as the meanings."), std::string::npos)
        << text;
    EXPECT_NE(text.find("empty 1"), std::string::npos) << text;

    // Without a single comment nothing comes in, and the summary says why.
    const std::string bare = base / "bare.kvtml";
    std::string xml = ReadFile(Fixture("hints.kvtml"));
    // Each pass cuts out one comment with its tags: 10 is the length of "</comment>", so the cut
    // runs from the opening tag to just past the closing one. The loop ends when no opening tag is
    // left, and it relies on each one in the fixture being closed.
    for (std::size_t at; (at = xml.find("<comment>")) != std::string::npos;)
        xml.erase(at, xml.find("</comment>") + 10 - at);
    WriteFile(bare, xml);
    // The dictionary still holds the two entries of the first import. That does not disturb the
    // check, because the summary counts only what this import brought in.
    const TImportSummary none = ImportList(dict, PreviewList(bare).Request);
    EXPECT_EQ(none.Imported, 0);
    EXPECT_NE(none.Text().find("none of its entries has a comment"), std::string::npos)
        << none.Text();
}

// kvtml 1 (KVocTrain, the older KDE lists): <e><o>term</o><t>meaning</t></e>; a row without a
// meaning is refused as empty, as in every import.
TEST_F(WordLists, Kvtml1IsRead)
{
    TListPreview old = PreviewList(Fixture("old.kvtml"));
    EXPECT_EQ(old.KvtmlVersion, 1);
    EXPECT_EQ(old.Headings, (std::vector<std::string> { "Original", "Translation" }));
    EXPECT_EQ(ImportList(dict, old.Request).Imported, 1);
    EXPECT_EQ(Find(dict, "cat").Meaning.Str(), "Katze");

    // Clears the terms of the first list, so that none of them can turn up as a duplicate in the
    // counts of the second.
    dict.TermList.FreeAllTerms();
    TListPreview named = PreviewList(Fixture("kvoctrain.kvtml"));
    EXPECT_EQ(named.Headings, (std::vector<std::string> { "de", "en" }));
    ASSERT_EQ(named.Rows.size(), 4u);
    EXPECT_EQ(named.Rows[3], (std::vector<std::string> { "B\xC3\xA4r", "bear" }));
    const TImportSummary summary = ImportList(dict, named.Request);
    EXPECT_EQ(summary.Imported, 3);
    // The four preview rows are accounted for as three imported and one empty. The preview shows
    // rows that the import will refuse, so its row count is not the number of entries to expect.
    EXPECT_EQ(summary.Empty, 1);
    ASSERT_FALSE(summary.Notes.empty());
    // A note carries the line in the source file, not the number of the row, so that the user can
    // find the refused entry in an editor.
    EXPECT_EQ(summary.Notes[0].Line, 15) << "Maus has no meaning";
    EXPECT_EQ(Find(dict, "Hund").Meaning.Str(), "dog");
}

// KWordQuiz writes "Title:" and "Author:" lines before its rows (in the user's language).
TEST_F(WordLists, KWordQuizCsvExportComesInWithoutItsPreamble)
{
    TListPreview preview = PreviewList(Fixture("kwordquiz.csv"));
    // The file is called .csv and still comes out as separated by tabs: the delimiter is judged
    // from the content, not from the name.
    EXPECT_EQ(preview.Request.Text.Delimiter, '\t');
    EXPECT_FALSE(preview.Request.Text.Header);
    ASSERT_EQ(preview.Rows.size(), 3u);
    EXPECT_EQ(preview.Rows[0], (std::vector<std::string> { "cat", "Katze" }));
    const TImportSummary summary = ImportList(dict, preview.Request);
    EXPECT_EQ(summary.Imported, 3);
    EXPECT_EQ(dict.TermList.CountTerms(), 3);
    // Find returns an entry with an empty Term when nothing matches, so this says that the
    // preamble's first line did not become a term.
    EXPECT_TRUE(Find(dict, "Title:").Term.Empty());

    // The same two lines with German words and commas: they have to be recognised by their shape,
    // since the wording changes with the user's language.
    WriteFile(base / "titel.csv", "Titel:,Tiere\nAutor:,\ncat,Katze\n");
    EXPECT_EQ(PreviewList(base / "titel.csv").Rows.front(),
        (std::vector<std::string> { "cat", "Katze" }));
    // An ordinary list whose rows end in colons is read whole.
    WriteFile(base / "colons.csv", "note:,a\nsee:,b\nlook:,c\n");
    // Here too the first fields end in a colon, but every row is data. A rule that dropped any
    // such row would lose the whole list, so all three must remain.
    EXPECT_EQ(PreviewList(base / "colons.csv").Rows.size(), 3u);
}

// An XML file that is not UTF-8 where it says it is: the message names the line of the byte.
TEST_F(WordLists, KvtmlEncodingErrorNamesTheLineOfTheByte)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvtml version=\"2.0\">\n"
                       "<identifiers><identifier id=\"0\"/><identifier id=\"1\"/></identifiers>\n"
                       "<entries>\n";
    for (int i = 0; i < 107; ++i)
        text += "<entry><translation id=\"0\"><text>w" + std::to_string(i)
            + "</text></translation><translation id=\"1\"><text>m</text></translation></entry>\n";
    // The byte FF occurs nowhere in valid UTF-8, so it cannot be taken for the start of some
    // longer character.
    text += "<entry><translation id=\"0\"><text>bad \xFF</text></translation></entry>\n";
    text += "</entries>\n</kvtml>\n";
    WriteFile(base / "bad.kvtml", text);
    try {
        ImportList(dict, PreviewList(base / "bad.kvtml").Request);
        FAIL() << "no error";
    } catch (const TAppError &e) {
        EXPECT_NE(std::string(e.what()).find("line 112"), std::string::npos) << e.what();
    }
    // 107 good entries come before the bad one, and none of them may be left in the dictionary.
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
}

// The reader takes any device: the bytes of a list in memory read as its file does, and a bad
// byte is found on its own line there too.
TEST_F(WordLists, KvtmlIsReadFromADeviceAsFromItsFile)
{
    // Turns each row into one flat list of its texts, its sound fields and its line number, so
    // that a single comparison covers them all. It reads the reader to its end, so it can be used
    // only once on each.
    const auto readAll = [](TKvtmlReader &reader) {
        std::vector<std::vector<std::string>> rows;
        for (TKvtmlRow row; reader.Next(row);) {
            rows.push_back(row.Text);
            rows.back().insert(rows.back().end(), row.Sound.begin(), row.Sound.end());
            rows.back().push_back(std::to_string(row.Line));
        }
        return rows;
    };
    for (const char *name : { "animals.kvtml", "kvoctrain.kvtml", "three.kvtml" }) {
        SCOPED_TRACE(name);
        // Declared before the reader that uses it, so it is destroyed after it. It also has to be
        // open before the reader is made.
        QBuffer device;
        device.setData(QByteArray::fromStdString(ReadFile(Fixture(name))));
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        TKvtmlReader fromDevice(device);
        TKvtmlReader fromFile(Fixture(name));
        ASSERT_EQ(fromDevice.Languages().size(), fromFile.Languages().size());
        for (std::size_t i = 0; i < fromFile.Languages().size(); ++i)
            EXPECT_EQ(fromDevice.Languages()[i].Caption(), fromFile.Languages()[i].Caption());
        EXPECT_EQ(fromDevice.Version(), fromFile.Version());
        const auto rows = readAll(fromDevice);
        // Two readers that both found nothing would compare equal, so the rows are first checked
        // to exist.
        EXPECT_FALSE(rows.empty());
        EXPECT_EQ(rows, readAll(fromFile));
        // The lessons and the progress are asked for only after all rows have been read. Done runs
        // up to 1.0, which it must have reached at the end of the list.
        EXPECT_EQ(fromDevice.Lessons(), fromFile.Lessons());
        EXPECT_EQ(fromDevice.Done(), 1.0);
    }

    std::string bad = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvtml version=\"2.0\">\n"
                      "<identifiers><identifier id=\"0\"/><identifier id=\"1\"/></identifiers>\n"
                      "<entries>\n<entry><translation id=\"0\"><text>bad \xFF</text>"
                      "</translation></entry>\n</entries>\n</kvtml>\n";
    QBuffer device;
    device.setData(QByteArray::fromStdString(bad));
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    try {
        TKvtmlReader reader(device);
        for (TKvtmlRow row; reader.Next(row);) { }
        FAIL() << "no error";
    } catch (const TAppError &e) {
        EXPECT_STREQ(
            e.what(), "The file is not a kvtml file: it holds a byte that is not UTF-8 (line 5)");
    }
}

// A kvtml file of one entry whose term is `termXml`, written as it stands.
std::string OneEntryKvtml(const std::string &termXml)
{
    // The term is put in without escaping, which lets a test pass references such as "&#233;"
    // straight to the reader. The caller has to see to it that the piece fits inside a <text>
    // element.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvtml version=\"2.0\"><identifiers>"
           "<identifier id=\"0\"><name>English</name></identifier>"
           "<identifier id=\"1\"><name>German</name></identifier></identifiers><entries>"
           "<entry id=\"0\"><translation id=\"0\"><text>"
        + termXml
        + "</text></translation><translation id=\"1\"><text>Wort</text></translation></entry>"
          "</entries></kvtml>\n";
}

// References read as the characters they name, those beyond the first 65536 included; one to
// half of a surrogate pair names no character, and the file is refused.
TEST_F(WordLists, KvtmlReferencesReadAsTheirCharacters)
{
    // Each row pairs the XML with the UTF-8 it must become. The number 128512 is hex 1F600, so the
    // decimal and the hex reference must give the same four bytes F0 9F 98 80.
    const struct {
        const char *xml, *text;
    } read[] = {
        { "it&apos;s", "it's" },
        { "&quot;&amp;&lt;&gt;", "\"&<>" },
        { "caf&#233;", "caf\xC3\xA9" },
        { "&#x1F600; &#128512;", "\xF0\x9F\x98\x80 \xF0\x9F\x98\x80" },
        { "STRA&#x1E9E;E",
            "STRA\xE1\xBA\x9E"
            "E" },
    };
    const std::string path = base / "refs.kvtml";
    for (const auto &row : read) {
        SCOPED_TRACE(row.xml);
        WriteFile(path, OneEntryKvtml(row.xml));
        const TListPreview preview = PreviewList(path);
        ASSERT_EQ(preview.Rows.size(), 1u);
        ASSERT_FALSE(preview.Rows[0].empty());
        EXPECT_EQ(preview.Rows[0][0], row.text);
    }
    // D83D and DE00 would form U+1F600 as a UTF-16 pair, but XML judges each reference alone and
    // neither names a character. The other two cases are single halves: D800 is a high one, and
    // 56320 is hex DC00, a low one.
    for (const char *xml : { "&#xD83D;&#xDE00;", "&#xD800;", "&#56320;" }) {
        SCOPED_TRACE(xml);
        WriteFile(path, OneEntryKvtml(xml));
        try {
            ImportList(dict, PreviewList(path).Request);
            ADD_FAILURE() << "no error";
        } catch (const TAppError &e) {
            // Searching backwards from position 0 can match only at the very start, so the result
            // is 0 exactly when the message begins with this text.
            EXPECT_EQ(std::string(e.what()).rfind("The file is not a kvtml file", 0), 0u)
                << e.what();
        }
        EXPECT_EQ(dict.TermList.CountTerms(), 0);
    }
}

TEST_F(WordLists, KvtmlCutShortKeepsTheDictionaryAsItWas)
{
    std::string text = ReadFile(Fixture("animals.kvtml"));
    // Everything from the entry with id 2 on is dropped, closing tags included. The file ends in
    // the middle of <entries> after some complete entries.
    WriteFile(base / "cut.kvtml", text.substr(0, text.find("<entry id=\"2\">")));
    // The request is filled in by hand because PreviewList might already stop at the damage. The
    // test is about an error that ImportList itself meets after it has begun.
    TImportRequest request;
    request.Path = base / "cut.kvtml";
    request.Format = TListFormat::Kvtml;
    // Its first entries read well: the error comes part way through the import.
    EXPECT_THROW(ImportList(dict, request), TAppError);
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
    // The pattern takes in every file, so recordings and pictures stored for the entries before
    // the cut must be gone too, not only the record file.
    EXPECT_TRUE(ListPlainFiles(dict.Folder(), "*").empty());
}

// An export named into the dictionary's own folder would stand in for its files (the record
// file, a recording): refused in every format, the folder untouched.
TEST_F(WordLists, ExportIntoTheDictionarysFolderIsRefused)
{
    dict.TermList.InsertTerm(Entry("gato", "cat"), 1);
    // Saved first, so that there is a real record file for the export to threaten and its bytes
    // can be compared afterwards.
    SaveDataFile(dict);
    const std::string record = JoinPath(dict.Folder(), "DicT.Dat");
    const std::string before = ReadFile(record);
    for (TExportFormat format : { TExportFormat::Csv, TExportFormat::Tsv, TExportFormat::Kvtml }) {
        // Two different dangers: the first path would overwrite the record file itself, while the
        // second is a new name that only adds a file to the folder. Both must be refused whichever
        // format is asked for.
        EXPECT_THROW(ExportList(dict, record, format), TAppError);
        EXPECT_THROW(ExportList(dict, JoinPath(dict.Folder(), "list.csv"), format), TAppError);
    }
    EXPECT_EQ(ReadFile(record), before);
    EXPECT_EQ(ListPlainFiles(dict.Folder(), "*"), std::vector<std::string> { "DicT.Dat" });
}

// An export over an older list replaces it the one safe way, whatever the format: a failing
// step keeps the old list byte for byte and leaves no temporary file beside it.
TEST_F(WordLists, FailedExportKeepsTheOldList)
{
    dict.TermList.InsertTerm(Entry("gato", "cat"), 1);
    // The list gets a folder to itself, so that the listing at the end shows nothing but what the
    // export left there.
    const std::string folder = base / "lists";
    std::filesystem::create_directories(folder);
    const std::string out = JoinPath(folder, "list.out");
    for (TExportFormat format : { TExportFormat::Csv, TExportFormat::Tsv, TExportFormat::Kvtml }) {
        for (TReplaceStep failing : { TReplaceStep::Write, TReplaceStep::Sync, TReplaceStep::Rename,
                 TReplaceStep::FolderSync }) {
            SCOPED_TRACE(static_cast<int>(format) * 10 + static_cast<int>(failing));
            // Written anew in each round, so that one round's result cannot hide what the next one
            // does.
            WriteFile(out, "the old list");
            // The function is asked before each step of the replacement: 0 lets the step go on,
            // and EIO makes it fail as a disk error would. It stays in force until it is replaced,
            // so it is cleared straight after the export and before anything else is written.
            SetReplaceSeam(
                { [failing](TReplaceStep step) { return step == failing ? EIO : 0; }, nullptr });
            EXPECT_THROW(ExportList(dict, out, format), TAppError);
            SetReplaceSeam({});
            // This must hold for FolderSync as well, the last step in the list, so a failure that
            // late also has to end with the old content in place.
            EXPECT_EQ(ReadFile(out), "the old list");
            EXPECT_EQ(ListPlainFiles(folder, "*"), std::vector<std::string> { "list.out" });
        }
    }
}

TEST_F(WordLists, KvtmlRoundTripGivesTheSameEntries)
{
    ImportList(dict, PreviewList(Fixture("animals.kvtml")).Request);
    // Taken before FreeAllTerms below empties the list that these entries come from.
    std::vector<TTermEntry> before = Entries(dict);
    const std::string out = base / "out.kvtml";
    TExportResult result = ExportList(dict, out, ExportFormatFor(out));
    EXPECT_EQ(result.Entries, 3);
    EXPECT_EQ(result.MediaCopied, 3);
    EXPECT_NE(result.Text(out).find("copied to " + ExportMediaFolder(out)), std::string::npos);
    // Kept because dict.Folder() names the new folder once "Again" is open, while the old media
    // files are still needed for the comparison.
    const std::string folder = dict.Folder();
    dict.TermList.FreeAllTerms();
    base.OpenDict("Again");
    TImportSummary summary = ImportList(dict, PreviewList(out).Request);
    EXPECT_EQ(summary.Imported, 3);
    std::vector<TTermEntry> after = Entries(dict);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].Term, before[i].Term);
        EXPECT_EQ(after[i].Meaning, before[i].Meaning);
        // Pointers to members let one check serve the recording and the picture. The files are
        // compared by content, since the second dictionary numbers its media itself and the names
        // need not agree.
        for (auto field : { &TTermEntry::WavFile, &TTermEntry::BmpFile }) {
            ASSERT_EQ((after[i].*field).Empty(), (before[i].*field).Empty());
            if (!(after[i].*field).Empty()) {
                EXPECT_EQ(ReadFile(JoinPath(dict.Folder(), (after[i].*field).Str())),
                    ReadFile(JoinPath(folder, (before[i].*field).Str())));
            }
        }
    }
}

// Texts XML has to escape or that take two UTF-16 units read back as they were, and a list
// larger than the block an export writes at a time comes back whole.
TEST_F(WordLists, KvtmlExportReadsBackEveryText)
{
    // The terms below hold characters that code page 1252 lacks, such as U+1F600. The dictionary
    // is set to UTF-8 first so that their bytes are taken as UTF-8 by the export.
    dict.Properties.Encoding = TTextEncoding::Utf8;
    // The pairs cover the five characters with special meaning, a text that already looks escaped,
    // the "]]>" mark, blanks at both ends, a tab and a line break, control-like characters that
    // XML allows, and a term whose meaning is empty.
    const std::vector<std::pair<std::string, std::string>> tricky = { { "&<>\"'", "a\tb" },
        { "&amp; ]]>", "  lead and trail  " }, { "line\nbreak", "\xf0\x9f\x98\x80 grin" },
        { "\xc2\x80\x7f", "caf\xc3\xa9 \xe2\x82\xac" }, { "\xef\xbf\xbd", "" } };
    std::map<std::string, std::string> wanted;
    std::int32_t no = 0;
    for (const auto &[term, meaning] : tricky) {
        dict.TermList.InsertTerm(Entry(term, meaning), ++no);
        wanted[term] = meaning;
    }
    // The meanings alone come to at least 3000 times 150, or 450,000 bytes. The tags around each
    // entry take the file past the 524,288 that the size check below asks for.
    for (int i = 0; i < 3000; ++i) {
        const std::string term = "word " + std::to_string(i);
        const std::string meaning = std::string(150, 'm') + " & " + std::to_string(i);
        dict.TermList.InsertTerm(Entry(term, meaning), ++no);
        wanted[term] = meaning;
    }
    const std::string out = base / "tricky.kvtml";
    EXPECT_EQ(ExportList(dict, out, TExportFormat::Kvtml).Entries, no);
    ASSERT_GT(std::filesystem::file_size(out), 512u * 1024);
    dict.Properties.Encoding = TTextEncoding::CodePage;
    TKvtmlReader reader(out);
    // A map makes the comparison independent of the order in the file. That works only because all
    // terms differ: a repeated one would overwrite its earlier meaning and hide a lost entry.
    std::map<std::string, std::string> read;
    TKvtmlRow row;
    while (reader.Next(row))
        read[row.Text[0]] = row.Text[1];
    EXPECT_EQ(read, wanted);
}

// A character XML cannot hold stops the export after much of the list was written: the older
// list stays, and nothing is left beside it.
TEST_F(WordLists, KvtmlExportOfAControlCharacterKeepsTheOldList)
{
    std::int32_t no = 0;
    for (int i = 0; i < 3000; ++i)
        dict.TermList.InsertTerm(Entry("word " + std::to_string(i), std::string(150, 'm')), ++no);
    // The character U+0001 has no form in XML 1.0, not even as a reference. The entry is put in
    // last, behind about 450,000 bytes of meanings, so the failure comes when much of the new list
    // is already out.
    dict.TermList.InsertTerm(Entry("zz\x01", "bell"), ++no);
    const std::string folder = base / "lists";
    std::filesystem::create_directories(folder);
    const std::string out = JoinPath(folder, "list.kvtml");
    WriteFile(out, "the old list");
    EXPECT_THROW(ExportList(dict, out, TExportFormat::Kvtml), TAppError);
    EXPECT_EQ(ReadFile(out), "the old list");
    EXPECT_EQ(ListPlainFiles(folder, "*"), std::vector<std::string> { "list.kvtml" });
}

// The terms' identifier carries the dictionary's language when it has one; "en" is only a guess.
// KWordQuiz and Parley show the identifiers' names: they are the dictionary's two languages, each
// in its own words, with their locales; the title is the dictionary's name.
TEST_F(WordLists, KvtmlExportNamesTheDictionarysLanguages)
{
    // ICU's default locale belongs to the whole process, so the machine's own is remembered here
    // and put back at the end for the tests that follow.
    const std::string desktop = uloc_getDefault();
    UErrorCode status = U_ZERO_ERROR;
    // French appears in no case's settings. When the name "Français" turns up for a dictionary
    // without a meaning language, it can only have come from this default locale.
    uloc_setDefault("fr_FR", &status);
    dict.TermList.InsertTerm(Entry("Tee", "tea"), 1);
    struct TCase {
        const char *term, *meaning;
        TKvtmlLanguage first, second;
    };
    // The two empty settings behave differently: without a meaning language the export uses the
    // user's locale, but without a term language it writes the plain name "Term" and no locale.
    const TCase cases[] = {
        { "de", "en", { "0", "Deutsch", "de" }, { "1", "English", "en" } },
        { "ru", "pt-BR", { "0", "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9", "ru" },
            { "1", "Portugu\xC3\xAAs (Brasil)", "pt-BR" } },
        { "de", "", { "0", "Deutsch", "de" },
            { "1",
                "Fran\xC3\xA7"
                "ais",
                "fr" } },
        { "", "en", { "0", "Term", "" }, { "1", "English", "en" } },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.term) + " / " + c.meaning);
        // Starting from a copy of the current properties changes only the two languages and leaves
        // the rest, such as the encoding, as it was. Each case sets both, so nothing is carried
        // over from the one before.
        TDictProperties properties = dict.Properties;
        properties.Language = c.term;
        properties.MeaningLanguage = c.meaning;
        SetDictProperties(dict, properties);
        const std::string out = base / "lang.kvtml";
        ExportList(dict, out, TExportFormat::Kvtml);
        const std::vector<TKvtmlLanguage> read = KvtmlLanguages(out);
        ASSERT_EQ(read.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const TKvtmlLanguage &want = i == 0 ? c.first : c.second;
            EXPECT_EQ(read[i].Id, want.Id);
            EXPECT_EQ(read[i].Name, want.Name);
            EXPECT_EQ(read[i].Locale, want.Locale);
        }
        EXPECT_NE(ReadFile(out).find("<title>Words</title>"), std::string::npos);
        EXPECT_EQ(PreviewList(out).Rows.front(), (std::vector<std::string> { "Tee", "tea" }));
    }
    uloc_setDefault(desktop.c_str(), &status);
}

// A list in another script meets a code-page dictionary: the first row only the code page refuses
// brings the offer, once, before anything is stored; taken, the whole list goes in as UTF-8.
TEST_F(WordLists, ImportOffersUtf8OnceForTextTheCodePageCannotHold)
{
    const std::string list = base / "ru.csv";
    WriteFile(list,
        "term,meaning\ntea,Tee\n\xD0\xBA\xD0\xBE\xD1\x82,cat\n\xD0\xB4\xD0\xBE\xD0\xBC,house\n");
    // The order matters, since both rounds use the same dictionary. The declined round stores
    // "tea", so in the second round that row is a duplicate and only the two Russian rows are new.
    for (bool take : { false, true }) {
        SCOPED_TRACE(take ? "switched" : "declined");
        std::vector<std::string> asked;
        // The callback's answer tells ImportList whether to go on in UTF-8. It has to switch the
        // dictionary itself before it returns true; returning false leaves the rows to be refused
        // and counted.
        TImportSummary summary = ImportList(
            dict, PreviewList(list).Request, nullptr, [&](const TCodePageError &refusal) {
                asked.push_back(refusal.what());
                if (take)
                    SwitchOpenDictionaryToUtf8(dict);
                return take;
            });
        // Two rows cannot be held, yet the question comes once in either round, so an answer of no
        // counts for the rest of the list.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].rfind("Line 3: ", 0), 0u) << asked[0];
        EXPECT_NE(asked[0].find("U+043A"), std::string::npos) << asked[0];
        if (!take) {
            EXPECT_EQ(summary.Imported, 1);
            EXPECT_EQ(summary.CannotHold, 2);
            EXPECT_EQ(dict.Properties.Encoding, TTextEncoding::CodePage);
            continue;
        }
        // The row taken in the first round is in the dictionary once, the others with it.
        EXPECT_EQ(summary.Imported, 2);
        EXPECT_EQ(summary.DuplicateTerms, 1);
        EXPECT_EQ(summary.CannotHold, 0);
        EXPECT_TRUE(summary.SwitchedToUtf8);
        EXPECT_NE(summary.Text().find("The dictionary was switched to UTF-8."), std::string::npos);
        // Read back from the folder, so the switch has been saved and not only made in the open
        // dictionary.
        EXPECT_EQ(ReadDictProperties(dict.Folder()).Encoding, TTextEncoding::Utf8);
        std::vector<TStoredRecord> records = ReadRecords(JoinPath(dict.Folder(), "DicT.Dat"));
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].Term, "tea");
        EXPECT_EQ(records[1].Term, "\xD0\xBA\xD0\xBE\xD1\x82");
    }
}

// One sample list with the number of records it must give and one record to look for.
struct TCommandCase {
    const char *file;
    int imported;
    const char *term;
    const char *meaning; // in the record file (code page 1252)
};
void PrintTo(const TCommandCase &row, std::ostream *os) { *os << row.file; }
class CommandLineImport : public WordLists, public ::testing::WithParamInterface<TCommandCase> { };
TEST_P(CommandLineImport, FixtureBecomesRecords)
{
    const TCommandCase &c = GetParam();
    // This runs the program itself as a separate process. It shares only the base folder with the
    // test, so the result has to be read back from the record file.
    TRun run = RunProgram({ "--import", QString::fromStdString(Fixture(c.file)), "--dictionary",
                              "Imported", "--base-dir", QString::fromStdString(base.Path()) },
        "/");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Imported: " + std::to_string(c.imported)), std::string::npos)
        << run.out;
    std::vector<TStoredRecord> records = ReadRecords(base / "Imported/DicT.Dat");
    EXPECT_EQ(records.size(), static_cast<std::size_t>(c.imported));
    // The records are searched instead of compared by position, because the stored order is not
    // that of the list.
    bool found = false;
    for (const TStoredRecord &r : records)
        found = found || (r.Term == c.term && r.Meaning == c.meaning);
    EXPECT_TRUE(found) << c.term;
}
INSTANTIATE_TEST_SUITE_P(Fixtures, CommandLineImport,
    ::testing::Values(TCommandCase { "quoted.csv", 4, "cat", "a small, furry animal" },
        TCommandCase { "cp1252.csv", 8, "gar\xE7on", "Kellner im Caf\xE9" },
        TCommandCase { "words.tsv", 3, "house", "Haus" },
        TCommandCase { "anki.txt", 3, "hello", "a greeting said on meeting" },
        TCommandCase { "animals.kvtml", 3, "dog", "Hund & Co" },
        TCommandCase { "old.kvtml", 1, "cat", "Katze" },
        TCommandCase { "kvoctrain.kvtml", 3, "B\xE4r", "bear" },
        TCommandCase { "kwordquiz.csv", 3, "cat", "Katze" }));

// One faulty command line. An argument that begins with "fixture:" stands for the full path of
// that sample file, and the message is a piece that must appear in what the program writes to
// standard error.
struct TCommandError {
    std::vector<const char *> arguments;
    int status;
    const char *message;
};
// --schedule and --due read the review log of the dictionary, without a window.
TEST_F(WordLists, ScheduleAndDuePrintTheReviewState)
{
    // Each entry stands for one state: "apple" was answered well once, "zebra" was known and then
    // forgotten, "owl" has its answer far in the future, and "moon" was never answered.
    dict.TermList.InsertTerm(Entry("apple", "a fruit"), 1);
    dict.TermList.InsertTerm(Entry("moon", "b night light"), 2);
    dict.TermList.InsertTerm(Entry("zebra", "c striped horse"), 3);
    dict.TermList.InsertTerm(Entry("owl", "d bird"), 4);
    SaveDataFile(dict);
    const auto at = [](const char *text) { return *ParseDateTimeText(text); };
    // The log is built with the program's own line writers, so it follows the real format. The
    // answers are encoded as the dictionary's terms are, since a term in the log has to match the
    // one in the dictionary.
    WriteFile(base / "Words/History.txt",
        HistoryLogHeader() + ReviewStartLine(at("2020-01-10T11:00:00Z"))
            + AnswerLine({ "apple", at("2020-01-10T12:00:00Z"), TGrade::Good, 1, true },
                dict.Properties.Encoding)
            + AnswerLine({ "zebra", at("2020-01-10T12:00:00Z"), TGrade::Good, 1, true },
                dict.Properties.Encoding)
            + AnswerLine({ "zebra", at("2020-01-20T12:00:00Z"), TGrade::Again, 1, false },
                dict.Properties.Encoding)
            + AnswerLine({ "owl", at("2090-01-10T12:00:00Z"), TGrade::Hard, 2, false },
                dict.Properties.Encoding));
    const std::string before = ReadFile(base / "Words/History.txt");
    const QStringList words { "--dictionary", "Words", "--base-dir",
        QString::fromStdString(base.Path()) };

    TRun run = RunProgram(QStringList { "--schedule" } + words, "/");
    ASSERT_EQ(run.status, 0) << run.err;
    // The due days of "zebra" and "owl" and the memory figures of "zebra" are computed here by the
    // library from the same log. The check is then that the program prints what the library finds,
    // in the right columns.
    const TDictHistory h = LoadHistory(base / "Words", dict.Properties.Encoding);
    const TReviewState &zebra = h.Reviews.at("zebra");
    char numbers[64];
    std::snprintf(
        numbers, sizeof numbers, "%.4f\t%.4f", zebra.Memory.Stability, zebra.Memory.Difficulty);
    // An entry without answers still gets a full row: its due day and last review are empty but
    // their tabs remain, so each row keeps its eight columns.
    EXPECT_EQ(run.out,
        "term\tstate\tdue\tstability\tdifficulty\treps\tlapses\tlast_review\n"
        "apple\treview\t2020-01-12\t2.3065\t2.1181\t1\t0\t2020-01-10\n"
        "moon\tnew\t\t0.0000\t0.0000\t0\t0\t\n"
        "zebra\trelearning\t"
            + DayText(zebra.DueDay) + "\t" + numbers + "\t2\t1\t2020-01-20\n" + "owl\treview\t"
            + DayText(h.Reviews.at("owl").DueDay) + "\t1.2931\t5.1122\t1\t0\t2090-01-10\n");

    run = RunProgram(QStringList { "--due" } + words, "/");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2\n") << "apple and zebra; not the new moon, not the owl of 2090";
    EXPECT_EQ(ReadFile(base / "Words/History.txt"), before) << "read only";

    run = RunProgram(
        { "--due", "--dictionary", "Nothing", "--base-dir", QString::fromStdString(base.Path()) },
        "/");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("There is no dictionary"), std::string::npos) << run.err;
    // The arguments are refused for naming both commands, whether or not such a dictionary exists.
    run = RunProgram({ "--due", "--schedule", "--dictionary", "Words" }, "/");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("only one of"), std::string::npos) << run.err;
}

void PrintTo(const TCommandError &row, std::ostream *os)
{
    // Joins the arguments with blanks, with none before the first, so a failing case shows up as
    // the command line it ran.
    for (const char *argument : row.arguments)
        *os << (argument == row.arguments.front() ? "" : " ") << argument;
}
class CommandLineErrors : public WordLists, public ::testing::WithParamInterface<TCommandError> { };
TEST_P(CommandLineErrors, SayWhyOnStandardError)
{
    QStringList arguments;
    // The marker "fixture:" has 8 characters, so a + 8 is the file name behind it. Arguments
    // without the marker go through unchanged.
    for (const char *a : GetParam().arguments)
        arguments << (std::string(a).rfind("fixture:", 0) == 0
                ? QString::fromStdString(Fixture(a + 8))
                : QString(a));
    // Added to every case, so that a command that wrongly succeeds writes to the temporary folder
    // and not to the user's dictionaries.
    arguments << "--base-dir" << QString::fromStdString(base.Path());
    TRun run = RunProgram(arguments, base.Path());
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    // A failing command must leave standard output empty, so that a script reading it never takes
    // an error message for a result.
    EXPECT_TRUE(run.out.empty()) << run.out;
}
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineErrors,
    ::testing::Values(TCommandError { { "--import", "fixture:notxml.kvtml", "--dictionary", "X" },
                          1, "not a kvtml file" },
        TCommandError {
            { "--import", "fixture:binary.bin", "--dictionary", "X" }, 1, "not a text file" },
        TCommandError {
            { "--import", "fixture:empty.csv", "--dictionary", "X" }, 1, "The file is empty" },
        TCommandError { { "--import", "fixture:words.tsv", "--dictionary", "my words" }, 1,
            "Wrong file name!!!" },
        TCommandError { { "--import", "fixture:words.tsv" }, 1, "--dictionary NAME is missing" },
        TCommandError {
            { "--export", "out.csv", "--dictionary", "Nothing" }, 1, "There is no dictionary" },
        TCommandError { { "--export", "out.csv", "--dictionary", "Words", "--format", "anki" }, 1,
            "unknown export format 'anki'" },
        TCommandError { { "--import", "a.csv", "--export", "b.csv", "--dictionary", "Words" }, 1,
            "cannot be used together" },
        TCommandError {
            { "--import", "fixture:words.tsv", "--dictionary", "Words", "--duplicates", "maybe" },
            1, "--duplicates takes skip or update" },
        TCommandError {
            { "--dictionary", "Words" }, 1, "--dictionary goes with --import or --export" },
        TCommandError { { "--import", "fixture:three.kvtml", "--dictionary", "X", "--term-language",
                            "Klingon" },
            1, "The list has no language \"Klingon\"; it has English (en), Deutsch (de), Fran" },
        TCommandError {
            { "--import", "fixture:words.tsv", "--dictionary", "X", "--meaning-language", "en" }, 1,
            "--term-language and --meaning-language go with a kvtml list" },
        TCommandError { { "--export", "out.csv", "--dictionary", "Words", "--term-language", "en" },
            1, "--term-language goes with --import" },
        TCommandError {
            { "--import", "fixture:words.tsv", "--dictionary", "X", "--header", "maybe" }, 1,
            "--header takes yes, no or auto" },
        TCommandError { { "--export", "out.csv", "--dictionary", "Words", "--header", "yes" }, 1,
            "--header goes with --import" }));

// --term-language and --meaning-language pick two of a kvtml list's languages, by name or locale.
TEST_F(WordLists, CommandLineChoosesTheKvtmlLanguages)
{
    // The terms are chosen by locale ("fr") and the meanings by name in another case ("english"),
    // so both ways of naming a language are tried in one run, with the columns in reverse order.
    TRun run
        = RunProgram({ "--import", QString::fromStdString(Fixture("three.kvtml")), "--dictionary",
                         "Colours", "--term-language", "fr", "--meaning-language", "english",
                         "--base-dir", QString::fromStdString(base.Path()) },
            "/");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Languages left out: Deutsch."), std::string::npos) << run.out;
    std::vector<TStoredRecord> records = ReadRecords(base / "Colours/DicT.Dat");
    ASSERT_EQ(records.size(), 3u);
    bool found = false;
    for (const TStoredRecord &r : records)
        found = found || (r.Term == "rouge" && r.Meaning == "red");
    EXPECT_TRUE(found);
}

// --header says whether the first row names the columns, whatever it looks like.
TEST_F(WordLists, CommandLineHeaderChoice)
{
    WriteFile(base / "plain.csv", "word,Wort\ncat,Katze\n");
    WriteFile(base / "named.csv", "English,German\ncat,Katze\n");
    struct TCase {
        const char *file, *header;
        std::size_t records;
    };
    // In "auto" the row "word,Wort" is taken for headings and leaves 1 record, while
    // "English,German" is taken for data and gives 2. The "no" and "yes" cases turn each of these
    // decisions round.
    for (const TCase &c : { TCase { "plain.csv", "auto", 1 }, TCase { "plain.csv", "no", 2 },
             TCase { "named.csv", "auto", 2 }, TCase { "named.csv", "yes", 1 } }) {
        SCOPED_TRACE(std::string(c.file) + " " + c.header);
        // The choice and the count make a new name for each case, such as "Hauto1" and "Hno2".
        // Each import then starts empty, and the number of records is its own.
        const std::string name = std::string("H") + c.header + std::to_string(c.records);
        TRun run = RunProgram({ "--import", QString::fromStdString(base / c.file), "--dictionary",
                                  QString::fromStdString(name), "--header", c.header, "--base-dir",
                                  QString::fromStdString(base.Path()) },
            "/");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadRecords(base / (name + "/DicT.Dat")).size(), c.records);
    }
}

// A list whose every row is refused fails; a list without rows imports nothing and succeeds.
TEST_F(WordLists, CommandLineImportFailsWhenEveryRowIsRefused)
{
    struct TCase {
        const char *text;
        int status;
    };
    // In the first text both rows lack a term, so nothing can come in and the status is 1. The
    // second has no rows to refuse. The third has one refused and one good row, and a single good
    // row is enough for success.
    for (const TCase &c : { TCase { "term,meaning\n,one\n,two\n", 1 },
             TCase { "term,meaning\n", 0 }, TCase { "term,meaning\n,one\ncat,Katze\n", 0 } }) {
        const std::string file = base / "list.csv";
        WriteFile(file, c.text);
        TRun run = RunProgram({ "--import", QString::fromStdString(file), "--dictionary", "Words",
                                  "--base-dir", QString::fromStdString(base.Path()) },
            "/");
        EXPECT_EQ(run.status, c.status) << c.text << run.err;
        // The summary is printed either way, but to standard output on success and to standard
        // error on failure. The other stream must be empty.
        const std::string &summary = c.status == 0 ? run.out : run.err;
        EXPECT_NE(summary.find("Imported: "), std::string::npos) << c.text << run.out << run.err;
        EXPECT_TRUE((c.status == 0 ? run.err : run.out).empty()) << c.text;
        // Removes what this run stored, so that the next case begins with a new dictionary.
        std::filesystem::remove_all(base / "Words");
    }
}

// An export whose entries name media the dictionary lacks is no success: the list is written
// without them, and the command says so on standard error with status 1.
TEST_F(WordLists, CommandLineExportWithMissingMediaFails)
{
    // The entry names "3.wav" although no such file was ever put in the folder, which is all it
    // takes to make the medium missing.
    dict.TermList.InsertTerm(Entry("gato", "cat", "3.wav", ""), 1);
    SaveDataFile(dict);
    const std::string out = base / "out.csv";
    TRun run = RunProgram({ "--export", QString::fromStdString(out), "--dictionary", "Words",
                              "--base-dir", QString::fromStdString(base.Path()) },
        "/");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("not in the dictionary's folder"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    // Both fields behind the meaning are empty: the missing recording is left out of the row, and
    // the entry has no picture. The row itself is still written.
    EXPECT_NE(ReadFile(out).find("gato,cat,,"), std::string::npos);
}

// A pipe named as the list is refused at once, not waited on for ever.
TEST_F(WordLists, CommandLineRefusesAPipeAsTheList)
{
    for (const char *name : { "list.csv", "list.kvtml" }) {
        const std::string pipe = base / name;
        // Nobody opens the other end of the pipe, so a plain open for reading would block. The
        // kind of file has to be checked before the open, by the text reader and the kvtml reader
        // alike.
        ASSERT_TRUE(MakeFifo(pipe));
        TRun run = RunProgram({ "--import", QString::fromStdString(pipe), "--dictionary", "Words",
                                  "--base-dir", QString::fromStdString(base.Path()) },
            "/");
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_NE(run.err.find("\"" + pipe + "\": it is not a plain file"), std::string::npos)
            << run.err;
    }
}

TEST_F(WordLists, CommandLineWaitsForNoWindowButRefusesAHeldFolder)
{
    // This process holds the lock while the program runs, just as an open window would. The object
    // has to live until after RunProgram returns.
    TBaseLock window;
    window.Take(base.Path());
    TRun run
        = RunProgram({ "--import", QString::fromStdString(Fixture("words.tsv")), "--dictionary",
                         "Words", "--base-dir", QString::fromStdString(base.Path()) },
            "/");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(
        run.err.find("Another copy of Vocabrix is already using the folder"), std::string::npos)
        << run.err;
    EXPECT_FALSE(FileExists(base / "Words/DicT.Dat"));
}

TEST_F(WordLists, CommandLineExportThenImportRoundTrips)
{
    // The first entry is hard on each format: its accented letter has to pass from code page 1252
    // through the file and back, and its meaning holds both the comma and the quotes that
    // delimited text uses itself.
    dict.TermList.InsertTerm(Entry("caf\xE9", "Kaffee, \"stark\""), 1);
    dict.TermList.InsertTerm(Entry("tea", "Tee"), 2);
    SaveDataFile(dict);
    for (const char *format : { "csv", "tsv", "kvtml" }) {
        // The names end in ".out", as in "list.csv.out", so the ending does not give the format
        // away. It is --format that must decide, in both directions.
        const std::string out = base / (std::string("list.") + format + ".out");
        TRun run = RunProgram(
            { "--export", QString::fromStdString(out), "--dictionary", "Words", "--format", format,
                "--base-dir", QString::fromStdString(base.Path()) },
            base.Path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("Exported 2 entries"), std::string::npos);
        // Each format gets its own dictionary, "Backcsv" and so on. In a shared one the entries of
        // the second format would only be duplicates of the first.
        const std::string name = std::string("Back") + format;
        run = RunProgram(
            { "--import", QString::fromStdString(out), "--dictionary", QString::fromStdString(name),
                "--format", format, "--base-dir", QString::fromStdString(base.Path()) },
            base.Path());
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<TStoredRecord> back = ReadRecords(base / (name + "/DicT.Dat"));
        ASSERT_EQ(back.size(), 2u) << format;
        EXPECT_EQ(back[0].Term, "caf\xE9");
        EXPECT_EQ(back[0].Meaning, "Kaffee, \"stark\"");
        EXPECT_EQ(back[1].Term, "tea");
    }
}

// A new dictionary made by the command line takes a list in any script: it is made in UTF-8.
TEST_F(WordLists, CommandLineMakesANewDictionaryInUtf8WhenTheListNeedsIt)
{
    const std::string list = base / "el.csv";
    WriteFile(list, "\xCE\xBD\xCE\xB5\xCF\x81\xCF\x8C,water\nsol,sun\n");
    TRun run = RunProgram({ "--import", QString::fromStdString(list), "--dictionary", "Greek",
                              "--base-dir", QString::fromStdString(base.Path()) },
        base.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Imported: 2 entries."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("switched to UTF-8"), std::string::npos) << run.out;
    EXPECT_EQ(ReadDictProperties(base / "Greek").Encoding, TTextEncoding::Utf8);
    std::vector<TStoredRecord> records = ReadRecords(base / "Greek/DicT.Dat");
    ASSERT_EQ(records.size(), 2u);
    // The Greek row came first in the list and is stored second: the records are kept in the order
    // of their terms, with the Latin "sol" before it.
    EXPECT_EQ(records[1].Term, "\xCE\xBD\xCE\xB5\xCF\x81\xCF\x8C");
    // A dictionary that already holds entries is not switched without asking.
    dict.TermList.InsertTerm(Entry("tea", "Tee"), 1);
    SaveDataFile(dict);
    WriteFile(list, "\xD0\xBA\xD0\xBE\xD1\x82,cat\n");
    run = RunProgram({ "--import", QString::fromStdString(list), "--dictionary", "Words",
                         "--base-dir", QString::fromStdString(base.Path()) },
        base.Path());
    ASSERT_EQ(run.status, 1) << run.out; // its one row refused
    EXPECT_NE(run.err.find("text the dictionary cannot hold 1"), std::string::npos) << run.err;
    // The refused import must not leave a settings file behind either, so the dictionary keeps its
    // old encoding on disk.
    EXPECT_FALSE(HasDictProperties(base / "Words"));
}

// File|Import... and File|Export... in the main window.
class ImportMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCodePage(1252);
        session.Messages = &messages;
        CreateWindows(session);
        window = MainThing;
        // The menu commands create dictionaries below this folder, so it is pointed at the
        // temporary base before any test starts one.
        base.session.AppDir = base.Path();
    }
    void TearDown() override
    {
        window = nullptr;
        // A test may have answered with messages of its own, gone by now.
        session.Messages = &messages;
        DestroyWindows();
        ResetCodePage();
    }
    // The two references below are bound to parts of this object. Members are set up in the order
    // they are declared, so it has to stay above them.
    TTempBase base;
    TDictionary &dict = base.session.Dictionary;
    TScriptedMessages messages;
    TSession &session = base.session;
    TMainThing *window = nullptr;
};

TEST_F(ImportMenu, PreviewThenNewDictionaryThenSummary)
{
    messages.QueueFile(Fixture("words.tsv"));
    std::string format, delimiter;
    int rows = 0;
    // Returns a shared flag that turns true once the dialog has come and been answered. It is read
    // after the menu command returns, so a dialog that never appeared makes the test fail.
    auto previewed = AnswerNextDialog<TImportDialog>([&](TImportDialog *d) {
        format = d->findChild<QLabel *>("FormatLabel")->text().toStdString();
        delimiter = d->findChild<QComboBox *>("DelimiterBox")->currentText().toStdString();
        rows = d->findChild<QTableWidget *>("PreviewTable")->rowCount();
        ExpectCaptionsFit(d);
        d->findChild<QRadioButton *>("UpdateDuplicates")->setChecked(true);
        d->findChild<QPushButton *>("ImportButton")->click();
    });
    auto named = AnswerNextDialog<TSavingNameForm>([](TSavingNameForm *d) {
        d->findChild<QLineEdit *>("Edit1")->setText("Imported");
        d->findChild<QPushButton *>("Button1")->click();
    });
    int hooked = 0;
    QObject::connect(window, &TMainThing::WordListImported,
        [&](const TImportSummary &s) { hooked = s.Imported; });
    // An old text is put in the status line on purpose. Only then does the later check show that
    // the import replaced it.
    window->StatusPanel0()->setText("You got 5/5"); // the last test's score
    window->findChild<QAction *>("ImportAction")->trigger();
    EXPECT_TRUE(*previewed);
    EXPECT_TRUE(*named);
    EXPECT_EQ(window->StatusPanel0()->text().toStdString(), "Okay. Whadd'ye want to do next?");
    EXPECT_EQ(format, "Delimited text");
    EXPECT_EQ(delimiter, "Tab");
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(dict.DictName, "Imported");
    ASSERT_EQ(messages.MessagesShown().size(), 1u);
    EXPECT_NE(messages.MessagesShown()[0].find("Imported: 3 entries."), std::string::npos);
    EXPECT_NE(messages.MessagesShown()[0].find("Meaning updated: 1 entry."), std::string::npos);
    EXPECT_EQ(hooked, 3);
    EXPECT_EQ(window->StatusPanel1()->text().toStdString(), "Dictionary : 3 terms");
    std::vector<TStoredRecord> records = ReadRecords(base / "Imported/DicT.Dat");
    ASSERT_EQ(records.size(), 3u);
    TTermEntry house = Find(dict, "house");
    // The list holds "house" twice. The command line test, which skips duplicates, keeps "Haus";
    // here UpdateDuplicates was chosen, so the later meaning replaces it and is the one counted as
    // updated.
    EXPECT_EQ(house.Meaning.Str(), "Geb\xE4ude");
}

// Each sample list through the menu into the open dictionary, the columns as the user picks them.
TEST_F(ImportMenu, EveryFormatThroughThePreview)
{
    const struct {
        const char *file;
        const char *format;
        bool swap;
        const char *term, *meaning;
    } cases[] = {
        { "quoted.csv", "Delimited text", false, "cat", "a small, furry animal" },
        { "cp1252.csv", "Delimited text", true, "Kaffee mit Milch", "caf\xE9" },
        { "anki.txt", "Anki notes in plain text", false, "hello", "a greeting said on meeting" },
        { "animals.kvtml", "kvtml 2 (KWordQuiz, Parley)", true, "Katze", "cat" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // The distance of c from the start of the array is its index, which gives "Open0" to
        // "Open3". This needs c to be a reference to the element, not a copy.
        base.OpenDict(std::string("Open") + std::to_string(&c - cases));
        messages.QueueFile(Fixture(c.file));
        std::string format;
        auto previewed = AnswerNextDialog<TImportDialog>([&](TImportDialog *d) {
            format = d->findChild<QLabel *>("FormatLabel")->text().toStdString();
            if (c.swap) {
                auto *term = d->findChild<QComboBox *>("TermColumnBox");
                auto *meaning = d->findChild<QComboBox *>("MeaningColumnBox");
                // The term's column is remembered first, because the next line overwrites it and
                // the meaning box needs it for the exchange.
                const int t = term->currentIndex();
                term->setCurrentIndex(meaning->currentIndex());
                meaning->setCurrentIndex(t);
            }
            d->findChild<QPushButton *>("ImportButton")->click();
        });
        window->ImportClick();
        EXPECT_TRUE(*previewed);
        EXPECT_EQ(format, c.format);
        TTermEntry e = Find(dict, c.term);
        EXPECT_EQ(e.Meaning.Str(), c.meaning);
        std::vector<TStoredRecord> records = ReadRecords(JoinPath(dict.Folder(), "DicT.Dat"));
        // The list in memory and the record file must agree in number, so the import saved all it
        // had added.
        EXPECT_EQ(records.size(), static_cast<std::size_t>(dict.TermList.CountTerms()));
        dict.TermList.FreeAllTerms();
    }
}

// The preview of a list in three languages offers all three for the terms and the meanings.
TEST_F(ImportMenu, ThePreviewChoosesTwoOfThreeLanguages)
{
    base.OpenDict("Open");
    messages.QueueFile(Fixture("three.kvtml"));
    int offered = 0;
    auto previewed = AnswerNextDialog<TImportDialog>([&](TImportDialog *d) {
        auto *term = d->findChild<QComboBox *>("TermColumnBox");
        auto *meaning = d->findChild<QComboBox *>("MeaningColumnBox");
        offered = term->count();
        // French becomes the term and German the meaning, so this time English, which would be the
        // term by default, is the language left out.
        term->setCurrentIndex(2);
        meaning->setCurrentIndex(1);
        d->findChild<QPushButton *>("ImportButton")->click();
    });
    window->ImportClick();
    EXPECT_TRUE(*previewed);
    EXPECT_EQ(offered, 3);
    // The list is UTF-8 and the dictionary uses code page 1252, so ü arrives as the single byte
    // FC.
    EXPECT_EQ(Find(dict, "vert").Meaning.Str(), "gr\xFCn");
    ASSERT_EQ(messages.MessagesShown().size(), 1u);
    EXPECT_NE(messages.MessagesShown()[0].find("Languages left out: English."), std::string::npos)
        << messages.MessagesShown()[0];
}

TEST_F(ImportMenu, ChangingTheCodePageReadsTheRowsAgain)
{
    base.OpenDict("Open");
    messages.QueueFile(Fixture("cp1252.csv"));
    std::string first, again, shownEncoding;
    auto previewed = AnswerNextDialog<TImportDialog>([&](TImportDialog *d) {
        auto *table = d->findChild<QTableWidget *>("PreviewTable");
        first = table->item(0, 0)->text().toStdString();
        auto *encoding = d->findChild<QComboBox *>("EncodingBox");
        shownEncoding = encoding->currentText().toStdString();
        encoding->setCurrentText("Windows-1251 (Cyrillic)");
        // The item is fetched from the table again, not kept from before, because a change of
        // encoding may have filled the table with new items. Byte E9 is é in Windows-1252 and й in
        // Windows-1251.
        again = table->item(0, 0)->text().toStdString();
        d->findChild<QPushButton *>("CancelButton")->click();
    });
    window->ImportClick();
    EXPECT_TRUE(*previewed);
    EXPECT_EQ(shownEncoding, "Windows-1252 (Western European)");
    EXPECT_EQ(first, "caf\xC3\xA9");
    EXPECT_EQ(again, "caf\xD0\xB9");
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
    EXPECT_TRUE(messages.MessagesShown().empty());
    EXPECT_FALSE(FileExists(base / "Open/DicT.Dat"));
}

// Tab goes on to the next control, not from cell to cell of the preview.
TEST_F(ImportMenu, TabLeavesThePreviewTable)
{
    base.OpenDict("Open");
    messages.QueueFile(Fixture("words.tsv"));
    QWidget *after = nullptr, *table = nullptr, *back = nullptr;
    auto previewed = AnswerNextDialog<TImportDialog>([&](TImportDialog *d) {
        auto *preview = d->findChild<QTableWidget *>("PreviewTable");
        table = preview;
        preview->setFocus();
        preview->setCurrentCell(0, 0);
        QTest::keyClick(preview, Qt::Key_Tab);
        // The dialog is asked for its own focus widget, which it knows even when its window is not
        // the active one on the desktop.
        after = d->focusWidget();
        QTest::keyClick(after, Qt::Key_Backtab);
        back = d->focusWidget();
        d->findChild<QPushButton *>("CancelButton")->click();
    });
    window->ImportClick();
    EXPECT_TRUE(*previewed);
    // Only the addresses are compared. The dialog is closed by now, so the widgets behind them
    // must not be used.
    EXPECT_NE(after, table);
    EXPECT_EQ(back, table) << "Shift+Tab comes back to it";
}

// Bytes the program holds on the heap now (under ASan its own count, which leaves out the
// quarantine of freed blocks).
std::size_t LiveHeapBytes()
{
#ifdef VOCABRIX_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    // In glibc's figures uordblks counts the bytes in use in the ordinary heap and hblkhd those in
    // blocks mapped on their own. Large buffers go to the second kind, so a whole file read into
    // memory would be missed without it.
    return info.uordblks + info.hblkhd;
#endif
}

// A 50 MB list: the progress dialog comes up, Cancel stops the import part way and the
// dictionary stays as it was.
TEST_F(ImportMenu, LargeFileShowsProgressAndCancels)
{
    base.OpenDict("Open");
    dict.TermList.InsertTerm(Entry("tree", "Baum"), 1);
    SaveDataFile(dict);
    const std::string before = ReadFile(base / "Open/DicT.Dat");
    {
        std::ofstream big(base / "big.csv", std::ios::binary);
        // The same 1000 lines are written over and over until the file passes 50,000,000 bytes.
        // The list is long but has only 1000 different terms, so growth of the heap points to the
        // reading and not to the entries.
        std::string block;
        for (int i = 0; i < 1000; ++i)
            block += "w" + std::to_string(i) + ",some meaning of the word number "
                + std::to_string(i) + "\n";
        while (big.tellp() < 50 * 1000 * 1000)
            big << block;
    }
    messages.QueueFile(base / "big.csv");
    auto previewed = AnswerNextDialog<TImportDialog>(
        [](TImportDialog *d) { d->findChild<QPushButton *>("ImportButton")->click(); });
    int shownAt = -1;
    // Measured after the test's own large strings are in place and just before the import, so that
    // only what the import holds is counted.
    const std::size_t startBytes = LiveHeapBytes();
    std::size_t grownBy = 0;
    int cancelledAt = -1;
    auto cancelled = AnswerNextDialog<QProgressDialog>(
        [&](QProgressDialog *p) {
            shownAt = p->value();
            // Cancel a third of the way through (or after 60 s), to see the heap part way.
            auto *poll = new QTimer(p);
            // Shared and captured by value, because the timer fires after this function has
            // returned and a local clock would be gone by then.
            auto clock = std::make_shared<QElapsedTimer>();
            clock->start();
            QObject::connect(poll, &QTimer::timeout, p, [&, p, poll, clock]() {
                // Progress runs to 1000, so 333 is a third. The time limit makes the test cancel
                // and end even if the progress never gets that far.
                if (p->value() < 333 && clock->elapsed() < 60000)
                    return;
                // Stopped before the cancel, so that the function cannot run a second time and
                // overwrite the figures while the dialog closes.
                poll->stop();
                const std::size_t now = LiveHeapBytes();
                // The sizes are unsigned: if the heap had shrunk, the plain difference would wrap
                // round to a huge number, so that case counts as 0.
                grownBy = now > startBytes ? now - startBytes : 0;
                cancelledAt = p->value();
                p->cancel();
            });
            poll->start(5);
        },
        60000);
    window->ImportClick();
    EXPECT_TRUE(*previewed);
    ASSERT_TRUE(*cancelled);
    EXPECT_LT(shownAt, 1000); // not all of the file had been read
    EXPECT_LT(cancelledAt, 1000);
    EXPECT_EQ(dict.TermList.CountTerms(), 1);
    // The file is compared as well as the count, since a cancelled import must not have saved part
    // of the list.
    EXPECT_EQ(ReadFile(base / "Open/DicT.Dat"), before);
    ASSERT_EQ(messages.MessagesShown().size(), 1u);
    EXPECT_EQ(
        messages.MessagesShown()[0], "The import was cancelled; the dictionary is as it was.");
    // The file is read a block at a time, never whole: a third of the way through 50 MB the
    // heap holds little more than before.
    EXPECT_LT(grownBy, 16u * 1000 * 1000);
}

// Through the menu the offer is the one typing brings; Yes, and the list goes in as UTF-8.
TEST_F(ImportMenu, ListTheCodePageCannotHoldOffersUtf8)
{
    base.OpenDict("Open");
    const std::string list = base / "ru.tsv";
    WriteFile(list, "\xD0\xBA\xD0\xBE\xD1\x82\tcat\n");
    messages.QueueFile(list);
    messages.QueueConfirm(true);
    auto previewed = AnswerNextDialog<TImportDialog>(
        [](TImportDialog *d) { d->findChild<QPushButton *>("ImportButton")->click(); });
    window->ImportClick();
    EXPECT_TRUE(*previewed);
    const std::vector<std::string> asked = messages.Texts(TScriptedMessages::TShown::Confirm);
    // At least one, because other questions may follow the offer. Only the first is judged here.
    ASSERT_GE(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind("Line 1: The text contains", 0), 0u) << asked[0];
    EXPECT_NE(asked[0].find(SwitchToUtf8Question), std::string::npos);
    EXPECT_EQ(dict.Properties.Encoding, TTextEncoding::Utf8);
    std::vector<TStoredRecord> records = ReadRecords(base / "Open/DicT.Dat");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Term, "\xD0\xBA\xD0\xBE\xD1\x82");
}

// The questions stay on top while the user thinks: the import's progress neither comes up over
// the offer of UTF-8 (it would once its delay has passed) nor stays under the questions after it.
TEST_F(ImportMenu, TheUtf8QuestionIsNotCoveredByTheProgress)
{
    // Stands in for a user who thinks for 800 ms before answering, and watches during that time
    // for a visible progress dialog.
    struct TSlowAnswer : TScriptedMessages {
        bool progressSeen = false;
        bool Confirm(const std::string &text) override
        {
            QElapsedTimer thinking;
            thinking.start();
            while (thinking.elapsed() < 800 && !progressSeen) {
                // Events have to be handled while waiting: the progress dialog would appear from a
                // timer, and without this loop that timer could not fire and the test would prove
                // nothing.
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                for (QWidget *top : QApplication::topLevelWidgets())
                    progressSeen = progressSeen
                        || (qobject_cast<QProgressDialog *>(top) && top->isVisible());
            }
            // The answer itself still comes from the queue, so QueueConfirm works here as in the
            // other tests.
            return TScriptedMessages::Confirm(text);
        }
    } slow;
    session.Messages = &slow;
    base.OpenDict("Open");
    const std::string list = base / "ru.tsv";
    WriteFile(list, "\xD0\xBA\xD0\xBE\xD1\x82\tcat\n");
    // The file has to be queued on this object and not on the test's usual messages, because the
    // session now asks this one.
    slow.QueueFile(list);
    slow.QueueConfirm(true);
    auto previewed = AnswerNextDialog<TImportDialog>(
        [](TImportDialog *d) { d->findChild<QPushButton *>("ImportButton")->click(); });
    window->ImportClick();
    EXPECT_TRUE(*previewed);
    ASSERT_GE(slow.Texts(TScriptedMessages::TShown::Confirm).size(), 1u);
    EXPECT_NE(slow.Texts(TScriptedMessages::TShown::Confirm)[0].find(SwitchToUtf8Question),
        std::string::npos);
    EXPECT_FALSE(slow.progressSeen);
    EXPECT_EQ(dict.Properties.Encoding, TTextEncoding::Utf8);
}

TEST_F(ImportMenu, ExportWritesTheChosenFormat)
{
    // With no dictionary open the command must stop at the message. No file name has been queued
    // for it.
    window->ExportClick();
    ASSERT_EQ(messages.MessagesShown().size(), 1u);
    EXPECT_EQ(messages.MessagesShown()[0], "No dictionary! Use File|New or File|Load to use one!");
    // Forgets the first message, so that the count of 1 further down refers to the second export
    // alone.
    messages.Clear();
    base.OpenDict("Open");
    dict.TermList.InsertTerm(Entry("tree", "Baum"), 1);
    messages.QueueFile(base / "out.tsv");
    window->findChild<QAction *>("ExportAction")->trigger();
    // The name ends in ".tsv", which selects tabs. The export writes a heading row, ends lines
    // with CR LF and keeps the two media columns even when they are empty, hence the two tabs
    // after "Baum".
    EXPECT_EQ(
        ReadFile(base / "out.tsv"), "term\tmeaning\trecording\tpicture\r\ntree\tBaum\t\t\r\n");
    ASSERT_EQ(messages.MessagesShown().size(), 1u);
    EXPECT_EQ(messages.MessagesShown()[0], "Exported 1 entry to " + (base / "out.tsv") + ".");
}

} // namespace
