/*
 * Calls TakeCommandLine on parsed arguments under a temporary home, capturing both output streams,
 * and then starts the built program to see that it answers without a display. An empty exit code
 * means the program should go on starting, while a value means it should end with that code. The
 * directory that is current afterwards is part of the result, because choosing the data folder
 * means entering it. Environment and current directory belong to the whole process, so these tests
 * can't run side by side in one process.
 */
#include "app/CommandLine.h"
#include "tests/support/TempBase.h"
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs TakeCommandLine with HOME and XDG_DATA_HOME of a fresh temporary home, started in `cwd`.
struct TTakeResult {
    std::optional<int> exitCode;
    std::string out, err, cwdAfter;
};

class TakeCommandLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        const char *xdg = std::getenv("XDG_DATA_HOME");
        // oldXdg is empty both for an unset variable and for one set to nothing; this flag keeps
        // the two apart.
        hadXdg = xdg != nullptr;
        oldXdg = xdg ? xdg : "";
        home = base / "home";
        fs::create_directory(home);
        setenv("HOME", home.c_str(), 1);
        // Makes the default under HOME apply; a test that wants the variable sets it itself.
        unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override
    {
        setenv("HOME", oldHome.c_str(), 1);
        if (hadXdg)
            setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
    }
    TTakeResult Take(const std::vector<std::string> &args, const std::string &cwd)
    {
        // Entered before the call, because the starting directory decides which data folder is
        // used and what a relative --base-dir refers to. The directory reached is recorded before
        // Take steps back to the temporary base.
        fs::current_path(cwd);
        std::ostringstream out, err;
        TTakeResult r;
        r.exitCode = TakeCommandLine(ParseCommandLine(args), out, err);
        r.out = out.str();
        r.err = err.str();
        r.cwdAfter = fs::current_path().string();
        fs::current_path(base.Path());
        return r;
    }

    TTempBase base;
    std::string home, oldHome, oldXdg;
    bool hadXdg = false;
};

TEST_F(TakeCommandLineTest, HelpAndVersionAnswerAndEnd)
{
    const TTakeResult help = Take({ "--help" }, home);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(help.out.rfind("Usage: vocabrix [OPTION]...\n", 0), 0u) << help.out;
    for (const char *part : { "-b, --base-dir=DIR", "-u, --user-data", "-h, --help",
             "-V, --version", "~/.local/share/vocabrix", "$XDG_DATA_HOME/vocabrix" })
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    // Besides the general "~" form, the help must give the path worked out from the current HOME.
    EXPECT_NE(help.out.find(home + "/.local/share/vocabrix\n"), std::string::npos)
        << "names the folder of this user";
    EXPECT_EQ(help.cwdAfter, home) << "the help enters no directory";
    EXPECT_FALSE(fs::exists(home + "/.local")) << "and creates none";

    const TTakeResult version = Take({ "--version" }, home);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("vocabrix (Vocabrix) 1.0\n", 0), 0u) << version.out;
    EXPECT_NE(version.out.find("GPL version 3 or later"), std::string::npos);
    EXPECT_EQ(version.err, "");
}

TEST_F(TakeCommandLineTest, AWrongCommandLineIsReportedOnTheErrorStream)
{
    const TTakeResult r = Take({ "--frobnicate" }, home);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("vocabrix: ", 0), 0u) << r.err;
    // The leading line break requires the hint to stand on a line of its own, below the error.
    EXPECT_NE(r.err.find("\nTry 'vocabrix --help' for more information.\n"), std::string::npos);
}

TEST_F(TakeCommandLineTest, StartedAtHomeTheDataFolderIsMadeAndEntered)
{
    // The home is new and empty, so .local and share have to be created on the way too.
    const TTakeResult r = Take({}, home);
    EXPECT_EQ(r.exitCode, std::nullopt);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.cwdAfter, home + "/.local/share/vocabrix");
    EXPECT_TRUE(fs::is_directory(home + "/.local/share/vocabrix"));

    // Still started at home: the variable changes which folder is entered, not the rule for when
    // one is.
    setenv("XDG_DATA_HOME", (base / "xdg").c_str(), 1);
    EXPECT_EQ(Take({}, home).cwdAfter, base / "xdg/vocabrix");
}

TEST_F(TakeCommandLineTest, StartedElsewhereTheCurrentDirectoryStays)
{
    fs::create_directory(base / "lists");
    const TTakeResult r = Take({}, base / "lists");
    EXPECT_EQ(r.exitCode, std::nullopt);
    EXPECT_EQ(r.cwdAfter, base / "lists");
    EXPECT_FALSE(fs::exists(home + "/.local"));
}

TEST_F(TakeCommandLineTest, BaseDirIsCreatedAndEntered)
{
    // A relative folder counts from the starting directory, and both missing levels, new and
    // words, are created.
    const TTakeResult r = Take({ "--base-dir", "new/words" }, base.Path());
    EXPECT_EQ(r.exitCode, std::nullopt);
    EXPECT_EQ(r.cwdAfter, base / "new/words");

    // The temporary stream closes at the end of the statement, so the plain file exists before it
    // is given as a folder.
    std::ofstream(base / "plain") << "not a folder\n";
    const TTakeResult refused = Take({ "--base-dir", base / "plain" }, base.Path());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err.rfind("vocabrix: ", 0), 0u);
    EXPECT_NE(refused.err.find(base / "plain"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.cwdAfter, base.Path());
}

// The real program answers --help and --version without a display to show windows on.
TEST(CommandLineProgram, AnswersWithoutADisplay)
{
    for (const char *option : { "--help", "--version" }) {
        SCOPED_TRACE(option);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes as well, since a value such as "offscreen" would let Qt start
        // without a display and hide a failure.
        for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
            env.remove(name);
        program.setProcessEnvironment(env);
        program.start(VOCABRIX_PROGRAM, { option });
        // False after 30 seconds or if the program couldn't be started; the exit values below
        // would then mean nothing.
        ASSERT_TRUE(program.waitForFinished(30000));
        // Checked apart from the exit code, which isn't valid after a crash.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        EXPECT_TRUE(program.readAllStandardOutput().startsWith(
            std::string(option) == "--help" ? "Usage: vocabrix" : "vocabrix (Vocabrix) "));
    }
}

} // namespace
