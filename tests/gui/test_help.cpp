/*
 * Follows the help command from the click to the message: Help2Click chooses a page, hands it with
 * the base directory to the shell opener, and turns the numeric result into a message or silence.
 * Some tests install a lambda as opener to fix the result and record the arguments, while others
 * call DesktopShellOpen directly, two of them with PATH and BROWSER altered. The opener, the
 * folder list and the environment are shared by the whole process, so each change has to be undone
 * before the next test. Two further tests read the shipped page and check its text.
 */
#include "app/HelpPage.h"
#include "app/Mainunit.h"
#include "core/Paths.h"
#include "tests/support/ScriptedMessages.h"
#include "app/ShellOpen.h"
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string OutOfMemory = "Oops. The OS is out of memory!";
const std::string NotFound = "The File was not found. Please Re-Install the Application!!!";
const std::string NoProgram
    = "No Application associated with Html files.Download a FREE browser from netscape or "
      "Microsoft. "
      "If you Have a browser : You can just Open the index.html file in the vocabrix directory!";

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        ASSERT_TRUE(share.isValid());
        // The form member is constructed before SetUp runs, so a click has to read AppDir and
        // Messages from the session at that moment. One test relies on this again by changing
        // AppDir midway.
        session.AppDir = base.path().toStdString();
        session.Messages = &messages;
        // An installed copy of the program on this machine must not answer for the tests.
        oldFolders = HelpPageFolders();
        // The first folder is never created, so finding the shared page proves that the search
        // carries on past a folder that does not exist.
        HelpPageFolders()
            = { JoinPath(share.path().toStdString(), "missing"), share.path().toStdString() };
    }
    void TearDown() override
    {
        // The installed lambdas capture locals of the test body by reference. Those are gone by
        // now, so the opener must be dropped before anything can call it again.
        SetShellOpener({});
        HelpPageFolders() = oldFolders;
    }
    std::string SharedPage() const { return JoinPath(share.path().toStdString(), "index.Html"); }
    void WritePage(const std::string &name = "index.Html")
    {
        // The temporary stream is closed at the end of the statement, so the page is complete on
        // disk before the test clicks.
        std::ofstream(JoinPath(session.AppDir, name)) << "<html><body>help</body></html>\n";
    }

    QTemporaryDir base;
    QTemporaryDir share;
    std::vector<std::string> oldFolders;
    TScriptedMessages messages;
    TSession session;
    TMainThing main { session };
};

TEST_F(HelpTest, EachResultOfTheShellGivesItsMessage)
{
    // Silence does not prove success: 1 and 5 show nothing, just like 33 and 42, while 0, 2, 3 and
    // 31 each have a message.
    const struct {
        int result;
        const std::string *message; // nullptr: nothing is shown
    } cases[] = {
        { 0, &OutOfMemory },
        { 2, &NotFound },
        { 3, &NotFound },
        { 31, &NoProgram },
        { 33, nullptr },
        { 42, nullptr },
        { 5, nullptr },
        { 1, nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.result);
        // Messages pile up in the recorder, so without this the second case would find two where
        // exactly one is expected.
        messages.Clear();
        std::string openedPath, openedDir;
        SetShellOpener([&](const std::string &path, const std::string &dir) {
            openedPath = path;
            openedDir = dir;
            return c.result;
        });
        main.Help2Click();
        // No page was written, yet the opener still receives the path in the base directory. The
        // message therefore depends on the returned number alone.
        EXPECT_EQ(openedPath, JoinPath(session.AppDir, "index.Html"));
        EXPECT_EQ(openedDir, session.AppDir);
        if (c.message) {
            ASSERT_EQ(messages.MessagesShown().size(), 1u);
            EXPECT_EQ(messages.MessagesShown()[0], *c.message);
        } else {
            EXPECT_TRUE(messages.shown.empty());
        }
        EXPECT_TRUE(messages.ErrorsShown().empty());
    }
}

TEST_F(HelpTest, MissingPageSaysSo)
{
    main.Help2Click();
    ASSERT_EQ(messages.MessagesShown().size(), 1u);
    EXPECT_EQ(messages.MessagesShown()[0], NotFound);

    // An absent file in an existing directory and an absent directory give different results,
    // though the user sees the same text for both.
    EXPECT_EQ(DesktopShellOpen(JoinPath(session.AppDir, "index.Html"), session.AppDir),
        ShellFileNotFound);
    const std::string gone = JoinPath(session.AppDir, "gone");
    EXPECT_EQ(DesktopShellOpen(JoinPath(gone, "index.Html"), gone), ShellPathNotFound);

    // A base directory that has vanished gives the same message.
    messages.Clear();
    session.AppDir = gone;
    main.Help2Click();
    ASSERT_EQ(messages.MessagesShown().size(), 1u);
    EXPECT_EQ(messages.MessagesShown()[0], NotFound);
}

TEST_F(HelpTest, PageWithoutAProgramForHtml)
{
    // Nothing on the search path can show the page, so nothing can be started either.
    QTemporaryDir emptyPath;
    const QByteArray oldPath = qgetenv("PATH");
    const QByteArray oldBrowser = qgetenv("BROWSER");
    // qgetenv returns an empty array for an unset variable as well as for an empty one, so this
    // flag is needed to put BROWSER back exactly as it was.
    const bool hadBrowser = qEnvironmentVariableIsSet("BROWSER");
    qputenv("PATH", emptyPath.path().toLocal8Bit());
    qunsetenv("BROWSER");

    // The page has to exist, otherwise the result would be "file not found" and the lack of a
    // program would not come into play.
    WritePage("INDEX.HTML"); // found without regard to case
    EXPECT_EQ(DesktopShellOpen(JoinPath(session.AppDir, "index.Html"), session.AppDir),
        ShellNoAssociation);
    main.Help2Click();

    // Restored ahead of the checks, because a failing ASSERT leaves the function at once and later
    // tests would inherit the altered PATH.
    qputenv("PATH", oldPath);
    if (hadBrowser)
        qputenv("BROWSER", oldBrowser);
    ASSERT_EQ(messages.MessagesShown().size(), 1u);
    EXPECT_EQ(messages.MessagesShown()[0], NoProgram);
}

TEST_F(HelpTest, SensibleBrowserAloneIsNoProgramForHtml)
{
    // A minimal desktop: xdg-open and Debian's sensible-browser are there, but no browser and
    // no MIME default for HTML, so xdg-open would start and show nothing.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    // The bodies use nothing but shell builtins, as PATH will hold this folder alone when they
    // run. The execute permission is needed for them to be started as programs.
    const auto script = [&](const char *name, const char *body) {
        const std::string path = JoinPath(bin.path().toStdString(), name);
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        QFile::setPermissions(
            QString::fromStdString(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // xdg-open's own test for a program: the MIME default, asked of xdg-mime, which notes it.
    const std::string asked = JoinPath(bin.path().toStdString(), "asked");
    script("xdg-open", "exit 3");
    // Prints nothing and exits with 0, which is how "no default set" looks to the caller, and
    // leaves the marker file behind as proof that it was run.
    script("xdg-mime", (": > '" + asked + "'; exit 0").c_str());
    script("sensible-browser", "exit 1");
    const QByteArray oldPath = qgetenv("PATH");
    const QByteArray oldBrowser = qgetenv("BROWSER");
    const bool hadBrowser = qEnvironmentVariableIsSet("BROWSER");
    qputenv("PATH", bin.path().toLocal8Bit());
    qunsetenv("BROWSER");

    WritePage();
    // Kept in a variable so that the environment can be restored before the result is checked.
    const int result = DesktopShellOpen(JoinPath(session.AppDir, "index.Html"), session.AppDir);

    qputenv("PATH", oldPath);
    if (hadBrowser)
        qputenv("BROWSER", oldBrowser);
    EXPECT_EQ(result, ShellNoAssociation);
    // The result alone would not tell how it was reached; the marker shows that the MIME default
    // was really asked for.
    EXPECT_TRUE(std::filesystem::exists(asked)) << "sensible-browser taken for a browser";
}

TEST_F(HelpTest, PageIsLookedForInTheBaseDirectoryThenTheShareFolder)
{
    // The base directory wins over the share folder, and it also supplies the path when there is
    // no page at all. For a page stored as "INDEX.HTML" the opener still gets the usual spelling
    // "index.Html".
    const struct {
        const char *what;
        const char *inBase; // nullptr: none
        bool inShare;
        std::string opened;
    } cases[] = {
        { "only in the base directory", "index.Html", false,
            JoinPath(session.AppDir, "index.Html") },
        { "in both", "index.Html", true, JoinPath(session.AppDir, "index.Html") },
        { "in both, named in another case", "INDEX.HTML", true,
            JoinPath(session.AppDir, "index.Html") },
        { "only installed", nullptr, true, SharedPage() },
        { "nowhere", nullptr, false, JoinPath(session.AppDir, "index.Html") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both spellings are removed, since a page left by the previous case would be found first
        // and hide the shared one. Removing a file that is not there is no error.
        for (const std::string &page : { JoinPath(session.AppDir, "index.Html"),
                 JoinPath(session.AppDir, "INDEX.HTML"), SharedPage() })
            std::filesystem::remove(page);
        if (c.inBase)
            WritePage(c.inBase);
        if (c.inShare)
            std::ofstream(SharedPage()) << "<html><body>installed help</body></html>\n";
        std::string openedPath, openedDir;
        SetShellOpener([&](const std::string &path, const std::string &dir) {
            openedPath = path;
            openedDir = dir;
            return ShellOpenSucceeded;
        });
        main.Help2Click();
        EXPECT_EQ(openedPath, c.opened);
        EXPECT_EQ(openedDir, session.AppDir) << "the base directory stays the working directory";
        EXPECT_TRUE(messages.shown.empty());
    }
}

TEST_F(HelpTest, SuccessfulOpenShowsNothing)
{
    WritePage();
    // Counting the calls shows that the silence follows one real attempt, neither skipped nor
    // repeated.
    int calls = 0;
    SetShellOpener([&](const std::string &, const std::string &) {
        ++calls;
        return ShellOpenSucceeded;
    });
    main.Help2Click();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(messages.shown.empty());
}

TEST(HelpPage, ShipsWithTheProgram)
{
    // The run command installs this file into the data folder when it is missing there.
    std::ifstream page(std::string(VOCABRIX_SOURCE_DIR) + "/app/index.Html");
    ASSERT_TRUE(page.good());
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text(
        (std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<!DOCTYPE html>"), std::string::npos);
    EXPECT_NE(text.find("Dict.INI"), std::string::npos);
    EXPECT_NE(text.find("DicT.Dat"), std::string::npos);
    // Self-contained: nothing is fetched from elsewhere.
    for (const char *external : { "http://", "https://", "src=", "<link", "@import" })
        EXPECT_EQ(text.find(external), std::string::npos) << external;
}

// Every menu command is described under its menu's name ("Dict | Properties..."), and so are
// the keys the program answers to.
TEST_F(HelpTest, PageCoversEveryCommandAndTheKeys)
{
    std::ifstream page(std::string(VOCABRIX_SOURCE_DIR) + "/app/index.Html");
    const std::string text(
        (std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    // Takes the caption by value because remove edits it in place. The ampersand marks the
    // shortcut letter, so "&Dict" is looked up as "Dict".
    const auto plain = [](QString caption) { return caption.remove('&').toStdString(); };
    int commands = 0;
    for (QMenu *menu : main.findChildren<QMenu *>()) {
        for (QAction *action : menu->actions()) {
            // An entry that opens a submenu is no command itself; findChildren searches nested
            // children too, so a submenu's commands are checked under its own title.
            if (action->isSeparator() || action->menu())
                continue;
            const std::string named = plain(menu->title()) + " | " + plain(action->text());
            EXPECT_NE(text.find(named), std::string::npos) << named;
            ++commands;
        }
    }
    // Guards against an empty pass: if no menus were found, the loops above would check nothing
    // and still succeed.
    EXPECT_GE(commands, 16);
    for (const char *also : { "Dict | Review due terms", "Speak", "Switch to UTF-8", "id=\"keys\"",
             "<kbd>F2</kbd>", "<kbd>Tab</kbd>", "<kbd>Enter</kbd>", "<kbd>Alt</kbd>",
             "<kbd>Esc</kbd>", "PNG", "--term-language", "--header" })
        EXPECT_NE(text.find(also), std::string::npos) << also;
}

} // namespace
