// One copy of the program per base directory: a second would silently undo the first's saves.
#include "core/BaseLock.h"
#include "core/Errors.h"
#include "tests/support/TempBase.h"
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ostream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class BaseLockTest : public TTempBaseTest {
protected:
    std::string Refusal() const
    {
        return "Another copy of Vocabrix is already using the folder \"" + base.Path()
            + "\". Close it first: two copies would overwrite each other's changes";
    }

    // The text a second taking of the lock gives, "" when it was had.
    std::string SecondTaking() const
    {
        TBaseLock second;
        try {
            second.Take(base.Path());
        } catch (const TIOError &e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(BaseLockTest, ASecondCopyIsRefusedWhileTheFirstRuns)
{
    {
        TBaseLock first;
        first.Take(base.Path());
        EXPECT_EQ(SecondTaking(), Refusal());
    }
    EXPECT_EQ(SecondTaking(), "");
}

TEST_F(BaseLockTest, ACopyInAnotherProcessIsRefusedAndAKilledOneBlocksNothing)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TBaseLock lock;
        lock.Take(base.Path());
        (void)!write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    EXPECT_EQ(SecondTaking(), Refusal());
    // Killed as by kill -9: its lock goes with it.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(SecondTaking(), "");
}

// A folder that cannot be opened for reading (mode 711) is still locked, through the lock file.
TEST_F(BaseLockTest, AFolderThatCannotBeReadIsLockedThroughTheLockFile)
{
    const std::string folder = base.Path();
    SetBaseLockSeam(
        [folder](const std::string &path) { return path == folder ? EACCES : 0; }, nullptr);
    {
        TBaseLock first;
        EXPECT_EQ(first.Take(folder), "");
        EXPECT_EQ(SecondTaking(), Refusal());
    }
    EXPECT_EQ(SecondTaking(), "");
    SetBaseLockSeam(nullptr, nullptr);
}

struct TLockCase {
    const char *name;
    int openError; // of both the folder and the lock file
    int lockError; // of flock on both
    const char *refusal; // after the folder's name; "" when the folder is used
    bool noted; // the user is told once that it runs without the lock
};
void PrintTo(const TLockCase &row, std::ostream *os) { *os << row.name; }
class LockFailures : public BaseLockTest, public ::testing::WithParamInterface<TLockCase> { };

// Only a file system without locks is used unlocked, and it says so; any other failure to lock
// is refused with the reason rather than skipped without a word.
TEST_P(LockFailures, AreRefusedOrSaidOnce)
{
    const TLockCase &c = GetParam();
    SetBaseLockSeam([&c](const std::string &) { return c.openError; },
        c.lockError ? std::function<int(int)>([&c](int) { return c.lockError; }) : nullptr);
    TBaseLock lock;
    std::string note, error;
    try {
        note = lock.Take(base.Path());
    } catch (const TIOError &e) {
        error = e.what();
    }
    SetBaseLockSeam(nullptr, nullptr);
    const std::string start = "Cannot lock the folder \"" + base.Path() + "\": ";
    if (*c.refusal)
        EXPECT_EQ(error.substr(0, start.size() + std::strlen(c.refusal)), start + c.refusal);
    else
        EXPECT_EQ(error, "");
    EXPECT_EQ(
        note.find("cannot lock files, so Vocabrix uses it without the lock") != std::string::npos,
        c.noted)
        << note;
}
INSTANTIATE_TEST_SUITE_P(Cases, LockFailures,
    ::testing::Values(TLockCase { "NothingOpens", EACCES, 0, "Permission denied.", false },
        TLockCase { "NoLocksAvailable", 0, ENOLCK, "No locks available.", false },
        TLockCase { "LockingNotSupported", 0, EOPNOTSUPP, "", true },
        TLockCase { "NoLockSystemCall", 0, ENOSYS, "", true }),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
