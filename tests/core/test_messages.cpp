/*
 * Checks that errors reach the user as messages instead of ending the program. RunGuarded runs a
 * handler, turns whatever it throws into one error box and returns whether the handler finished.
 * TScriptedMessages records what would have been shown, which the tests then read back.
 */
#include "core/Errors.h"
#include "core/Messages.h"
#include "core/Session.h"
#include "tests/support/ScriptedMessages.h"
#include <filesystem>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <new>

// A new session's messages, until it is given real ones.
TEST(Messages, SilentDefaultAnswersNoAndCancels)
{
    TSession session;
    IMessages &messages = *session.Messages;
    messages.ShowMessage("nobody sees this");
    messages.ShowError("nor this");
    EXPECT_FALSE(messages.Confirm("Really Quit?"));
    EXPECT_FALSE(messages.OpenFile("BMP Files|*.bmp", "bmp", "/").has_value());
}

TEST(Messages, RunGuardedReportsEveryErrorAndCarriesOn)
{
    TScriptedMessages scripted;
    RunGuarded(
        scripted, [] { throw TIOError("Cannot write \"/x/DicT.Dat\": No space left on device"); });
    RunGuarded(scripted, [] { throw std::bad_alloc(); });
    RunGuarded(scripted,
        [] { throw std::filesystem::filesystem_error("cannot copy", std::error_code()); });
    RunGuarded(scripted, [] { throw 42; });
    bool ran = false;
    RunGuarded(scripted, [&ran] { ran = true; });
    EXPECT_TRUE(ran);
    auto errors = scripted.ErrorsShown();
    // Four handlers threw and the fifth finished, so four boxes. The assertion stops the test on
    // any other count, because the lines below index the list.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0], "Cannot write \"/x/DicT.Dat\": No space left on device.");
    EXPECT_EQ(errors[1], "Not enough memory to finish the command.");
    // The what() text of a filesystem_error is up to the standard library, so only the part passed
    // in and the closing full stop are checked.
    EXPECT_NE(errors[2].find("cannot copy"), std::string::npos);
    EXPECT_EQ(errors[2].back(), '.');
    EXPECT_EQ(errors[3], "An unexpected error ended the command.");
}

// What runs before the box runs only when the handler fails, and before the box is shown.
TEST(Messages, RunGuardedRunsTheStepBeforeTheBoxOnlyOnFailure)
{
    TScriptedMessages scripted;
    const struct {
        std::function<void()> handler;
        bool ran;
    } cases[] = {
        { [] {}, true },
        { [] { throw TMediaError("The device is busy"); }, false },
        { [] { throw 42; }, false },
    };
    for (const auto &c : cases) {
        std::size_t errorsBefore = 0;
        int calls = 0;
        // The cases share one recorder, so counts are relative: in the third case one error is
        // already there, the step must see 1, and 2 stand afterwards.
        const std::size_t shown = scripted.ErrorsShown().size();
        const bool ran = RunGuarded(scripted, c.handler, [&] {
            ++calls;
            errorsBefore = scripted.ErrorsShown().size();
        });
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(calls, c.ran ? 0 : 1);
        EXPECT_EQ(scripted.ErrorsShown().size(), shown + (c.ran ? 0 : 1));
        if (!c.ran) {
            EXPECT_EQ(errorsBefore, shown);
        }
    }
}

// A test that asks for the last message when none was shown fails, and goes on.
TEST(ScriptedMessages, TheLastOfNoneFailsTheTestInsteadOfCrashingIt)
{
    // Exactly one failure must come out of the block: LastMessage reports it and still returns an
    // empty string, or the inner EXPECT_EQ would add a second.
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedMessages none;
            none.ShowError("an error is no message");
            EXPECT_EQ(none.LastMessage(), "");
        },
        "nothing of that kind was shown");
    TScriptedMessages scripted;
    scripted.ShowMessage("one");
    scripted.ShowError("e");
    scripted.ShowMessage("two");
    EXPECT_FALSE(scripted.Confirm("sure?"));
    EXPECT_EQ(scripted.LastMessage(), "two");
    EXPECT_EQ(scripted.LastConfirm(), "sure?");
}
