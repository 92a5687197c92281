// One copy of the program per base directory: a second would silently undo the first's saves.
#include "core/BaseLock.h"
#include "core/Errors.h"
#include "tests/support/TempBase.h"
#include <csignal>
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

} // namespace
