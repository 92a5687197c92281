/*
 * Checks how lists of words come into a dictionary from text files and go out to them again, media
 * included. Most imports run from a sample of the file through suggested columns and a row source
 * to RunImport, while the verdict tests feed rows straight to a TImportBatch and commit it.
 * Exports are compared byte for byte or imported again. Failures are brought about with replace
 * hooks, a file-size limit and killed child processes, after which the list, the record file and
 * the folders must be as before. Code page, text encoding and hooks outlive a single call, so
 * whoever sets them puts them back.
 */
#include "core/DictFiles.h"
#include "core/Errors.h"
#include "core/ExportText.h"
#include "core/ImportPlan.h"
#include "core/Paths.h"
#include "core/ReplaceFile.h"
#include "core/TermList.h"
#include "core/TextCodec.h"
#include "tests/support/RecordFile.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Gives each test an open, empty dictionary "Words" in a temporary base folder, under code page
// 1252. Expected bytes such as \xE9 for é hold only under that page.
class ImportTest : public TTempBaseTest {
protected:
    void SetUp() override
    {
        SetCodePage(1252);
        base.OpenDict("Words");
    }
    // The code page is set through a free function and not held by the fixture, so without this
    // the next test in the process would start with 1252.
    void TearDown() override { ResetCodePage(); }

    // Copies come in list order, which follows the meanings and not the entrance numbers. Tests
    // that index the result, as e[0], depend on that.
    std::vector<TTermEntry> Entries() const
    {
        std::vector<TTermEntry> out;
        dict.TermList.ForEachTerm([&](const TTermEntry &e, std::int32_t) { out.push_back(e); });
        return out;
    }
    // Takes the way of a whole import with nothing chosen by hand: the format comes from the
    // sample and the columns from its first row. Media are stored as they are, without a picture
    // converter, and RunImport saves the dictionary itself.
    TImportSummary ImportText(const std::string &path, TDuplicateRule rule = TDuplicateRule::Skip,
        const TImportProgress &progress = nullptr)
    {
        TTextSample sample = SampleTextFile(path);
        // A file without rows has no Rows[0] to read, so an empty row stands in for it.
        TColumns columns = SuggestColumns(
            sample.Format, sample.Rows.empty() ? std::vector<std::string>() : sample.Rows[0]);
        TTextImportSource source(path, sample.Format, columns);
        return RunImport(dict, source, rule, StoreMediaAsIs, progress);
    }
    // The sample media copied beside the lists of the base folder, where an import takes them.
    std::string MediaBesideTheLists()
    {
        const std::string media = base / "media";
        ::mkdir(media.c_str(), 0777);
        for (const char *name : { "cat.wav", "cat.png", "dog.bmp", "noise.ogg" })
            CopyFileReplacing(Fixture("media/") + name, media + "/" + name);
        return media;
    }
};

// One row offered to a dictionary that holds cat/Katze and dog/Hund, with the verdict it must get.
// The texts are plain pointers, so whatever they point to has to outlive the cases.
struct TVerdictCase {
    const char *name;
    TDuplicateRule rule;
    const char *term;
    const char *meaning;
    TRowVerdict verdict;
    const char *meaningAfter; // of "cat"
};

void PrintTo(const TVerdictCase &row, std::ostream *os) { *os << row.name; }
class Verdicts : public ImportTest, public ::testing::WithParamInterface<TVerdictCase> { };

TEST_P(Verdicts, RowAgainstTheDictionary)
{
    const TVerdictCase &c = GetParam();
    dict.TermList.InsertTerm(Entry("cat", "Katze"), 1);
    dict.TermList.InsertTerm(Entry("dog", "Hund"), 2);
    TImportBatch batch(dict, c.rule);
    // The 7 is the row's line in its list. It has no meaning for the verdict, but a row that is
    // turned down must carry it into its note.
    EXPECT_EQ(batch.Add({ 7, c.term, c.meaning, "", "" }), c.verdict);
    // The meaning of cat is read only after the commit, so it shows what the batch did to the
    // dictionary and not just what it answered.
    batch.Commit();
    TTermEntry cat;
    dict.TermList.FindTerm(TShortString("cat"), cat);
    EXPECT_EQ(cat.Meaning.Str(), c.meaningAfter);
    // Rows that came in or changed an entry leave no note; each other verdict leaves exactly one.
    if (c.verdict != TRowVerdict::Imported && c.verdict != TRowVerdict::Updated) {
        ASSERT_EQ(batch.Summary().Notes.size(), 1u);
        EXPECT_EQ(batch.Summary().Notes[0].Line, 7);
    }
}

// One byte over the limit of 255. It stands at namespace scope because two cases keep pointers
// into it.
const std::string Long(256, 'x');

// An update is refused when the new meaning belongs to another term, as Hund does to dog, and one
// that changes nothing counts as a duplicate. A term of two blanks is as empty as none. The
// Cyrillic term is valid UTF-8 but has no letters in code page 1252, while the é of café fits
// there as a single byte.
INSTANTIATE_TEST_SUITE_P(Rows, Verdicts,
    ::testing::Values(TVerdictCase { "New", TDuplicateRule::Skip, "bird", "Vogel",
                          TRowVerdict::Imported, "Katze" },
        TVerdictCase { "SameTermSkipped", TDuplicateRule::Skip, "cat", "Mieze",
            TRowVerdict::DuplicateTerm, "Katze" },
        TVerdictCase { "SameTermUpdated", TDuplicateRule::UpdateMeaning, "cat", "Mieze",
            TRowVerdict::Updated, "Mieze" },
        TVerdictCase { "SameEntryIsNoUpdate", TDuplicateRule::UpdateMeaning, "cat", "Katze",
            TRowVerdict::DuplicateTerm, "Katze" },
        TVerdictCase { "UpdateToAnotherTermsMeaning", TDuplicateRule::UpdateMeaning, "cat", "Hund",
            TRowVerdict::DuplicateMeaning, "Katze" },
        TVerdictCase { "SameMeaning", TDuplicateRule::Skip, "hound", "Hund",
            TRowVerdict::DuplicateMeaning, "Katze" },
        TVerdictCase {
            "EmptyTerm", TDuplicateRule::Skip, "  ", "Vogel", TRowVerdict::Empty, "Katze" },
        TVerdictCase {
            "EmptyMeaning", TDuplicateRule::Skip, "bird", "", TRowVerdict::Empty, "Katze" },
        TVerdictCase { "TermOver255Bytes", TDuplicateRule::Skip, Long.c_str(), "long",
            TRowVerdict::TooLong, "Katze" },
        TVerdictCase { "MeaningOver255Bytes", TDuplicateRule::Skip, "long", Long.c_str(),
            TRowVerdict::TooLong, "Katze" },
        TVerdictCase { "CyrillicInCp1252", TDuplicateRule::Skip, "\xD0\x9C\xD0\xB8\xD1\x80",
            "world", TRowVerdict::CannotHold, "Katze" },
        TVerdictCase { "AccentsFitCp1252", TDuplicateRule::Skip, "caf\xC3\xA9", "Kaffee",
            TRowVerdict::Imported, "Katze" }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(ImportTest, TsvFileIsSavedOnceWithItsSummary)
{
    // This entry holds number 1, so the two new ones must go on with 2 and 3.
    dict.TermList.InsertTerm(Entry("tree", "Baum"), 1);
    TImportSummary summary = ImportText(Fixture("words.tsv"));
    EXPECT_EQ(summary.Imported, 2); // house, sun
    EXPECT_EQ(summary.DuplicateTerms, 2); // tree (already there), house again
    EXPECT_EQ(summary.Empty, 1);
    // Each row not taken leaves its note, in the order of the file: two duplicates and one empty
    // row make three.
    ASSERT_EQ(summary.Notes.size(), 3u);
    EXPECT_EQ(summary.Notes[0].Line, 2);
    EXPECT_EQ(summary.Notes[1].Line, 4);
    EXPECT_EQ(summary.Notes[1].Verdict, TRowVerdict::Empty);
    EXPECT_EQ(summary.Notes[2].Line, 5);
    EXPECT_NE(summary.Text().find("Line 4: empty \"water\""), std::string::npos) << summary.Text();
    // The record file is read here and not the list in memory. No test code saved it, so finding
    // three records proves that the import did.
    std::vector<TStoredRecord> records = ReadRecords(JoinPath(dict.Folder(), "DicT.Dat"));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].Term, "tree");
    EXPECT_EQ(records[0].EntryNo, 1);
    EXPECT_EQ(records[1].Term, "house");
    EXPECT_EQ(records[1].EntryNo, 2);
    EXPECT_EQ(records[2].Term, "sun");
    EXPECT_EQ(records[2].EntryNo, 3);
}

TEST_F(ImportTest, CsvWithHeaderQuotesAndNewlines)
{
    TImportSummary summary = ImportText(Fixture("quoted.csv"));
    EXPECT_EQ(summary.Imported, 4);
    std::vector<TTermEntry> e = Entries();
    // The indexes go by meaning: "a small, furry animal" sorts before "an animal that barks". The
    // comma inside the first meaning must not have split the field.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].Term.Str(), "cat");
    EXPECT_EQ(e[0].Meaning.Str(), "a small, furry animal");
    EXPECT_EQ(e[1].Term.Str(), "dog");
    EXPECT_EQ(e[1].Meaning.Str(), "an animal that barks");
    EXPECT_EQ(e[3].Term.Str(), "say \"hi\"");
}

TEST_F(ImportTest, Cp1252TextIsStoredInTheCodePage)
{
    TImportSummary summary = ImportText(Fixture("cp1252.csv"));
    EXPECT_EQ(summary.Imported, 8);
    TTermEntry e;
    // The term is looked up with é as the one byte \xE9 of code page 1252; in UTF-8 it would be
    // the two bytes \xC3\xA9 and another term.
    dict.TermList.FindTerm(TShortString("caf\xE9"), e);
    EXPECT_EQ(e.Meaning.Str(), "Kaffee mit Milch");
}

TEST_F(ImportTest, AnkiNotesLoseTheirHtmlAndBringTheirSound)
{
    WriteFile(base / "thanks.wav", ReadFile(Fixture("thanks.wav")));
    TImportSummary summary = ImportText(Fixture("anki.txt"));
    EXPECT_EQ(summary.Imported, 3);
    EXPECT_EQ(summary.MediaStored, 1);
    TTermEntry hello, thanks, two;
    dict.TermList.FindTerm(TShortString("hello"), hello);
    dict.TermList.FindTerm(TShortString("thanks"), thanks);
    dict.TermList.FindTerm(TShortString("two parts"), two);
    EXPECT_EQ(hello.Meaning.Str(), "a greeting said on meeting");
    EXPECT_EQ(thanks.Meaning.Str(), "said when given something & glad");
    // A stored medium takes a free number in the dictionary's folder in place of its own name, so
    // thanks.wav becomes 1.wav with the same bytes.
    EXPECT_EQ(thanks.WavFile.Str(), "1.wav");
    EXPECT_EQ(ReadFile(JoinPath(dict.Folder(), "1.wav")), ReadFile(Fixture("thanks.wav")));
    // Markup is taken out, yet a literal <tag> that belongs to the text has to survive.
    EXPECT_EQ(two.Meaning.Str(), "<tag> text here");
}

TEST_F(ImportTest, OverlongTermIsRefusedWithItsLine)
{
    WriteFile(base / "long.csv", "a,b\n" + std::string(300, 'q') + ",long one\nc,d\n");
    TImportSummary summary = ImportText(base / "long.csv");
    EXPECT_EQ(summary.Imported, 2);
    EXPECT_EQ(summary.TooLong, 1);
    ASSERT_EQ(summary.Notes.size(), 1u);
    EXPECT_EQ(summary.Notes[0].Line, 2);
    EXPECT_NE(summary.Text().find("Line 2: over 255 bytes"), std::string::npos);
}

TEST_F(ImportTest, MediaColumnsAreCopiedOrCounted)
{
    const std::string media = MediaBesideTheLists();
    // Four media are named: a recording and a PNG for cat, a bitmap for dog, and for ghost a
    // recording that does not exist. They end as two stored, one left out and one missing, and all
    // three entries come in regardless.
    WriteFile(base / "list.csv",
        "term,meaning,recording,picture\n"
        "cat,Katze,"
            + media + "/cat.wav," + media
            + "/cat.png\n"
              "dog,Hund,,"
            + media
            + "/dog.bmp\n"
              "ghost,Gespenst,nothing-here.wav,\n");
    // The name is in capitals, and number 1 must count as taken all the same, so the recording of
    // cat becomes 2.wav. Pictures are numbered apart from recordings: dog still gets 1.bmp.
    WriteFile(JoinPath(dict.Folder(), "1.WAV"), "taken");
    TImportSummary summary = ImportText(base / "list.csv");
    EXPECT_EQ(summary.Imported, 3);
    EXPECT_EQ(summary.MediaStored, 2);
    EXPECT_EQ(summary.MediaLeftOut, 1); // a PNG without the picture converter
    EXPECT_EQ(summary.MediaMissing, 1);
    TTermEntry cat, dog;
    dict.TermList.FindTerm(TShortString("cat"), cat);
    dict.TermList.FindTerm(TShortString("dog"), dog);
    EXPECT_EQ(cat.WavFile.Str(), "2.wav");
    EXPECT_EQ(cat.BmpFile.Str(), "");
    EXPECT_EQ(dog.BmpFile.Str(), "1.bmp");
    EXPECT_EQ(ReadFile(JoinPath(dict.Folder(), "1.bmp")), ReadFile(media + "/dog.bmp"));
}

// A link in the dictionary folder, dangling or not, never leads an imported file outside it;
// a source that is not a plain file (a pipe nobody writes to) is not waited for.
TEST_F(ImportTest, MediaNeverWriteThroughALinkNorReadAPipe)
{
    const std::string media = MediaBesideTheLists();
    const std::string outside = base / "outside.txt";
    WriteFile(outside, "keep");
    // Plain files take number 1 and links take number 3, so the free numbers are 2 and then 4. The
    // gap makes the import meet the link between its two stores.
    WriteFile(JoinPath(dict.Folder(), "1.wav"), "taken");
    WriteFile(JoinPath(dict.Folder(), "1.bmp"), "taken");
    ASSERT_EQ(::symlink(outside.c_str(), JoinPath(dict.Folder(), "3.wav").c_str()), 0);
    // This link leads to a file that does not exist. A check that follows links would call 3.bmp
    // free, and writing there would create nowhere.bmp outside the folder.
    ASSERT_EQ(
        ::symlink((base / "nowhere.bmp").c_str(), JoinPath(dict.Folder(), "3.bmp").c_str()), 0);
    const std::string pipe = base / "pipe.wav";
    // Opening a pipe to read blocks until somebody opens it to write. The import has to see that
    // it is no plain file before it opens it, or this test would hang.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string both = "," + media + "/cat.wav," + media + "/dog.bmp\n";
    WriteFile(base / "list.csv",
        "term,meaning,recording,picture\n"
        "cat,Katze"
            + both + "dog,Hund" + both + "owl,Eule," + pipe + ",\n");
    TImportSummary summary = ImportText(base / "list.csv");
    EXPECT_EQ(summary.Imported, 3);
    // Two media each for cat and dog. The entry owl comes in without its recording.
    EXPECT_EQ(summary.MediaStored, 4);
    EXPECT_EQ(ReadFile(outside), "keep");
    EXPECT_FALSE(FileExists(base / "nowhere.bmp"));
    TTermEntry cat, dog, owl;
    dict.TermList.FindTerm(TShortString("cat"), cat);
    dict.TermList.FindTerm(TShortString("dog"), dog);
    dict.TermList.FindTerm(TShortString("owl"), owl);
    EXPECT_EQ(cat.WavFile.Str() + " " + cat.BmpFile.Str(), "2.wav 2.bmp");
    EXPECT_EQ(dog.WavFile.Str() + " " + dog.BmpFile.Str(), "4.wav 4.bmp");
    EXPECT_EQ(owl.WavFile.Str(), "");
    EXPECT_EQ(ReadFile(JoinPath(dict.Folder(), "4.wav")), ReadFile(media + "/cat.wav"));
}

TEST_F(ImportTest, CancelLeavesDictionaryAsItWas)
{
    dict.TermList.InsertTerm(Entry("tree", "Baum"), 1);
    // Saved first, so that there is a record file whose bytes can be compared after the cancel.
    SaveDataFile(dict);
    const std::string before = ReadFile(JoinPath(dict.Folder(), "DicT.Dat"));
    std::string text = "term,meaning,recording\n";
    // Each row names a recording, so that media stored before the cancel would show up as files
    // left in the folder.
    for (int i = 0; i < 2000; ++i)
        text += "w" + std::to_string(i) + ",m" + std::to_string(i) + "," + Fixture("thanks.wav")
            + "\n";
    WriteFile(base / "many.csv", text);
    int calls = 0;
    // The callback returns true on calls 1 and 2 and false on call 3. The count must stay at 3,
    // since a cancelled import has no reason to ask again.
    TImportSummary summary
        = ImportText(base / "many.csv", TDuplicateRule::Skip, [&](double) { return ++calls < 3; });
    EXPECT_TRUE(summary.Cancelled);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(dict.TermList.CountTerms(), 1);
    EXPECT_EQ(ReadFile(JoinPath(dict.Folder(), "DicT.Dat")), before);
    EXPECT_TRUE(ListPlainFiles(dict.Folder(), "*.wav").empty());
}

TEST_F(ImportTest, UpdatedMeaningMovesTheEntryAndKeepsItsNumber)
{
    // The meanings set the list order, here a, b, c. After a changes from 1 to 9 and d comes in
    // with 0, the order by meaning is d (0), b (2), c (3), a (9).
    dict.TermList.InsertTerm(Entry("a", "1"), 1);
    dict.TermList.InsertTerm(Entry("b", "2"), 2);
    dict.TermList.InsertTerm(Entry("c", "3"), 3);
    WriteFile(base / "upd.csv", "a,9\nd,0\n");
    TImportSummary summary = ImportText(base / "upd.csv", TDuplicateRule::UpdateMeaning);
    EXPECT_EQ(summary.Updated, 1);
    EXPECT_EQ(summary.Imported, 1);
    std::vector<TTermEntry> e = Entries();
    ASSERT_EQ(e.size(), 4u);
    const char *order[] = { "d", "b", "c", "a" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(e[i].Term.Str(), order[i]);
    // A changed meaning moves an entry in the list but not in entrance order: a stays number 1,
    // and d gets 4, the next after c.
    EXPECT_EQ(dict.TermList.GetEntryNo(TShortString("a")), 1);
    EXPECT_EQ(dict.TermList.GetEntryNo(TShortString("d")), 4);
}

// Rows of one list meet the rows taken before them as they meet the dictionary's entries: a
// later row updates an earlier one, a meaning given up is free again, and the entries come in
// with the texts of their last row. The dictionary holds a term twice, as a damaged file may.
TEST_F(ImportTest, RowsMeetTheRowsTakenBeforeThem)
{
    dict.TermList.InsertTerm(Entry("cat", "Katze"), 1);
    dict.TermList.InsertTerm(Entry("cat", "Mieze"), 2);
    TImportBatch batch(dict, TDuplicateRule::UpdateMeaning);
    // The outcomes build on each other, so the order of the rows matters. Vogel is refused to hen
    // while bird has it and given once bird has moved to Piepmatz. Mieze is refused to dog because
    // the second cat holds it. The update to Kater frees Katze, the meaning of the first cat,
    // which tom then takes.
    const struct {
        const char *term, *meaning;
        TRowVerdict verdict;
    } rows[] = {
        { "bird", "Vogel", TRowVerdict::Imported },
        { "hen", "Vogel", TRowVerdict::DuplicateMeaning },
        { "bird", "Piepmatz", TRowVerdict::Updated },
        { "hen", "Vogel", TRowVerdict::Imported },
        { "dog", "Mieze", TRowVerdict::DuplicateMeaning },
        { "cat", "Kater", TRowVerdict::Updated },
        { "tom", "Katze", TRowVerdict::Imported },
    };
    std::int32_t line = 0;
    for (const auto &row : rows)
        EXPECT_EQ(batch.Add({ ++line, row.term, row.meaning, "", "" }), row.verdict) << line;
    batch.Commit();
    std::map<std::string, std::string> meanings;
    // For a term met twice emplace keeps the first meaning in list order, so of two entries for
    // cat the one with Kater counts, as it sorts before Mieze.
    for (const TTermEntry &e : Entries())
        meanings.emplace(e.Term.Str(), e.Meaning.Str());
    EXPECT_EQ(meanings,
        (std::map<std::string, std::string> {
            { "bird", "Piepmatz" }, { "cat", "Kater" }, { "hen", "Vogel" }, { "tom", "Katze" } }));
    // Refused rows use up no number: after the two cats bird takes 3, hen 4 and tom 5. The update
    // of bird leaves its number alone.
    EXPECT_EQ(dict.TermList.GetEntryNo(TShortString("bird")), 3);
    EXPECT_EQ(dict.TermList.GetEntryNo(TShortString("tom")), 5);
}

TEST_F(ImportTest, SummaryKeepsABoundedListOfLines)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "same,thing\n";
    WriteFile(base / "dups.csv", text);
    TImportSummary summary = ImportText(base / "dups.csv");
    EXPECT_EQ(summary.Imported, 1);
    EXPECT_EQ(summary.DuplicateTerms, 999);
    EXPECT_EQ(summary.Notes.size(), TImportSummary::NoteLimit);
    // The first row comes in and 999 are duplicates. The text speaks of 979 more, so 20 of them
    // are accounted for by line; a change to that limit has to reach this figure too.
    EXPECT_NE(summary.Text().find("... and 979 more."), std::string::npos) << summary.Text();
}

// One set of column names and the columns to be suggested for it, counted from 0, with -1 for a
// column that the list lacks. The meta columns are those that hold no text of the entry.
struct TColumnCase {
    const char *name;
    bool header;
    std::vector<int> meta;
    std::vector<std::string> names; // the header row, or Anki's column names
    TColumns want;
};
void PrintTo(const TColumnCase &row, std::ostream *os) { *os << row.name; }
class Columns : public ::testing::TestWithParam<TColumnCase> { };
TEST_P(Columns, AreSuggestedFromTheirNames)
{
    const TColumnCase &c = GetParam();
    TTextFormat format;
    format.Header = c.header;
    format.MetaColumns = c.meta;
    if (!c.header)
        format.ColumnNames = c.names;
    // Names from a header are the first row itself. Names given by the format come apart from the
    // rows, so the first row is then made of as many fields "x", which can suggest nothing.
    TColumns got = SuggestColumns(
        format, c.header ? c.names : std::vector<std::string>(c.names.size(), "x"));
    EXPECT_EQ(got.Term, c.want.Term);
    EXPECT_EQ(got.Meaning, c.want.Meaning);
    EXPECT_EQ(got.Recording, c.want.Recording);
    EXPECT_EQ(got.Picture, c.want.Picture);
}
// With columns 0 and 1 set aside as meta, term and meaning move on to 2 and 3. Names win over
// positions: in "Definition", "Word" the term is column 1 and the meaning column 0, whatever the
// case of the letters.
INSTANTIATE_TEST_SUITE_P(Cases, Columns,
    ::testing::Values(TColumnCase { "Plain", false, {}, {}, { 0, 1, -1, -1 } },
        TColumnCase { "AnkiGuidFirst", false, { 0, 1 }, { "", "", "", "" }, { 2, 3, -1, -1 } },
        TColumnCase { "ExportHeader", true, {}, { "term", "meaning", "recording", "picture" },
            { 0, 1, 2, 3 } },
        TColumnCase { "SwappedHeader", true, {}, { "Definition", "Word" }, { 1, 0, -1, -1 } },
        TColumnCase { "AnkiNames", false, {}, { "Back", "Front", "Tags" }, { 1, 0, -1, -1 } }),
    [](const auto &row) { return std::string(row.param.name); });

struct TRoundTrip {
    const char *file;
    char delimiter;
};
void PrintTo(const TRoundTrip &row, std::ostream *os) { *os << row.file; }
class RoundTrip : public ImportTest, public ::testing::WithParamInterface<TRoundTrip> { };

TEST_P(RoundTrip, ExportThenImportGivesTheSameEntries)
{
    const std::string media = Fixture("media");
    CopyFileReplacing(media + "/cat.wav", JoinPath(dict.Folder(), "1.wav"));
    CopyFileReplacing(media + "/dog.bmp", JoinPath(dict.Folder(), "1.bmp"));
    // The texts hold what a delimited file could break on: quotes and a comma here, then a letter
    // of the upper half with a semicolon.
    dict.TermList.InsertTerm(Entry("cat", "Katze, \"klein\"", "1.wav", ""), 1);
    dict.TermList.InsertTerm(Entry("caf\xE9", "Kaffee; mit Milch", "", "1.bmp"), 2);
    dict.TermList.InsertTerm(Entry("dog", "Hund", "", ""), 3);
    // In CSV a field of the delimiter alone is quoted, or it reads back as two empty fields.
    dict.TermList.InsertTerm(Entry("comma", ",", "", ""), 4);
    std::vector<TTermEntry> before = Entries();
    const std::string path = base / GetParam().file;
    TExportResult result = ExportDelimited(dict, path, GetParam().delimiter);
    EXPECT_EQ(result.Entries, 4);
    EXPECT_EQ(result.MediaCopied, 2);
    EXPECT_EQ(result.MediaFolder, ExportMediaFolder(path));
    std::string written = ReadFile(path);
    EXPECT_EQ(written.substr(0, written.find("\r\n")),
        GetParam().delimiter == ',' ? "term,meaning,recording,picture"
                                    : "term\tmeaning\trecording\tpicture");

    // Both the list and the folder start afresh. With the old entries still there each row would
    // be a duplicate, and with the old folder the numbers of the media would be taken.
    dict.TermList.FreeAllTerms();
    base.OpenDict("Copy");
    TImportSummary summary = ImportText(path);
    EXPECT_EQ(summary.Imported, 4) << summary.Text();
    std::vector<TTermEntry> after = Entries();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].Term, before[i].Term);
        EXPECT_EQ(after[i].Meaning.Str(), before[i].Meaning.Str());
        // Only whether a medium is named is compared, since an import gives its own numbers. That
        // the right files came along is checked by their bytes below.
        EXPECT_EQ(after[i].WavFile.Empty(), before[i].WavFile.Empty());
        EXPECT_EQ(after[i].BmpFile.Empty(), before[i].BmpFile.Empty());
    }
    EXPECT_EQ(ReadFile(JoinPath(dict.Folder(), "1.wav")), ReadFile(media + "/cat.wav"));
    EXPECT_EQ(ReadFile(JoinPath(dict.Folder(), "1.bmp")), ReadFile(media + "/dog.bmp"));
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
    ::testing::Values(TRoundTrip { "out.csv", ',' }, TRoundTrip { "out.tsv", '\t' }));

} // namespace

namespace {
// A list larger than the block an export writes at a time is written whole, in list order, with
// the fields that need quotes quoted and the code page's letters in UTF-8.
TEST_F(ImportTest, ALargeExportIsWrittenWhole)
{
    std::string wanted = "term,meaning,recording,picture\r\n";
    for (int i = 0; i < 4000; ++i) {
        // Starting from 10000 gives each number five digits, so the order by meaning is the order
        // of the loop and the expected text can be built along with the entries.
        const std::string number = std::to_string(10000 + i);
        dict.TermList.InsertTerm(
            Entry("w" + number, "caf\xe9, \"" + number + "\" " + std::string(80, 'm')), i + 1);
        // The meaning has a comma and quotes, so it is wrapped in quotes and its own are doubled.
        // The two commas at the end are the empty media fields.
        wanted += "w" + number + ",\"caf\xc3\xa9, \"\"" + number + "\"\" " + std::string(80, 'm')
            + "\",,\r\n";
    }
    const std::string path = base / "large.csv";
    EXPECT_EQ(ExportDelimited(dict, path, ',').Entries, 4000);
    // Each row comes to 110 bytes, so 4000 rows and the header of 32 make 440032, well over
    // 262144. Should the rows be made shorter, this fails before the test loses its point.
    ASSERT_GT(wanted.size(), 256u * 1024);
    EXPECT_EQ(ReadFile(path), wanted);
}
} // namespace

namespace {
// Each text field is written as the general conversion and quoting write it, whatever its length
// and wherever its letters of the upper half and its characters that need quotes lie, in a code
// page as in UTF-8, in CSV as in TSV.
TEST_F(ImportTest, ExportedFieldsAreTheirTextsConvertedAndQuoted)
{
    // The lengths lie on either side of multiples of 16 and at the limit of 255, where a writer
    // that takes bytes in blocks has to change over to the rest. The special characters go to the
    // start, the middle and the end of each.
    std::vector<std::string> texts = { "a", std::string(15, 'p'), std::string(16, 'p'),
        std::string(17, 'p'), std::string(239, 'p'), std::string(240, 'p'), std::string(255, 'p') };
    for (const std::size_t size : { 1, 15, 16, 17, 31, 32, 239, 240, 254, 255 })
        for (const std::size_t at : { std::size_t(0), size / 2, size - 1 })
            for (const char c : { '\xe9', '\x81', ',', '\t', '"', '\r', '\n' }) {
                std::string text(size, 'q');
                text[at] = c;
                texts.push_back(text);
                // Both kinds in one text.
                text[size - 1 - at] = '\xf1';
                // The ñ goes to the mirrored place: with 16 bytes and c at 0 it lands at 15. Where
                // both places are the same, as 7 in a text of 15, it replaces c.
                texts.push_back(text);
            }
    // Not UTF-8: repaired in a UTF-8 dictionary.
    texts.push_back("caf\xc3\xa9 \xff\xc3");
    for (const TTextEncoding encoding : { TTextEncoding::CodePage, TTextEncoding::Utf8 }) {
        // Under UTF-8 the lone bytes \xe9, \x81 and \xf1 are not valid text, so the same list then
        // tests the repair as well.
        SetDictTextEncoding(encoding);
        dict.TermList.FreeAllTerms();
        std::int32_t no = 0;
        for (const std::string &text : texts) {
            // The texts as terms and as meanings, each entry's own.
            const std::string number = std::to_string(++no);
            // Many texts occur more than once, so the number makes each term and meaning unique.
            // The term is cut to make room for it: with number 12 a text of 255 bytes gives 253
            // and the term is 255 again.
            dict.TermList.InsertTerm(
                Entry(text.substr(0, 255 - number.size()) + number, number + text), no);
        }
        for (const char delimiter : { ',', '\t' }) {
            SCOPED_TRACE(
                std::string(encoding == TTextEncoding::Utf8 ? "UTF-8 " : "code page ") + delimiter);
            const std::string d(1, delimiter);
            std::string wanted = "term" + d + "meaning" + d + "recording" + d + "picture\r\n";
            // What is expected is built from the entries in the list, not from the texts, so it
            // holds whatever the list kept of a meaning whose number and text exceed 255 bytes.
            dict.TermList.ForEachTerm([&](const TTermEntry &e, std::int32_t) {
                wanted += DelimitedField(FromCodePage(e.Term.View()), delimiter) + d
                    + DelimitedField(FromCodePage(e.Meaning.View()), delimiter) + d + d + "\r\n";
            });
            const std::string path = base / "fields.csv";
            EXPECT_EQ(ExportDelimited(dict, path, delimiter).Entries, no);
            EXPECT_EQ(ReadFile(path), wanted);
        }
    }
    // The loop ends in UTF-8, and the encoding is not part of the fixture, so it is put back for
    // the tests that follow.
    SetDictTextEncoding(TTextEncoding::CodePage);
}
} // namespace

namespace {
// A list exported over one that is there already: should the write fail, the old list stays.
TEST_F(ImportTest, AFailedExportKeepsTheListThatWasThere)
{
    dict.TermList.InsertTerm(Entry("cat", "Katze"), 1);
    const std::string path = base / "list.csv";
    WriteFile(path, "term,meaning\r\nold,alt\r\n");
    // The first hook is asked at each step of a replacement and returns the error to fail with, or
    // 0 to go on. Here the new file fails to sync, which comes before it may take the old one's
    // place.
    SetReplaceSeam(
        { [](TReplaceStep step) { return step == TReplaceStep::Sync ? EIO : 0; }, nullptr });
    EXPECT_THROW(ExportDelimited(dict, path, ','), TIOError);
    // The hook must go before any other file is replaced. The check above is an EXPECT, so this
    // line is reached even when it fails.
    SetReplaceSeam({});
    EXPECT_EQ(ReadFile(path), "term,meaning\r\nold,alt\r\n");
}
} // namespace

namespace {
// Exporting again over an earlier export's media folder: a link there is replaced, the file it
// leads to is left alone.
TEST_F(ImportTest, ExportedMediaReplaceALinkInsteadOfWritingThroughIt)
{
    const std::string media = Fixture("media");
    CopyFileReplacing(media + "/cat.wav", JoinPath(dict.Folder(), "1.wav"));
    dict.TermList.InsertTerm(Entry("cat", "Katze", "1.wav", ""), 1);
    const std::string path = base / "list.csv";
    const std::string outside = base / "outside.txt";
    WriteFile(outside, "keep");
    ASSERT_EQ(::mkdir(ExportMediaFolder(path).c_str(), 0777), 0);
    const std::string copy = JoinPath(ExportMediaFolder(path), "1.wav");
    // The link has the very name that the export will give its copy, so the export cannot avoid
    // meeting it.
    ASSERT_EQ(::symlink(outside.c_str(), copy.c_str()), 0);
    TExportResult result = ExportDelimited(dict, path, ',');
    EXPECT_EQ(result.MediaCopied, 1);
    EXPECT_EQ(ReadFile(outside), "keep");
    struct stat st;
    // The lstat call looks at the name itself. With stat a link still in place would pass as the
    // regular file it leads to.
    ASSERT_EQ(::lstat(copy.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile(copy), ReadFile(media + "/cat.wav"));
}
} // namespace

namespace {

std::vector<std::string> FolderNames(const std::string &folder)
{
    std::vector<std::string> names;
    ListFolderNames(folder, names);
    return names;
}

// A list in its own folder with a recording and a picture beside it, each row naming both.
class ImportMediaTest : public ImportTest {
protected:
    // Terms and meanings both carry the prefix, so lists made with "w" and "z" share no entry:
    // w0,mw0 against z0,mz0. The media are named without a folder and have to be found beside the
    // list.
    std::string List(int rows, const std::string &firstTerm = "w")
    {
        // A test may call this more than once. The folder is then there already, and the failed
        // mkdir does no harm.
        const std::string lists = base / "lists";
        ::mkdir(lists.c_str(), 0777);
        CopyFileReplacing(Fixture("media/cat.wav"), lists + "/cat.wav");
        CopyFileReplacing(Fixture("media/dog.bmp"), lists + "/dog.bmp");
        std::string text = "term,meaning,recording,picture\n";
        for (int i = 0; i < rows; ++i)
            text += firstTerm + std::to_string(i) + ",m" + firstTerm + std::to_string(i)
                + ",cat.wav,dog.bmp\n";
        WriteFile(lists + "/list.csv", text);
        return lists + "/list.csv";
    }
};

// An entry that names 1.wav and 1.bmp whose files are missing keeps those numbers: the import
// stores its media under others, and neither entry plays or deletes the other's.
TEST_F(ImportMediaTest, ANumberAnEntryStillNamesIsNotReused)
{
    // Neither file exists, so a look at the folder alone would call number 1 free. The import has
    // to heed the names in the entries too.
    dict.TermList.InsertTerm(Entry("old", "alt", "1.wav", "1.bmp"), 1);
    ImportText(List(1));
    TTermEntry added;
    dict.TermList.FindTerm(TShortString("w0"), added);
    EXPECT_EQ(added.WavFile.Str() + " " + added.BmpFile.Str(), "2.wav 2.bmp");
    EXPECT_FALSE(FileExists(JoinPath(dict.Folder(), "1.wav")));
}

// A failed final save leaves the list and the folder as they were, whatever the duplicate rule.
TEST_F(ImportMediaTest, AFailedFinalSaveRemovesTheMediaAndTheEntries)
{
    for (TDuplicateRule rule : { TDuplicateRule::Skip, TDuplicateRule::UpdateMeaning }) {
        SCOPED_TRACE(static_cast<int>(rule));
        dict.TermList.FreeAllTerms();
        // The list to import has a w0 as well. Under Skip that row is a duplicate; under
        // UpdateMeaning it changes this entry, and the failed save must bring "before" back.
        dict.TermList.InsertTerm(Entry("w0", "before"), 1);
        dict.TermList.InsertTerm(Entry("tree", "Baum"), 2);
        SaveDataFile(dict);
        const std::string record = JoinPath(dict.Folder(), "DicT.Dat");
        const std::string before = ReadFile(record);
        const std::vector<std::string> names = FolderNames(dict.Folder());
        // This hook stands in for the rename itself. Only the record file fails, with ENOSPC; the
        // others are really renamed, so the import gets as far as its final save with its media in
        // place.
        SetReplaceSeam({ nullptr, [record](const std::string &from, const std::string &to) {
                            return to == record ? ENOSPC
                                                : (::rename(from.c_str(), to.c_str()) ? errno : 0);
                        } });
        EXPECT_THROW(ImportText(List(50), rule), TIOError);
        SetReplaceSeam({});
        EXPECT_EQ(FolderNames(dict.Folder()), names);
        EXPECT_EQ(ReadFile(record), before);
        EXPECT_EQ(dict.TermList.CountTerms(), 2);
        TTermEntry kept;
        dict.TermList.FindTerm(TShortString("w0"), kept);
        EXPECT_EQ(kept.Meaning.Str(), "before");
        EXPECT_TRUE(kept.WavFile.Empty());
        // What is saved next is the dictionary as it was.
        SaveDataFile(dict);
        // Equal bytes after a further save show that neither the entries nor the changed meaning
        // stayed behind in memory.
        EXPECT_EQ(ReadFile(record), before);
    }
}

// What the killed imports start from and what comes after them. With firstImport there is no
// record file to tell which media belong to the dictionary.
struct TKilledCase {
    const char *name;
    bool nextIsImport; // else a load
    bool firstImport; // into a dictionary that has no record file yet
};
void PrintTo(const TKilledCase &row, std::ostream *os) { *os << row.name; }
class KilledImport : public ImportMediaTest, public ::testing::WithParamInterface<TKilledCase> { };

// Imports killed part way, one after another, leave media no entry names; the next load or
// import of the dictionary removes them, and keeps what saved entries name.
TEST_P(KilledImport, LeavesNothingThatTheNextLoadOrImportKeeps)
{
    if (!GetParam().firstImport) {
        dict.TermList.InsertTerm(Entry("tree", "Baum", "", ""), 1);
        SaveDataFile(dict);
    }
    const std::string list = List(20);
    // Without a clean-up between them, three rounds would leave nine recordings; the check after
    // the loop allows three.
    for (int round = 0; round < 3; ++round) {
        // The import runs in a child process, so the kill ends only that one and the parent's list
        // stays as it was.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int stored = 0;
            TTextSample sample = SampleTextFile(list);
            TTextImportSource source(
                list, sample.Format, SuggestColumns(sample.Format, sample.Rows[0]));
            RunImport(dict, source, TDuplicateRule::Skip,
                [&stored](const std::string &from, TMediaKind kind, const std::string &to) {
                    // Each row stores two media, so six are in place when the seventh call comes:
                    // three recordings and three pictures, from the first three rows. The signal
                    // comes before the seventh is stored.
                    if (++stored == 7)
                        ::raise(SIGKILL); // as kill -9 part way
                    return StoreMediaAsIs(from, kind, to);
                });
            // Reached only if the kill did not happen. Leaving by _exit skips the clean-up that
            // belongs to the parent, and the normal end makes the WIFSIGNALED check fail there.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    // Each killed import took away what the one before it left: only the last one's stay.
    ASSERT_EQ(ListPlainFiles(dict.Folder(), "*.wav").size(), 3u);
    dict.TermList.FreeAllTerms();
    if (GetParam().nextIsImport) {
        dict.TermList.InsertTerm(Entry("tree", "Baum", "", ""), 1);
        ImportText(List(2, "z"));
        // The new media get 1 and 2 because the leftovers 1 to 3 were removed before numbers were
        // given out; otherwise they would start at 4.
        EXPECT_EQ(ListPlainFiles(dict.Folder(), "*.wav"),
            (std::vector<std::string> { "1.wav", "2.wav" }));
        EXPECT_EQ(ListPlainFiles(dict.Folder(), "*.bmp"),
            (std::vector<std::string> { "1.bmp", "2.bmp" }));
    } else {
        LoadDataFile(dict);
        // With an earlier save only the record file stays; without one the folder must be empty.
        EXPECT_EQ(FolderNames(dict.Folder()),
            GetParam().firstImport ? std::vector<std::string>()
                                   : std::vector<std::string> { "DicT.Dat" });
    }
}
INSTANTIATE_TEST_SUITE_P(Next, KilledImport,
    ::testing::Values(TKilledCase { "Load", false, false }, TKilledCase { "Import", true, false },
        TKilledCase { "LoadOfANewDictionary", false, true }),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace

namespace {

// Maps each name to its bytes, so that two states of a folder compare with one ==. It does not go
// down into subfolders, which is why the media folder is taken with a call of its own.
std::map<std::string, std::string> FolderFiles(const std::string &folder)
{
    std::map<std::string, std::string> out;
    std::vector<std::string> names;
    ListFolderNames(folder, names);
    for (const std::string &name : names)
        out[name] = DirectoryExists(JoinPath(folder, name)) ? "(folder)"
                                                            : ReadFile(JoinPath(folder, name));
    return out;
}

// An export over an earlier one builds its media beside the old ones and swaps them in only
// when whole: a medium that cannot be copied, or a list that cannot be written, fails the
// export and leaves the earlier list and its media as they were.
TEST_F(ImportTest, AFailedExportKeepsTheEarlierExportsMedia)
{
    const std::string media = Fixture("media");
    CopyFileReplacing(media + "/cat.wav", JoinPath(dict.Folder(), "1.wav"));
    CopyFileReplacing(media + "/dog.bmp", JoinPath(dict.Folder(), "1.bmp"));
    dict.TermList.InsertTerm(Entry("cat", "Katze", "1.wav", "1.bmp"), 1);
    const std::string lists = base / "lists";
    ::mkdir(lists.c_str(), 0777);
    const std::string path = lists + "/out.csv";
    ExportDelimited(dict, path, ',');
    const auto before = FolderFiles(lists);
    const auto mediaBefore = FolderFiles(ExportMediaFolder(path));
    // Makes sure that there are two media to lose; with an empty folder the comparisons below
    // would prove nothing.
    ASSERT_EQ(mediaBefore.size(), 2u);

    // A copy that fails part way (the file-size limit stands in for a full disk).
    dict.TermList.InsertTerm(Entry("dog", "Hund", "1.wav", ""), 2);
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file-size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with EFBIG, the "File too large" of the message.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, to 200 bytes. The hard limit stays, so the process may raise
    // the soft one again afterwards.
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    try {
        ExportDelimited(dict, path, ',');
    } catch (const TIOError &e) {
        error = e.what();
    }
    // Limit and handler are put back before the checks, as the limit holds for each file the
    // process writes, not just for the export's.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    // Both entries name 1.wav. The message speaks of dog because Hund comes before Katze in the
    // list.
    EXPECT_EQ(error,
        "Cannot export to \"" + path + "\": 1 recording or picture could not be copied (\""
            + JoinPath(dict.Folder(), "1.wav") + "\" of \"dog\": File too large)");
    EXPECT_EQ(FolderFiles(lists), before);
    EXPECT_EQ(FolderFiles(ExportMediaFolder(path)), mediaBefore);

    // The list cannot be written after the media were swapped in.
    SetReplaceSeam(
        { [](TReplaceStep step) { return step == TReplaceStep::Rename ? ENOSPC : 0; }, nullptr });
    // The new media are in place by then, so the export has to put the earlier ones back as well
    // as keep the old list.
    EXPECT_THROW(ExportDelimited(dict, path, ','), TIOError);
    SetReplaceSeam({});
    EXPECT_EQ(FolderFiles(lists), before);
    EXPECT_EQ(FolderFiles(ExportMediaFolder(path)), mediaBefore);

    // A recording an entry names that the folder lacks: the list is written without it, and
    // the result says so (the command line then fails).
    dict.TermList.InsertTerm(Entry("owl", "Eule", "7.wav", ""), 3);
    // A medium that is missing from the start does not fail the export, unlike one that cannot be
    // copied: it is counted and named in the result.
    const TExportResult result = ExportDelimited(dict, path, ',');
    EXPECT_EQ(result.MediaMissing, 1);
    EXPECT_NE(result.Text(path).find("1 recording or picture that an entry names is not in the "
                                     "dictionary's folder, so the list lacks it (\""
                  + JoinPath(dict.Folder(), "7.wav") + "\" of \"owl\")"),
        std::string::npos)
        << result.Text(path);

    // A whole export replaces both, and leaves nothing else beside them.
    ExportDelimited(dict, path, ',');
    EXPECT_NE(ReadFile(path), before.at("out.csv"));
    // The two names are the list and its media folder; a leftover of the swap would be a third.
    EXPECT_EQ(FolderFiles(lists).size(), 2u);
}

} // namespace

namespace {

// A chunk whose size makes the walk of the header wrap round must not hold the import: it is
// left out like any header that leads nowhere.
TEST_F(ImportTest, AWavHeaderWhoseChunkSizeWrapsIsLeftOut)
{
    // The literal holds zero bytes, so its length of 12 has to be given; without it the string
    // would end at the first of them.
    std::string wav("RIFF\x44\x03\x00\x00WAVE", 12);
    // The size reads as 0xFFFFFFF7, lowest byte first. With 8 bytes of chunk header and 1 of
    // padding for an odd size the step is 0x100000000, which is 0 in 32 bits: a walk that counts
    // so would stay at this chunk for ever.
    wav += std::string("junk\xF7\xFF\xFF\xFF", 8);
    wav += std::string(64, '\xFF');
    WriteFile(base / "odd.wav", wav);
    EXPECT_FALSE(MediaWithinBounds(base / "odd.wav", TMediaKind::Recording));
    // Storing has to turn the file down as well, and leave nothing under the name it was to get.
    EXPECT_EQ(
        StoreMediaAsIs(base / "odd.wav", TMediaKind::Recording, JoinPath(dict.Folder(), "1.wav")),
        TMediaOutcome::Refused);
    EXPECT_FALSE(FileExists(JoinPath(dict.Folder(), "1.wav")));
}

} // namespace
