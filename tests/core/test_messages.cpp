#include "core/Errors.h"
#include "core/Messages.h"
#include "tests/support/ScriptedMessages.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <new>

TEST(Messages, SilentDefaultAnswersNoAndCancels)
{
    SetMessages(nullptr);
    Messages().ShowMessage("nobody sees this");
    Messages().ShowError("nor this");
    EXPECT_FALSE(Messages().Confirm("Really Quit?"));
    EXPECT_FALSE(Messages().OpenFile("BMP Files|*.bmp", "bmp", "/").has_value());
}

TEST(Messages, RunGuardedReportsEveryErrorAndCarriesOn)
{
    TScriptedMessages scripted;
    RunGuarded([] { throw TIOError("Cannot write \"/x/DicT.Dat\": No space left on device"); });
    RunGuarded([] { throw std::bad_alloc(); });
    RunGuarded([] { throw std::filesystem::filesystem_error("cannot copy", std::error_code()); });
    RunGuarded([] { throw 42; });
    bool ran = false;
    RunGuarded([&ran] { ran = true; });
    EXPECT_TRUE(ran);
    auto errors = scripted.ErrorsShown();
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0], "Cannot write \"/x/DicT.Dat\": No space left on device.");
    EXPECT_EQ(errors[1], "Not enough memory to finish the command.");
    EXPECT_NE(errors[2].find("cannot copy"), std::string::npos);
    EXPECT_EQ(errors[2].back(), '.');
    EXPECT_EQ(errors[3], "An unexpected error ended the command.");
}
