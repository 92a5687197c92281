// Hostile word lists: deep nesting, long fields, pipes, media from outside the list's folder.
#include "core/DictFiles.h"
#include "core/Errors.h"
#include "core/Paths.h"
#include "core/TermList.h"
#include "core/TextCodec.h"
#include "exchange/Kvtml.h"
#include "exchange/WordLists.h"
#include "tests/support/RecordFile.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/Sanitizer.h"

namespace {

#ifdef VOCABRIX_ASAN
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*)(const volatile void *, std::size_t), void (*)(const volatile void *));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void *);

std::atomic<long long> LiveBytes { 0 };
std::atomic<long long> PeakBytes { 0 };

void OnMalloc(const volatile void *, std::size_t size)
{
    const long long now = LiveBytes += static_cast<long long>(size);
    long long peak = PeakBytes.load();
    while (now > peak && !PeakBytes.compare_exchange_weak(peak, now)) { }
}

void OnFree(const volatile void *p)
{
    LiveBytes -= static_cast<long long>(__sanitizer_get_allocated_size(p));
}

// The most heap that `run` held at once beyond what was held before it; -1 where it cannot be
// told (a build without the sanitizer's hooks).
template <typename F> long long PeakGrowth(F run)
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    if (!installed)
        return -1;
    const long long start = LiveBytes.load();
    PeakBytes = start;
    run();
    return PeakBytes.load() - start;
}
#else
template <typename F> long long PeakGrowth(F run)
{
    run();
    return -1;
}
#endif

std::string KvtmlWith(const std::string &identifierName, const std::string &text)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvtml version=\"2.0\">\n<identifiers>\n"
           "<identifier id=\"0\"><name>"
        + identifierName
        + "</name></identifier>\n<identifier id=\"1\"><name>B</name></identifier>\n"
          "</identifiers>\n<entries>\n<entry id=\"0\">\n<translation id=\"0\"><text>"
        + text
        + "</text></translation>\n<translation id=\"1\"><text>meaning</text></translation>\n"
          "</entry>\n</entries>\n</kvtml>\n";
}

std::string Nested(int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<b>";
    s += "x";
    for (int i = 0; i < depth; ++i)
        s += "</b>";
    return s;
}

class ListSafety : public TTempBaseTest {
protected:
    void SetUp() override
    {
        SetCodePage(1252);
        base.OpenDict("Words");
        dict.TermList.InsertTerm(Entry("tree", "Baum"), 1);
    }
    void TearDown() override { ResetCodePage(); }

    // The import of `path` is refused with a message that begins with `text`; the dictionary
    // is as it was.
    void ExpectRefused(const std::string &path, const std::string &text)
    {
        try {
            ImportList(dict, PreviewList(path).Request);
            ADD_FAILURE() << "no error";
        } catch (const TAppError &e) {
            EXPECT_EQ(std::string(e.what()).substr(0, text.size()), text) << e.what();
        }
        EXPECT_EQ(dict.TermList.CountTerms(), 1);
        EXPECT_TRUE(ListPlainFiles(dict.Folder(), "*").empty());
    }
};

struct TNestingCase {
    const char *name;
    bool inName;
};
void PrintTo(const TNestingCase &row, std::ostream *os) { *os << row.name; }
class KvtmlNesting : public ListSafety, public ::testing::WithParamInterface<TNestingCase> { };

// 60,000 levels inside a field would take the stack of a reader that recurses per level.
TEST_P(KvtmlNesting, DeepNestingIsRefusedWithAMessage)
{
    const std::string deep = Nested(60000);
    const bool inName = GetParam().inName;
    WriteFile(base / "deep.kvtml", KvtmlWith(inName ? deep : "A", inName ? "term" : deep));
    ExpectRefused(base / "deep.kvtml", "Line ");
    try {
        PreviewList(base / "deep.kvtml");
        FAIL() << "no error";
    } catch (const TAppError &e) {
        EXPECT_NE(
            std::string(e.what()).find("nests its elements more than 32 deep"), std::string::npos)
            << e.what();
    }
}
INSTANTIATE_TEST_SUITE_P(Fields, KvtmlNesting,
    ::testing::Values(TNestingCase { "Text", false }, TNestingCase { "LanguageName", true }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(ListSafety, ShallowNestingInAFieldStillReads)
{
    WriteFile(base / "shallow.kvtml", KvtmlWith("A", "<b>bo</b>ld"));
    TKvtmlReader reader(base / "shallow.kvtml");
    TKvtmlRow row;
    ASSERT_TRUE(reader.Next(row));
    EXPECT_EQ(row.Text[0], "bold");
}

// A field is bounded as the CSV reader bounds one, and the reader never holds the whole field.
TEST_F(ListSafety, KvtmlFieldOverTheLimitIsRefusedInBoundedMemory)
{
    WriteFile(base / "long.kvtml", KvtmlWith("A", std::string(16 * 1024 * 1024, 'x')));
    const long long grown = PeakGrowth([&]() {
        ExpectRefused(base / "long.kvtml", "Line 9 of the kvtml file holds text of more than 1 MB");
    });
    if (grown >= 0) {
        EXPECT_LT(grown, 8LL * 1024 * 1024);
    }
}

TEST_F(ListSafety, KvtmlFieldJustUnderTheLimitImports)
{
    const std::string term(200, 't');
    std::string text = KvtmlWith("A", term);
    // Blanks between the entries count for nothing; a long run of them is still under the bound.
    text.insert(text.find("<entries>"), std::string(900 * 1024, ' '));
    WriteFile(base / "fine.kvtml", text);
    TImportSummary summary = ImportList(dict, PreviewList(base / "fine.kvtml").Request);
    EXPECT_EQ(summary.Imported, 1);
}

struct TPipeCase {
    const char *name;
    const char *file;
};
void PrintTo(const TPipeCase &row, std::ostream *os) { *os << row.name; }
class PipeAsList : public ListSafety, public ::testing::WithParamInterface<TPipeCase> { };

// Opened without waiting and refused: a pipe would hold the import for ever.
TEST_P(PipeAsList, IsRefusedWithoutWaiting)
{
    const std::string path = base / GetParam().file;
    ASSERT_TRUE(MakeFifo(path));
    TBlockingBound bound(10);
    ExpectRefused(path, "Cannot open \"" + path + "\": it is not a plain file");
}
INSTANTIATE_TEST_SUITE_P(Files, PipeAsList,
    ::testing::Values(TPipeCase { "Kvtml", "list.kvtml" }, TPipeCase { "Csv", "list.csv" }),
    [](const auto &row) { return std::string(row.param.name); });

// A 44-byte WAV header for 16-bit mono at 8000 Hz whose data chunk claims `dataBytes`, then
// the file stretched (sparsely) to `fileBytes`.
void WriteSparseWav(const std::string &path, std::uint32_t dataBytes, off_t fileBytes)
{
    unsigned char h[44] = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0, 'd', 'a', 't',
        'a', 0, 0, 0, 0 };
    for (int i = 0; i < 4; ++i)
        h[40 + i] = static_cast<unsigned char>(dataBytes >> (8 * i));
    WriteFile(path, std::string(reinterpret_cast<const char *>(h), sizeof h));
    ASSERT_EQ(::truncate(path.c_str(), fileBytes), 0);
}

// A BMP header of `side` x `side` pixels, the file stretched sparsely to hold them.
void WriteSparseBmp(const std::string &path, std::int32_t side)
{
    unsigned char h[54] = { 'B', 'M' };
    h[10] = 54;
    h[14] = 40;
    for (int i = 0; i < 4; ++i) {
        h[18 + i] = static_cast<unsigned char>(side >> (8 * i));
        h[22 + i] = static_cast<unsigned char>(side >> (8 * i));
    }
    h[26] = 1;
    h[28] = 24;
    WriteFile(path, std::string(reinterpret_cast<const char *>(h), sizeof h));
    ASSERT_EQ(::truncate(path.c_str(), 54 + off_t(side) * side * 3), 0);
}

// Media are taken only from the list's folder and below, links resolved; the others are
// refused and counted, as are a sound longer than the longest recording and too large a picture.
TEST_F(ListSafety, MediaComeOnlyFromTheListsFolderAndWithinBounds)
{
    const std::string lists = base / "lists";
    std::filesystem::create_directories(lists + "/inside");
    std::filesystem::copy_file(Fixture("media/cat.wav"), base / "outside.wav");
    std::filesystem::copy_file(Fixture("media/cat.wav"), lists + "/inside/cat.wav");
    std::filesystem::copy_file(Fixture("media/dog.bmp"), lists + "/dog.bmp");
    std::filesystem::create_symlink(base / "outside.wav", lists + "/link.wav");
    std::filesystem::create_symlink(base.Path(), lists + "/up");
    WriteSparseWav(lists + "/long.wav", 0xFFFFFFF0u, off_t(3) * 1024 * 1024 * 1024);
    WriteSparseWav(lists + "/padded.wav", 16000, off_t(1) * 1024 * 1024 * 1024);
    WriteSparseBmp(lists + "/huge.bmp", 20000);
    const struct {
        const char *recording;
        const char *picture;
        bool stored; // both that are named
    } rows[] = {
        { "inside/cat.wav", "dog.bmp", true },
        { "file:inside/cat.wav", "", true },
        { "../outside.wav", "", false },
        { "link.wav", "", false },
        { "up/outside.wav", "", false },
        { "/etc/shadow", "/proc/self/mem", false },
        { "long.wav", "huge.bmp", false },
        { "padded.wav", "", false },
    };
    std::string text = "term,meaning,recording,picture\n";
    int n = 0, refused = 0;
    const std::string absolute = base / "outside.wav";
    text += "abs,a," + absolute + ",\nurl,u,file://" + absolute + ",\n";
    refused += 2;
    for (const auto &row : rows) {
        text += "t" + std::to_string(n) + ",m" + std::to_string(n) + "," + row.recording + ","
            + row.picture + "\n";
        ++n;
        if (!row.stored)
            refused += (*row.recording ? 1 : 0) + (*row.picture ? 1 : 0);
    }
    WriteFile(lists + "/list.csv", text);
    const TImportSummary summary = ImportList(dict, PreviewList(lists + "/list.csv").Request);
    EXPECT_EQ(summary.Imported, n + 2);
    EXPECT_EQ(summary.MediaStored, 3);
    EXPECT_EQ(summary.MediaRefused, refused);
    EXPECT_NE(summary.Text().find(std::to_string(refused)
                  + " refused (outside the list's folder, or too long or too large)"),
        std::string::npos)
        << summary.Text();
    std::vector<std::string> kept = ListPlainFiles(dict.Folder(), "*");
    EXPECT_EQ(kept, (std::vector<std::string> { "1.bmp", "1.wav", "2.wav", "DicT.Dat" }));
}

// The kvtml reader's media references go through the same gate.
TEST_F(ListSafety, KvtmlMediaOutsideTheListsFolderAreRefused)
{
    std::filesystem::create_directories(base / "lists");
    std::filesystem::copy_file(Fixture("media/cat.wav"), base / "outside.wav");
    std::string text = KvtmlWith("A", "gato");
    text.insert(text.find("</translation>"),
        "<sound>file://" + base / "outside.wav" + "</sound><image>../outside.wav</image>");
    WriteFile(base / "lists/list.kvtml", text);
    const TImportSummary summary = ImportList(dict, PreviewList(base / "lists/list.kvtml").Request);
    EXPECT_EQ(summary.Imported, 1);
    EXPECT_EQ(summary.MediaRefused, 2);
    EXPECT_EQ(summary.MediaStored, 0);
}

} // namespace
