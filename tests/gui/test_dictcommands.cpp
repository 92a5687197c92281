// File|New, Load, Save and Save As, with the name and choose dialogs driven as a user would.
#include "tests/support/DialogDriver.h"
#include "core/DictFiles.h"
#include "core/DictProperties.h"
#include "dialogs/LoadFileUnit.h"
#include "app/Mainunit.h"
#include "app/Windows.h"
#include "core/Paths.h"
#include "dialogs/SaveingName.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TempBase.h"
#include "tests/support/CaptionCheck.h"
#include "tests/support/TestFiles.h"
#include "core/TermList.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The plain files of a folder with their bytes.
std::map<std::string, std::string> Files(const std::string &dir)
{
    // Subfolders are left out, so a test that cares about one checks it separately. Keying by file
    // name makes two folders comparable with ==, whatever order the directory iterator returns. A
    // folder that does not exist makes the iterator throw, which fails the test.
    std::map<std::string, std::string> out;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.is_regular_file())
            out[e.path().filename().string()] = ReadFile(e.path());
    return out;
}

// The open dictionary's terms, alphabetically (the list itself is in meaning order).
std::vector<std::string> Terms(const TDictionary &dict)
{
    std::vector<std::string> out;
    // Positions in the term list count from 1, so the last valid one equals CountTerms(). An empty
    // list skips the loop and gives an empty vector.
    for (std::int32_t i = 1; i <= dict.TermList.CountTerms(); ++i) {
        TTermEntry e;
        dict.TermList.GetTermAt(i, e);
        out.push_back(e.Term.Str());
    }
    // This is plain byte order, with capitals before small letters, so expected lists must be
    // written in that order too.
    std::sort(out.begin(), out.end());
    return out;
}

// Sets up a main window over a temporary base directory, with a scripted object in place of
// message boxes. A test first queues its confirmations and arms the answer to the next dialog,
// then triggers the menu action, and afterwards checks the session, the folders on disk and the
// messages shown. The windows are reached through the globals MainThing, SavingNameForm and
// LoadFileForm, so they are made anew for each test.
class DictCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the windows exist, so that whatever they report from the start goes to the
        // scripted object.
        session.Messages = &messages;
        CreateWindows(session);
        window = MainThing;
    }
    void TearDown() override
    {
        // The windows go while base and messages are still alive. Both are members, destroyed only
        // after TearDown, and the session the windows were made with refers to messages.
        window = nullptr;
        DestroyWindows();
    }

    // A saved dictionary with the given terms, opened.
    void MakeDictionary(const std::string &name, const std::vector<std::string> &terms)
    {
        // All dictionaries a test makes share this one list. Without freeing it, the terms of the
        // previous dictionary would be saved into the next one as well.
        dict.TermList.FreeAllTerms();
        base.OpenDict(name);
        // Raised before each insertion, so the terms take positions 1, 2, 3 and so on in the order
        // given.
        std::int32_t n = 0;
        for (const std::string &t : terms)
            dict.TermList.InsertTerm(Entry(t, "meaning of " + t), ++n);
        // Saving here gives tests a known state on disk. A term inserted after this call is
        // unsaved, and several tests use that to see whether a command saves first. When a test
        // makes several dictionaries, the last one stays open.
        SaveDataFile(dict);
    }

    // Types `name` into the next name dialog and presses Done.
    std::shared_ptr<bool> AnswerName(const std::string &name)
    {
        // This must be armed before the action is triggered, because the trigger does not return
        // until the modal dialog has closed. The name is captured by value since the callback runs
        // after AnswerName has returned. The shared flag lets a test check afterwards that the
        // dialog really appeared and was answered.
        return AnswerNextDialog<TSavingNameForm>([name](TSavingNameForm *d) {
            d->findChild<QLineEdit *>("Edit1")->setText(QString::fromStdString(name));
            d->findChild<QPushButton *>("Button1")->click();
        });
    }
    // findChild looks the action up by its object name and returns null for an unknown one, so
    // renaming an action in the window breaks the tests that trigger it.
    QAction *Item(const char *name) const { return window->findChild<QAction *>(name); }
    std::string Panel1() const { return window->StatusPanel1()->text().toStdString(); }

    TTempBase base;
    // dict and session are references into base, so base has to be declared before them.
    TDictionary &dict = base.session.Dictionary;
    TScriptedMessages messages;
    TSession &session = base.session;
    TMainThing *window = nullptr;
};

// The dialog's handlers are called directly, without showing it, so many names can be tried
// without an event loop.
TEST_F(DictCommands, NameRule)
{
    // The characters [ ] ^ _ ` lie between Z and a in ASCII and are accepted, while the backslash
    // from the same range is not. A dot is allowed inside or at the start of a name, but "." and
    // ".." are refused because they are directory references. The longest accepted name has 255
    // characters; 256 is one too many. The last entry is a letter outside ASCII, two bytes in
    // UTF-8.
    const struct {
        std::string name;
        bool accepted;
    } cases[] = {
        { "my_words.2", true }, { "[a]^_`", true }, { "Spanish", true }, { ".a", true },
        { std::string(255, 'a'), true }, { "my words", false }, { "a-b", false }, { "x\\y", false },
        { "x/y", false }, { "c:", false }, { ".", false }, { "..", false }, { "", false },
        { " Spanish", false }, { std::string(256, 'a'), false }, { "\xc3\xa9", false }, // é
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("name \"" + c.name + "\"");
        messages.Clear();
        // A marker value: if the dialog wrote the name into the dictionary itself, the check below
        // would no longer find it.
        dict.DictName = "Before";
        SavingNameForm->FormActivate();
        SavingNameForm->findChild<QLineEdit *>("Edit1")->setText(QString::fromStdString(c.name));
        SavingNameForm->Button1Click();
        EXPECT_EQ(SavingNameForm->result(), QDialog::Accepted); // Done always ends with OK
        // result() is Accepted even for a refused name, so a caller has to ask NameAccepted() to
        // learn whether there is a name to use.
        EXPECT_EQ(SavingNameForm->NameAccepted().has_value(), c.accepted);
        EXPECT_EQ(dict.DictName, "Before"); // the caller opens the name, not the dialog
        if (c.accepted) {
            EXPECT_EQ(SavingNameForm->NameAccepted().value_or(""), c.name);
            // Accepting a name also creates its folder, before the caller does anything with it.
            EXPECT_TRUE(fs::is_directory(base / c.name));
            EXPECT_TRUE(messages.shown.empty());
        } else {
            EXPECT_EQ(messages.MessagesShown(), std::vector<std::string> { "Wrong file name!!!" });
        }
    }
}

// New creates just the folder. Load goes by the record file, which is first written by a save, so
// the new dictionary is open and yet missing from the list.
TEST_F(DictCommands, NewMakesAnEmptyFolderThatLoadDoesNotListYet)
{
    auto answered = AnswerName("Spanish");
    Item("New2")->trigger();
    EXPECT_TRUE(*answered);
    EXPECT_TRUE(SavingNameForm->NameAccepted());
    EXPECT_EQ(dict.DictName, "Spanish");
    EXPECT_TRUE(fs::is_directory(base / "Spanish"));
    EXPECT_TRUE(fs::is_empty(base / "Spanish"));
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
    EXPECT_EQ(Panel1(), "Dictionary : no terms!");
    EXPECT_TRUE(ListDictionaries(dict.AppDir).empty());
}

// Covers two effects of one command: the open dictionary is saved before it is left, and the
// folder taken over is emptied of its visible plain files.
TEST_F(DictCommands, NewOverAnotherDictionaryAnsweredYesEmptiesIt)
{
    MakeDictionary("German", { "Hund" });
    WriteFile(base / "German/1.wav", "w");
    WriteFile(base / "German/.hidden", "h");
    fs::create_directory(base / "German/sub");
    MakeDictionary("French", { "chat", "chien" });
    // French has two records on disk and three terms in memory, so the file size checked later
    // tells whether New saved it.
    dict.TermList.InsertTerm(Entry("oiseau", "bird"), 3); // typed since the last save

    // Confirmation answers are queued in advance because the question comes up while the trigger
    // is still running.
    messages.QueueConfirm(true);
    auto answered = AnswerName("German");
    Item("New2")->trigger();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(messages.ConfirmsShown(),
        std::vector<std::string> { "This dictionary exists. replace it?" });
    // A record takes 1028 bytes, so three terms make 3084. A size of 2056 would mean the unsaved
    // term was lost.
    EXPECT_EQ(fs::file_size(base / "French/DicT.Dat"), 3u * 1028u); // French saved first
    EXPECT_EQ(dict.DictName, "German");
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
    // Both 1.wav and German's own record file are gone. The hidden file and the subfolder survive,
    // so emptying is neither recursive nor a removal of the folder itself.
    EXPECT_EQ(Files(base / "German"), (std::map<std::string, std::string> { { ".hidden", "h" } }));
    EXPECT_TRUE(fs::is_directory(base / "German/sub"));
    EXPECT_EQ(Panel1(), "Dictionary : no terms!");
}

// A folder without a record file holds the user's own files: neither New nor Save As takes
// its name, and nothing in it is touched. An empty folder holds nothing to lose.
TEST_F(DictCommands, AFolderThatIsNoDictionaryIsNeverTaken)
{
    fs::create_directory(base / "Documents");
    WriteFile(base / "Documents/thesis.odt", "years of work");
    fs::create_directory(base / "Documents/Pictures");
    const std::string refusal
        = "A folder named \"Documents\" exists and is not a dictionary: choose another name.";
    for (const char *command : { "New2", "SaveAs1" }) {
        SCOPED_TRACE(command);
        // Made again for each command, so that Save As starts from the same open dictionary as New
        // did.
        MakeDictionary("French", { "chat" });
        messages.Clear();
        // A yes is ready although no question is expected. Should a command ask after all, it
        // would be told to go ahead, and the checks on the folder would show the damage.
        messages.QueueConfirm(true);
        AnswerName("Documents");
        Item(command)->trigger();
        EXPECT_EQ(messages.MessagesShown(), std::vector<std::string> { refusal });
        EXPECT_TRUE(messages.ConfirmsShown().empty());
        // The queued yes was not used up. It is dropped so that it cannot answer a question in the
        // next round.
        messages.confirms.clear();
        EXPECT_FALSE(SavingNameForm->NameAccepted());
        EXPECT_EQ(dict.DictName, "French");
        EXPECT_EQ(Terms(dict), std::vector<std::string> { "chat" });
        EXPECT_EQ(Files(base / "Documents"),
            (std::map<std::string, std::string> { { "thesis.odt", "years of work" } }));
        EXPECT_TRUE(fs::is_directory(base / "Documents/Pictures"));
    }
}

// New does not spare the open dictionary's folder when the same name is typed: the record file
// goes along with the media.
TEST_F(DictCommands, NewUnderItsOwnNameAnsweredYesReplacesItByAnEmptyOne)
{
    MakeDictionary("French", { "chat" });
    WriteFile(base / "French/1.wav", "w");
    messages.QueueConfirm(true);
    AnswerName("French");
    Item("New2")->trigger();
    EXPECT_EQ(dict.DictName, "French");
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
    EXPECT_TRUE(fs::is_empty(base / "French"));
}

TEST_F(DictCommands, NewRefusedInAnyWayKeepsTheOpenDictionary)
{
    // A plain file of that name makes it impossible to create a folder there, while the name
    // itself passes the naming rule.
    WriteFile(base / "Blocked", "a file where the folder would go");
    fs::create_directory(base / "Other");
    // The answers are stored as functions and called inside the loop, because each call arms the
    // next dialog. Calling them while the table is built would arm all four before the first
    // trigger. The "No" case queues no confirmation, which the scripted object treats as a
    // refusal. For errors just the number is compared, not the text.
    const struct {
        const char *how;
        std::function<std::shared_ptr<bool>()> answer;
        std::vector<std::string> messages, confirms;
        size_t errors;
    } cases[] = {
        { "existing name, No", [this] { return AnswerName("Other"); }, {},
            { "This dictionary exists. replace it?" }, 0 },
        { "wrong name", [this] { return AnswerName("a-b"); }, { "Wrong file name!!!" }, {}, 0 },
        { "close box",
            [] {
                return AnswerNextDialog<TSavingNameForm>([](TSavingNameForm *d) { d->close(); });
            },
            {}, {}, 0 },
        // Taking a name whose folder cannot be made would leave a dictionary nothing can save.
        { "folder cannot be made", [this] { return AnswerName("Blocked"); }, {}, {}, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        // Every round starts from the same two terms, so a case that wrongly changed the
        // dictionary cannot hide behind the next one.
        MakeDictionary("French", { "chat", "chien" });
        messages.Clear();
        auto answered = c.answer();
        Item("New2")->trigger();
        EXPECT_TRUE(*answered);
        // The check that covers all four cases: whichever way the dialog ends, no name is left for
        // New to act on.
        EXPECT_FALSE(SavingNameForm->NameAccepted());
        EXPECT_EQ(dict.DictName, "French");
        EXPECT_EQ(Terms(dict), (std::vector<std::string> { "chat", "chien" }));
        EXPECT_EQ(messages.MessagesShown(), c.messages);
        EXPECT_EQ(messages.ConfirmsShown(), c.confirms);
        EXPECT_EQ(messages.ErrorsShown().size(), c.errors);
        EXPECT_TRUE(fs::is_empty(base / "Other"));
        EXPECT_EQ(ReadFile(base / "Blocked"), "a file where the folder would go");
    }
}

// Only Done takes the name: Enter in the field does nothing.
TEST_F(DictCommands, EnterInTheNameFieldDoesNotPressDone)
{
    MakeDictionary("French", { "chat" });
    bool stillOpen = false;
    auto answered = AnswerNextDialog<TSavingNameForm>([&stillOpen](TSavingNameForm *d) {
        auto *edit = d->findChild<QLineEdit *>("Edit1");
        edit->setText("Spanish");
        // In a QDialog, push buttons are auto-default unless told otherwise, and Enter would then
        // click one of them. This fails if Done gets that behaviour back.
        QTest::keyClick(edit, Qt::Key_Return);
        // Recorded before close(), since afterwards the dialog is hidden whether or not Enter had
        // any effect.
        stillOpen = d->isVisible();
        d->close();
    });
    Item("New2")->trigger();
    EXPECT_TRUE(*answered);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(SavingNameForm->NameAccepted());
    EXPECT_FALSE(fs::exists(base / "Spanish"));
    EXPECT_EQ(dict.DictName, "French");
    EXPECT_EQ(Terms(dict), std::vector<std::string> { "chat" });
}

// The fixture opens no dictionary by itself, so both commands meet an empty name. The base
// directory must stay empty, which shows that nothing was written under that name.
TEST_F(DictCommands, SaveAndSaveAsNeedAnOpenDictionary)
{
    for (const char *item : { "Save1", "SaveAs1" }) {
        SCOPED_TRACE(item);
        messages.Clear();
        Item(item)->trigger();
        EXPECT_EQ(messages.MessagesShown(),
            std::vector<std::string> { "No dictionary! Use File|New or File|Load to use one!" });
        EXPECT_TRUE(fs::is_empty(base.Path()));
    }
}

TEST_F(DictCommands, SaveWritesTheRecordFile)
{
    // MakeDictionary is avoided here because it saves, and the file has to come from the Save
    // command.
    base.OpenDict("French");
    dict.TermList.InsertTerm(Entry("chat", "cat"), 1);
    Item("Save1")->trigger();
    EXPECT_EQ(fs::file_size(base / "French/DicT.Dat"), 1028u);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DictCommands, SaveAsCopiesEntriesAndMediaAndOpensTheCopy)
{
    MakeDictionary("French", { "chat", "chien" });
    // Each file holds its own name as content, so a copy stored under the wrong name would be
    // noticed. The extensions vary in case because they are matched without regard to it.
    for (const char *name : { "1.bmp", "2.BMP", "3.Bmp", "4.wav", "5.WAV", "6.wAv" })
        WriteFile(base / (std::string("French/") + name), name);
    // This and the next two entries must not be copied: a hidden file, a file of another type and
    // a folder that merely has a media extension.
    WriteFile(base / "French/.7.bmp", "hidden");
    WriteFile(base / "French/notes.txt", "not media");
    fs::create_directory(base / "French/8.bmp");
    dict.TermList.InsertTerm(Entry("oiseau", "bird"), 3);
    window->StatusPanel1()->setText("untouched");
    // Taken while "oiseau" exists in memory alone. Save As writes it to the copy, giving three
    // records there, and leaves French with the two it had.
    const auto frenchBefore = Files(base / "French");

    auto answered = AnswerName("Copy1");
    Item("SaveAs1")->trigger();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(dict.DictName, "Copy1");
    EXPECT_EQ(Terms(dict), (std::vector<std::string> { "chat", "chien", "oiseau" }));
    EXPECT_EQ(fs::file_size(base / "Copy1/DicT.Dat"), 3u * 1028u);
    auto copied = Files(base / "Copy1");
    // The record file was checked by size above; what remains are the media files, to be compared
    // name by name.
    copied.erase("DicT.Dat");
    EXPECT_EQ(copied,
        (std::map<std::string, std::string> { { "1.bmp", "1.bmp" }, { "2.BMP", "2.BMP" },
            { "3.Bmp", "3.Bmp" }, { "4.wav", "4.wav" }, { "5.WAV", "5.WAV" },
            { "6.wAv", "6.wAv" } }));
    EXPECT_EQ(Files(base / "French"), frenchBefore); // as it was last saved
    EXPECT_EQ(window->StatusPanel1()->text(), "untouched");
}

// The order inside Save As matters here: the target is emptied first and the media are copied
// afterwards. The other way round, the fresh 1.wav would be deleted together with the stale files.
TEST_F(DictCommands, SaveAsOverAnotherDictionaryReplacesItsFiles)
{
    MakeDictionary("Old", { "x" });
    WriteFile(base / "Old/9.wav", "stale");
    MakeDictionary("French", { "chat" });
    WriteFile(base / "French/1.wav", "fresh");
    messages.QueueConfirm(true);
    AnswerName("Old");
    Item("SaveAs1")->trigger();
    EXPECT_EQ(dict.DictName, "Old");
    auto files = Files(base / "Old");
    EXPECT_EQ(files.count("9.wav"), 0u);
    EXPECT_EQ(files["1.wav"], "fresh");
    EXPECT_EQ(fs::file_size(base / "Old/DicT.Dat"), 1028u);
}

// Emptying the open dictionary's own folder would delete the media its entries name.
TEST_F(DictCommands, SaveAsUnderItsOwnNameIsAPlainSave)
{
    MakeDictionary("French", { "chat" });
    WriteFile(base / "French/1.wav", "sound");
    WriteFile(base / "French/1.bmp", "picture");
    dict.TermList.InsertTerm(Entry("chien", "dog", "1.wav", "1.bmp"), 2);
    messages.QueueConfirm(true);
    AnswerName("French");
    Item("SaveAs1")->trigger();
    // The question is asked even for the own name, because the folder exists; the yes then leads
    // to a save that leaves the media alone.
    EXPECT_EQ(messages.ConfirmsShown(),
        std::vector<std::string> { "This dictionary exists. replace it?" });
    EXPECT_EQ(dict.DictName, "French");
    EXPECT_EQ(ReadFile(base / "French/1.wav"), "sound");
    EXPECT_EQ(ReadFile(base / "French/1.bmp"), "picture");
    // Two records, so the term added after the first save was written.
    EXPECT_EQ(fs::file_size(base / "French/DicT.Dat"), 2u * 1028u);
    EXPECT_TRUE(messages.ErrorsShown().empty());

    // The keep-the-folder rule is Save As's alone: New under the own name still empties it.
    messages.QueueConfirm(true);
    AnswerName("French");
    Item("New2")->trigger();
    EXPECT_TRUE(fs::is_empty(base / "French"));
}

// Names are compared with their case, so "french" is a new dictionary and no confirmation is
// queued. The test needs a file system that distinguishes case; elsewhere both names would mean
// the same folder.
TEST_F(DictCommands, SaveAsToADifferentlySpelledNameIsAnotherDictionary)
{
    MakeDictionary("French", { "chat" });
    WriteFile(base / "French/1.wav", "sound");
    AnswerName("french");
    Item("SaveAs1")->trigger();
    EXPECT_EQ(dict.DictName, "french");
    EXPECT_EQ(ReadFile(base / "french/1.wav"), "sound");
    EXPECT_EQ(ReadFile(base / "French/1.wav"), "sound");
}

TEST_F(DictCommands, SaveAsRefusedWritesNothing)
{
    MakeDictionary("French", { "chat" });
    WriteFile(base / "French/1.wav", "sound");
    // Unsaved on purpose: after the refusal the list must still hold two terms and the file one
    // record, so a refused Save As does not save the open dictionary either.
    dict.TermList.InsertTerm(Entry("chien", "dog"), 2);
    AnswerName("no good");
    Item("SaveAs1")->trigger();
    EXPECT_EQ(dict.DictName, "French");
    EXPECT_EQ(dict.TermList.CountTerms(), 2);
    EXPECT_EQ(fs::file_size(base / "French/DicT.Dat"), 1028u);
    std::vector<std::string> entries;
    for (const auto &e : fs::directory_iterator(base.Path()))
        entries.push_back(e.path().filename().string());
    // French being the sole entry shows that no folder was made for the refused name.
    EXPECT_EQ(entries, std::vector<std::string> { "French" });
}

TEST_F(DictCommands, LoadListsOnlyFoldersWithARecordFileAndOpensTheChoice)
{
    MakeDictionary("alpha", { "a1" });
    MakeDictionary("Beta", { "b1", "b2" });
    // The record file is recognised in any spelling of its name, both in the listing and when Beta
    // is read back below.
    fs::rename(base / "Beta/DicT.Dat", base / "Beta/dict.dat");
    MakeDictionary("gamma", { "g1" });
    fs::rename(base / "gamma/DicT.Dat", base / "gamma/DICT.DAT");
    fs::create_directory(base / "NoRecord");
    WriteFile(base / "NoRecord/1.wav", "w");
    fs::create_directory(base / "FileNamed");
    fs::create_directory(base / "FileNamed/DicT.Dat"); // a folder, not a record file
    WriteFile(base / "Dict.Dat", "a file in the base directory");
    // Load saves the open dictionary first. With gamma still open it would write a second record
    // file beside the renamed one. Clearing the list also means that the terms found later can
    // come just from reading the file.
    dict.TermList.FreeAllTerms();
    dict.DictName.clear();

    std::vector<std::string> listed;
    auto answered = AnswerNextDialog<TLoadFileForm>([&listed](TLoadFileForm *d) {
        auto *list = d->findChild<QListWidget *>("ListBox1");
        for (int i = 0; i < list->count(); ++i)
            listed.push_back(list->item(i)->text().toStdString());
        // The first row is already selected when the dialog appears, so pressing the button at
        // once loads the first dictionary.
        EXPECT_EQ(list->currentRow(), 0);
        list->setCurrentRow(1);
        d->findChild<QPushButton *>("Button1")->click();
    });
    Item("Load1")->trigger();
    EXPECT_TRUE(*answered);
    // Sorted without regard to case. In byte order "Beta" would come before "alpha".
    EXPECT_EQ(listed, (std::vector<std::string> { "alpha", "Beta", "gamma" }));
    EXPECT_EQ(dict.DictName, "Beta");
    EXPECT_EQ(Terms(dict), (std::vector<std::string> { "b1", "b2" }));
    EXPECT_EQ(Panel1(), "Dictionary : 2 terms");
}

TEST_F(DictCommands, LoadTellsOnceOfADamagedTail)
{
    MakeDictionary("German", { "Hund", "Katze" });
    {
        // The inner block closes the stream, so the three extra bytes are in the file before it is
        // read below.
        std::ofstream(base / "German/DicT.Dat", std::ios::binary | std::ios::app) << "xyz";
    }
    // Two records and the tail, 2 * 1028 + 3 = 2059 bytes, kept to compare with the file set aside
    // later.
    const std::string original = ReadFile(base / "German/DicT.Dat");
    dict.TermList.FreeAllTerms();
    dict.DictName.clear();
    // German is the one dictionary on disk and its row is preselected, so pressing the button is
    // enough.
    AnswerNextDialog<TLoadFileForm>(
        [](TLoadFileForm *d) { d->findChild<QPushButton *>("Button1")->click(); });
    Item("Load1")->trigger();
    EXPECT_EQ(dict.DictName, "German");
    EXPECT_EQ(Terms(dict), (std::vector<std::string> { "Hund", "Katze" }));
    EXPECT_EQ(messages.MessagesShown(),
        std::vector<std::string> { "The record file \"" + base / "German/DicT.Dat"
            + "\" ends in 3 bytes that make no whole record; they were ignored. The file as it "
              "was is kept as \""
            + base / "German/DicT.Dat.damaged"
            + "\" when the dictionary is "
              "next saved." });
    messages.Clear();
    // Saved twice because the first save leaves a whole file. If the second one set that aside
    // too, it would overwrite the damaged copy and the three bytes would be lost.
    Item("Save1")->trigger();
    Item("Save1")->trigger();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(ReadFile(base / "German/DicT.Dat.damaged"), original);
    EXPECT_EQ(fs::file_size(base / "German/DicT.Dat"), 2u * 1028u);
}

// Load saves the open dictionary before it shows the dialog, and Cancel reads the same dictionary
// again. The unsaved term therefore survives by way of the disk, as the two records in the file
// show.
TEST_F(DictCommands, LoadCancelledReadsBackTheOpenDictionary)
{
    MakeDictionary("German", { "Hund" });
    MakeDictionary("French", { "chat" });
    dict.TermList.InsertTerm(Entry("chien", "dog"), 2); // unsaved until Load saves it
    auto answered = AnswerNextDialog<TLoadFileForm>(
        [](TLoadFileForm *d) { d->findChild<QPushButton *>("Button2")->click(); });
    Item("Load1")->trigger();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(dict.DictName, "French");
    EXPECT_EQ(Terms(dict), (std::vector<std::string> { "chat", "chien" }));
    EXPECT_EQ(fs::file_size(base / "French/DicT.Dat"), 2u * 1028u);
    EXPECT_EQ(Panel1(), "Dictionary : 2 terms");

    // With nothing open, Cancel leaves nothing open.
    dict.TermList.FreeAllTerms();
    dict.DictName.clear();
    // The dialog still opens, since German and French are on disk. reject() is also what Escape
    // leads to.
    AnswerNextDialog<TLoadFileForm>([](TLoadFileForm *d) { d->reject(); });
    Item("Load1")->trigger();
    EXPECT_TRUE(dict.DictName.empty());
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
    EXPECT_EQ(Panel1(), "No dictionary!");
}

TEST_F(DictCommands, LoadWithNoDictionaryOnTheDiskOnlySaysSo)
{
    fs::create_directory(base / "Empty");
    window->StatusPanel1()->setText("untouched");
    // Should the dialog open, it is counted and closed again at once.
    struct TShowWatch : QObject {
        int shows = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // Without this, a dialog opened by mistake would wait for a user and hang the test.
            // The rejection is put off by a zero timer so that it runs in the dialog's own event
            // loop, after the show event has been handled.
            if (event->type() == QEvent::Show) {
                ++shows;
                QTimer::singleShot(
                    0, watched, [watched] { static_cast<QDialog *>(watched)->reject(); });
            }
            // Returning false lets the event go on to the dialog, so the watch does not change how
            // it behaves.
            return false;
        }
    } watch;
    LoadFileForm->installEventFilter(&watch);
    Item("Load1")->trigger();
    EXPECT_EQ(watch.shows, 0);
    EXPECT_EQ(messages.MessagesShown(),
        std::vector<std::string> { "Hey, There are no dictionarys on the disk! Use File|New" });
    EXPECT_EQ(window->StatusPanel1()->text(), "untouched");
    EXPECT_TRUE(dict.DictName.empty());
}

// The Load command does not show the dialog when there is nothing to list, so this branch is
// reached by calling the handlers directly.
TEST_F(DictCommands, LoadThisOnAnEmptyListTakesDefault)
{
    LoadFileForm->FormActivate();
    LoadFileForm->Button1Click();
    EXPECT_EQ(messages.MessagesShown(), std::vector<std::string> { "Loading Default!!!" });
    EXPECT_EQ(LoadFileForm->Chosen().value_or(""), "Default");
}

TEST_F(DictCommands, LoadWhoseSaveFailsKeepsTheOpenDictionary)
{
    MakeDictionary("German", { "Hund" });
    // German stays on disk, so the list is not empty and the failed save is what has to stop Load.
    MakeDictionary("French", { "chat", "chien" });
    fs::remove_all(base / "French");
    // With a plain file where the folder was, the record file cannot be written. No dialog answer
    // is armed, because Load must give up before showing the dialog.
    WriteFile(base / "French", "in the way");
    Item("Load1")->trigger();
    EXPECT_EQ(messages.ErrorsShown().size(), 1u);
    EXPECT_EQ(dict.DictName, "French");
    EXPECT_EQ(dict.TermList.CountTerms(), 2);
}

// A record file that cannot be read leaves no dictionary open: a later save would otherwise
// replace it with the part that was read.
TEST_F(DictCommands, FailedLoadLeavesNoDictionaryOpen)
{
    MakeDictionary("Broken", { "b1" });
    MakeDictionary("German", { "Hund" });
    auto answered = AnswerNextDialog<TLoadFileForm>([this](TLoadFileForm *d) {
        auto *list = d->findChild<QListWidget *>("ListBox1");
        // The list is sorted, so row 0 is Broken and row 1 is German.
        list->setCurrentRow(0);
        // Listed with its record file, which is gone by the time it is read.
        fs::remove(base / "Broken/DicT.Dat");
        // A folder under the record file's name makes reading fail after the dictionary has been
        // listed and chosen.
        fs::create_directory(base / "Broken/DicT.Dat");
        d->findChild<QPushButton *>("Button1")->click();
    });
    Item("Load1")->trigger();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(messages.ErrorsShown().size(), 1u);
    EXPECT_TRUE(dict.DictName.empty());
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
    EXPECT_EQ(Panel1(), "No dictionary!");
    EXPECT_EQ(fs::file_size(base / "German/DicT.Dat"), 1028u); // saved before the choice
    // With no dictionary open, Save must not touch Broken. Had the name been kept, this save would
    // be aimed at the record file that could not be read.
    Item("Save1")->trigger();
    EXPECT_TRUE(fs::is_directory(base / "Broken/DicT.Dat"));
}

// Save As whose save fails keeps working on the dictionary whose folder holds the media.
TEST_F(DictCommands, FailedSaveAsRestoresTheName)
{
    MakeDictionary("French", { "chat" });
    WriteFile(base / "French/1.wav", "sound");
    auto answered = AnswerNextDialog<TSavingNameForm>([this](TSavingNameForm *d) {
        d->findChild<QLineEdit *>("Edit1")->setText("Spanish");
        // click() returns once the dialog has made the folder and accepted the name, but exec() is
        // still waiting for this callback to end. What follows therefore happens before Save As
        // starts to write.
        d->findChild<QPushButton *>("Button1")->click();
        // The name is taken and its folder made; then a file takes the folder's place.
        fs::remove_all(base / "Spanish");
        WriteFile(base / "Spanish", "in the way");
    });
    Item("SaveAs1")->trigger();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(messages.ErrorsShown().size(), 1u);
    EXPECT_EQ(dict.DictName, "French");
    EXPECT_EQ(dict.TermList.CountTerms(), 1);
    EXPECT_EQ(ReadFile(base / "Spanish"), "in the way");
    // The size is still one record, so the failed attempt did no harm to French's own file.
    EXPECT_EQ(fs::file_size(base / "French/DicT.Dat"), 1028u);
}

TEST_F(DictCommands, DialogsPrepareThemselvesAtEachShowing)
{
    // Stands for text left from an earlier showing; the dialog must clear it by the time it is
    // visible.
    SavingNameForm->findChild<QLineEdit *>("Edit1")->setText("left over");
    std::string seen = "unset";
    AnswerNextDialog<TSavingNameForm>([&seen](TSavingNameForm *d) {
        seen = d->findChild<QLineEdit *>("Edit1")->text().toStdString();
        d->reject();
    });
    // Shown directly rather than through a menu action, so the preparation seen here belongs to
    // the dialog and not to the command.
    SavingNameForm->exec();
    EXPECT_EQ(seen, "");
    EXPECT_EQ(SavingNameForm->windowTitle(), "Dictionary");
    EXPECT_EQ(
        SavingNameForm->findChild<QLabel *>("Label1")->text(), "Please Enter Dictionary Name :");
    EXPECT_EQ(SavingNameForm->findChild<QPushButton *>("Button1")->text(), "Done");
    EXPECT_EQ(LoadFileForm->windowTitle(), "Choose Dictionary To Load...");
    EXPECT_EQ(LoadFileForm->findChild<QPushButton *>("Button1")->text(), "Load This");
    EXPECT_EQ(LoadFileForm->findChild<QPushButton *>("Button2")->text(), "Cancel");
}

// The designed fonts may be replaced by wider ones; no caption may be cut off.
TEST_F(DictCommands, DialogCaptionsFitTheirControls)
{
    for (QDialog *dialog : std::initializer_list<QDialog *> { SavingNameForm, LoadFileForm }) {
        ExpectCaptionsFit(dialog);
    }
    // Guards the designed position and size, so captions are not made to fit by moving or resizing
    // this label.
    EXPECT_EQ(SavingNameForm->findChild<QLabel *>("Label1")->geometry(), QRect(56, 28, 219, 20));
}

TEST_F(DictCommands, CopyDictionaryMediaSkipsWhatItCannotCopy)
{
    fs::create_directory(base / "From");
    fs::create_directory(base / "To");
    WriteFile(base / "From/1.bmp", "one");
    WriteFile(base / "From/2.wav", "two");
    // A folder in the way makes the copy of 1.bmp fail. The function must neither throw nor let
    // that keep 2.wav from being copied.
    fs::create_directory(base / "To/1.bmp"); // cannot be replaced by a file
    CopyDictionaryMedia(session.AppDir, "From", "To");
    EXPECT_TRUE(fs::is_directory(base / "To/1.bmp"));
    EXPECT_EQ(ReadFile(base / "To/2.wav"), "two");
    CopyDictionaryMedia(session.AppDir, "Missing", "To"); // nothing to copy, no error
}

} // namespace

TEST_F(DictCommands, PropertiesTravelWithSaveAsAndLoadAndNewStartsWithout)
{
    MakeDictionary("Russian", { "dom" });
    SwitchOpenDictionaryToUtf8(dict);
    // A copy is changed and handed back through SetDictProperties, so the encoding set just before
    // stays and the language alone differs.
    TDictProperties p = dict.Properties;
    p.Language = "ru";
    SetDictProperties(dict, p);

    auto answered = AnswerName("Copy1");
    Item("SaveAs1")->trigger();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(dict.DictName, "Copy1");
    EXPECT_EQ(ReadDictProperties(base / "Copy1"), dict.Properties);
    // Compared byte for byte, in addition to the parsed values above.
    EXPECT_EQ(ReadFile(base / "Copy1/Properties.ini"), ReadFile(base / "Russian/Properties.ini"));

    answered = AnswerName("Plain");
    Item("New2")->trigger();
    EXPECT_TRUE(*answered);
    // New goes back to the defaults, so the Russian settings do not leak into an unrelated
    // dictionary. It also means that the values checked after Load must have been read from
    // Copy1's folder.
    EXPECT_EQ(dict.Properties, TDictProperties());
    EXPECT_EQ(dict.Properties.Encoding, TTextEncoding::CodePage);

    auto chosen = AnswerNextDialog<TLoadFileForm>([](TLoadFileForm *d) {
        auto *list = d->findChild<QListWidget *>("ListBox1");
        // Chosen by name rather than by a fixed row, since several dictionaries are on disk by now
        // and the test should not depend on their order.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == "Copy1")
                list->setCurrentRow(i);
        d->findChild<QPushButton *>("Button1")->click();
    });
    Item("Load1")->trigger();
    EXPECT_TRUE(*chosen);
    EXPECT_EQ(dict.DictName, "Copy1");
    EXPECT_EQ(dict.Properties.Language, "ru");
    EXPECT_EQ(dict.Properties.Encoding, TTextEncoding::Utf8);
    EXPECT_EQ(Terms(dict), std::vector<std::string> { "dom" });
}
