// The header templates that fix a recording's format.
#include "core/Errors.h"
#include "media/WaveHeaderTemplate.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WaveHeaders.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {
// Built from the iterator range, so zero bytes in the header are kept and the comparison covers
// its full length.
std::string AsBytes(const TWaveHeader &h) { return std::string(h.begin(), h.end()); }

const auto &Expected = ExpectedWaveHeaders;
}

TEST(WaveHeaderTemplate, EqualsTheTableByteForByte)
{
    for (int q = 0; q < 3; ++q) {
        SCOPED_TRACE(q + 1);
        EXPECT_EQ(AsBytes(WaveHeaderTemplate[q]), Expected[q]);
    }
}

class WriteWaveHeaderTest : public TTempBaseTest { };

TEST_F(WriteWaveHeaderTest, WritesExactlyTheQualitysHeaderOverAnyOldContent)
{
    for (int q = 1; q <= 3; ++q) {
        // Qualities count from 1 and the table from 0: quality 3 is checked against Expected[2].
        SCOPED_TRACE(q);
        const std::string file = base / "1.wav";
        // Old bytes left behind after the header would make the file longer than expected and fail
        // the comparison.
        std::ofstream(file, std::ios::binary) << std::string(5000, 'x');
        WriteWaveHeader(file, q);
        EXPECT_EQ(ReadFile(file), Expected[q - 1]);
    }
}

TEST_F(WriteWaveHeaderTest, OtherQualitiesLeaveAnEmptyFile)
{
    // 0 and 4 lie just outside the valid range 1 to 3. Such a quality raises no error, yet the old
    // content must go and the file must stay.
    for (int q : { 0, 4, -1, 100 }) {
        SCOPED_TRACE(q);
        const std::string file = base / "2.wav";
        std::ofstream(file, std::ios::binary) << "old";
        WriteWaveHeader(file, q);
        EXPECT_TRUE(fs::exists(file));
        EXPECT_EQ(fs::file_size(file), 0u);
    }
}

TEST_F(WriteWaveHeaderTest, FailureNamesTheFile)
{
    // Two ways to fail: the parent folder does not exist, or the path is itself a folder.
    for (const std::string &file : { base / "missing/1.wav", base.Path() }) {
        SCOPED_TRACE(file);
        try {
            WriteWaveHeader(file, 1);
            ADD_FAILURE() << "no error";
        } catch (const TIOError &e) {
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
        }
    }
}

// A link in the dictionary folder is refused, and what it points at is left alone.
TEST_F(WriteWaveHeaderTest, NeverWritesThroughALink)
{
    const std::string outside = base / "outside.txt";
    std::ofstream(outside) << "keep me";
    // The second aim does not exist: opening such a link for writing would normally create its
    // target, which the last check rules out.
    for (const std::string &aim : { outside, base / "nowhere.txt" }) {
        SCOPED_TRACE(aim);
        const std::string link = base / "3.wav";
        // Removes the previous round's link, not its target; create_symlink throws if the name is
        // taken. In the first round there is nothing to remove, which is no error.
        fs::remove(link);
        fs::create_symlink(aim, link);
        try {
            WriteWaveHeader(link, 1);
            ADD_FAILURE() << "written";
        } catch (const TIOError &e) {
            EXPECT_NE(std::string(e.what()).find(link), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("symbolic link"), std::string::npos) << e.what();
        }
        // Refusing also means not replacing the link with a regular file.
        EXPECT_TRUE(fs::is_symlink(link));
    }
    EXPECT_EQ(ReadFile(outside), "keep me");
    EXPECT_FALSE(fs::exists(base / "nowhere.txt"));
}
