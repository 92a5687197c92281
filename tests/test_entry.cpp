// New term entry in the main window: the checks and messages of OK, the stored entry and its
// record file, the pending recording and picture.
#include "MainWindowHarness.h"
#include <QLineEdit>
#include <QTest>
#include <cstring>

using namespace harness;

namespace {

// Drives term entry through the window's own buttons and fields. The dictionary starts with one
// entry, cat / animal, number 1, so the term counts expected below are one higher than the number
// of entries a test adds.
class EntryTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        InsertTerm(Entry("cat", "animal"), 1);
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test's later
    // checks still run.
    void StartEntry()
    {
        Btn("NewBut")->click();
        ASSERT_FALSE(Btn("EnterNewOK")->isHidden());
    }
    // Replaces the whole content of both fields. The texts are UTF-8, and setText sends no key
    // events, so nothing is accepted until OK or Enter.
    void Type(const std::string &term, const std::string &meaning)
    {
        Edit("WordEdit")->setText(QString::fromStdString(term));
        Edit("MeanEdit")->setText(QString::fromStdString(meaning));
    }
    // RecordSeconds of -1 means recording until STOP, and only then is the driver told so. It has
    // to exist before the click, because click() returns only after the button's handler has run.
    void Record()
    {
        TModalDriver driver(RecordSeconds == -1);
        Btn("recordEnter")->click();
    }
    // The answer is queued first because the file dialog opens inside the click. A click with
    // nothing queued counts as Cancel in the dialog.
    void AttachPicture(const std::string &source)
    {
        messages.QueueFile(source);
        Btn("BMPENTERbutton")->click();
    }
    // Gives a path in a folder apart from the dictionary's, so listings of the dictionary folder
    // show only the copies made there. The file itself need not exist.
    std::string Source(const std::string &name) const
    {
        std::filesystem::create_directories(AppDir + "/pictures");
        return AppDir + "/pictures/" + name;
    }
    // Looks the entry up by its code-page form, so tests can pass the same UTF-8 text they typed.
    TTermEntry Stored(const std::string &term)
    {
        TTermEntry e;
        FindTerm(TShortString(ToCodePage(term)), e);
        return e;
    }
};

TEST_F(EntryTest, NewWithoutDictionaryOnlyShowsTheMessage)
{
    // Only the name is cleared; the window and the term list stay as they were set up.
    DictName.clear();
    Btn("NewBut")->click();
    EXPECT_EQ(messages.MessagesShown(),
        std::vector<std::string> { "No dictionary! Use File|New or File|Load to use one!" });
    EXPECT_EQ(Snapshot(*w), idle);
}

// The second round also shows that Cancel leaves the window ready for another entry. UseWave
// decides only whether the record button is enabled; it is shown in both rounds.
TEST_F(EntryTest, EntryModeShowsItsControlsAndCancelRestoresIdle)
{
    for (bool useWave : { true, false }) {
        SCOPED_TRACE(useWave ? "UseWave on" : "UseWave off");
        UseWave = useWave;
        StartEntry();
        EXPECT_EQ(Panel0(), "Please enter new term & definition...");
        // isHidden() reports the widget's own state, so the check does not depend on the main
        // window being on screen.
        for (QWidget *c : std::vector<QWidget *> {
                 Widget("PleaseEnterLabel"), Widget("WordEnterLabel"), Widget("MeanLabel") })
            EXPECT_FALSE(c->isHidden()) << c->objectName().toStdString();
        for (QWidget *c : std::vector<QWidget *> { Edit("WordEdit"), Edit("MeanEdit"),
                 Btn("BMPENTERbutton"), Btn("EnterNewOK"), Btn("EnterNewCancel") })
            EXPECT_TRUE(!c->isHidden() && c->isEnabled()) << c->objectName().toStdString();
        EXPECT_FALSE(Btn("recordEnter")->isHidden());
        EXPECT_EQ(Btn("recordEnter")->isEnabled(), useWave);
        EXPECT_TRUE(Btn("NewBut")->isHidden() && !Btn("NewBut")->isEnabled());
        EXPECT_TRUE(Btn("DictBut")->isHidden() && !Btn("DictBut")->isEnabled());
        EXPECT_EQ(Image()->pos(), QPoint(372, 28));
        for (QAction *a : std::vector<QAction *> { Act("New2"), Act("Load1"), Act("Save1"),
                 Act("SaveAs1"), w->SeparatorN1(), Act("Exit1"), Act("Edit1"), Act("Options1") })
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_TRUE(Act("Help2")->isEnabled() && Act("About1")->isEnabled());
        EXPECT_EQ(Focused(), Edit("WordEdit"));

        Btn("EnterNewCancel")->click();
        EXPECT_EQ(Snapshot(*w), idle);
        EXPECT_EQ(Panel0(), "Okay. Whadd'ye want to do next?");
        EXPECT_EQ(CountTerms(), 1);
    }
}

// One press of OK: the two texts typed, the status text expected, and the focus and field contents
// afterwards. The contents differ from the typed texts where trailing blanks were cut, which
// happens even when the entry is refused.
struct TOkCase {
    const char *term, *meaning;
    const char *panel0;
    const char *focus; // the field that gets the focus, or "" when it stays
    const char *termShown, *meaningShown;
};

// The table fixes the order of the checks: missing term, missing definition, duplicate term,
// duplicate definition. For example "cat" with no definition reports the definition although the
// term exists, and "cat " with "animal", both duplicates, reports only the term.
TEST_F(EntryTest, OkRefusesMissingAndDuplicateTexts)
{
    const TOkCase cases[] = {
        { "", "", "Hey, you should enter a term!", "WordEdit", "", "" },
        { "   ", "pet", "Hey, you should enter a term!", "WordEdit", "", "pet" },
        { "", "pet  ", "Hey, you should enter a term!", "WordEdit", "", "pet" },
        { "cat", "", "Hey, you should enter a definition.", "MeanEdit", "cat", "" },
        { "dog  ", "  ", "Hey, you should enter a definition!", "MeanEdit", "dog", "" },
        { "cat", "pet", "There's already a term cat", "", "cat", "pet" },
        { "dog", "animal  ", "There's already a definition animal", "", "dog", "animal" },
        { "cat ", "animal", "There's already a term cat", "", "cat", "animal" },
    };
    // One start serves the whole table, since each refusal must leave the window in entry mode.
    StartEntry();
    for (const TOkCase &c : cases) {
        SCOPED_TRACE(std::string("term '") + c.term + "' definition '" + c.meaning + "'");
        // click() does not move the focus, so it is put on OK first. Otherwise a case that expects
        // the focus to stay would see the field chosen by the case before it.
        Btn("EnterNewOK")->setFocus();
        Type(c.term, c.meaning);
        Btn("EnterNewOK")->click();
        EXPECT_EQ(Panel0(), c.panel0);
        EXPECT_EQ(Edit("WordEdit")->text().toStdString(), c.termShown);
        EXPECT_EQ(Edit("MeanEdit")->text().toStdString(), c.meaningShown);
        EXPECT_EQ(Focused()->objectName().toStdString(), *c.focus ? c.focus : "EnterNewOK");
        EXPECT_FALSE(Btn("EnterNewOK")->isHidden()) << "stays in entry mode";
        EXPECT_EQ(CountTerms(), 1);
    }
    // These refusals appear in the status panel only, never as a message box.
    EXPECT_TRUE(messages.shown.empty());
}

// Comparison is by exact text after trailing blanks are cut, so "Cat" and " cat" both differ from
// "cat".
TEST_F(EntryTest, TextsDifferingInCaseOrLeadingBlankAreNew)
{
    for (const char *term : { "Cat", " cat" }) {
        SCOPED_TRACE(term);
        StartEntry();
        // Each term gets its own definition, because a repeated definition would be refused as
        // well.
        Type(term, std::string("meaning of ") + term);
        Btn("EnterNewOK")->click();
        EXPECT_TRUE(Btn("EnterNewOK")->isHidden()) << Panel0();
    }
    EXPECT_EQ(CountTerms(), 3);
}

// Only trailing blanks are trimmed: "  owl  " is stored as "  owl", and the lookup must use that
// form.
TEST_F(EntryTest, AcceptedEntryIsStoredTrimmedNumberedAndSavedAtOnce)
{
    // With two entries present, the new one must get number 3.
    InsertTerm(Entry("dog", "barker"), 2);
    StartEntry();
    Type("  owl  ", "  night bird  ");
    Btn("EnterNewOK")->click();

    EXPECT_EQ(CountTerms(), 3);
    TTermEntry e = Stored("  owl");
    EXPECT_EQ(Utf8(e.Term), "  owl");
    EXPECT_EQ(Utf8(e.Meaning), "  night bird");
    EXPECT_TRUE(e.WavFile.Empty() && e.BmpFile.Empty());
    EXPECT_EQ(GetEntryNo(e.Term), 3);
    EXPECT_EQ(Panel0(), "Okay. Whadd'ye want to do next?");
    EXPECT_EQ(Panel1(), "Dictionary : 3 terms");

    // The record file on disk already holds the new entry.
    const auto file = FindFileNoCase(Folder(), "Dict.Dat");
    ASSERT_TRUE(file.has_value());
    const std::string bytes = ReadAll(*file);
    // Three records of 1028 bytes make 3084. This must be an ASSERT, since the loop below reads at
    // fixed offsets up to that size.
    ASSERT_EQ(bytes.size(), 3u * 1028u);
    bool found = false;
    // Records are searched by term, so the test does not depend on their order in the file. Each
    // text is a length byte followed by its characters: the term at 0, the definition at 256. The
    // entry number takes the last four bytes, at 1024.
    for (std::size_t r = 0; r < 3; ++r) {
        const char *rec = bytes.data() + r * 1028;
        // The length goes through an unsigned type because a plain char may be signed, which would
        // turn lengths above 127 negative.
        if (std::string(rec + 1, std::uint8_t(rec[0])) == "  owl") {
            found = true;
            EXPECT_EQ(std::string(rec + 257, std::uint8_t(rec[256])), "  night bird");
            std::int32_t no = 0;
            // Copying the bytes avoids reading an integer through a pointer that may not be
            // aligned for it.
            std::memcpy(&no, rec + 1024, 4);
            EXPECT_EQ(no, 3);
        }
    }
    EXPECT_TRUE(found);

    EXPECT_EQ(Snapshot(*w), idle);
    EXPECT_EQ(Focused(), Btn("NewBut"));
    EXPECT_TRUE(Edit("WordEdit")->text().isEmpty() && Edit("MeanEdit")->text().isEmpty());
}

// Until OK, the files are named only by NewWavName and NewBmpName. OK hands the names to the entry
// and clears the two variables, while the files stay on disk.
TEST_F(EntryTest, RecordingAndPictureGoWithTheAcceptedEntry)
{
    WriteBmp(Source("red.bmp"), qRgb(255, 0, 0));
    StartEntry();
    Record();
    EXPECT_EQ(NewWavName, "1.wav");
    EXPECT_EQ(Panel0(), "WAV recorded... ");
    EXPECT_EQ(Focused(), Btn("EnterNewOK"));
    AttachPicture(Source("red.bmp"));
    EXPECT_EQ(NewBmpName, "1.bmp");
    EXPECT_TRUE(Image()->HasPicture());
    // The picture is copied byte for byte, not decoded and written again.
    EXPECT_EQ(ReadAll(InFolder("1.bmp")), ReadAll(Source("red.bmp")));
    EXPECT_EQ(Focused(), Btn("EnterNewOK"));
    EXPECT_EQ(Btn("BMPENTERbutton")->toolTip().toStdString(), "Associate With BMP");

    Type("owl", "night bird");
    Btn("EnterNewOK")->click();
    TTermEntry e = Stored("owl");
    EXPECT_EQ(e.WavFile.Str(), "1.wav");
    EXPECT_EQ(e.BmpFile.Str(), "1.bmp");
    EXPECT_TRUE(NewWavName.empty() && NewBmpName.empty());
    EXPECT_FALSE(Image()->HasPicture());
    EXPECT_TRUE(FileExists(InFolder("1.wav")) && FileExists(InFolder("1.bmp")));
}

TEST_F(EntryTest, CancelDeletesThePendingFilesAndFreesTheirNumbers)
{
    WriteBmp(Source("red.bmp"), qRgb(255, 0, 0));
    // The content does not matter; the name alone makes number 1 taken.
    WriteText(InFolder("1.wav"), "taken");
    // Read before anything is pending, to compare with the values after Cancel.
    const int wavBefore = NextFreeWavNumber(), bmpBefore = NextFreeBmpNumber();
    StartEntry();
    Record();
    AttachPicture(Source("red.bmp"));
    // Sounds and pictures are numbered separately: the existing 1.wav moves the recording to
    // 2.wav, while the picture still gets 1.bmp.
    ASSERT_EQ(NewWavName, "2.wav");
    ASSERT_EQ(NewBmpName, "1.bmp");
    ASSERT_TRUE(FileExists(InFolder("2.wav")) && FileExists(InFolder("1.bmp")));

    Btn("EnterNewCancel")->click();
    EXPECT_FALSE(FileExists(InFolder("2.wav")));
    EXPECT_FALSE(FileExists(InFolder("1.bmp")));
    EXPECT_TRUE(FileExists(InFolder("1.wav"))) << "only the pending files go";
    EXPECT_TRUE(FileExists(Source("red.bmp"))) << "the chosen file is never touched";
    EXPECT_EQ(NextFreeWavNumber(), wavBefore);
    EXPECT_EQ(NextFreeBmpNumber(), bmpBefore);
    EXPECT_TRUE(NewWavName.empty() && NewBmpName.empty());
    EXPECT_EQ(Snapshot(*w), idle);
}

// A second recording must reuse the pending name. Moving on to 2.wav would leave a 1.wav that no
// entry names.
TEST_F(EntryTest, RecordingAgainReplacesTheFirstRecording)
{
    for (int seconds : { 1, -1 }) {
        SCOPED_TRACE(seconds == -1 ? "until STOP" : "timed");
        RecordSeconds = seconds;
        StartEntry();
        Record();
        Record();
        EXPECT_EQ(NewWavName, "1.wav");
        EXPECT_EQ(ListPlainFiles(Folder(), "*.wav"), std::vector<std::string> { "1.wav" });
        // A WAV file begins with the bytes RIFF, so this shows that the second recording left a
        // sound file and not an empty one.
        EXPECT_EQ(ReadAll(InFolder("1.wav")).substr(0, 4), "RIFF");
        Btn("EnterNewCancel")->click();
        EXPECT_TRUE(ListPlainFiles(Folder(), "*.wav").empty());
    }
}

TEST_F(EntryTest, BitmapDialogAndReplacedPicture)
{
    WriteBmp(Source("red.bmp"), qRgb(255, 0, 0));
    WriteBmp(Source("blue.bmp"), qRgb(0, 0, 255), 5, 5);
    // Starts somewhere else, so that the check below proves the dialog's handler made AppDir the
    // current directory.
    std::filesystem::current_path("/");
    StartEntry();

    // Cancelled with nothing attached: nothing changes.
    Btn("BMPENTERbutton")->click();
    ASSERT_EQ(messages.Texts(TScriptedMessages::TShown::OpenFile),
        std::vector<std::string> { "BMP Files|*.bmp" });
    EXPECT_EQ(messages.lastDefaultExt, "bmp");
    EXPECT_EQ(messages.lastDirectory, AppDir);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(AppDir));
    EXPECT_TRUE(NewBmpName.empty());
    EXPECT_FALSE(Image()->HasPicture());

    AttachPicture(Source("red.bmp"));
    AttachPicture(Source("blue.bmp"));
    // The replacement takes over number 1 instead of leaving the red copy behind and becoming
    // 2.bmp.
    EXPECT_EQ(NewBmpName, "1.bmp");
    EXPECT_EQ(ListPlainFiles(Folder(), "*.bmp"), std::vector<std::string> { "1.bmp" });
    EXPECT_EQ(ReadAll(InFolder("1.bmp")), ReadAll(Source("blue.bmp")));
    // The preview must follow the file, so its first pixel is now blue.
    EXPECT_EQ(Image()->Picture().pixel(0, 0), qRgb(0, 0, 255));

    // Cancelled while a picture is attached: the picture, its file and its preview stay.
    Btn("BMPENTERbutton")->click();
    EXPECT_EQ(NewBmpName, "1.bmp");
    EXPECT_TRUE(FileExists(InFolder("1.bmp")));
    EXPECT_TRUE(Image()->HasPicture());

    // Choosing the attached copy itself keeps it.
    AttachPicture(InFolder("1.bmp"));
    // Source and target are the same file here. Deleting the old copy before reading the new one
    // would lose the picture.
    EXPECT_EQ(NewBmpName, "1.bmp");
    EXPECT_EQ(ReadAll(InFolder("1.bmp")), ReadAll(Source("blue.bmp")));
    EXPECT_TRUE(Image()->HasPicture());

    // A link to a picture gives the dictionary a copy of the picture, not of the link.
    std::filesystem::create_symlink(Source("red.bmp"), Source("link.bmp"));
    AttachPicture(Source("link.bmp"));
    EXPECT_EQ(NewBmpName, "1.bmp");
    EXPECT_FALSE(std::filesystem::is_symlink(InFolder("1.bmp")));
    EXPECT_EQ(ReadAll(InFolder("1.bmp")), ReadAll(Source("red.bmp")));
    EXPECT_EQ(messages.MessagesShown().size() + messages.ErrorsShown().size(), 0u);
}

// A failed choice does not bring back the earlier picture: the red one is dropped together with
// its 1.bmp.
TEST_F(EntryTest, FileThatIsNoBitmapLeavesNoPicture)
{
    WriteBmp(Source("red.bmp"), qRgb(255, 0, 0));
    WriteText(Source("fake.bmp"), "this is not a bitmap");
    StartEntry();
    AttachPicture(Source("red.bmp"));
    AttachPicture(Source("fake.bmp"));
    EXPECT_TRUE(NewBmpName.empty());
    EXPECT_FALSE(Image()->HasPicture());
    EXPECT_TRUE(ListPlainFiles(Folder(), "*.bmp").empty()) << "no file left that nothing names";
    // A path that does not exist ends the same way, without a message.
    AttachPicture(AppDir + "/pictures/missing.bmp");
    EXPECT_TRUE(NewBmpName.empty());
    EXPECT_TRUE(messages.MessagesShown().empty() && messages.ErrorsShown().empty());

    // The entry can still be accepted, simply without a picture.
    Type("owl", "night bird");
    Btn("EnterNewOK")->click();
    EXPECT_TRUE(Stored("owl").BmpFile.Empty());
}

TEST_F(EntryTest, TextTheCodePageCannotHoldIsRefusedWithAMessage)
{
    StartEntry();
    // The same character is tried first as the term and then as the definition, so both fields are
    // shown to be checked.
    for (auto [term, meaning] :
        { std::pair { "\xe7\x8c\xab", "cat in Japanese" }, std::pair { "neko", "\xe7\x8c\xab" } }) {
        SCOPED_TRACE(term);
        // Forgets the message of the round before, so that the count of one below belongs to this
        // press of OK.
        messages.Clear();
        Type(term, meaning);
        Btn("EnterNewOK")->click();
        ASSERT_EQ(messages.MessagesShown().size(), 1u);
        EXPECT_FALSE(messages.MessagesShown()[0].empty());
        EXPECT_EQ(Edit("WordEdit")->text().toStdString(), term) << "nothing the user typed is lost";
        EXPECT_EQ(Edit("MeanEdit")->text().toStdString(), meaning);
        EXPECT_FALSE(Btn("EnterNewOK")->isHidden());
        EXPECT_EQ(CountTerms(), 1);
    }
    // Accented letters of the code page are fine.
    Type("\xc3\xa9t\xc3\xa9", "summer");
    Btn("EnterNewOK")->click();
    // The text goes from UTF-8 to the code page and back, and must come out unchanged.
    EXPECT_EQ(Utf8(Stored("\xc3\xa9t\xc3\xa9").Term), "\xc3\xa9t\xc3\xa9");
}

// The entry joins the term list even though writing the record file fails. From then on its sound
// and picture belong to that entry and are no longer pending, so Cancel must not delete them.
TEST_F(EntryTest, FailedSaveKeepsTheEntryItsFilesAndTheTypedText)
{
    WriteBmp(Source("red.bmp"), qRgb(255, 0, 0));
    // A folder in the record file's place cannot be replaced by a file.
    std::filesystem::create_directories(InFolder("DicT.Dat/blocker"));
    StartEntry();
    Record();
    AttachPicture(Source("red.bmp"));
    Type("owl", "night bird");
    Btn("EnterNewOK")->click();

    EXPECT_EQ(messages.ErrorsShown().size(), 1u);
    EXPECT_FALSE(Btn("EnterNewOK")->isHidden()) << "stays in entry mode";
    EXPECT_EQ(Edit("WordEdit")->text().toStdString(), "owl");
    EXPECT_EQ(Edit("MeanEdit")->text().toStdString(), "night bird");
    TTermEntry e = Stored("owl");
    EXPECT_EQ(e.WavFile.Str(), "1.wav");
    EXPECT_EQ(e.BmpFile.Str(), "1.bmp");

    // A second OK finds the entry stored by the first one and refuses it as a duplicate.
    Btn("EnterNewOK")->click();
    EXPECT_EQ(Panel0(), "There's already a term owl");
    Btn("EnterNewCancel")->click();
    EXPECT_EQ(Snapshot(*w), idle);
    EXPECT_TRUE(FileExists(InFolder("1.wav")) && FileExists(InFolder("1.bmp")))
        << "the stored entry's files survive Cancel";
    // The first entry and owl, which the failed save did not remove.
    EXPECT_EQ(CountTerms(), 2);
}

TEST_F(EntryTest, EnterInTheFieldsAcceptsAsOkDoes)
{
    for (QLineEdit *field : { Edit("WordEdit"), Edit("MeanEdit") }) {
        SCOPED_TRACE(field->objectName().toStdString());
        StartEntry();
        // The field's name is part of both texts, so the second round is not refused as a
        // duplicate of the first.
        Type("term " + field->objectName().toStdString(),
            "meaning " + field->objectName().toStdString());
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(Btn("EnterNewOK")->isHidden()) << Panel0();
    }
    // One entry from the set-up and one from each field.
    EXPECT_EQ(CountTerms(), 3);

    // Not while Cancel has the focus.
    StartEntry();
    Type("owl", "night bird");
    Btn("EnterNewCancel")->setFocus();
    // Both texts would be valid, so only the focus keeps them from being accepted. Return does not
    // press Cancel either: entry mode stays on.
    QTest::keyClick(Btn("EnterNewCancel"), Qt::Key_Return);
    EXPECT_FALSE(Btn("EnterNewOK")->isHidden());
    EXPECT_EQ(CountTerms(), 3);
}

} // namespace
