// New term entry in the main window: the checks and messages of OK, the stored entry and its
// record file, the pending recording and picture.
#include "core/DictProperties.h"
#include "core/Errors.h"
#include "media/LoadPicture.h"
#include "tests/support/MainWindowHarness.h"
#include "tests/support/RecordFile.h"
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <map>

using namespace harness;

namespace {

// Shared fixture: each test starts with one stored pair, cat with animal under entry number 1, so
// a count of 1 means nothing was added. The tests drive the real buttons and fields, then compare
// the window, the term list in memory and the files in the dictionary folder.
class EntryTest : public MainWindowTest {
protected:
    // The base SetUp must run first, as the insertion needs the dictionary it prepares. The pair
    // goes straight into the list, without passing through entry mode.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        dict.TermList.InsertTerm(TypedEntry(dict, "cat", "animal"), 1);
    }
    // An ASSERT in a helper leaves the helper only. If entry mode does not open, the calling test
    // is marked failed but still runs its next lines.
    void StartEntry()
    {
        Btn("NewBut")->click();
        ASSERT_FALSE(Btn("EnterNewOK")->isHidden());
    }
    void Type(const std::string &term, const std::string &meaning)
    {
        Edit("WordEdit")->setText(QString::fromStdString(term));
        Edit("MeanEdit")->setText(QString::fromStdString(meaning));
    }
    void Record()
    {
        // The driver must exist before the click, because the click does not return until the
        // recording is over. Its flag is true when RecordSeconds is -1, the setting under which a
        // recording runs until STOP instead of for a fixed time.
        TModalDriver driver(session.Options.RecordSeconds == -1);
        Btn("recordEnter")->click();
    }
    // The answer to the file dialog has to be queued before the click that opens it. A click with
    // nothing queued counts as a cancelled dialog, which the bitmap dialog test relies on.
    void AttachPicture(const std::string &source)
    {
        messages.QueueFile(source);
        Btn("BMPENTERbutton")->click();
    }
    // Gives a path for a picture the user might choose, in a folder of its own, so that listings
    // of the dictionary folder show just the copies made there. Creating the folder again on later
    // calls does no harm.
    std::string Source(const std::string &name) const
    {
        std::filesystem::create_directories(dict.AppDir + "/pictures");
        return dict.AppDir + "/pictures/" + name;
    }
    // The list holds terms in the dictionary's encoding, so the UTF-8 argument is converted before
    // the search. Nothing here reports a miss; the caller has to notice it from the fields it
    // checks.
    TTermEntry Stored(const std::string &term)
    {
        TTermEntry e;
        dict.TermList.FindTerm(TShortString(ToCodePage(term, dict.Properties.Encoding)), e);
        return e;
    }
};

TEST_F(EntryTest, NewWithoutDictionaryOnlyShowsTheMessage)
{
    // An empty DictName is what makes the window behave as if no dictionary were loaded, although
    // the list still holds cat.
    dict.DictName.clear();
    Btn("NewBut")->click();
    EXPECT_EQ(messages.MessagesShown(),
        std::vector<std::string> { "No dictionary! Use File|New or File|Load to use one!" });
    // Comparing the whole snapshot shows that the click did not leave the window half way into
    // entry mode.
    EXPECT_EQ(Snapshot(*w), idle);
}

TEST_F(EntryTest, EntryModeShowsItsControlsAndCancelRestoresIdle)
{
    // The second round also proves that entry mode opens properly again after a Cancel.
    for (bool useWave : { true, false }) {
        SCOPED_TRACE(useWave ? "UseWave on" : "UseWave off");
        session.Options.UseWave = useWave;
        StartEntry();
        EXPECT_EQ(Panel0(), "Please enter new term & definition...");
        for (QWidget *c : std::vector<QWidget *> {
                 Widget("PleaseEnterLabel"), Widget("WordEnterLabel"), Widget("MeanLabel") })
            EXPECT_FALSE(c->isHidden()) << c->objectName().toStdString();
        for (QWidget *c : std::vector<QWidget *> { Edit("WordEdit"), Edit("MeanEdit"),
                 Btn("BMPENTERbutton"), Btn("EnterNewOK"), Btn("EnterNewCancel") })
            EXPECT_TRUE(!c->isHidden() && c->isEnabled()) << c->objectName().toStdString();
        EXPECT_FALSE(Btn("recordEnter")->isHidden());
        // Without UseWave the record button stays visible but is disabled, so its visibility and
        // its enabled state are checked apart.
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
        // The count is still the one pair from SetUp: Cancel stores nothing.
        EXPECT_EQ(dict.TermList.CountTerms(), 1);
    }
}

// One press of OK that must be refused: what is typed, the message expected in the panel, where
// the focus ends and what the two fields show afterwards.
struct TOkCase {
    const char *term, *meaning;
    const char *panel0;
    const char *focus; // the field that gets the focus, or "" when it stays
    const char *termShown, *meaningShown;
};

// The rows fix the order of the checks: missing term, missing definition, known term, known
// definition. With cat and an empty definition the missing definition is reported, not the
// duplicate; with "cat " and animal, both known, the term is named. The two messages for a missing
// definition differ in their last mark, so both spellings matter.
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
    // Entry mode is opened once for the whole table, since a refusal must leave it open for the
    // next row.
    StartEntry();
    for (const TOkCase &c : cases) {
        SCOPED_TRACE(std::string("term '") + c.term + "' definition '" + c.meaning + "'");
        // Putting the focus on OK first gives each row the same start and makes a focus that stays
        // distinguishable from one that is moved to a field.
        Btn("EnterNewOK")->setFocus();
        Type(c.term, c.meaning);
        Btn("EnterNewOK")->click();
        EXPECT_EQ(Panel0(), c.panel0);
        // Both fields lose their trailing blanks even when the entry is refused: with no term and
        // "pet  " typed, the definition field shows "pet" although the term check failed.
        EXPECT_EQ(Edit("WordEdit")->text().toStdString(), c.termShown);
        EXPECT_EQ(Edit("MeanEdit")->text().toStdString(), c.meaningShown);
        // An empty focus text has the terminating zero as its first character, so the test on
        // *c.focus is false and the focus is expected to be still on OK.
        EXPECT_EQ(Focused()->objectName().toStdString(), *c.focus ? c.focus : "EnterNewOK");
        EXPECT_FALSE(Btn("EnterNewOK")->isHidden()) << "stays in entry mode";
        EXPECT_EQ(dict.TermList.CountTerms(), 1);
    }
    // These refusals appear in the panel alone; none of them may open a message box.
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(EntryTest, DuplicateMessagesAreCutAfter255Characters)
{
    // Each text of 250 characters fits a string with a one-byte length, but the message around it
    // does not. The term message has 23 characters before the term, 273 in all, so 232 of the t's
    // remain; the definition message has 29 before it and keeps 226 of the m's.
    const std::string term(250, 't'), meaning(250, 'm');
    dict.TermList.InsertTerm(TypedEntry(dict, term, meaning), 2);
    StartEntry();
    Type(term, "new meaning");
    Btn("EnterNewOK")->click();
    EXPECT_EQ(Panel0(), ("There's already a term " + term).substr(0, 255));
    // The term is new this time, so the check gets past it and reaches the known definition.
    Type("new term", meaning);
    Btn("EnterNewOK")->click();
    EXPECT_EQ(Panel0(), ("There's already a definition " + meaning).substr(0, 255));
    EXPECT_EQ(dict.TermList.CountTerms(), 2);
}

TEST_F(EntryTest, TextsDifferingInCaseOrLeadingBlankAreNew)
{
    for (const char *term : { "Cat", " cat" }) {
        SCOPED_TRACE(term);
        StartEntry();
        // Building the definition from the term keeps the two definitions different, so a refusal
        // could not come from the definition check.
        Type(term, std::string("meaning of ") + term);
        Btn("EnterNewOK")->click();
        EXPECT_TRUE(Btn("EnterNewOK")->isHidden()) << Panel0();
    }
    EXPECT_EQ(dict.TermList.CountTerms(), 3);
}

TEST_F(EntryTest, AcceptedEntryIsStoredTrimmedNumberedAndSavedAtOnce)
{
    // The second pair gets number 2, which lets the test expect 3 for the entry made through the
    // window.
    dict.TermList.InsertTerm(TypedEntry(dict, "dog", "barker"), 2);
    StartEntry();
    Type("  owl  ", "  night bird  ");
    Btn("EnterNewOK")->click();

    EXPECT_EQ(dict.TermList.CountTerms(), 3);
    // The search uses the leading blanks and no trailing ones: trimming happens at the end of the
    // text only, and the blanks in front are part of the term.
    TTermEntry e = Stored("  owl");
    EXPECT_EQ(Utf8(e.Term, dict.Properties.Encoding), "  owl");
    EXPECT_EQ(Utf8(e.Meaning, dict.Properties.Encoding), "  night bird");
    EXPECT_TRUE(e.WavFile.Empty() && e.BmpFile.Empty());
    EXPECT_EQ(dict.TermList.GetEntryNo(e.Term), 3);
    EXPECT_EQ(Panel0(), "Okay. Whadd'ye want to do next?");
    EXPECT_EQ(Panel1(), "Dictionary : 3 terms");

    // The record file on disk already holds the new entry.
    const auto file = FindFileNoCase(Folder(), "Dict.Dat");
    // The file is looked up without regard to case, as the spelling on disk may differ. The test
    // must stop here if it is missing, because the next line dereferences the result.
    ASSERT_TRUE(file.has_value());
    const std::string bytes = ReadFile(*file);
    // The file is a bare row of records of 1028 bytes, with no header, so three terms give 3084
    // bytes. The check also keeps the fixed offsets read below inside the buffer.
    ASSERT_EQ(bytes.size(), 3u * 1028u);
    bool found = false;
    for (std::size_t r = 0; r < 3; ++r) {
        // In each record a length byte at 0 is followed by the term from 1, a length byte at 256
        // by the definition from 257, and the entry number fills the last four bytes, from 1024.
        const char *rec = bytes.data() + r * 1028;
        // The length byte is read as unsigned, since a plain char may be negative above 127 and
        // would turn into a huge length. The record is searched for by its term, because the place
        // in the file need not follow the entry number.
        if (std::string(rec + 1, std::uint8_t(rec[0])) == "  owl") {
            found = true;
            EXPECT_EQ(std::string(rec + 257, std::uint8_t(rec[256])), "  night bird");
            std::int32_t no = 0;
            // Copying the bytes avoids reading an integer through a pointer into a character
            // buffer, which need not be aligned for it.
            std::memcpy(&no, rec + 1024, 4);
            EXPECT_EQ(no, 3);
        }
    }
    EXPECT_TRUE(found);

    EXPECT_EQ(Snapshot(*w), idle);
    EXPECT_EQ(Focused(), Btn("NewBut"));
    EXPECT_TRUE(Edit("WordEdit")->text().isEmpty() && Edit("MeanEdit")->text().isEmpty());
}

TEST_F(EntryTest, RecordingAndPictureGoWithTheAcceptedEntry)
{
    WriteBmp(Source("red.bmp"), qRgb(255, 0, 0));
    StartEntry();
    Record();
    // The file gets its name as soon as the recording ends, before OK; until then the window keeps
    // it as pending.
    EXPECT_EQ(w->NewWavName(), "1.wav");
    EXPECT_EQ(Panel0(), "WAV recorded... ");
    EXPECT_EQ(Focused(), Btn("EnterNewOK"));
    AttachPicture(Source("red.bmp"));
    EXPECT_EQ(w->NewBmpName(), "1.bmp");
    EXPECT_TRUE(Image()->HasPicture());
    // A chosen bitmap is copied byte for byte, not decoded and written anew.
    EXPECT_EQ(ReadFile(InFolder("1.bmp")), ReadFile(Source("red.bmp")));
    EXPECT_EQ(Focused(), Btn("EnterNewOK"));
    EXPECT_EQ(Btn("BMPENTERbutton")->toolTip().toStdString(), "Associate With BMP");

    Type("owl", "night bird");
    Btn("EnterNewOK")->click();
    TTermEntry e = Stored("owl");
    EXPECT_EQ(e.WavFile.Str(), "1.wav");
    EXPECT_EQ(e.BmpFile.Str(), "1.bmp");
    // OK hands the two names over to the entry and the window forgets them, while the files
    // themselves stay where they are.
    EXPECT_TRUE(w->NewWavName().empty() && w->NewBmpName().empty());
    EXPECT_FALSE(Image()->HasPicture());
    EXPECT_TRUE(FileExists(InFolder("1.wav")) && FileExists(InFolder("1.bmp")));
}

TEST_F(EntryTest, CancelDeletesThePendingFilesAndFreesTheirNumbers)
{
    WriteBmp(Source("red.bmp"), qRgb(255, 0, 0));
    // A file that is already there takes number 1, so the recording must become 2.wav. The picture
    // still gets 1.bmp, as the two kinds are numbered separately.
    WriteFile(InFolder("1.wav"), "taken");
    // Read after 1.wav was put in place, so that the comparison at the end shows just what the
    // cancelled entry did to the numbers.
    const int wavBefore = NextFreeWavNumber(dict), bmpBefore = NextFreeBmpNumber(dict);
    StartEntry();
    Record();
    AttachPicture(Source("red.bmp"));
    ASSERT_EQ(w->NewWavName(), "2.wav");
    ASSERT_EQ(w->NewBmpName(), "1.bmp");
    ASSERT_TRUE(FileExists(InFolder("2.wav")) && FileExists(InFolder("1.bmp")));

    Btn("EnterNewCancel")->click();
    EXPECT_FALSE(FileExists(InFolder("2.wav")));
    EXPECT_FALSE(FileExists(InFolder("1.bmp")));
    EXPECT_TRUE(FileExists(InFolder("1.wav"))) << "only the pending files go";
    EXPECT_TRUE(FileExists(Source("red.bmp"))) << "the chosen file is never touched";
    EXPECT_EQ(NextFreeWavNumber(dict), wavBefore);
    EXPECT_EQ(NextFreeBmpNumber(dict), bmpBefore);
    EXPECT_TRUE(w->NewWavName().empty() && w->NewBmpName().empty());
    EXPECT_EQ(Snapshot(*w), idle);
}

TEST_F(EntryTest, RecordingAgainReplacesTheFirstRecording)
{
    // Both ways of ending a recording are tried, since each must replace the pending file.
    for (int seconds : { 1, -1 }) {
        SCOPED_TRACE(seconds == -1 ? "until STOP" : "timed");
        session.Options.RecordSeconds = seconds;
        StartEntry();
        Record();
        Record();
        // The second recording takes over the name of the first. A new number would leave 1.wav
        // behind with nothing referring to it.
        EXPECT_EQ(w->NewWavName(), "1.wav");
        EXPECT_EQ(ListPlainFiles(Folder(), "*.wav"), std::vector<std::string> { "1.wav" });
        EXPECT_EQ(ReadFile(InFolder("1.wav")).substr(0, 4), "RIFF");
        Btn("EnterNewCancel")->click();
        // Cancel removes the recording, which also lets the next round expect 1.wav again.
        EXPECT_TRUE(ListPlainFiles(Folder(), "*.wav").empty());
    }
}

TEST_F(EntryTest, BitmapDialogAndReplacedPicture)
{
    WriteBmp(Source("red.bmp"), qRgb(255, 0, 0));
    WriteBmp(Source("blue.bmp"), qRgb(0, 0, 255), 5, 5);
    // Moving the working directory away makes it differ from AppDir, so the check of the dialog's
    // start folder can tell the two apart.
    std::filesystem::current_path("/");
    StartEntry();

    // Cancelled with nothing attached: nothing changes.
    Btn("BMPENTERbutton")->click();
    ASSERT_EQ(messages.Texts(TScriptedMessages::TShown::OpenFile),
        std::vector<std::string> { std::string("BMP Files|*.bmp|") + OtherPicturesFilter });
    EXPECT_EQ(messages.lastDefaultExt, "bmp");
    EXPECT_EQ(messages.lastDirectory, dict.AppDir);
    EXPECT_TRUE(w->NewBmpName().empty());
    EXPECT_FALSE(Image()->HasPicture());

    AttachPicture(Source("red.bmp"));
    // A second picture keeps the number of the first: 1.bmp gets the content of blue.bmp and no
    // 2.bmp appears.
    AttachPicture(Source("blue.bmp"));
    EXPECT_EQ(w->NewBmpName(), "1.bmp");
    EXPECT_EQ(ListPlainFiles(Folder(), "*.bmp"), std::vector<std::string> { "1.bmp" });
    EXPECT_EQ(ReadFile(InFolder("1.bmp")), ReadFile(Source("blue.bmp")));
    // The preview must be loaded again as well; an old one would still show red here.
    EXPECT_EQ(Image()->Picture().pixel(0, 0), qRgb(0, 0, 255));

    // Cancelled while a picture is attached: the picture, its file and its preview stay.
    Btn("BMPENTERbutton")->click();
    EXPECT_EQ(w->NewBmpName(), "1.bmp");
    EXPECT_TRUE(FileExists(InFolder("1.bmp")));
    EXPECT_TRUE(Image()->HasPicture());

    // Choosing the attached copy itself keeps it.
    AttachPicture(InFolder("1.bmp"));
    // Source and target are the same file here, so removing the old picture before copying the new
    // one would destroy the only copy.
    EXPECT_EQ(w->NewBmpName(), "1.bmp");
    EXPECT_EQ(ReadFile(InFolder("1.bmp")), ReadFile(Source("blue.bmp")));
    EXPECT_TRUE(Image()->HasPicture());

    // A link to a picture gives the dictionary a copy of the picture, not of the link.
    std::filesystem::create_symlink(Source("red.bmp"), Source("link.bmp"));
    AttachPicture(Source("link.bmp"));
    EXPECT_EQ(w->NewBmpName(), "1.bmp");
    // Copying the link as a link would tie the dictionary to a file outside its folder.
    EXPECT_FALSE(std::filesystem::is_symlink(InFolder("1.bmp")));
    EXPECT_EQ(ReadFile(InFolder("1.bmp")), ReadFile(Source("red.bmp")));
    EXPECT_EQ(messages.MessagesShown().size() + messages.ErrorsShown().size(), 0u);
}

TEST_F(EntryTest, FileThatIsNoBitmapLeavesNoPicture)
{
    WriteBmp(Source("red.bmp"), qRgb(255, 0, 0));
    WriteFile(Source("fake.bmp"), "this is not a bitmap");
    StartEntry();
    // A good picture is attached first, so the test also shows that a failed choice drops the
    // earlier picture instead of keeping it.
    AttachPicture(Source("red.bmp"));
    AttachPicture(Source("fake.bmp"));
    EXPECT_TRUE(w->NewBmpName().empty());
    EXPECT_FALSE(Image()->HasPicture());
    EXPECT_TRUE(ListPlainFiles(Folder(), "*.bmp").empty()) << "no file left that nothing names";
    // A path that does not exist is treated like a bad bitmap: no name, no file and no message.
    AttachPicture(dict.AppDir + "/pictures/missing.bmp");
    EXPECT_TRUE(w->NewBmpName().empty());
    EXPECT_TRUE(messages.MessagesShown().empty() && messages.ErrorsShown().empty());

    Type("owl", "night bird");
    // After the failed choices the entry can still be accepted, just without a picture.
    Btn("EnterNewOK")->click();
    EXPECT_TRUE(Stored("owl").BmpFile.Empty());
}

// PNG, JPEG, GIF and WebP become the entry's BMP, as an import converts them; a file that no
// reader takes gets a message, while a ".bmp" that is no bitmap stays silent as ever.
TEST_F(EntryTest, BitmapTakesAnyPictureAsItsBmp)
{
    // The length of 35 is given with the bytes because they contain zeros, at which a plain C
    // string would end.
    const std::string gif = Source("red.gif");
    // One red pixel, as the smallest GIF files are written (Qt reads GIF but cannot write it).
    WriteFile(gif,
        std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                    ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
            35));
    // A null format marks the file written beforehand; the others are made by Qt inside the loop.
    struct TCase {
        const char *name, *format;
    };
    StartEntry();
    for (const TCase &c : { TCase { "red.png", "PNG" }, TCase { "red.jpg", "JPEG" },
             TCase { "red.gif", nullptr }, TCase { "red.webp", "WEBP" } }) {
        SCOPED_TRACE(c.name);
        if (c.format) {
            QImage image(8, 6, QImage::Format_RGB32);
            image.fill(qRgb(255, 0, 0));
            ASSERT_TRUE(image.save(QString::fromStdString(Source(c.name)), c.format));
        }
        AttachPicture(Source(c.name));
        EXPECT_EQ(w->NewBmpName(), "1.bmp");
        // Every BMP file begins with these two letters, so the source was converted and not merely
        // copied under a new name.
        EXPECT_EQ(ReadFile(InFolder("1.bmp")).substr(0, 2), "BM");
        ASSERT_TRUE(Image()->HasPicture());
        // JPEG and WebP may lose a little colour, so the pixel is checked for being clearly red
        // instead of exactly 255, 0, 0.
        EXPECT_GT(qRed(Image()->Picture().pixel(0, 0)), 200);
        EXPECT_LT(qGreen(Image()->Picture().pixel(0, 0)), 50);
    }
    EXPECT_TRUE(messages.MessagesShown().empty());
    EXPECT_EQ(ListPlainFiles(Folder(), "*.bmp"), std::vector<std::string> { "1.bmp" });

    WriteFile(Source("notes.png"), "no picture at all");
    AttachPicture(Source("notes.png"));
    // The picture attached by the last round goes too, file and preview included.
    EXPECT_TRUE(w->NewBmpName().empty());
    EXPECT_FALSE(Image()->HasPicture());
    EXPECT_TRUE(ListPlainFiles(Folder(), "*.bmp").empty());
    ASSERT_EQ(messages.MessagesShown().size(), 1u);
    // The check looks for the quoted path alone, which leaves the rest of the wording free.
    EXPECT_NE(
        messages.MessagesShown()[0].find("\"" + Source("notes.png") + "\""), std::string::npos)
        << messages.MessagesShown()[0];

    Type("rose", "red flower");
    AttachPicture(Source("red.png"));
    Btn("EnterNewOK")->click();
    // The failed choice gave its number back, so the next picture is 1.bmp once more.
    EXPECT_EQ(Stored("rose").BmpFile.Str(), "1.bmp");
}

TEST_F(EntryTest, TextTheCodePageCannotHoldIsRefusedWithAMessage)
{
    StartEntry();
    // The first pair has the unsuitable text in the term, the second in the definition, so both
    // fields are tried.
    for (auto [term, meaning] :
        { std::pair { "\xe7\x8c\xab", "cat in Japanese" }, std::pair { "neko", "\xe7\x8c\xab" } }) {
        SCOPED_TRACE(term);
        // The list of questions is compared as a whole below, so the one from the round before
        // must be gone.
        messages.Clear();
        std::string refusal;
        try {
            // The expected wording is taken from the exception that the conversion itself throws.
            // If it did not throw, refusal would stay empty and the comparison below would fail.
            ToCodePage("\xe7\x8c\xab", dict.Properties.Encoding);
        } catch (const TTextError &e) {
            refusal = std::string(e.what()) + ".";
        }
        Type(term, meaning);
        Btn("EnterNewOK")->setFocus();
        Btn("EnterNewOK")->click();
        // The refusal offers UTF-8; No keeps the dictionary in its code page.
        EXPECT_TRUE(messages.MessagesShown().empty());
        EXPECT_EQ(messages.ConfirmsShown(),
            std::vector<std::string> { refusal + "\n\n" + SwitchToUtf8Question });
        EXPECT_EQ(dict.Properties.Encoding, TTextEncoding::CodePage);
        // The definition begins with c just in the first pair, where the term is at fault; in the
        // second pair the focus must go to the definition.
        EXPECT_EQ(Focused(), Edit(*meaning == 'c' ? "WordEdit" : "MeanEdit"))
            << "the field that holds the text";
        EXPECT_EQ(Edit("WordEdit")->text().toStdString(), term) << "nothing the user typed is lost";
        EXPECT_EQ(Edit("MeanEdit")->text().toStdString(), meaning);
        EXPECT_FALSE(Btn("EnterNewOK")->isHidden());
        EXPECT_EQ(dict.TermList.CountTerms(), 1);
    }
    // Accented letters of the code page are fine.
    Type("\xc3\xa9t\xc3\xa9", "summer");
    Btn("EnterNewOK")->click();
    // The text goes from UTF-8 to the code page for the search and back for the comparison, so it
    // must survive both conversions.
    EXPECT_EQ(
        Utf8(Stored("\xc3\xa9t\xc3\xa9").Term, dict.Properties.Encoding), "\xc3\xa9t\xc3\xa9");
}

// The save fails after the entry has entered the list, so entry and typed text both exist. The
// folder used as obstacle contains another one, since an empty folder might simply be removed or
// replaced.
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
    // The entry stays in memory with its file names although it never reached the disk.
    TTermEntry e = Stored("owl");
    EXPECT_EQ(e.WavFile.Str(), "1.wav");
    EXPECT_EQ(e.BmpFile.Str(), "1.bmp");

    // Pressing OK again does not retry the save: the term check now meets the owl stored by the
    // first press.
    Btn("EnterNewOK")->click();
    EXPECT_EQ(Panel0(), "There's already a term owl");
    Btn("EnterNewCancel")->click();
    EXPECT_EQ(Snapshot(*w), idle);
    // Cancel deletes pending files, but these two belong to the stored owl by now and must not be
    // treated as pending.
    EXPECT_TRUE(FileExists(InFolder("1.wav")) && FileExists(InFolder("1.bmp")))
        << "the stored entry's files survive Cancel";
    EXPECT_EQ(dict.TermList.CountTerms(), 2);
}

TEST_F(EntryTest, EnterInTheFieldsAcceptsAsOkDoes)
{
    for (QLineEdit *field : { Edit("WordEdit"), Edit("MeanEdit") }) {
        SCOPED_TRACE(field->objectName().toStdString());
        StartEntry();
        // The field's name in both texts keeps the second round from being refused as a duplicate
        // of the first.
        Type("term " + field->objectName().toStdString(),
            "meaning " + field->objectName().toStdString());
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(Btn("EnterNewOK")->isHidden()) << Panel0();
    }
    EXPECT_EQ(dict.TermList.CountTerms(), 3);

    // Not while Cancel has the focus: Enter presses Cancel then.
    StartEntry();
    Type("owl", "night bird");
    Btn("EnterNewCancel")->setFocus();
    QTest::keyClick(Btn("EnterNewCancel"), Qt::Key_Return);
    EXPECT_TRUE(Btn("EnterNewOK")->isHidden());
    EXPECT_EQ(Panel0(), "Okay. Whadd'ye want to do next?");
    // Still cat and the two terms from the loop: owl was typed but never stored.
    EXPECT_EQ(dict.TermList.CountTerms(), 3);
}

// One user's road: a dictionary filled through entry mode, then a test in each order.
class SessionTest : public EntryTest {
protected:
    // Clearing the pair from the base fixture lets the first entry get number 1 and the panel say
    // "one term".
    void SetUp() override
    {
        EntryTest::SetUp();
        dict.TermList.FreeAllTerms();
    }
};

TEST_F(SessionTest, EntriesThenATestInEachOrder)
{
    WriteBmp(Source("red.bmp"), qRgb(255, 0, 0));
    WriteBmp(Source("blue.bmp"), qRgb(0, 0, 255));
    session.Options.GiveGrade = true;
    // With a single guess a wrong answer is final, so each question takes exactly one answer and
    // three answers end the test.
    session.Options.NumberOfGuesses = 1;
    // Needed because the right answers below are typed in capitals.
    session.Options.CaseSensitive = false;

    // One entry to make; a null picture means none is attached, and panel1 is the count shown once
    // the entry is stored.
    struct TNew {
        const char *term, *meaning;
        bool record;
        const char *picture;
        const char *panel1;
    };
    // The terms are entered out of alphabetical order, so list order (apple, moon, zebra) and
    // entrance order (zebra, apple, moon) give different sequences.
    const TNew entries[] = {
        { "zebra", "c striped horse", true, "red.bmp", "Dictionary : one term" },
        { "apple", "a fruit", false, "blue.bmp", "Dictionary : 2 terms" },
        { "moon", "b night light", true, nullptr, "Dictionary : 3 terms" },
    };
    for (const TNew &n : entries) {
        SCOPED_TRACE(n.term);
        StartEntry();
        EXPECT_EQ(Panel0(), "Please enter new term & definition...");
        if (n.record) {
            Record();
            EXPECT_EQ(Panel0(), "WAV recorded... ");
        }
        if (n.picture)
            AttachPicture(Source(n.picture));
        Type(n.term, n.meaning);
        Edit("MeanEdit")->setFocus();
        QTest::keyClick(Edit("MeanEdit"), Qt::Key_Return);
        EXPECT_TRUE(Btn("EnterNewOK")->isHidden()) << Panel0();
        EXPECT_EQ(Panel0(), "Okay. Whadd'ye want to do next?");
        EXPECT_EQ(Panel1(), n.panel1);
    }
    EXPECT_EQ(Snapshot(*w), idle);

    // File numbers count files, not entries: moon is the third entry but the second recording, so
    // it has 2.wav, and apple has 2.bmp.
    EXPECT_EQ(ListPlainFiles(Folder(), "*.wav"), (std::vector<std::string> { "1.wav", "2.wav" }));
    EXPECT_EQ(ReadFile(InFolder("1.wav")).substr(0, 4), "RIFF");
    EXPECT_EQ(ListPlainFiles(Folder(), "*.bmp"), (std::vector<std::string> { "1.bmp", "2.bmp" }));
    EXPECT_EQ(ReadFile(InFolder("1.bmp")), ReadFile(Source("red.bmp")));
    EXPECT_EQ(ReadFile(InFolder("2.bmp")), ReadFile(Source("blue.bmp")));
    const auto record = FindFileNoCase(Folder(), "Dict.Dat");
    ASSERT_TRUE(record.has_value());
    const std::string saved = ReadFile(*record);
    // The records are in the order of their terms, while the last field keeps the order of entry:
    // 2, 3, 1.
    EXPECT_EQ(ReadRecords(*record),
        (std::vector<TStoredRecord> { { "apple", "a fruit", "", "2.bmp", 2 },
            { "moon", "b night light", "2.wav", "", 3 },
            { "zebra", "c striped horse", "1.wav", "1.bmp", 1 } }));

    struct TAsk {
        const char *term;
        bool hasPicture;
        QRgb colour;
        bool hasWav;
    };
    // Keyed by definition, because the test shows that and asks for the term. The colour of moon
    // is a filler that is not read, as it has no picture.
    const std::map<std::string, TAsk> byMeaning = {
        { "a fruit", { "apple", true, qRgb(0, 0, 255), false } },
        { "b night light", { "moon", false, 0, true } },
        { "c striped horse", { "zebra", true, qRgb(255, 0, 0), true } },
    };
    // Runs one test; answers wrong where asked, else right in capitals. Returns the meanings.
    auto takeTest = [&](TDictationOrder order, const std::string &wrongFor) {
        // The option stores a number, so the order has to be converted first.
        session.Options.DictationOrder = OrderNumber(order);
        // Each run starts with an empty list, so its messages can be compared without those of the
        // run before.
        messages.Clear();
        std::vector<std::string> asked;
        Btn("DictBut")->click();
        EXPECT_EQ(Panel0(), "Okay, Quizzle.go on, don't be shy!");
        // The loop ends when the OK button of the test disappears. The limit of 10, well above the
        // three questions, stops it if that never happens.
        for (int guard = 0; !Btn("DictOK")->isHidden() && guard < 10; ++guard) {
            const std::string meaning = Find<QLineEdit>("Memo1")->text().toStdString();
            asked.push_back(meaning);
            SCOPED_TRACE(meaning);
            // The current question is already in the list, hence the 1 taken off: the first
            // question shows "So far: 0(3)", the last "So far: 2(3)".
            EXPECT_EQ(Panel1(), "So far: " + std::to_string(asked.size() - 1) + "(3)");
            const auto it = byMeaning.find(meaning);
            if (it == byMeaning.end()) {
                ADD_FAILURE() << "asked something never entered";
                break;
            }
            const TAsk &a = it->second;
            EXPECT_EQ(Image()->HasPicture(), a.hasPicture);
            // The second condition avoids reading a pixel from a picture that is missing, which
            // the check above has already reported.
            if (a.hasPicture && Image()->HasPicture()) {
                EXPECT_EQ(Image()->Picture().pixel(0, 0), a.colour);
            }
            EXPECT_EQ(Btn("PlayBut")->isEnabled(), a.hasWav);
            // An empty wrongFor equals none of the terms, so that run answers everything
            // correctly.
            const bool wrong = wrongFor == a.term;
            Edit("MeaningDictEdit")->setText(wrong ? "nope" : QString(a.term).toUpper());
            QTest::keyClick(Edit("MeaningDictEdit"), Qt::Key_Return);
            // After the third answer the final score takes the place of this remark, so it can be
            // checked for the first two answers only.
            if (asked.size() < 3) {
                EXPECT_EQ(Panel0(),
                    wrong ? "Oops...The correct term was " + std::string(a.term)
                          : "Hey! that was true! whaddye know?");
            }
        }
        EXPECT_EQ(Snapshot(*w), idle);
        EXPECT_EQ(Panel1(), "Dictionary : 3 terms");
        return asked;
    };

    EXPECT_EQ(takeTest(TDictationOrder::ListOrder, ""),
        (std::vector<std::string> { "a fruit", "b night light", "c striped horse" }));
    EXPECT_EQ(
        messages.MessagesShown(), std::vector<std::string> { "Okay! you got right 3 out of 3" });
    EXPECT_EQ(Panel0(), "You got 3/3");

    EXPECT_EQ(takeTest(TDictationOrder::EntranceOrder, "apple"),
        (std::vector<std::string> { "c striped horse", "a fruit", "b night light" }));
    // In this order apple is the second question, so its correction is shown before the total that
    // closes the run.
    EXPECT_EQ(messages.MessagesShown(),
        (std::vector<std::string> {
            "The correct term was apple", "Okay! you got right 2 out of 3" }));
    EXPECT_EQ(Panel0(), "You got 2/3");

    std::vector<std::string> random = takeTest(TDictationOrder::Random, "");
    // A random run has no fixed sequence. Sorting still shows that each definition was asked
    // exactly once.
    std::sort(random.begin(), random.end());
    EXPECT_EQ(random, (std::vector<std::string> { "a fruit", "b night light", "c striped horse" }));
    EXPECT_EQ(Panel0(), "You got 3/3");

    // Taking tests changes nothing on disk.
    EXPECT_EQ(ReadFile(*record), saved);
    // Two recordings and two pictures, the same four files as before the tests.
    EXPECT_EQ(
        ListPlainFiles(Folder(), "*.wav").size() + ListPlainFiles(Folder(), "*.bmp").size(), 4u);
    EXPECT_TRUE(messages.ErrorsShown().empty());
}

} // namespace
