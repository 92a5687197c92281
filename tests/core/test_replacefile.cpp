// What a killed save leaves behind goes at the next load or save of that folder; nothing that
// a running process may still be writing goes with it. A replacement flushes the new file
// before it takes the target's name.
#include "core/DictFiles.h"
#include "core/ExportText.h"
#include "core/Paths.h"
#include "core/ReplaceFile.h"
#include "core/Settings.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#include <utime.h>

namespace fs = std::filesystem;

namespace {

// The files the process flushes while a test watches, by inode, with the renames between.
struct TSyncWatch {
    bool on = false;
    std::vector<std::string> steps;
};
TSyncWatch SyncWatch;

std::string InodeOf(const std::string &path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 ? std::to_string(st.st_ino) : "missing " + path;
}

} // namespace

// The program's fsync calls come here first and then go on to the system.
extern "C" int fsync(int fd)
{
    if (SyncWatch.on) {
        struct stat st { };
        SyncWatch.steps.push_back(
            "fsync " + (::fstat(fd, &st) == 0 ? std::to_string(st.st_ino) : "bad descriptor"));
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

// The id of a process that has ended.
std::string DeadPid()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return std::to_string(child);
}

void Age(const std::string &path, int seconds)
{
    const time_t then = time(nullptr) - seconds;
    utimbuf times { then, then };
    utime(path.c_str(), &times);
}

class LeftoversTest : public TTempBaseTest {
protected:
    void SetUp() override
    {
        folder = base.OpenDict("Spanish");
        dead = DeadPid();
        alive = std::to_string(getpid());
    }
    std::string In(const std::string &name) const { return JoinPath(folder, name); }
    std::string folder, dead, alive;
};

// A file of a batch, flushed later by its caller, still takes its place whole or not at all.
TEST_F(LeftoversTest, AnUnflushedReplacementIsWholeAndLeavesNothing)
{
    TReplaceOptions unflushed;
    unflushed.flush = false;
    const std::string target = In("1.wav");
    ASSERT_EQ(ReplaceFile(
                  target, [](int fd) { return WriteAllBytes(fd, "new", 3); }, unflushed),
        0);
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_NE(ReplaceFile(
                  target, [](int) { return EIO; }, unflushed),
        0);
    EXPECT_EQ(ReadFile(target), "new") << "a failed write leaves the file as it was";
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "no temporary file stays";
    EXPECT_EQ(FlushFileSystemOf(folder), 0);
}

TEST_F(LeftoversTest, OnlyWhatADeadSaveLeftGoes)
{
    const struct {
        std::string name;
        int age;
        bool goes;
    } cases[] = {
        { "vocabrix-save." + dead + ".a1b2c3", 0, true },
        { "vocabrix-old." + dead + ".0", 0, true },
        { "vocabrix-save." + alive + ".a1b2c3", 600, false },
        // Older saves put no process id in the name: only a file long left alone goes.
        { "vocabrix-save.Qx3ZaB", 120, true },
        { "vocabrix-save.Qx3Zab", 5, false },
        { ".Dict.INI." + dead + ".0.tmp", 0, true },
        { ".Dict.INI." + alive + ".0.tmp", 600, false },
        { "vocabrix-save.txt", 600, false },
        { "vocabrix-save.notes", 600, false },
        { "notes.txt", 600, false },
        { "DicT.Dat", 600, false },
    };
    for (const auto &c : cases) {
        WriteFile(In(c.name), "x");
        Age(In(c.name), c.age);
    }
    RemoveDeadLeftovers(folder);
    for (const auto &c : cases)
        EXPECT_EQ(fs::exists(In(c.name)), !c.goes) << c.name;
}

TEST_F(LeftoversTest, AFileSomeoneHoldsLockedAndLinksStay)
{
    const std::string locked = In("vocabrix-save." + dead + ".zzzzzz");
    WriteFile(locked, "being written");
    const int fd = open(locked.c_str(), O_RDONLY);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    WriteFile(base / "target", "t");
    fs::create_symlink(base / "target", In("vocabrix-save." + dead + ".yyyyyy"));
    RemoveDeadLeftovers(folder);
    EXPECT_TRUE(fs::exists(locked));
    EXPECT_TRUE(fs::is_symlink(In("vocabrix-save." + dead + ".yyyyyy")));
    close(fd);
    RemoveDeadLeftovers(folder);
    EXPECT_FALSE(fs::exists(locked));
}

timespec ChangeTime(const std::string &folder)
{
    struct stat st { };
    EXPECT_EQ(stat(folder.c_str(), &st), 0);
    return st.st_mtim;
}

void SetChangeTime(const std::string &folder, const timespec &when)
{
    const timespec times[2] = { when, when };
    EXPECT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

// Each sweep lists the folder: a file a dead save left after the last sweep goes at the next,
// also when the folder's time was set back to what it was, and after a replacement in it.
TEST_F(LeftoversTest, EachSweepFindsWhatCameSinceTheLast)
{
    const std::string leftover = In("vocabrix-save." + dead + ".a1b2c3");
    Age(folder, 600); // settled, as a dictionary folder is between sessions
    RemoveDeadLeftovers(folder);
    WriteFile(leftover, "x");
    RemoveDeadLeftovers(folder);
    EXPECT_FALSE(fs::exists(leftover));

    // A folder that changed only moments ago.
    WriteFile(leftover, "x");
    RemoveDeadLeftovers(folder);
    EXPECT_FALSE(fs::exists(leftover));

    Age(folder, 600);
    RemoveDeadLeftovers(folder);
    const timespec known = ChangeTime(folder);
    WriteFile(leftover, "x");
    SetChangeTime(folder, known);
    RemoveDeadLeftovers(folder);
    EXPECT_FALSE(fs::exists(leftover)) << "a folder whose time is unchanged";

    ASSERT_EQ(ReplaceFile(In("notes.txt"), [](int fd) { return WriteAllBytes(fd, "n", 1); }), 0);
    const timespec afterSave = ChangeTime(folder);
    WriteFile(leftover, "x");
    SetChangeTime(folder, afterSave);
    RemoveDeadLeftovers(folder);
    EXPECT_FALSE(fs::exists(leftover)) << "after a replacement";
    EXPECT_TRUE(fs::exists(In("notes.txt")));
}

TEST_F(LeftoversTest, LoadsAndSavesTakeThemAway)
{
    const std::string record = "vocabrix-save." + dead + ".r1r1r1";
    const std::string optionsLeft = ".Dict.INI." + dead + ".0.tmp";
    const struct {
        const char *what;
        std::string dir;
        std::string name;
        std::function<void()> step;
    } cases[] = {
        { "load", folder, record, [this] { LoadDataFile(dict); } },
        { "save", folder, record, [this] { SaveDataFile(dict); } },
        { "options load", base.Path(), optionsLeft,
            [this] {
                TOptionValues options;
                LoadOptions(options, dict.AppDir);
            } },
        { "options save", base.Path(), optionsLeft,
            [this] { SaveOptions(TOptionValues(), dict.AppDir); } },
        // A killed export leaves its temporary file beside the list, outside every dictionary.
        { "export", base / "lists", record,
            [this] { ExportDelimited(dict, dict.AppDir + "/lists/out.csv", ','); } },
    };
    fs::create_directories(base / "lists");

    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(JoinPath(c.dir, c.name), "left");
        c.step();
        EXPECT_FALSE(fs::exists(JoinPath(c.dir, c.name)));
    }
}

// A file system that cannot set a file's mode (fusefat gives ENOSYS) still takes the save; the
// mode is a nicety. Any other failure of it keeps the old file.
TEST_F(LeftoversTest, AModeThatCannotBeSetIsNoReasonNotToSave)
{
    const struct {
        int error;
        bool saves;
    } cases[] = { { ENOSYS, true }, { EPERM, true }, { ENOTSUP, true }, { EIO, false } };
    const std::string target = In("file.txt");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        WriteFile(target, "old");
        SetModeSeam([&c](int, mode_t) { return c.error; });
        const int error = ReplaceFile(target, [](int fd) { return WriteAllBytes(fd, "new", 3); });
        SetModeSeam(nullptr);
        EXPECT_EQ(error, c.saves ? 0 : c.error);
        EXPECT_EQ(ReadFile(target), c.saves ? "new" : "old");
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string> { "file.txt" });
    }
}

// A crash just after the rename must find the new content whole on the disk, and the new name
// must last: the file is flushed before the rename, its folder after it.
class ReplaceFileTest : public TTempBaseTest { };

TEST_F(ReplaceFileTest, AReplacementFlushesTheFileBeforeTheRenameAndTheFolderAfter)
{
    const std::string target = base / "DicT.Dat";
    WriteFile(target, "old");
    SetReplaceSeam({ nullptr, [](const std::string &from, const std::string &to) {
                        SyncWatch.steps.push_back("rename");
                        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
                    } });
    SyncWatch = { true, {} };
    const int error = ReplaceFile(target, [](int fd) { return WriteAllBytes(fd, "new", 3); });
    SyncWatch.on = false;
    SetReplaceSeam({});
    ASSERT_EQ(error, 0);
    EXPECT_EQ(ReadFile(target), "new");
    const std::vector<std::string> expected { "fsync " + InodeOf(target), "rename",
        "fsync " + InodeOf(base.Path()) };
    EXPECT_EQ(SyncWatch.steps, expected);
}

} // namespace
