// The record file, the options file and a recording are replaced by the one routine: whichever
// step fails, the old file stays byte for byte, the error box says so and nothing is left over.
#include "core/DictFiles.h"
#include "core/History.h"
#include "core/Errors.h"
#include "core/Paths.h"
#include "core/ReplaceFile.h"
#include "core/Settings.h"
#include "core/TermList.h"
#include "media/WaveSaver.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One row of the table that the tests below walk. prepare must run before save, because save
// relies on what prepare left behind: the open dictionary in base, the values in SavedOptions or
// the file at path. The error text is compared whole, so a change of wording in a save routine has
// to be made here too.
struct TCaller {
    const char *name;
    // Puts an old file in place and returns its path.
    std::function<std::string(TTempBase &)> prepare;
    // Only the recording takes its target from path. The other rows leave the save routine to work
    // out the file itself from base, so prepare must return the same path that the routine arrives
    // at.
    std::function<void(TTempBase &base, const std::string &path)> save;
    // The error box's text for a failure of `reason`.
    std::function<std::string(const std::string &path, const std::string &reason)> error;
};

// Sorted because a directory iterator gives its entries in no fixed order, and the lists taken
// before and after a save are compared element by element. A temporary file left behind shows up
// as an extra name.
std::vector<std::string> Names(const std::string &dir)
{
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The options the "options file" caller saves.
TOptionValues SavedOptions;

const std::vector<TCaller> &Callers()
{
    // Built once, on the first call. The lambdas capture nothing, so all they share between
    // prepare and save passes through base, path or SavedOptions.
    static const std::vector<TCaller> callers = {
        { "record file",
            [](TTempBase &base) {
                base.OpenDict("Spanish");
                const std::string path = JoinPath(base.session.Dictionary.Folder(), "DicT.Dat");
                // Written after OpenDict, so these bytes are what the save finds on the disk. They
                // need not form valid records, since the tests only compare them.
                WriteFile(path, std::string(1028, 'o'));
                // Gives the dictionary in memory something to save that the filler bytes do not
                // hold, so a successful save must change the file.
                base.session.Dictionary.TermList.InsertTerm(Entry("new", "m"), 1);
                return path;
            },
            [](TTempBase &base, const std::string &) { SaveDataFile(base.session.Dictionary); },
            [](const std::string &path, const std::string &reason) {
                return "Cannot write \"" + path + "\": " + reason + ".";
            } },
        { "options file",
            [](TTempBase &base) {
                const std::string path = base / "Dict.INI";
                WriteFile(path, "[Options]\nGrade=1\n");
                SetStartupDefaults(SavedOptions, nullptr);
                // Kept outside the lambda because the save runs later and has no other way to
                // reach these values.
                SavedOptions.NumberOfGuesses = 3;
                return path;
            },
            [](TTempBase &base, const std::string &) { SaveOptions(SavedOptions, base.Path()); },
            [](const std::string &path, const std::string &reason) {
                return "Unable to write to " + path + ": " + reason + ".";
            } },
        { "history file",
            [](TTempBase &base) {
                base.OpenDict("Spanish");
                const std::string path
                    = JoinPath(base.session.Dictionary.Folder(), HistoryFileName);
                WriteFile(path, "Vocabrix history 1\n");
                return path;
            },
            [](TTempBase &base, const std::string &) {
                TDictHistory history;
                // One answer gives the new file more than the single line of the old one, so a
                // replaced file can be told from a kept one.
                history.RecordAnswer("new", true, 1);
                SaveHistory(base.session.Dictionary.Folder(), history,
                    base.session.Dictionary.Properties.Encoding);
            },
            [](const std::string &path, const std::string &reason) {
                return "Unable to write to " + path + ": " + reason + ".";
            } },
        { "recording",
            [](TTempBase &base) {
                const std::string path = base / "1.wav";
                WriteFile(path, "old recording");
                return path;
            },
            [](TTempBase &, const std::string &path) {
                TWaveFormat format;
                // Channel count and rate equal those passed with the samples, so only the width
                // changes, from 16 to 8 bits: 2000 samples become 2000 bytes of sound data.
                format.channels = 1;
                format.sampleRate = 11025;
                format.bitsPerSample = 8;
                SaveConvertedWave(path, std::vector<std::int16_t>(2000, 100), 1, 11025, format);
            },
            [](const std::string &path, const std::string &reason) {
                return "Cannot save the recording in \"" + path + "\": " + reason + ".";
            } },
    };
    return callers;
}

class ReplacingTest : public TTempBaseTest {
protected:
    // The seam and SavedOptions outlive a single test. Resetting them here also covers a test that
    // ends early, which would otherwise hand its injected failure or options to the next one.
    void TearDown() override
    {
        SetReplaceSeam({});
        SavedOptions = TOptionValues();
    }
};

// Four callers times four steps make sixteen rounds, each in a fresh base, so no round sees the
// files of another.
TEST_F(ReplacingTest, EachFailingStepOfEachCallerKeepsTheOldFile)
{
    const struct {
        TReplaceStep step;
        const char *name;
    } steps[] = {
        { TReplaceStep::Write, "write" },
        { TReplaceStep::Sync, "sync" },
        { TReplaceStep::Rename, "rename" },
        { TReplaceStep::FolderSync, "folder sync" },
    };
    for (const TCaller &caller : Callers()) {
        for (const auto &s : steps) {
            SCOPED_TRACE(std::string(caller.name) + ", failing " + s.name);
            TTempBase callerBase;
            const std::string path = caller.prepare(callerBase);
            const std::string folder = fs::path(path).parent_path().string();
            // The bytes and names are recorded after prepare and before the seam is set: the setup
            // runs undisturbed, and what is compared later is exactly what the save found.
            const std::string oldBytes = ReadFile(path);
            const std::vector<std::string> before = Names(folder);
            // A copy for the lambda to capture by value, so the hook does not depend on the loop
            // variable.
            const TReplaceStep failing = s.step;
            // The hook answers each step with an errno value, 0 meaning go on. With Rename as the
            // failing step, Write and Sync get 0 and Rename gets EIO, whose text is the
            // "Input/output error" expected below.
            SetReplaceSeam(
                { [failing](TReplaceStep step) { return step == failing ? EIO : 0; }, nullptr });
            TScriptedMessages messages;
            RunGuarded(messages, [&] { caller.save(callerBase, path); });
            // Taken out before the checks, so the next round's prepare starts without an injected
            // failure.
            SetReplaceSeam({});
            // Comparing with a list of one element also fails when no box or a second box is
            // shown.
            EXPECT_EQ(messages.ErrorsShown(),
                std::vector<std::string> { caller.error(path, "Input/output error") });
            // This must hold for the folder sync as well: a failure reported there may not leave
            // the new bytes under the old name.
            EXPECT_EQ(ReadFile(path), oldBytes);
            EXPECT_EQ(Names(folder), before);
            dict.TermList.FreeAllTerms();
        }
    }
}

// The counterpart of the failure test: with no seam set, the same saves must change the file.
// Without it, a save that never wrote anything would still pass the checks for kept bytes.
TEST_F(ReplacingTest, EachCallerReplacesAndLeavesNothingElse)
{
    for (const TCaller &caller : Callers()) {
        SCOPED_TRACE(caller.name);
        TTempBase callerBase;
        const std::string path = caller.prepare(callerBase);
        const std::string folder = fs::path(path).parent_path().string();
        const std::string oldBytes = ReadFile(path);
        const std::vector<std::string> before = Names(folder);
        TScriptedMessages messages;
        RunGuarded(messages, [&] { caller.save(callerBase, path); });
        EXPECT_TRUE(messages.ErrorsShown().empty());
        EXPECT_NE(ReadFile(path), oldBytes);
        EXPECT_EQ(Names(folder), before);
        dict.TermList.FreeAllTerms();
    }
}

// Fills the file system of `dir` to its last byte.
void FillUp(const std::string &dir)
{
    const int fd = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    // A partly written block still returns more than 0, so this loop ends only when a write puts
    // down nothing. The single bytes after it use up any room too small for a block.
    while (write(fd, block.data(), block.size()) > 0) { }
    while (write(fd, "f", 1) > 0) { }
    close(fd);
}

// A full disk and a file system remounted read-only, for real, where this machine lets a test
// mount a small tmpfs.
TEST_F(ReplacingTest, RealFileSystemFailuresKeepTheOldFileOfEachCaller)
{
    const struct {
        const char *name;
        std::function<void(const std::string &mountPoint)> fail;
        const char *reason;
    } failures[] = {
        { "full", [](const std::string &at) { FillUp(at); }, "No space left on device" },
        { "read-only",
            [](const std::string &at) {
                // A remount changes the flags of the file system already mounted at this path, so
                // source, type and data can stay null. The files that prepare wrote remain
                // readable for the comparison.
                ASSERT_EQ(mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
            },
            "Read-only file system" },
    };
    for (const auto &failure : failures) {
        for (const TCaller &caller : Callers()) {
            SCOPED_TRACE(std::string(caller.name) + ", " + failure.name);
            TTempBase callerBase;
            // The user is checked first, so mount is not even tried without root. The skip leaves
            // the whole test, not just this round. The mount comes before prepare because files
            // written earlier would be hidden beneath it.
            if (geteuid() != 0
                || mount("tmpfs", callerBase.Path().c_str(), "tmpfs", 0, "size=256k") != 0)
                GTEST_SKIP() << "needs root to mount a small tmpfs";
            {
                const std::string path = caller.prepare(callerBase);
                const std::string folder = fs::path(path).parent_path().string();
                const std::string oldBytes = ReadFile(path);
                failure.fail(callerBase.Path());
                // Listed only after the failure is set up, since FillUp adds its own filler file,
                // which would otherwise look like something the save left behind.
                const std::vector<std::string> before = Names(folder);
                TScriptedMessages messages;
                RunGuarded(messages, [&] { caller.save(callerBase, path); });
                EXPECT_EQ(messages.ErrorsShown(),
                    std::vector<std::string> { caller.error(path, failure.reason) });
                EXPECT_EQ(ReadFile(path), oldBytes);
                EXPECT_EQ(Names(folder), before);
                dict.TermList.FreeAllTerms();
            }
            // Detaching lazily takes the mount out of the tree even if something still holds a
            // file there open. It is done while callerBase still exists, as its path names the
            // mount point.
            umount2(callerBase.Path().c_str(), MNT_DETACH);
        }
    }
}

// A file the user made read-only is not replaced behind their back.
TEST_F(ReplacingTest, AReadOnlyFileIsRefusedByEachCaller)
{
    for (const TCaller &caller : Callers()) {
        SCOPED_TRACE(caller.name);
        TTempBase callerBase;
        const std::string path = caller.prepare(callerBase);
        const std::string oldBytes = ReadFile(path);
        // A rename needs write permission on the folder, not on the file it replaces, so this mode
        // alone would not stop the replacement. The save itself has to look at the old file and
        // refuse.
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        TScriptedMessages messages;
        RunGuarded(messages, [&] { caller.save(callerBase, path); });
        EXPECT_EQ(messages.ErrorsShown(),
            std::vector<std::string> { caller.error(path, "Permission denied") });
        EXPECT_EQ(ReadFile(path), oldBytes);
        dict.TermList.FreeAllTerms();
    }
}

} // namespace
