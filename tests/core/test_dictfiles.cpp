/*
 * Exercises the code that keeps a dictionary in a folder: its record file, its numbered recordings
 * and pictures, and the folder itself. Most tests build record bytes by hand, write them into a
 * temporary folder, load them into the list held by the fixture's dictionary, change or save that
 * list, and then compare file bytes, folder names and list contents. The dictionary remembers
 * facts about its last load, such as the spelling of the record file and a damaged tail, so the
 * order of load and save matters. Replaceable rename calls, the load memory budget and the
 * resource limits are process-wide, and the tests that change them here put them back or change
 * them in a child process.
 */
#include "core/DictFiles.h"
#include "core/MediaNumbers.h"
#include "core/Errors.h"
#include "core/Paths.h"
#include "core/Process.h"
#include "core/Random.h"
#include "core/RecordCodec.h"
#include "core/ReplaceFile.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include "core/TermList.h"
#include <algorithm>
#include <csignal>
#include <cstring>
#include <strings.h>
#include <exception>
#include <filesystem>
#include <functional>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
using TBytes = std::vector<unsigned char>;

// One record as the file holds it; bytes after each text are filled with `filler`.
TBytes Record(const std::string &term, const std::string &meaning, std::int32_t entryNo,
    unsigned char filler = 0, const std::string &wav = "", const std::string &bmp = "")
{
    // Four text fields of 256 bytes each take offsets 0 to 1023 and the entry number takes the
    // last four, which gives 4 * 256 + 4 = 1028. Starting from the filler leaves it in each byte
    // that no text covers.
    TBytes r(1028, filler);
    const std::string *fields[] = { &term, &meaning, &wav, &bmp };
    for (int f = 0; f < 4; ++f) {
        // A field is a length byte followed by the text, so a text may have at most 255 bytes. A
        // longer one would store a wrong length here and spill into the next field below.
        r[f * 256] = static_cast<unsigned char>(fields[f]->size());
        std::memcpy(&r[f * 256 + 1], fields[f]->data(), fields[f]->size());
    }
    // Going through an unsigned value makes the shifts well defined for negative numbers, and
    // writing the low byte first fixes the byte order whatever the machine uses. For -2 the bytes
    // are FE FF FF FF.
    auto u = static_cast<std::uint32_t>(entryNo);
    for (int i = 0; i < 4; ++i)
        r[1024 + i] = static_cast<unsigned char>(u >> (8 * i));
    return r;
}

TBytes Concat(const std::vector<TBytes> &parts)
{
    TBytes out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The bytes pass through a std::string built from both ends of the range, so zero bytes inside a
// record are kept.
void WriteBytes(const std::string &path, const TBytes &bytes)
{
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

TBytes ReadBytes(const std::string &path)
{
    const std::string bytes = ReadFile(path);
    return TBytes(bytes.begin(), bytes.end());
}

// One byte is enough for tests that care about names. Under the record file's name it makes a file
// that exists but holds no whole record.
void Touch(const std::string &path) { WriteBytes(path, { 'x' }); }

// Flattens the list, in the order it is walked, to \"term:meaning:number\" strings, so that one
// comparison covers texts, entry numbers and order. Media names are not part of it.
std::vector<std::string> Listing(const TDictionary &dict)
{
    std::vector<std::string> out;
    dict.TermList.ForEachTerm([&out](const TTermEntry &e, std::int32_t no) {
        out.push_back(e.Term.Str() + ":" + e.Meaning.Str() + ":" + std::to_string(no));
    });
    return out;
}

// Directory iteration has no fixed order, so the names are sorted by byte value: \"DicT.Dat\"
// comes before \"dict.dat\". Hidden files, folders and links are included, which lets a test
// notice a leftover temporary file.
std::vector<std::string> Names(const std::string &dir)
{
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class DictFilesTest : public TTempBaseTest {
protected:
    // Tests start with the folder of \"Spanish\" in place and an empty list. Those that remove the
    // folder to start a new round must create it again themselves before writing into it.
    void SetUp() override { folder = base.OpenDict("Spanish"); }
    std::string In(const std::string &name) const { return JoinPath(folder, name); }
    std::string folder;
};
}

// An empty list still produces a file, of zero length, rather than no file. That matters because a
// folder counts as a dictionary through its record file.
TEST_F(DictFilesTest, EmptyListSavesEmptyFileThatLoadsNothing)
{
    SaveDataFile(dict);
    EXPECT_EQ(Names(folder), std::vector<std::string> { "DicT.Dat" });
    EXPECT_EQ(std::filesystem::file_size(In("DicT.Dat")), 0u);
    LoadDataFile(dict);
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
}

// Pins the layout without using Record(), so a mistake shared by the helper and the loader cannot
// hide. Entries go in out of order and are expected sorted by meaning.
TEST_F(DictFilesTest, SavedBytesAreTheRecordLayout)
{
    dict.TermList.InsertTerm(Entry("perro", "dog", "1.wav", "2.bmp"), 2);
    dict.TermList.InsertTerm(Entry("gato", "cat"), -2);
    dict.TermList.InsertTerm(Entry("big", "number"), 0x01020304);
    SaveDataFile(dict);
    TBytes bytes = ReadBytes(In("DicT.Dat"));
    ASSERT_EQ(bytes.size(), 3u * 1028);
    // List order: cat, dog, number.
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 5), "gato");
    EXPECT_EQ(bytes[256], 3);
    EXPECT_EQ(std::string(bytes.begin() + 257, bytes.begin() + 260), "cat");
    EXPECT_EQ(
        TBytes(bytes.begin() + 1024, bytes.begin() + 1028), (TBytes { 0xFE, 0xFF, 0xFF, 0xFF }));
    // The second record starts at 1028. Within it the recording's text begins at 2 * 256 + 1 = 513
    // and the picture's at 3 * 256 + 1 = 769, one past their length bytes.
    const unsigned char *dog = bytes.data() + 1028;
    EXPECT_EQ(std::string(dog + 513, dog + 518), "1.wav");
    EXPECT_EQ(std::string(dog + 769, dog + 774), "2.bmp");
    EXPECT_EQ(TBytes(dog + 1024, dog + 1028), (TBytes { 2, 0, 0, 0 }));
    // 0x01020304 has four different bytes, so a wrong byte order shows at once: the low byte 4
    // must come first.
    EXPECT_EQ(TBytes(bytes.end() - 4, bytes.end()), (TBytes { 4, 3, 2, 1 }));
}

// The records are already in meaning order, and the two that share \"two\" must keep their order
// in the file. Otherwise the saved bytes would differ from those loaded.
TEST_F(DictFilesTest, RecordFileInOrderReadsBackByteForByte)
{
    // Filler bytes after the texts must survive a load and a save.
    TBytes file = Concat({ Record("uno", "one", 3, 0xAB, "1.wav"), Record("dos", "two", 1, 0x00),
        Record("tres", "two", 2, 0xFF, "", "9.bmp") });
    WriteBytes(In("DicT.Dat"), file);
    LoadDataFile(dict);
    EXPECT_EQ(Listing(dict), (std::vector<std::string> { "uno:one:3", "dos:two:1", "tres:two:2" }));
    SaveDataFile(dict);
    EXPECT_EQ(ReadBytes(In("DicT.Dat")), file);
}

// Entry numbers belong to the records and are not given out again by position: \"C\" is first in
// the file with number 1 and ends up last in the list, still with number 1.
TEST_F(DictFilesTest, LoadSortsByMeaningKeepsNumbersAndIgnoresAPartialRecord)
{
    TBytes file = Concat({ Record("C", "c", 1), Record("A", "a", 2), Record("B", "b", 3) });
    file.insert(file.end(), { 1, 2, 3, 4 });
    WriteBytes(In("DicT.Dat"), file);
    LoadDataFile(dict);
    EXPECT_EQ(Listing(dict), (std::vector<std::string> { "A:a:2", "B:b:3", "C:c:1" }));
}

// Tests both sides of a record boundary. 1027 bytes give no record and 1028 give one, while 2 *
// 1028 + 1027 is a single byte short of three and so gives two.
TEST_F(DictFilesTest, OnlyWholeRecordsAreRead)
{
    struct TCase {
        std::size_t bytes;
        std::int32_t records;
    } cases[] = { { 1, 0 }, { 1027, 0 }, { 1028, 1 }, { 2 * 1028 + 1027, 2 } };
    const TBytes whole = Concat({ Record("a", "a", 1), Record("b", "b", 2), Record("c", "c", 3) });
    for (const auto &c : cases) {
        // Loading adds to the list, so without this the counts of the rounds would add up.
        dict.TermList.FreeAllTerms();
        WriteBytes(In("DicT.Dat"), TBytes(whole.begin(), whole.begin() + c.bytes));
        LoadDataFile(dict);
        EXPECT_EQ(dict.TermList.CountTerms(), c.records) << c.bytes;
    }
}

// Files read and written in several pieces keep every record, in order, and only whole ones.
TEST_F(DictFilesTest, LongFilesKeepEveryRecordAcrossPieces)
{
    const std::size_t piece = PieceRecords;
    const std::size_t written = WritePieceRecords;
    // Sizes around one and two read pieces, and around one write piece, catch a record lost,
    // doubled or swapped where one piece ends and the next begins.
    for (std::size_t records :
        { piece - 1, piece, piece + 1, 2 * piece + 3, written - 1, written + 1 }) {
        for (std::size_t tail : { 0u, 5u }) {
            SCOPED_TRACE(std::to_string(records) + " records, tail " + std::to_string(tail));
            dict.TermList.FreeAllTerms();
            // A load with a tail makes the next save keep a copy of the damaged file. A new folder
            // for each round keeps that copy out of the following one.
            std::filesystem::remove_all(folder);
            std::filesystem::create_directory(folder);
            TBytes file;
            char meaning[32];
            for (std::size_t i = 0; i < records; ++i) {
                // The zero padding makes text order equal to numeric order, so the records are in
                // list order already and the save must give back the same bytes. The entry numbers
                // run downwards, so they cannot be mistaken for positions.
                std::snprintf(meaning, sizeof meaning, "m%06zu", i);
                const TBytes r = Record(
                    "t" + std::to_string(i), meaning, static_cast<std::int32_t>(records - i));
                file.insert(file.end(), r.begin(), r.end());
            }
            const TBytes whole = file;
            file.insert(file.end(), tail, 7);
            WriteBytes(In("DicT.Dat"), file);
            LoadDataFile(dict);
            EXPECT_EQ(dict.TermList.CountTerms(), static_cast<std::int32_t>(records));
            SaveDataFile(dict);
            // The five extra bytes are gone after the save; what remains is just the whole
            // records.
            EXPECT_EQ(ReadBytes(In("DicT.Dat")), whole);
        }
    }
}

// Runs `step` with no descriptor left, which stands in for a folder that cannot be listed
// (root reads any); the text of the TIOError it raised, or "no error".
std::string ErrorWithoutDescriptors(const std::function<void()> &step)
{
    rlimit saved {};
    EXPECT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // dup() returns the lowest free descriptor, and the soft limit is one more than the highest
    // number that may be handed out. With 0, 1 and 2 open it returns 3, and a limit of 3 leaves
    // nothing to open.
    const int lowestFree = dup(0);
    EXPECT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit tight = saved;
    // Lowering just the soft limit lets the process raise it again without privileges.
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    // Nothing else runs before the limit is lifted again (the sanitizers need descriptors too).
    std::exception_ptr raised;
    try {
        step();
    } catch (...) {
        // The exception is kept and looked at after the limit is restored, because reading its
        // text or reporting a failure may itself need a descriptor.
        raised = std::current_exception();
    }
    setrlimit(RLIMIT_NOFILE, &saved);
    std::string error = "no error";
    try {
        if (raised)
            std::rethrow_exception(raised);
    } catch (const TIOError &e) {
        // Another type of exception is not caught here and goes on to the calling test, which then
        // fails instead of seeing \"no error\".
        error = e.what();
    }
    return error;
}

TEST_F(DictFilesTest, AFolderThatCannotBeListedIsNoEmptyDictionary)
{
    WriteBytes(In("DicT.Dat"), Record("kept", "k", 1));
    // Taken before: without descriptors the sanitizer cannot check a member access.
    TDictionary &opened = dict;
    // Had the load treated the unreadable folder as one without a record file, the list would look
    // empty and a later save could overwrite the entry that is there.
    EXPECT_EQ(ErrorWithoutDescriptors([&opened] { LoadDataFile(opened); }),
        "Cannot read \"" + folder + "\": Too many open files");
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
    // A folder that is not there still loads nothing, quietly.
    dict.DictName = "Missing";
    EXPECT_NO_THROW(LoadDataFile(dict));
}

// A number handed out without a look at the folder may be another entry's file.
TEST_F(DictFilesTest, NoMediaNumberWhenTheFolderCannotBeListed)
{
    Touch(In("1.wav"));
    Touch(In("1.bmp"));
    const TDictionary &opened = dict;
    // Both functions have the same signature, so one loop covers recordings and pictures. The
    // number stays 0 because the error is raised before the assignment; with descriptors available
    // again the answer is 2, since 1 is taken.
    for (const auto &next : { NextFreeWavNumber, NextFreeBmpNumber }) {
        std::int32_t number = 0;
        EXPECT_EQ(ErrorWithoutDescriptors([&] { number = next(opened); }),
            "Cannot read \"" + folder + "\": Too many open files");
        EXPECT_EQ(number, 0);
        EXPECT_EQ(next(dict), 2);
    }
}

// A tail that makes no whole record is ignored, as before, but told; and the original file is
// kept beside the record file before the first save would shrink it.
TEST_F(DictFilesTest, ADamagedTailIsToldAndTheOriginalKeptBeforeTheFirstSave)
{
    // Three records make 3084 bytes. Cutting off 528 leaves 2556 = 2 * 1028 + 500, that is two
    // whole records and a tail of 500 bytes.
    const TBytes whole = Concat({ Record("a", "a", 1), Record("b", "b", 2), Record("c", "c", 3) });
    const struct {
        const char *name;
        TBytes file;
        std::size_t tail;
        bool earlierCopy;
    } cases[] = {
        { "incomplete last record", TBytes(whole.begin(), whole.end() - 528), 500, false },
        { "bytes after the last record", Concat({ whole, { 1, 2, 3, 4 } }), 4, false },
        { "a copy kept earlier stays", Concat({ whole, { 9 } }), 1, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dict.TermList.FreeAllTerms();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        WriteBytes(In("DicT.Dat"), c.file);
        if (c.earlierCopy)
            WriteBytes(In("DicT.Dat.damaged"), { 'e' });
        // The name of the copy must avoid one that is there already, so an earlier
        // \"DicT.Dat.damaged\" makes the next copy end in \".2\".
        const std::string keptAs = c.earlierCopy ? "DicT.Dat.damaged.2" : "DicT.Dat.damaged";
        LoadDataFile(dict);
        // The load already tells the size of the tail and the name of the copy. The copy's
        // contents are compared after the save, which is the point by which it must exist.
        EXPECT_EQ(LoadedDamagedTail(dict).bytes, c.tail);
        EXPECT_EQ(LoadedDamagedTail(dict).keptAs, In(keptAs));
        dict.TermList.InsertTerm(Entry("d", "d"), 4);
        SaveDataFile(dict);
        // The copy holds the file as it was before the save, tail included, and not the records
        // that were understood.
        EXPECT_EQ(ReadBytes(In(keptAs)), c.file);
        if (c.earlierCopy) {
            EXPECT_EQ(ReadBytes(In("DicT.Dat.damaged")), TBytes { 'e' });
        }
        // The save wrote whole records, so the tail is forgotten. If it were not, the second save
        // below would add another copy and the folder's names would change.
        EXPECT_EQ(LoadedDamagedTail(dict).bytes, 0u);
        const auto names = Names(folder);
        SaveDataFile(dict);
        EXPECT_EQ(Names(folder), names);
    }
    // A whole file tells nothing.
    dict.TermList.FreeAllTerms();
    WriteBytes(In("DicT.Dat"), whole);
    LoadDataFile(dict);
    EXPECT_EQ(LoadedDamagedTail(dict).bytes, 0u);
}

// More records than memory can hold are refused before any is read.
TEST_F(DictFilesTest, ARecordFileBeyondMemoryIsRefused)
{
    TBytes file;
    for (int i = 0; i < 100; ++i)
        file = Concat({ file, Record("t" + std::to_string(i), "m", i + 1) });
    WriteBytes(In("DicT.Dat"), file);
    // The records take 100 * 1028 = 102800 bytes in the file, about twice this budget of 51200, so
    // the load must refuse them. The message gives the number of records, and the list must still
    // be empty.
    SetLoadMemoryBudget(50 * 1024);
    try {
        LoadDataFile(dict);
        ADD_FAILURE() << "loaded";
    } catch (const TIOError &e) {
        EXPECT_EQ(std::string(e.what()),
            "Cannot read \"" + In("DicT.Dat")
                + "\": its 100 records need more memory than this computer has");
    }
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
    // A budget of 0 ends the artificial limit. The same file then loads whole, which shows that
    // the refusal came from the budget and not from the contents.
    SetLoadMemoryBudget(0);
    LoadDataFile(dict);
    EXPECT_EQ(dict.TermList.CountTerms(), 100);
}

// On equal meanings the loaded record goes after the one already in the list: \"new\" follows
// \"old\" under \"b\", while \"first\" goes to the front because \"a\" sorts before \"b\".
TEST_F(DictFilesTest, LoadAddsToTheListWithoutEmptyingIt)
{
    dict.TermList.InsertTerm(Entry("old", "b"), 1);
    WriteBytes(In("DicT.Dat"), Concat({ Record("new", "b", 7), Record("first", "a", 8) }));
    LoadDataFile(dict);
    EXPECT_EQ(Listing(dict), (std::vector<std::string> { "first:a:8", "old:b:1", "new:b:7" }));
}

// A folder without a record file is no error, and entries already in memory stay.
TEST_F(DictFilesTest, MissingRecordFileLoadsNothing)
{
    dict.TermList.InsertTerm(Entry("kept", "k"), 1);
    LoadDataFile(dict);
    EXPECT_EQ(Listing(dict), std::vector<std::string> { "kept:k:1" });
}

// Whatever spelling the file was loaded under, a save writes \"DicT.Dat\" and the loaded spelling
// goes away. Otherwise the folder would hold two record files and a later load could pick the old
// one.
TEST_F(DictFilesTest, RecordFileIsFoundInAnyCaseAndSavedAsOneFile)
{
    for (const char *spelling : { "dict.dat", "DICT.DAT", "Dict.Dat", "DicT.Dat" }) {
        SCOPED_TRACE(spelling);
        dict.TermList.FreeAllTerms();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        WriteBytes(In(spelling), Record("t", "m", 1));
        ASSERT_TRUE(FindFileNoCase(folder, "Dict.Dat").has_value());
        LoadDataFile(dict);
        EXPECT_EQ(dict.TermList.CountTerms(), 1);
        dict.TermList.InsertTerm(Entry("u", "n"), 2);
        SaveDataFile(dict);
        EXPECT_EQ(Names(folder), std::vector<std::string> { "DicT.Dat" });
        // Both the loaded entry and the one added afterwards must be in the single file that is
        // left.
        EXPECT_EQ(ReadBytes(In("DicT.Dat")).size(), 2u * 1028);
    }
}

// On vfat, exFAT or casefolded ext4 a rename onto a name that is there in another case keeps
// the entry's old spelling. This rename does the same on a file system that tells cases apart.
int CaseFoldingRename(const std::string &from, const std::string &to)
{
    const std::filesystem::path target(to);
    // Without a match the rename goes to the name that was asked for. With \"dict.dat\" in the
    // folder, a rename to \"DicT.Dat\" lands on \"dict.dat\" instead, which replaces its contents
    // and keeps its spelling.
    std::string onto = to;
    for (const auto &e : std::filesystem::directory_iterator(target.parent_path())) {
        const std::string name = e.path().filename().string();
        if (name != target.filename().string()
            && strcasecmp(name.c_str(), target.filename().c_str()) == 0)
            onto = e.path().string();
    }
    // Follows the convention of the rename hook: 0 for success, otherwise the error number.
    return rename(from.c_str(), onto.c_str()) == 0 ? 0 : errno;
}

TEST_F(DictFilesTest, OnACaseFoldingFileSystemTheFileJustWrittenStays)
{
    WriteBytes(In("dict.dat"), Record("t", "m", 1));
    LoadDataFile(dict);
    dict.TermList.InsertTerm(Entry("u", "n"), 2);
    // The loaded spelling \"dict.dat\" now names the very file that the save has just written.
    // Removing it as the old spelling would delete the new data, so the save must notice that both
    // names lead to one file.
    SetReplaceSeam({ nullptr, CaseFoldingRename });
    SaveDataFile(dict);
    // A second save starts from what the first one remembered about the file's name, and must not
    // remove it either.
    SaveDataFile(dict);
    // The hook is shared by the whole process, so it is reset before the checks and before other
    // tests run.
    SetReplaceSeam({});
    EXPECT_EQ(Names(folder), std::vector<std::string> { "dict.dat" });
    EXPECT_EQ(ReadBytes(In("dict.dat")).size(), 2u * 1028);
}

// Only the spelling that was loaded gives way to the one saved; any other is the user's.
TEST_F(DictFilesTest, ARecordFileThatWasNotLoadedIsKept)
{
    const TBytes other = Record("other", "o", 1);
    struct TCase {
        std::vector<std::string> spellings;
        std::vector<std::string> after;
    } cases[] = {
        { { "DicT.Dat", "dict.dat" }, { "DicT.Dat", "dict.dat" } },
        // The first in name order is loaded when no spelling is exact.
        { { "DICT.DAT", "dict.dat" }, { "DicT.Dat", "dict.dat" } },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.spellings[0] + " and " + c.spellings[1]);
        dict.TermList.FreeAllTerms();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        // The first spelling in each case is the one the load must choose: the exact name in one,
        // the first in byte order in the other. Different contents show which file was read.
        WriteBytes(In(c.spellings[0]), Record("loaded", "l", 1));
        WriteBytes(In(c.spellings[1]), other);
        LoadDataFile(dict);
        EXPECT_EQ(Listing(dict), std::vector<std::string> { "loaded:l:1" });
        SaveDataFile(dict);
        EXPECT_EQ(Names(folder), c.after);
        // Checking the name alone would not do, because the other file could have been overwritten
        // under its own name.
        EXPECT_EQ(ReadBytes(In(c.spellings[1])), other);
    }
    // A dictionary that was never loaded (a new one) leaves every other spelling alone.
    dict.TermList.FreeAllTerms();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    WriteBytes(In("dict.dat"), other);
    // Loading from an empty folder replaces what the dictionary remembered from the rounds above.
    // The save into \"Spanish\" then has no loaded spelling to remove, so \"dict.dat\" stays
    // beside the new file.
    dict.DictName = "Elsewhere";
    std::filesystem::create_directory(dict.Folder());
    LoadDataFile(dict);
    dict.DictName = "Spanish";
    SaveDataFile(dict);
    EXPECT_EQ(Names(folder), (std::vector<std::string> { "DicT.Dat", "dict.dat" }));
}

// A link under the record file's name counts as no record file. The load therefore brings in
// nothing, and the save puts a plain file in place of the link without writing through it to the
// file outside.
TEST_F(DictFilesTest, SymlinkedRecordFileIsNotFollowed)
{
    std::string outside = base / "outside.dat";
    TBytes secret = Record("secret", "s", 1);
    WriteBytes(outside, secret);
    std::filesystem::create_symlink(outside, In("DicT.Dat"));
    EXPECT_FALSE(FindFileNoCase(folder, "Dict.Dat").has_value());
    LoadDataFile(dict);
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
    dict.TermList.InsertTerm(Entry("mine", "m"), 1);
    SaveDataFile(dict);
    EXPECT_FALSE(std::filesystem::is_symlink(In("DicT.Dat")));
    EXPECT_EQ(ReadBytes(In("DicT.Dat")).size(), 1028u);
    EXPECT_EQ(ReadBytes(outside), secret);
}

// Something that has the name but cannot hold records must raise an error. Loading it as an empty
// dictionary would hide the problem from the user.
TEST_F(DictFilesTest, RecordFileThatIsNoPlainFileIsAnError)
{
    std::filesystem::create_directory(In("DicT.Dat"));
    try {
        LoadDataFile(dict);
        FAIL() << "no error";
    } catch (const TIOError &e) {
        EXPECT_NE(std::string(e.what()).find(In("DicT.Dat")), std::string::npos) << e.what();
    }
    // Opening a pipe for reading normally waits for a writer, and there is none here. The pipe is
    // made under another name and renamed once the folder is out of the way, which also tests a
    // spelling that is not exact.
    ASSERT_EQ(mkfifo(In("x").c_str(), 0600), 0);
    std::filesystem::remove(In("DicT.Dat"));
    std::filesystem::rename(In("x"), In("dict.dat"));
    EXPECT_THROW(LoadDataFile(dict), TIOError); // and does not block on the pipe
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
}

// The next number is the lowest one that is free, counted separately for recordings and pictures:
// with 1, 2 and 4 taken the answer is 3, not 5. Names with a leading zero, other text around the
// number or another extension take no number, and numbers too big for 32 bits must not disturb the
// count.
TEST_F(DictFilesTest, MediaNumbers)
{
    struct TCase {
        const char *name;
        std::vector<const char *> files;
        std::int32_t wav, bmp;
    } cases[] = {
        { "empty", {}, 1, 1 },
        { "gap", { "1.wav", "2.wav", "4.wav" }, 3, 1 },
        { "anyCase", { "1.wav", "2.Wav", "3.WAV", "1.BMP" }, 4, 2 },
        { "independent", { "1.bmp", "2.bmp", "1.wav" }, 2, 3 },
        { "notNumbers", { "01.wav", "1.wav.bak", "x1.wav", ".wav", "1.wave" }, 1, 1 },
        { "huge", { "99999999999999999999.wav", "4294967297.wav", "1.wav" }, 2, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        for (const char *f : c.files)
            Touch(In(f));
        EXPECT_EQ(NextFreeWavNumber(dict), c.wav);
        EXPECT_EQ(NextFreeBmpNumber(dict), c.bmp);
    }
    // A name that an entry holds stays taken when its file is gone: a new file under it would
    // play for that entry too, and deleting either entry would delete the other's.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    // The folder is empty here, so the entry alone makes number 1 taken. Its picture is spelled
    // \"1.BMP\", so names held by entries are compared without regard to case as well.
    dict.TermList.InsertTerm(Entry("t", "m", "1.wav", "1.BMP"), 1);
    EXPECT_EQ(NextFreeWavNumber(dict), 2);
    EXPECT_EQ(NextFreeBmpNumber(dict), 2);
    dict.TermList.FreeAllTerms();
    // A dangling link or a folder of that name is taken all the same.
    std::filesystem::create_symlink(base / "nowhere", In("1.wav"));
    std::filesystem::create_directory(In("2.wav"));
    EXPECT_EQ(NextFreeWavNumber(dict), 3);
    std::filesystem::remove_all(folder);
    // A folder that does not exist has no files, so counting starts at 1. This differs from a
    // folder that exists but cannot be listed, which raises an error.
    EXPECT_EQ(NextFreeWavNumber(dict), 1);
}

// The sweep removes plain files whatever their extension, and links as links. Hidden files, pipes
// and subfolders stay, and so does what lies inside a subfolder or behind a link.
TEST_F(DictFilesTest, EmptyDictFolderKeepsFoldersHiddenAndSystemFilesAndNeverFollowsLinks)
{
    for (const char *f : { "1.bmp", "2.BMP", "DicT.Dat", "3.wav", "notes.txt", "noext", ".hidden" })
        Touch(In(f));
    Touch(In("locked.wav"));
    // Deleting a file needs write permission on its folder and not on the file, so a read-only
    // file goes with the rest.
    chmod(In("locked.wav").c_str(), 0444);
    std::filesystem::create_directory(In("sub"));
    Touch(In("sub/inner.wav"));
    ASSERT_EQ(mkfifo(In("pipe").c_str(), 0600), 0);
    std::string outsideFile = base / "keep.wav";
    Touch(outsideFile);
    std::string outsideDir = base / "elsewhere";
    std::filesystem::create_directory(outsideDir);
    Touch(outsideDir + "/x.bmp");
    std::filesystem::create_symlink(outsideFile, In("link.wav"));
    std::filesystem::create_directory_symlink(outsideDir, In("dirlink"));

    EmptyDictFolder(dict);
    // \"link.wav\" and \"dirlink\" are gone from the folder, while the checks below find their
    // targets untouched.
    EXPECT_EQ(Names(folder), (std::vector<std::string> { ".hidden", "pipe", "sub" }));
    EXPECT_TRUE(std::filesystem::exists(In("sub/inner.wav")));
    EXPECT_TRUE(std::filesystem::exists(outsideFile));
    EXPECT_TRUE(std::filesystem::exists(outsideDir + "/x.bmp"));

    try {
        // Removing the folder does not remove its contents. What the sweep kept makes the call
        // fail with an error that names the folder and the reason.
        RemoveDictFolder(dict.AppDir, "Spanish");
        FAIL() << "a folder that is not empty was removed";
    } catch (const TIOError &e) {
        EXPECT_EQ(std::string(e.what()),
            "Cannot remove the folder \"" + folder + "\": Directory not empty");
    }
    std::filesystem::remove(In(".hidden"));
    std::filesystem::remove(In("pipe"));
    std::filesystem::remove_all(In("sub"));
    RemoveDictFolder(dict.AppDir, "Spanish");
    EXPECT_FALSE(std::filesystem::exists(folder));
    // Removing a folder that is no longer there is an error too, not a silent success.
    EXPECT_THROW(RemoveDictFolder(dict.AppDir, "Spanish"), TIOError);
}

// A dictionary folder that is itself a link is treated as having nothing to delete, so the files
// it leads to stay.
TEST_F(DictFilesTest, EmptyDictFolderSweepsNothingThroughALinkedFolder)
{
    std::string real = base / "real";
    std::filesystem::create_directory(real);
    Touch(real + "/1.wav");
    std::filesystem::create_directory_symlink(real, base / "Linked");
    dict.DictName = "Linked";
    EmptyDictFolder(dict);
    EXPECT_TRUE(std::filesystem::exists(real + "/1.wav"));
    // Wiping it deletes no media through the link and keeps the list.
    dict.TermList.InsertTerm(Entry("t", "m", "1.wav"), 1);
    // The error comes before the list is emptied, unlike the case of a folder that merely keeps a
    // file, where the list is already gone when the error is raised.
    EXPECT_THROW(WipeDictionary(dict), TIOError);
    EXPECT_TRUE(std::filesystem::exists(real + "/1.wav"));
    EXPECT_EQ(dict.TermList.CountTerms(), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(base / "Linked"));
    // No dictionary open: the base directory itself is never swept.
    Touch(base / "Dict.INI");
    // With an empty name there is no dictionary folder to speak of. The sweep must do nothing
    // then, or it could take the files that lie beside the dictionaries.
    dict.DictName.clear();
    EmptyDictFolder(dict);
    EXPECT_TRUE(std::filesystem::exists(base / "Dict.INI"));
}

// Covers files that entries name, a stray file that no entry names, a name without a file and a
// name that leads out of the folder. Everything inside goes, and the file outside stays.
TEST_F(DictFilesTest, WipeDictionaryDeletesMediaFolderAndList)
{
    for (const char *f : { "1.wav", "1.bmp", "2.wav", "stray.txt" })
        Touch(In(f));
    Touch(base / "outside.wav");
    dict.TermList.InsertTerm(Entry("a", "a", "1.wav", "1.bmp"), 1);
    dict.TermList.InsertTerm(Entry("b", "b", "2.wav", "missing.bmp"), 2);
    dict.TermList.InsertTerm(Entry("c", "c", "../outside.wav", ""), 3);
    SaveDataFile(dict);
    WipeDictionary(dict);
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(std::filesystem::exists(base / "outside.wav"));
    // The dictionary keeps its name after the wipe; just the list and the folder are gone.
    EXPECT_EQ(dict.DictName, "Spanish");
}

// The hidden file survives the sweep, so the folder cannot be removed and the caller is told. By
// then the list has been emptied, so a caller that catches the error must not expect the entries
// to be there.
TEST_F(DictFilesTest, WipeDictionaryReportsAFolderThatStays)
{
    Touch(In(".keep"));
    dict.TermList.InsertTerm(Entry("a", "a"), 1);
    EXPECT_THROW(WipeDictionary(dict), TIOError);
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
    EXPECT_EQ(Names(folder), std::vector<std::string> { ".keep" });
}

// The call can be repeated: a folder that exists is left as it is with its contents. A plain file
// of that name cannot serve as the folder and gives an error.
TEST_F(DictFilesTest, EnsureDictFolder)
{
    EnsureDictFolder("Default", dict.AppDir);
    EXPECT_TRUE(DirectoryExists(base / "Default"));
    Touch(base / "Default/1.wav");
    EnsureDictFolder("Default", dict.AppDir);
    EXPECT_TRUE(FileExists(base / "Default/1.wav"));
    Touch(base / "Blocked");
    try {
        EnsureDictFolder("Blocked", dict.AppDir);
        FAIL() << "no error";
    } catch (const TIOError &e) {
        EXPECT_EQ(std::string(e.what()),
            "Cannot create the folder \"" + (base / "Blocked") + "\": File exists");
    }
}

// JoinPath adds its separator without looking for one that is there. The system reads repeated
// slashes inside a path as one, so a base directory with a slash at its end still leads to the
// same files.
TEST_F(DictFilesTest, JoinedPathsWithADoubleSeparatorStillWork)
{
    EXPECT_EQ(JoinPath("/", "x"), "//x");
    EXPECT_EQ(JoinPath("a/", "b"), "a//b");
    base.session.AppDir = base.Path() + "/";
    EXPECT_EQ(dict.Folder(), base.Path() + "//Spanish");
    dict.TermList.InsertTerm(Entry("t", "m"), 1);
    SaveDataFile(dict);
    dict.TermList.FreeAllTerms();
    LoadDataFile(dict);
    EXPECT_EQ(dict.TermList.CountTerms(), 1);
    EXPECT_TRUE(FileExists(In("DicT.Dat")));
}

TEST_F(DictFilesTest, ListDictionariesWantsARecordFileAndSortsWithoutCase)
{
    // Makes a folder and, unless the record name is null, a one-byte file in it. One byte is
    // enough because a dictionary is recognised by the file being there, not by what it holds.
    auto makeDict = [&](const std::string &name, const char *record) {
        std::filesystem::create_directory(base / name);
        if (record)
            Touch(base / name + "/" + record);
    };
    makeDict("beta", "DICT.DAT");
    makeDict("Alpha", "DicT.Dat");
    makeDict("alpha", "dict.dat");
    makeDict("Zed", "Dict.Dat");
    makeDict("gamma", nullptr);
    makeDict("delta", nullptr);
    std::filesystem::create_directory(base / "delta/DicT.Dat"); // a folder is no record file
    makeDict(".a", "DicT.Dat"); // the name dialog accepts it, so Load must offer it
    // The link leads to a folder with a record file, so it would be listed if links were followed.
    // It must stay out of the result.
    std::filesystem::create_directory_symlink(base / "beta", base / "linked");
    Touch(base / "plain");
    // Names are ordered without regard to case, and \"Alpha\" comes before \"alpha\" by byte value
    // where just the case differs. With plain byte order \"Zed\" would stand before \"alpha\".
    EXPECT_EQ(ListDictionaries(dict.AppDir),
        (std::vector<std::string> { ".a", "Alpha", "alpha", "beta", "Zed" }));
    // The open dictionary's folder existed before but had no record file. The first save makes it
    // appear in the list.
    SaveDataFile(dict);
    EXPECT_EQ(ListDictionaries(dict.AppDir),
        (std::vector<std::string> { ".a", "Alpha", "alpha", "beta", "Spanish", "Zed" }));
    // A base directory that does not exist gives an empty list and no error.
    EXPECT_TRUE(ListDictionaries(base / "missing").empty());
}

// Hidden files, folders and links are left out even when the pattern fits them. \"bmp\" fits \"*\"
// but not \"*.bmp\", since it has no dot.
TEST_F(DictFilesTest, ListPlainFilesMatchesAnyCase)
{
    for (const char *f : { "2.bmp", "1.BMP", ".3.bmp", "x.wav", "bmp" })
        Touch(In(f));
    std::filesystem::create_directory(In("d.bmp"));
    std::filesystem::create_symlink(In("2.bmp"), In("l.bmp"));
    EXPECT_EQ(ListPlainFiles(folder, "*.bmp"), (std::vector<std::string> { "1.BMP", "2.bmp" }));
    EXPECT_EQ(ListPlainFiles(folder, "*.BMP"), (std::vector<std::string> { "1.BMP", "2.bmp" }));
    EXPECT_EQ(ListPlainFiles(folder, "*"),
        (std::vector<std::string> { "1.BMP", "2.bmp", "bmp", "x.wav" }));
    EXPECT_EQ(ListPlainFiles(folder, "?.wav"), std::vector<std::string> { "x.wav" });
}

TEST_F(DictFilesTest, CopyFileReplacing)
{
    std::string from = base / "picture.bmp";
    WriteBytes(from, { 'B', 'M', 1, 2, 3 });
    EXPECT_TRUE(CopyFileReplacing(from, In("1.bmp")));
    EXPECT_EQ(ReadBytes(In("1.bmp")), (TBytes { 'B', 'M', 1, 2, 3 }));
    // The second source is shorter than the first, 2 bytes against 5, so bytes left over from the
    // old copy would show.
    WriteBytes(from, { 'B', 'M' });
    EXPECT_TRUE(CopyFileReplacing(from, In("1.bmp")));
    EXPECT_EQ(ReadBytes(In("1.bmp")), (TBytes { 'B', 'M' }));

    // A link at the target is replaced, its target left alone.
    std::string victim = base / "victim";
    WriteBytes(victim, { 'v' });
    std::filesystem::create_symlink(victim, In("2.bmp"));
    EXPECT_TRUE(CopyFileReplacing(from, In("2.bmp")));
    EXPECT_FALSE(std::filesystem::is_symlink(In("2.bmp")));
    EXPECT_EQ(ReadBytes(victim), TBytes { 'v' });

    std::filesystem::create_symlink(from, base / "link.bmp");
    ASSERT_EQ(mkfifo((base / "pipe.bmp").c_str(), 0600), 0);
    // A source must be a plain file: a missing one, a link, a pipe and a folder are refused with
    // false and leave no target behind. The pipe would also hang a copy that opened it in the
    // usual way.
    for (std::string bad : { base / "missing.bmp", base / "link.bmp", base / "pipe.bmp", folder }) {
        EXPECT_FALSE(CopyFileReplacing(bad, In("3.bmp"))) << bad;
        EXPECT_FALSE(FileExists(In("3.bmp")));
    }
    EXPECT_FALSE(CopyFileReplacing(from, base / "nofolder/1.bmp"));
    // Comparing the whole listing also proves that neither the successful nor the refused copies
    // left a temporary file.
    EXPECT_EQ(Names(folder), (std::vector<std::string> { "1.bmp", "2.bmp" }));
}

// The second call finds nothing to delete and the third is given a folder. Neither may raise an
// error, and the folder must stay.
TEST_F(DictFilesTest, DeleteFileQuietlyDeletesLinksNotTargets)
{
    std::string target = base / "target";
    Touch(target);
    std::filesystem::create_symlink(target, In("1.wav"));
    DeleteFileQuietly(In("1.wav"));
    DeleteFileQuietly(In("1.wav"));
    DeleteFileQuietly(folder);
    EXPECT_TRUE(FileExists(target));
    EXPECT_FALSE(FileExists(In("1.wav")));
    EXPECT_TRUE(DirectoryExists(folder));
    // FileExists() answers false for a folder, so it cannot stand in for DirectoryExists().
    EXPECT_FALSE(FileExists(folder));
}

// Saves that fail for real: the old record file stays as it was, nothing is left behind, the
// list is unchanged and the error names the file and the reason.
class FailingSaveTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Runs before the members are destroyed, so the mount is gone by the time the temporary
        // base directory goes. The flags make sure that just those things are undone that the test
        // really set up.
        if (mounted)
            umount2(mountPoint.c_str(), MNT_DETACH);
        if (limited) {
            // The limit goes back before the signal handler, so the signal stays ignored for as
            // long as the small limit is in force.
            setrlimit(RLIMIT_FSIZE, &oldLimit);
            signal(SIGXFSZ, oldHandler);
        }
    }

    // A small tmpfs as the base directory; false (test skipped) when it cannot be had.
    bool MountTmpfs(const char *options)
    {
        // Mounting needs root, so other users are turned away before anything is created. The base
        // directory and the flag change only after the mount has succeeded, so after a false the
        // test can go on in the ordinary temporary directory.
        if (geteuid() != 0)
            return false;
        mountPoint = base / "mnt";
        std::filesystem::create_directory(mountPoint);
        if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options) != 0)
            return false;
        mounted = true;
        base.session.AppDir = mountPoint;
        return true;
    }

    // An old dictionary of two records, then a bigger list in memory.
    void PrepareOldFileAndBigList(int newRecords)
    {
        // Uses the base directory as it is now, so MountTmpfs() has to come first. The limit or
        // obstacle that makes the save fail comes afterwards, because this step has to write the
        // old file.
        std::filesystem::create_directory(JoinPath(dict.AppDir, "Spanish"));
        dict.DictName = "Spanish";
        oldBytes = Concat({ Record("old1", "a", 1), Record("old2", "b", 2) });
        WriteBytes(RecordPath(), oldBytes);
        // Loading the old file, rather than building its entries by hand, makes the later save a
        // replacement of a file the dictionary knows. New entries are numbered from 3, after the
        // two loaded ones.
        LoadDataFile(dict);
        for (int i = 0; i < newRecords; ++i)
            dict.TermList.InsertTerm(
                Entry("new" + std::to_string(i), "m" + std::to_string(i)), i + 3);
        listBefore = Listing(dict);
    }

    std::string RecordPath() const { return JoinPath(dict.Folder(), "DicT.Dat"); }

    void ExpectFailedSave(const std::string &reason)
    {
        // Compares the full message, then the old bytes, the folder's names and the list. Call it
        // after PrepareOldFileAndBigList(), which records the bytes and the list used for
        // comparison.
        try {
            SaveDataFile(dict);
            FAIL() << "the save reported success";
        } catch (const TIOError &e) {
            EXPECT_EQ(std::string(e.what()), "Cannot write \"" + RecordPath() + "\": " + reason);
        }
        EXPECT_EQ(ReadBytes(RecordPath()), oldBytes);
        // A half-written temporary file would show up here as a second name.
        EXPECT_EQ(Names(dict.Folder()), std::vector<std::string> { "DicT.Dat" });
        EXPECT_EQ(Listing(dict), listBefore);
    }

    // Has to be declared before the reference that follows, which is bound to a dictionary inside
    // it.
    TTempBase base;
    TDictionary &dict = base.session.Dictionary;
    std::string mountPoint;
    bool mounted = false;
    bool limited = false;
    rlimit oldLimit {};
    // Holds the handler that was in force before the test, so that TearDown() can put it back.
    void (*oldHandler)(int) = SIG_DFL;
    TBytes oldBytes;
    std::vector<std::string> listBefore;
};

TEST_F(FailingSaveTest, FullDisk)
{
    if (!MountTmpfs("size=64k"))
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    // 202 records need 202 * 1028 = 207656 bytes, more than three times the 65536 of the mount,
    // while the old file of 2056 bytes fits. The disk therefore fills up during the save.
    PrepareOldFileAndBigList(200);
    ExpectFailedSave("No space left on device");
}

TEST_F(FailingSaveTest, FileSizeLimit)
{
    PrepareOldFileAndBigList(20);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error instead, so it has to be set before the limit.
    oldHandler = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    rlimit small = oldLimit;
    // The list of 22 records takes 22616 bytes, well over the limit, while the old file of 2056
    // bytes is under it.
    small.rlim_cur = 5000; // cuts the first write short, then refuses the next
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    limited = true;
    ExpectFailedSave("File too large");
}

// What the program does at start-up is enough: the save fails with the error, the program lives.
TEST_F(FailingSaveTest, FileSizeLimitInAProgramThatWasPrepared)
{
    PrepareOldFileAndBigList(20);
    // The limit and the signal setting are changed in a child, so the test process needs no
    // restoring, and a child ended by the signal can be reported as a failure.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Takes the place of the explicit signal() call in the test before: without its effect,
        // the write over the limit would end the child.
        PrepareProcess();
        rlimit small {};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 5000;
        setrlimit(RLIMIT_FSIZE, &small);
        try {
            SaveDataFile(dict);
        } catch (const TIOError &e) {
            // Exit codes tell the parent what happened: 0 for the expected error, 2 for another
            // one, 3 for a save that reported success. _exit() skips destructors and exit
            // handlers, so the child does not clean up the temporary folder that the parent still
            // checks.
            _exit(std::string(e.what()).find("File too large") != std::string::npos ? 0 : 2);
        }
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Has to be checked before the exit code, which has a meaning only if the child ended by
    // itself.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(RecordPath()), oldBytes);
    EXPECT_EQ(Names(dict.Folder()), std::vector<std::string> { "DicT.Dat" });
}

TEST_F(FailingSaveTest, FolderThatCannotBeWritten)
{
    if (MountTmpfs("size=1m")) {
        PrepareOldFileAndBigList(3);
        // Root ignores permission bits, so for root the whole mount is made read-only once the old
        // file is in place. Reading still works, which the checks after the failed save need.
        ASSERT_EQ(mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        ExpectFailedSave("Read-only file system");
        return;
    }
    PrepareOldFileAndBigList(3);
    // Mode 0555 still allows listing and reading but not creating files, so the save cannot make a
    // new file. If access() says the folder can be written all the same, the test has nothing to
    // show and is skipped.
    chmod(dict.Folder().c_str(), 0555);
    if (access(dict.Folder().c_str(), W_OK) == 0)
        GTEST_SKIP() << "permission bits do not bite here";
    ExpectFailedSave("Permission denied");
}

// There is no old file left to compare, so ExpectFailedSave() cannot be used. What counts is that
// the save reports an error instead of creating the folder again, and that the entries stay in
// memory.
TEST_F(FailingSaveTest, FolderGone)
{
    PrepareOldFileAndBigList(1);
    std::filesystem::remove_all(dict.Folder());
    EXPECT_THROW(SaveDataFile(dict), TIOError);
    EXPECT_EQ(Listing(dict), listBefore);
}

// Record files of any content load without a crash or a hang, and the list stays usable.
TEST_F(DictFilesTest, GarbageRecordFilesLoadAndStayUsable)
{
    // A fixed seed makes the rounds repeatable, so the round number in a failure message leads
    // back to the same bytes.
    SeedRandom(20240501);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        dict.TermList.FreeAllTerms();
        int records = RandomInt(12);
        // The random part is below 1028, so it adds a tail but no further whole record. The count
        // expected after the load is therefore exactly the number drawn above.
        TBytes file(static_cast<std::size_t>(records) * 1028 + RandomInt(1028));
        for (auto &b : file)
            b = static_cast<unsigned char>(RandomInt(256));
        for (int r = 0; r < records; ++r) {
            unsigned char *rec = file.data() + r * 1028;
            // The bytes are random already; some records are then bent towards a particular edge,
            // and the default case leaves a record as it came.
            switch (RandomInt(4)) {
            case 0: // 255-length strings full of garbage
                for (int f = 0; f < 4; ++f)
                    rec[f * 256] = 255;
                break;
            case 1: // empty strings, small meanings so that ties happen
                rec[0] = 0;
                rec[256] = 1;
                rec[257] = static_cast<unsigned char>('a' + RandomInt(3));
                break;
            case 2: { // extreme entrance numbers
                std::int32_t extremes[] = { 0, -1, INT32_MIN, INT32_MAX, 1 };
                std::memcpy(rec + 1024, &extremes[RandomInt(5)], 4);
                break;
            }
            default:
                break;
            }
        }
        WriteBytes(In("DicT.Dat"), file);
        LoadDataFile(dict);
        // Contents are not judged: garbage texts and numbers still make entries, and none may be
        // dropped.
        ASSERT_EQ(dict.TermList.CountTerms(), records);
        std::vector<TShortString> meanings;
        dict.TermList.ForEachTerm(
            [&](const TTermEntry &e, std::int32_t) { meanings.push_back(e.Meaning); });
        // Neighbours may be equal, as the one-letter meanings provoke, but must not go down. With
        // fewer than two entries there is nothing to compare.
        for (std::size_t i = 1; i < meanings.size(); ++i)
            EXPECT_LE(CompareOrdinal(meanings[i - 1], meanings[i]), 0);

        TTermEntry e;
        // Positions run from 1 to the number of records, so this list has values on both sides of
        // each end. The results are not checked; the calls just have to return, also for an empty
        // list.
        for (std::int32_t p :
            { INT32_MIN, -1, 0, 1, records / 2, records, records + 1, INT32_MAX }) {
            dict.TermList.GetTermAt(p, e);
            dict.TermList.GetTermByEntryNo(p, e);
        }
        // Asks for more entries than there are, so the picker also runs when each one may have
        // been asked already, and on an empty list.
        for (int i = 0; i < records + 2; ++i)
            dict.TermList.PickRandomTerm(e);
        dict.TermList.ClearAskedFlags();
        dict.TermList.CloseEntryNoGap(RandomInt(10));
        dict.TermList.CloseEntryNoGap(INT32_MIN);
        if (records > 0) {
            // The entry fetched here is what UpdateTerm() uses to find the one to change, so it
            // has to come from the list. Changing the meaning can also move the entry to another
            // place in the order.
            dict.TermList.GetTermAt(1 + RandomInt(records), e);
            e.Meaning = "changed";
            dict.TermList.UpdateTerm(e);
            dict.TermList.InsertTerm(Entry("added", "b"), records + 1);
            // After the insertion the list has one entry more than the file had, so this position
            // exists. Deleting one brings the count back to where it began.
            dict.TermList.GetTermAt(records, e);
            dict.TermList.DeleteTerm(e);
            EXPECT_EQ(dict.TermList.CountTerms(), records);
        }
        // What is saved loads back to the same list.
        auto before = Listing(dict);
        SaveDataFile(dict);
        dict.TermList.FreeAllTerms();
        LoadDataFile(dict);
        auto after = Listing(dict);
        // Both listings are sorted, so the check compares texts and numbers and leaves the order
        // of the entries out of it.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);
        // Removes the folder with the record file and a kept copy of a damaged one, so the next
        // round starts with an empty folder.
        WipeDictionary(dict);
        EXPECT_FALSE(DirectoryExists(folder));
        std::filesystem::create_directory(folder);
    }
}

TEST_F(DictFilesTest, LargeFileInOrderAndOutOfOrderLoadsWhole)
{
    // Big enough to cross several read chunks; out-of-order records land in Meaning order.
    std::vector<TBytes> parts;
    for (int i = 0; i < 2000; ++i) {
        // 7919 and 2000 have no common factor, so the keys are the numbers 0 to 1999 once each in
        // a scattered order: 0, 1919, 1838 and so on. The product stays below 16 million and fits
        // an int.
        int key = (i * 7919) % 2000;
        char meaning[16];
        std::snprintf(meaning, sizeof meaning, "m%05d", key);
        parts.push_back(Record("t" + std::to_string(i), meaning, i + 1));
    }
    WriteBytes(In("DicT.Dat"), Concat(parts));
    LoadDataFile(dict);
    ASSERT_EQ(dict.TermList.CountTerms(), 2000);
    TTermEntry e;
    for (std::int32_t p = 1; p <= 2000; ++p) {
        dict.TermList.GetTermAt(p, e);
        char meaning[16];
        // Positions start at 1 and keys at 0, so position p must hold key p - 1. This checks the
        // complete order and not merely the count.
        std::snprintf(meaning, sizeof meaning, "m%05d", p - 1);
        ASSERT_EQ(e.Meaning.Str(), meaning);
    }
}

TEST_F(DictFilesTest, MediaNamesFromEntriesStayInsideTheFolder)
{
    Touch(In("1.BMP"));
    Touch(base / "outside.wav");
    std::filesystem::create_symlink(base / "outside.wav", In("2.wav"));
    struct TCase {
        const char *name;
        // An empty string stands for \"no path\". The last field is the answer when the caller
        // asks for the path in order to delete the file, and it differs from the plain answer just
        // for a link.
        std::string expected;
        std::string expectedForDeleting;
    };
    const TCase cases[] = {
        { "1.bmp", In("1.BMP"), In("1.BMP") }, // found in any case
        { "3.wav", In("3.wav"), In("3.wav") }, // a new name still has its place
        { "2.wav", "", In("2.wav") }, // a link is never read through, only deleted as a link
        { "../outside.wav", "", "" },
        { "..", "", "" },
        { "", "", "" },
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(MediaFilePath(dict, TShortString(c.name)), c.expected) << c.name;
        EXPECT_EQ(MediaFilePath(dict, TShortString(c.name), true), c.expectedForDeleting) << c.name;
    }
}

// Each entry's recording and picture go in whatever spelling the folder holds them, the exact
// one first; a link goes as a link; names that are not there or reach outside delete nothing.
TEST_F(DictFilesTest, DeleteAllTermsWithMediaFindsEachFileInAnyCase)
{
    // \"1.wav\" and \"1.WAV\" are there for two entries that both name \"1.wav\": the first
    // deletion takes the exact spelling, the second finds the other one. \"3.wav.keep\" merely
    // begins like a media name and has to stay.
    for (const char *f : { "1.wav", "1.WAV", "2.BMP", "3.Wav", "3.wav.keep", "stray.bmp" })
        Touch(In(f));
    Touch(base / "outside.wav");
    std::filesystem::create_symlink(base / "outside.wav", In("4.wav"));
    dict.TermList.InsertTerm(Entry("a", "a", "1.wav", "2.bmp"), 1);
    dict.TermList.InsertTerm(
        Entry("b", "b", "1.wav", "missing.bmp"), 2); // the other spelling is left for it
    dict.TermList.InsertTerm(Entry("c", "c", "3.wav", "../outside.wav"), 3);
    dict.TermList.InsertTerm(Entry("d", "d", "4.wav", ""), 4);
    DeleteAllTermsWithMedia(dict);
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
    EXPECT_EQ(Names(folder), (std::vector<std::string> { "3.wav.keep", "stray.bmp" }));
    EXPECT_TRUE(std::filesystem::exists(base / "outside.wav"));
}

// One lookup for every caller: what each takes decides, the exact spelling wins, then name order.
TEST_F(DictFilesTest, FindFileNoCaseTakesWhatTheCallerAccepts)
{
    Touch(In("b.TXT"));
    Touch(In("B.txt"));
    std::filesystem::create_directory(In("c.txt"));
    std::filesystem::create_symlink(In("b.TXT"), In("d.txt"));
    const TFileAccept anything = [](const std::string &) { return true; };
    // is_regular_file() looks through a link at its target, so this test accepts \"d.txt\", which
    // the default refuses.
    const TFileAccept plainFiles
        = [](const std::string &p) { return std::filesystem::is_regular_file(p); };
    struct TCase {
        const char *name;
        const TFileAccept *accept; // null: the default, anything but a link
        std::string expected; // "" for none
    };
    const TCase cases[] = {
        { "b.txt", nullptr, In("B.txt") }, // first in name order
        { "b.TXT", nullptr, In("b.TXT") }, // the exact spelling wins
        { "C.TXT", nullptr, In("c.txt") },
        { "C.TXT", &plainFiles, "" },
        { "D.TXT", nullptr, "" },
        { "D.TXT", &anything, In("d.txt") },
        { "d.txt", &plainFiles, In("d.txt") }, // followed by a caller that follows links
        { "..", &anything, "" },
        { "missing", &anything, "" },
    };
    for (const TCase &c : cases) {
        // The two calls differ on purpose: leaving the argument out is the only way to reach the
        // default test.
        const auto found
            = c.accept ? FindFileNoCase(folder, c.name, *c.accept) : FindFileNoCase(folder, c.name);
        EXPECT_EQ(found.value_or(""), c.expected) << c.name;
    }
}

// Many files in one go: each named plain file arrives whole, an existing one is replaced,
// what is no plain file or is missing is skipped, and no temporary file stays behind.
TEST_F(DictFilesTest, CopyFilesReplacingCopiesTheNamedPlainFiles)
{
    const std::string to = base.Path() + "/Copy";
    std::filesystem::create_directory(to);
    // The size makes a copy that stops early visible, and the old target below is longer than its
    // new contents, so leftover bytes would show too.
    WriteBytes(In("1.wav"), TBytes(100000, 7));
    WriteBytes(In("2.bmp"), { 'B', 'M' });
    Touch(In("3.wav"));
    std::filesystem::create_symlink(In("3.wav"), In("4.wav"));
    std::filesystem::create_directory(In("5.wav"));
    WriteBytes(JoinPath(to, "2.bmp"), { 'o', 'l', 'd' });
    const std::vector<std::string> names { "1.wav", "2.bmp", "4.wav", "5.wav", "missing.wav" };
    // The result counts the files copied: 2 of the 5 names. The link, the folder and the missing
    // name are passed over without an error, as is a target folder that does not exist further
    // down.
    EXPECT_EQ(CopyFilesReplacing(folder, names, to), 2u);
    EXPECT_EQ(Names(to), (std::vector<std::string> { "1.wav", "2.bmp" }));
    EXPECT_EQ(ReadBytes(JoinPath(to, "1.wav")), TBytes(100000, 7));
    EXPECT_EQ(ReadBytes(JoinPath(to, "2.bmp")), (TBytes { 'B', 'M' }));
    EXPECT_EQ(CopyFilesReplacing(folder, {}, to), 0u);
    EXPECT_EQ(CopyFilesReplacing(folder, { "1.wav" }, base.Path() + "/nofolder"), 0u);

    // A copy that cannot take its name leaves the old file and no temporary one.
    TReplaceSeam seam;
    // Fails just for the target that ends in \"2.bmp\" and does a real rename for the others, so
    // one batch has both a success and a failure. It returns the error number, or 0 for success.
    seam.rename = [](const std::string &from, const std::string &target) {
        if (target.size() >= 5 && target.compare(target.size() - 5, 5, "2.bmp") == 0)
            return EIO;
        return ::rename(from.c_str(), target.c_str()) == 0 ? 0 : errno;
    };
    SetReplaceSeam(seam);
    WriteBytes(JoinPath(to, "2.bmp"), { 'o', 'l', 'd' });
    // The failed file must not stop or undo the other one, so the count is 1.
    EXPECT_EQ(CopyFilesReplacing(folder, { "1.wav", "2.bmp" }, to), 1u);
    SetReplaceSeam({});
    EXPECT_EQ(Names(to), (std::vector<std::string> { "1.wav", "2.bmp" }));
    EXPECT_EQ(ReadBytes(JoinPath(to, "2.bmp")), (TBytes { 'o', 'l', 'd' }));
}

TEST_F(DictFilesTest, SameFileOrFolderFollowsLinksAndWantsBothThere)
{
    Touch(In("a.bmp"));
    Touch(In("b.bmp"));
    std::filesystem::create_symlink(In("a.bmp"), In("link.bmp"));
    std::filesystem::create_symlink(folder, base / "Linked");
    // Besides links, the cases cover a second way to write one path, \"/.\" at the end. A missing
    // file is not even the same as itself, because there is nothing to compare.
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        { In("a.bmp"), In("a.bmp"), true },
        { In("a.bmp"), In("link.bmp"), true },
        { In("a.bmp"), In("b.bmp"), false },
        { folder, base / "Linked", true },
        { folder, folder + "/.", true },
        { folder, base.Path(), false },
        { In("a.bmp"), In("missing.bmp"), false },
        { In("missing.bmp"), In("missing.bmp"), false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(SameFileOrFolder(c.a, c.b), c.same) << c.a << " ~ " << c.b;
}

// The counter of one batch: the folder is listed once, and each new file is made with O_EXCL,
// so a name that appeared after the listing only moves the number on.
TEST_F(DictFilesTest, MediaNumbersAreCountedAndCheckedAsFilesAreMade)
{
    Touch(In("2.WAV"));
    dict.TermList.InsertTerm(Entry("t", "m", "3.wav", ""), 1);
    TMediaNumbers numbers(dict);
    // Number 2 is taken by a file in another case and 3 by an entry without a file, so 1 is the
    // first one free.
    EXPECT_EQ(numbers.Next(TMediaKind::Recording), 1);
    Touch(In("1.wav")); // after the listing
    std::vector<std::string> tried;
    // Notes each name it is asked to make, so the test can see which numbers were tried. It
    // returns 0 on success or the error number, and an existing file must be reported as such for
    // the counter to move on.
    const auto create = [&tried](const std::string &path) {
        tried.push_back(path.substr(path.rfind('/') + 1));
        const int fd = CreateNewFile(path);
        if (fd < 0)
            return errno;
        ::close(fd);
        return 0;
    };
    // 1 fails because the file appeared after the listing, 2 and 3 are known to be taken, and so 4
    // is made. The list of tried names shows that 2 and 3 were skipped without an attempt.
    EXPECT_EQ(numbers.Create(TMediaKind::Recording, create), "4.wav");
    EXPECT_EQ(tried, (std::vector<std::string> { "1.wav", "4.wav" }));
    EXPECT_EQ(numbers.Create(TMediaKind::Recording, create), "5.wav");
    EXPECT_EQ(numbers.Create(TMediaKind::Picture, create), "1.bmp");
    // A store that fails leaves the number free.
    EXPECT_EQ(numbers.Create(TMediaKind::Recording, [](const std::string &) { return EIO; }), "");
    // The number 6 was tried and failed with an error other than an existing file. It must be
    // offered again, while 4 and 5 count as used.
    EXPECT_EQ(numbers.Next(TMediaKind::Recording), 6);
    // Deletes the files this counter made and leaves those it found or ran into. Their numbers
    // become free again, so the next recording is 4, with 1, 2 and 3 still taken.
    numbers.Abandon();
    EXPECT_FALSE(FileExists(In("4.wav")) || FileExists(In("5.wav")) || FileExists(In("1.bmp")));
    EXPECT_TRUE(FileExists(In("1.wav")) && FileExists(In("2.WAV")));
    EXPECT_EQ(numbers.Next(TMediaKind::Recording), 4);
    dict.TermList.FreeAllTerms();
}
