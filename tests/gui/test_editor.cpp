// The dictionary editor: the list and its order, the labels and font sizes, the shown entry,
// renaming and new meanings, recordings and pictures, DELETE and DELETE ALL, the pop-up menu,
// and Dict|Edit of the main window around it.
#include "core/Clock.h"
#include "core/DictProperties.h"
#include "core/History.h"
#include "dialogs/ChangessUnit.h"
#include "tests/support/Corpora.h"
#include "tests/support/DialogDriver.h"
#include "dialogs/EditFields.h"
#include "dialogs/ListBoxOrder.h"
#include "tests/support/MainWindowHarness.h"
#include "media/LoadPicture.h"
#include "media/PictureBox.h"
#include "media/RecordForSec.h"
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>

using namespace harness;
namespace fs = std::filesystem;

namespace {

// Object names for findChild, not the texts on the buttons. The play button is a QToolButton named
// SpeedButton1, so it is not in this list and ExpectOnlyDoneUsable looks at it separately.
const char *const Buttons[] = { "Button1", "Button2", "Button3", "Button4", "Button5", "Button6",
    "Button7", "Button8", "Button9" };

// Gives each test an empty dictionary "Test" in a temporary base, the real editor form, scripted
// answers for message boxes and a fake wave device. Tests put terms straight into dict.TermList,
// behind the form's back, so they must call FormActivate or show the form before they look at its
// list, label or buttons.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base.OpenDict("Test");
        SetCodePage(1252);
        // No number of seconds is set here, so Record() has to end the recording through a modal
        // driver. The timed test puts 1 here before it records.
        options.RecordSeconds = -1;
        options.WaveQuality = 1;
        // Recording and playing go to the fake device, so the tests need no sound hardware. The
        // factory is program-wide state and outlives the fixture, which is why TearDown replaces
        // it with an empty one.
        SetWaveDeviceFactory([] { return std::make_unique<TFakeWaveDevice>(); });
        // The editor and the dialogs it opens, as the program makes them.
        session.Messages = &messages;
        // The windows are built from the session, so the code page, options and messages are set
        // first. CreateWindows also fills the global EditFieldsForm, which can therefore be read
        // only after this call.
        CreateWindows(session);
        form = EditFieldsForm;
    }
    void TearDown() override
    {
        // The form belongs to the program's windows and is only borrowed here. The pointer is
        // cleared before DestroyWindows so that it does not outlast the object.
        form = nullptr;
        DestroyWindows();
        SetWaveDeviceFactory({});
        ResetCodePage();
    }

    // Built from the dictionary's current name, so it changes when another dictionary is opened
    // and no longer names the old folder once a deletion has cleared DictName. InFolder is fixed
    // to "Test" and still finds files there after that.
    std::string Folder() const { return JoinPath(dict.AppDir, dict.DictName); }
    std::string InFolder(const std::string &name) const
    {
        return JoinPath(base.Path() + "/Test", name);
    }

    // Adds an entry with the next entrance number; the media files it names are made too.
    void Add(const std::string &term, const std::string &meaning, const std::string &wav = "",
        const std::string &bmp = "")
    {
        // The file is written before the entry is inserted, so the name is good from the moment
        // the form can see it. Tests that want a broken, missing or differently spelled file go
        // round Add and insert the entry themselves.
        if (!wav.empty())
            WriteSmallWav(InFolder(wav));
        if (!bmp.empty())
            WriteBmp(InFolder(bmp), qRgb(200, 10, 10));
        // Entrance numbers start at 1 and have no gaps: with two terms in the list the new one
        // gets 2 + 1 = 3.
        dict.TermList.InsertTerm(
            TypedEntry(dict, term, meaning, wav, bmp), dict.TermList.CountTerms() + 1);
    }
    void AddMany(int count)
    {
        // The three-digit padding makes text order equal to the order of adding: term002 sorts
        // before term010, where term2 would come after term10. So term000 is the top row of the
        // list, which holds for up to 1000 terms.
        for (int i = 0; i < count; ++i) {
            char term[32], meaning[32];
            std::snprintf(term, sizeof term, "term%03d", i);
            std::snprintf(meaning, sizeof meaning, "meaning%03d", i);
            Add(term, meaning);
        }
    }
    // Looks the term up in the term list itself, not in what the form shows, after turning the
    // UTF-8 test text into the dictionary's own bytes. The result of FindTerm is not checked, so
    // callers pass terms that are in the list.
    TTermEntry Stored(const std::string &term) const
    {
        TTermEntry e;
        dict.TermList.FindTerm(TShortString(ToCodePage(term, dict.Properties.Encoding)), e);
        return e;
    }
    std::int32_t EntryNo(const std::string &term) const
    {
        return dict.TermList.GetEntryNo(TShortString(ToCodePage(term, dict.Properties.Encoding)));
    }

    QPushButton *Btn(const char *name) const
    {
        // A wrong name is reported with EXPECT because the ASSERT macros return without a value
        // and so fit only void functions. The null pointer is still handed back to the caller.
        auto *b = form->findChild<QPushButton *>(name);
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    QLineEdit *Memo(const char *name) const { return form->findChild<QLineEdit *>(name); }
    QToolButton *Play() const { return form->findChild<QToolButton *>("SpeedButton1"); }
    QListView *List() const { return form->findChild<QListView *>("ListBox1"); }
    TPictureBox *Picture() const { return form->findChild<TPictureBox *>("Image2"); }
    std::string Label1() const { return form->findChild<QLabel *>("Label1")->text().toStdString(); }
    int FontSize() const { return List()->font().pointSize(); }
    QAction *Item(const char *name) const
    {
        auto *a = form->PopupMenu1()->findChild<QAction *>(name);
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    std::vector<std::string> Items() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < form->ListCount(); ++i)
            out.push_back(form->ListItem(i).toStdString());
        return out;
    }
    std::string Selected() const
    {
        const int row = form->SelectedRow();
        // With no selected row the index is negative and must not reach ListItem. The placeholder
        // makes a failed comparison readable.
        return row < 0 ? std::string("<none>") : form->ListItem(row).toStdString();
    }
    // Selects like a click: the list's own signal runs ListBox1Click.
    void Select(const std::string &term)
    {
        for (int i = 0; i < form->ListCount(); ++i)
            if (form->ListItem(i).toStdString() == term) {
                // Works on the model index, as a user's choice does, instead of calling the form's
                // handler. The check after it proves that the handler ran and the form took over
                // the entry. FAIL and ASSERT leave only this helper, so the calling test goes on
                // after a failure.
                List()->setCurrentIndex(List()->model()->index(i, 0));
                ASSERT_EQ(Utf8(form->EditEntry().Term, dict.Properties.Encoding), term);
                return;
            }
        FAIL() << "no item " << term;
    }
    std::vector<std::string> TermListOrder() const
    {
        std::vector<std::string> out;
        // Walks the term list in its own order, which differs from the order of the list box. The
        // number passed with each entry is ignored.
        dict.TermList.ForEachTerm([&](const TTermEntry &e, std::int32_t) {
            out.push_back(Utf8(e.Term, dict.Properties.Encoding));
        });
        return out;
    }

    // Answers the change-text dialog that the next command opens.
    std::shared_ptr<bool> AnswerChange(const std::string &text, bool done = true)
    {
        // The answer is prepared in advance because the command's click() does not return until
        // the dialog has closed. The text and the choice are captured by value, since the lambda
        // runs after this function has returned. Button1 of the dialog accepts and Button2
        // cancels; the returned flag tells whether the dialog came up at all.
        return AnswerNextDialog<TChangesss>([text, done](TChangesss *d) {
            d->findChild<QLineEdit *>("Edit1")->setText(QString::fromStdString(text));
            d->findChild<QPushButton *>(done ? "Button1" : "Button2")->click();
        });
    }
    void Rename(const std::string &to)
    {
        // Changes the entry that is selected at the moment, so Select comes first where that
        // matters. Without the check of the flag, a dialog that did not open would look like a
        // rename that was refused.
        auto answered = AnswerChange(to);
        Btn("Button7")->click();
        EXPECT_TRUE(*answered);
    }
    void ChangeMeaning(const std::string &to)
    {
        auto answered = AnswerChange(to);
        Btn("Button8")->click();
        EXPECT_TRUE(*answered);
    }
    void Record()
    {
        // The driver must exist before the click, which blocks in the recording dialog until
        // something ends it. It goes away with this scope, so later dialogs are not touched by it.
        TModalDriver driver(true);
        Btn("Button3")->click();
    }
    // The state of an emptied editor: the form stays open, but closing it is the one thing left to
    // do. Both ways of emptying, DELETE on the last entry and DELETE ALL, must end here.
    void ExpectOnlyDoneUsable() const
    {
        for (const char *name : Buttons)
            EXPECT_EQ(Btn(name)->isEnabled(), std::string(name) == "Button1") << name;
        EXPECT_FALSE(Play()->isEnabled());
        EXPECT_FALSE(Memo("Memo1")->isEnabled());
        EXPECT_FALSE(Memo("Memo2")->isEnabled());
        EXPECT_FALSE(Picture()->HasPicture());
    }

    // Declared first because dict, session and options are references into it, and members are
    // initialised in order of declaration. Members are destroyed in reverse, so messages goes
    // before the session that points to it; TearDown has removed the windows by then.
    TTempBase base;
    TDictionary &dict = base.session.Dictionary;
    TScriptedMessages messages;
    TSession &session = base.session;
    TOptionValues &options = session.Options;
    TEditFieldsForm *form = nullptr;
};

TEST_F(EditorTest, FormHasItsControlsWhereTheyBelong)
{
    EXPECT_EQ(form->windowTitle().toStdString(), "Edit Dictionary");
    EXPECT_EQ(form->size(), QSize(429, 330));
    // Equal minimum and maximum sizes are what makes the form fixed in size.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);
    // The three flags are tested with one mask: any of them set would make the result nonzero and
    // fail the check.
    EXPECT_FALSE(form->windowFlags()
        & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
            | Qt::WindowContextHelpButtonHint));
    const struct {
        const char *name, *text, *hint;
        QRect geometry;
    } controls[] = {
        { "Button2", "Delete WAV", "", { 208, 136, 75, 25 } },
        { "Button3", "Record Wav", "", { 296, 136, 75, 25 } },
        { "Button4", "Delete BMP", "", { 208, 168, 75, 25 } },
        { "Button5", "Assign BMP", "", { 296, 168, 75, 25 } },
        { "Button7", "Word", "Change Word", { 208, 200, 75, 25 } },
        { "Button8", "Meaning", "Change Meaning", { 296, 200, 75, 25 } },
        { "Button6", "DELETE", "", { 344, 232, 75, 25 } },
        { "Button9", "DELETE ALL", "", { 344, 265, 75, 25 } },
        { "Button1", "Done!", "", { 344, 296, 75, 25 } },
    };
    for (const auto &c : controls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Btn(c.name)->text().toStdString(), c.text);
        EXPECT_EQ(Btn(c.name)->toolTip().toStdString(), c.hint);
        EXPECT_EQ(Btn(c.name)->geometry(), c.geometry);
    }
    EXPECT_TRUE(Btn("Button1")->font().bold());
    EXPECT_EQ(List()->geometry(), QRect(16, 16, 176, 305));
    EXPECT_EQ(Memo("Memo1")->geometry(), QRect(208, 32, 209, 24));
    EXPECT_EQ(Memo("Memo2")->geometry(), QRect(208, 80, 208, 24));
    EXPECT_TRUE(Memo("Memo1")->isReadOnly() && Memo("Memo2")->isReadOnly());
    EXPECT_EQ(Play()->geometry(), QRect(392, 136, 25, 25));
    EXPECT_EQ(Play()->toolTip().toStdString(), "Play the WAV");
    EXPECT_EQ(Play()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(Picture()->geometry(), QRect(200, 232, 88, 89));
    EXPECT_EQ(Memo("Memo1")->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(Memo("Memo2")->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(Label1(), "Dictionary");
    EXPECT_EQ(form->findChild<QLabel *>("Label1")->pos(), QPoint(40, 0));
    const struct {
        const char *name, *text;
        QPoint at;
    } labels[] = { { "Label2", "Word:", { 272, 8 } }, { "Label5", "Meaning:", { 264, 56 } } };
    for (const auto &l : labels) {
        SCOPED_TRACE(l.name);
        auto *label = form->findChild<QLabel *>(l.name);
        // A style's font reaches a widget when it is polished, which normally happens at its first
        // showing. This test does not show the form, so without this call the weight, size and
        // width below would be those of the default font.
        label->ensurePolished();
        EXPECT_EQ(label->text().toStdString(), l.text);
        EXPECT_EQ(label->pos(), l.at);
        EXPECT_TRUE(label->font().bold());
        EXPECT_EQ(label->font().pixelSize(), 16);
        // The whole text shows, in the font its style gives it.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    }

    // Tab order: the list, Done!, then Button2 to Button9 with the memos before Button7.
    const char *order[] = { "ListBox1", "Button1", "Button2", "Button3", "Button4", "Button5",
        "Button6", "Memo1", "Memo2", "Button7", "Button8", "Button9" };
    QWidget *w = List();
    for (std::size_t i = 1; i < std::size(order); ++i) {
        // The focus chain is a ring that also holds labels, unnamed children and Qt's internal
        // widgets, whose names begin with "qt_". Those are skipped, as is the play button with its
        // NoFocus policy, so that the stops that remain can be compared one by one.
        w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus || w->objectName().isEmpty()
            || w->objectName().startsWith("qt_"))
            w = w->nextInFocusChain();
        EXPECT_EQ(w->objectName().toStdString(), order[i]);
    }

    std::vector<std::string> popup;
    // A separator contributes only its name, such as "N1", while a command gives name and text,
    // such as "DELETE1=DELETE". One comparison thus covers order, naming, captions and grouping.
    for (QAction *a : form->PopupMenu1()->actions())
        popup.push_back(a->objectName().toStdString()
            + (a->isSeparator() ? "" : "=" + a->text().toStdString()));
    EXPECT_EQ(popup,
        (std::vector<std::string> { "ChangeWOrd1=Change Word", "ChangeMeaning1=Change Meaning",
            "DELETE1=DELETE", "N1", "DeleteWav1=Delete Wav", "RecordWav1=Record Wav",
            "PlayWav1=Play Wav", "N2", "DeleteBMP1=Delete BMP", "AssignBMP1=Assign BMP" }));
    for (QAction *a : form->PopupMenu1()->actions())
        EXPECT_TRUE(a->shortcut().isEmpty());
}

// The counts sit on both sides of the limits: 25 terms still get size 14 and 26 get 13, 50 get 13
// and 51 get 12, and 76 get 11. A single term is written out as "one term".
TEST_F(EditorTest, OpeningSetsLabelAndFontByCount)
{
    const struct {
        int count;
        const char *label;
        int size;
    } cases[] = {
        { 1, "Dictionary : Test, one term", 14 },
        { 2, "Dictionary : Test, 2 terms", 14 },
        { 24, "Dictionary : Test, 24 terms", 14 },
        { 25, "Dictionary : Test, 25 terms", 14 },
        { 26, "Dictionary : Test, 26 terms", 13 },
        { 30, "Dictionary : Test, 30 terms", 13 },
        { 50, "Dictionary : Test, 50 terms", 13 },
        { 51, "Dictionary : Test, 51 terms", 12 },
        { 76, "Dictionary : Test, 76 terms", 11 },
        { 80, "Dictionary : Test, 80 terms", 11 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        // The same form is opened for every row of the table, so the term list is emptied first.
        // Otherwise the counts would add up and the repeated terms would collide.
        dict.TermList.FreeAllTerms();
        AddMany(c.count);
        form->FormActivate();
        EXPECT_EQ(form->EditTermCount(), c.count);
        EXPECT_EQ(Label1(), c.label);
        EXPECT_EQ(FontSize(), c.size);
        EXPECT_EQ(form->ListCount(), c.count);
    }
}

// After a deletion the label and font come from rules that differ from those at opening. Starting
// with 77 terms leaves 76, which gives "76 Terms" at size 10, while opening a dictionary of 76
// gives "76 terms" at size 11. Merging the two rules would change what the user sees.
TEST_F(EditorTest, DeleteSetsCapitalisedLabelAndFontBySmallerSteps)
{
    const struct {
        int count;
        const char *label;
        int size;
    } cases[] = {
        { 2, "Dictionary : Test, One Term", 14 },
        { 5, "Dictionary : Test, 4 Terms", 14 },
        { 26, "Dictionary : Test, 25 Terms", 14 },
        { 27, "Dictionary : Test, 26 Terms", 13 },
        { 52, "Dictionary : Test, 51 Terms", 12 },
        { 77, "Dictionary : Test, 76 Terms", 10 },
        { 80, "Dictionary : Test, 79 Terms", 10 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        dict.TermList.FreeAllTerms();
        AddMany(c.count);
        form->FormActivate();
        // Answers are queued before the click that asks for them, because the question is asked
        // and answered inside click().
        messages.QueueConfirm(true);
        Btn("Button6")->click();
        EXPECT_EQ(messages.LastConfirm(), "Really delete?");
        EXPECT_EQ(form->EditTermCount(), c.count - 1);
        EXPECT_EQ(dict.TermList.CountTerms(), c.count - 1);
        EXPECT_EQ(Label1(), c.label);
        EXPECT_EQ(FontSize(), c.size);
        EXPECT_EQ(form->ListCount(), c.count - 1);
        EXPECT_EQ(form->SelectedRow(), 0);
    }
}

// The meanings begin with a to e in the order of adding, so the term list starts with cherry while
// the list box starts with apple. The two orders are independent, and a row number of the list box
// must not be used as a place in the term list.
TEST_F(EditorTest, ListIgnoresCaseWhileTermListKeepsMeaningOrder)
{
    Add("cherry", "a fruit, dark red");
    Add("Banana", "b fruit, yellow");
    Add("apple", "c fruit, green");
    Add("Éclair", "d pastry");
    Add("date", "e fruit, brown");
    form->FormActivate();
    EXPECT_EQ(
        Items(), (std::vector<std::string> { "apple", "Banana", "cherry", "date", "Éclair" }));
    EXPECT_EQ(TermListOrder(),
        (std::vector<std::string> { "cherry", "Banana", "apple", "Éclair", "date" }));
    // Opening selects the top row of the shown order, apple, although cherry is the first term in
    // the term list. The entry held by the form, both memos and the selection have to agree on it.
    EXPECT_EQ(Selected(), "apple");
    EXPECT_EQ(Utf8(form->EditEntry().Term, dict.Properties.Encoding), "apple");
    EXPECT_EQ(Memo("Memo1")->text().toStdString(), "apple");
    EXPECT_EQ(Memo("Memo2")->text().toStdString(), "c fruit, green");
    EXPECT_EQ(form->focusWidget(), Btn("Button1"));
}

// The rows of `terms` (UTF-8, stored as the open dictionary stores its text) are these terms,
// each showing its text as a field would, in the order the comparison gives: the order a first
// sorting of that list gives.
void ExpectRowsOfAFreshSort(
    TListRows &rows, const TDictProperties &properties, const std::vector<std::string> &terms)
{
    std::vector<std::string> stored;
    for (const std::string &term : terms)
        stored.push_back(properties.Encoding == TTextEncoding::Utf8
                ? term
                : ToCodePage(term, properties.Encoding));
    // Fill is given a function that feeds it: the rows pass in their own `take`, which is called
    // once for each term. The views point into `stored`, so that vector has to live through the
    // call.
    rows.Fill([&stored](const std::function<void(std::string_view)> &take) {
        for (const std::string &term : stored)
            take(term);
    });
    // The count is checked before the rows are read. ASSERT leaves only this helper, so a caller
    // with several steps goes on to the next one.
    ASSERT_EQ(rows.Count(), stored.size());
    std::vector<std::string> shown;
    for (std::size_t row = 0; row < rows.Count(); ++row) {
        shown.push_back(std::string(rows.Bytes(row)));
        ASSERT_EQ(rows.Text(row),
            QString::fromStdString(FromCodePage(rows.Bytes(row), properties.Encoding)));
        if (row > 0) {
            // Comparing neighbours is enough, because the comparison is a total order and so a
            // list sorted pair by pair is sorted as a whole. Zero is allowed since the random
            // lists contain equal texts.
            ASSERT_LE(CompareListItems(rows.Text(row - 1), rows.Text(row), properties), 0)
                << rows.Text(row - 1).toStdString() << " / " << rows.Text(row).toStdString();
        }
    }
    // The order has been checked by now, so both sides are sorted by bytes just to compare them as
    // collections. This catches a term that was lost, doubled or replaced, even where the rows
    // look correctly ordered.
    std::sort(shown.begin(), shown.end());
    std::sort(stored.begin(), stored.end());
    ASSERT_EQ(shown, stored);
}

class ListBoxOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        base.OpenDict("Test");
        SetCodePage(1252);
    }
    void TearDown() override
    {
        ResetDictProperties(dict);
        ResetCodePage();
    }
    // The open dictionary in UTF-8, sorted in `language` (none: the user's).
    void UseUtf8(const std::string &language = "")
    {
        // The conversion is needed once, while the language may change several times. A later call
        // finds UTF-8 already in use and changes only the language; with no argument it goes back
        // to the user's own.
        if (dict.Properties.Encoding != TTextEncoding::Utf8)
            SwitchOpenDictionaryToUtf8(dict);
        // The properties are changed on a copy and handed over as a whole, so encoding and
        // language reach the dictionary through one call.
        TDictProperties p = dict.Properties;
        p.Language = language;
        SetDictProperties(dict, p);
    }

    TTempBase base;
    TDictionary &dict = base.session.Dictionary;
};

TEST_F(ListBoxOrder, IsTotalAndAgreesWithTheSortedFill)
{
    // Case variants are different terms; they keep one fixed order between them.
    EXPECT_LT(CompareListItems("Cat", "cat", dict.Properties), 0);
    EXPECT_GT(CompareListItems("cat", "Cat", dict.Properties), 0);
    EXPECT_EQ(CompareListItems("cat", "cat", dict.Properties), 0);
    // Plain byte order would put the capital B (66) before the small a (97). Letters are compared
    // first, and case only settles what is otherwise equal, as with Cat and cat above.
    EXPECT_LT(CompareListItems("apple", "Banana", dict.Properties), 0);
    EXPECT_LT(CompareListItems("Zebra", "zebras", dict.Properties), 0);
    TListRows rows(dict.Properties);
    ExpectRowsOfAFreshSort(rows, dict.Properties,
        { "pear", "Cat", "apple", "cat", "Apple", "éclair", "Eagle", "b", "É" });
    std::vector<std::string> shown;
    for (std::size_t row = 0; row < rows.Count(); ++row)
        shown.push_back(rows.Text(row).toStdString());
    // Accents weigh as little as case here: É alone comes first because it is the shortest of the
    // three, then Eagle before éclair because a comes before c.
    EXPECT_EQ(shown,
        (std::vector<std::string> {
            "Apple", "apple", "b", "Cat", "cat", "É", "Eagle", "éclair", "pear" }));
}

// Large lists are keyed and sorted in parts: the order is the one the comparison gives.
TEST_F(ListBoxOrder, LargeListsTakeTheSameOrder)
{
    UseUtf8();
    std::vector<std::string> terms;
    // Thirteen characters, mostly pairs that differ just in case or accent, so many texts are
    // equal or nearly so. That puts the weight on the finer rules of the comparison, where lists
    // sorted in parts could disagree with it.
    const QString letters = "aAbBcCeE\u00e9\u00c9zZ ";
    std::uint32_t state = 12345;
    auto next = [&state]() {
        // A linear congruential generator with a fixed start, so that each run sorts the same
        // texts and a failure can be repeated. The unsigned arithmetic wraps by definition. Bits 8
        // to 23 are used because the lowest bits of such a generator repeat after a few steps.
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xffff;
    };
    for (int i = 0; i < 30000; ++i) {
        QString text;
        // The length, 1 to 5, is drawn once in the loop's start. About 6000 of the 30000 texts are
        // then a single character out of 13, so duplicates are certain and must all survive the
        // sort.
        for (int n = 1 + static_cast<int>(next() % 5); n > 0; --n)
            text += letters[static_cast<int>(next() % letters.size())];
        terms.push_back(text.toStdString());
    }
    TListRows rows(dict.Properties);
    ExpectRowsOfAFreshSort(rows, dict.Properties, terms);
}

// One list after another, each changed from the last (terms gone, added, moved, replaced, rows
// the editor erased or added itself, another dictionary's terms, the dictionary's language or
// encoding switched): every time the rows are those of a first sorting of that list.
TEST_F(ListBoxOrder, ChangedListsTakeTheOrderOfAFreshSort)
{
    std::uint32_t state = 777;
    auto next = [&state](std::uint32_t below) {
        state = state * 1103515245u + 12345u;
        // The result lies in 0 to below - 1, so `below` must not be zero. The 24 bits kept here
        // reach 16777215, far more than the 25000 terms, which spreads the picks over the whole
        // list.
        return static_cast<std::size_t>(((state >> 8) & 0xffffff) % below);
    };
    // Besides case and accents this has letters with uneven case rules: ß becomes two letters in
    // full upper case, and σ and ς share one capital.
    const QString letters = "aAbBcCeE\u00e9\u00c9zZ\u00df\u03c3\u03c2 ";
    auto text = [&] {
        QString t;
        for (std::size_t n = 1 + next(6); n > 0; --n)
            t += letters[static_cast<qsizetype>(next(static_cast<std::uint32_t>(letters.size())))];
        return t.toStdString();
    };
    UseUtf8();
    std::vector<std::string> terms;
    for (int i = 0; i < 25000; ++i)
        terms.push_back(text());
    // One object goes through all the steps below. Each Fill therefore meets the rows of the step
    // before, and whatever it keeps from them must not show in the result. A new object for each
    // step would test only the first sorting.
    TListRows rows(dict.Properties);
    // Captures by reference, so every call compares with the terms, language and encoding of that
    // moment.
    auto checkRows = [&](const char *step) {
        SCOPED_TRACE(step);
        ExpectRowsOfAFreshSort(rows, dict.Properties, terms);
    };
    checkRows("first");
    checkRows("the same again");
    // Reads the size at each call, because the list grows and shrinks between calls. It needs at
    // least one term.
    auto anywhere = [&] { return next(static_cast<std::uint32_t>(terms.size())); };
    for (int round = 0; round < 6; ++round) {
        // Each round mixes the kinds of change: 40 terms go, 40 come, 40 are overwritten in place
        // and two change places. The count is the same afterwards, so a count alone cannot tell
        // that the list is different.
        for (int k = 0; k < 40; ++k)
            terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(anywhere()));
        for (int k = 0; k < 40; ++k)
            terms.insert(terms.begin() + static_cast<std::ptrdiff_t>(anywhere()), text());
        for (int k = 0; k < 40; ++k)
            terms[anywhere()] = text();
        std::swap(terms[anywhere()], terms[anywhere()]);
        // As the editor's DELETE and rename do: the row goes, a row comes at its place, and the
        // term list changes alike (the new term somewhere in it).
        for (int k = 0; k < 3; ++k) {
            const std::size_t row = next(static_cast<std::uint32_t>(rows.Count()));
            // Copied into a string of its own, because the row it was read from is erased next.
            const std::string gone(rows.Bytes(row));
            rows.Erase(row);
            terms.erase(std::find(terms.begin(), terms.end(), gone));
            const std::string added = text();
            // Insert must report the row where the text now stands. A random text may equal one
            // that is already there, and Find may then give a row above the new one, hence "at
            // most" and not "equal".
            const std::size_t at = rows.Insert(added);
            ASSERT_EQ(rows.Bytes(at), added);
            ASSERT_TRUE(rows.Find(added));
            ASSERT_LE(*rows.Find(added), at);
            terms.insert(terms.begin() + static_cast<std::ptrdiff_t>(anywhere()), added);
        }
        checkRows(round % 2 ? "changed" : "changed by the editor too");
    }
    // The same terms arrive in the opposite order, which must make no difference to the rows.
    std::reverse(terms.begin(), terms.end());
    checkRows("reversed");
    // Every text is replaced while the count stays, so hardly anything of the previous sorting can
    // be of use.
    for (std::string &term : terms)
        term = text();
    checkRows("another dictionary");
    terms.resize(100);
    checkRows("shortened");
    // The bytes of the terms are unchanged and only the language differs. Anything kept for a term
    // that depends on the language has to be worked out again.
    UseUtf8("sv");
    checkRows("in Swedish");
    // The same bytes read in the code page show other texts, with keys of their own.
    ResetDictProperties(dict);
    std::vector<std::string> bytes = terms;
    terms.clear();
    // Gives the text that the UTF-8 bytes show when read in code page 1252: é is stored as C3 A9
    // and reads as "Ã©". The helper turns that text back into the same two bytes, so the stored
    // terms are identical to those of the step before.
    for (const std::string &term : bytes)
        terms.push_back(FromCodePage(term, dict.Properties.Encoding));
    checkRows("in the code page");
    UseUtf8();
    terms = bytes;
    checkRows("back in the user's language");
    // Terms of every length in place of ones that differ only in their first or last byte.
    terms.clear();
    // For n = 3 this adds "kka" and "akk", for n = 1 twice the single "a". With lengths from 1 to
    // 40, a comparison of bytes that skips the start or the tail of a text at some length would be
    // found out.
    for (std::size_t n = 1; n <= 40; ++n) {
        terms.push_back(std::string(n - 1, 'k') + 'a');
        terms.push_back('a' + std::string(n - 1, 'k'));
    }
    checkRows("alike");
    // "kka" becomes "kkb" and "akk" becomes "bkk": same count, same lengths, same places, one byte
    // different in each. Only a comparison of the full contents notices it.
    for (std::string &term : terms)
        std::replace(term.begin(), term.end(), 'a', 'b');
    checkRows("alike, one byte changed");
    // An empty list must clear the rows of the last one.
    terms.clear();
    checkRows("emptied");
}

// The list is sorted again only when terms came or went since it was filled; what the editor
// itself deletes or renames leaves the list a refilled one would be.
TEST_F(EditorTest, OpeningAgainShowsTheTermsAsTheyAreNow)
{
    Add("cherry", "c");
    Add("apple", "a");
    Add("Banana", "b");
    form->FormActivate();
    EXPECT_EQ(Items(), (std::vector<std::string> { "apple", "Banana", "cherry" }));
    // One term is added and another only gets a new meaning before the next opening. The new row
    // has to appear, and the changed meaning must not move apple, since the box is ordered by
    // term.
    Add("date", "0");
    dict.TermList.UpdateTerm(Entry("apple", "z")); // no term came or went
    form->FormActivate();
    EXPECT_EQ(Items(), (std::vector<std::string> { "apple", "Banana", "cherry", "date" }));
    TTermEntry gone = Stored("Banana");
    dict.TermList.DeleteTerm(gone);
    form->FormActivate();
    EXPECT_EQ(Items(), (std::vector<std::string> { "apple", "cherry", "date" }));

    Select("cherry");
    messages.QueueConfirm(true);
    Btn("Button6")->click();
    Select("date");
    Rename("Avocado");
    // Taken before any further opening, so it is the list as the editor left it after its own
    // deletion and rename. Avocado now stands after apple, not in the old place of date.
    const std::vector<std::string> edited = Items();
    EXPECT_EQ(edited, (std::vector<std::string> { "apple", "Avocado" }));
    // A second form on the same session has no rows from before and must build its list from
    // nothing. That makes it the measure for the list edited in place.
    TEditFieldsForm fresh(session);
    fresh.FormActivate();
    std::vector<std::string> refilled;
    for (int i = 0; i < fresh.ListCount(); ++i)
        refilled.push_back(fresh.ListItem(i).toStdString());
    EXPECT_EQ(edited, refilled);
    form->FormActivate();
    EXPECT_EQ(Items(), refilled);
}

TEST_F(EditorTest, ShownEntryEnablesItsMediaCommands)
{
    Add("bare", "a");
    Add("both", "b", "1.wav", "1.bmp");
    Add("sound", "c", "2.wav");
    form->FormActivate();
    const struct {
        const char *term;
        bool wav, bmp;
    } cases[] = { { "bare", false, false }, { "both", true, true }, { "sound", true, false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.term);
        Select(c.term);
        EXPECT_EQ(Btn("Button2")->isEnabled(), c.wav);
        EXPECT_EQ(Play()->isEnabled(), c.wav);
        EXPECT_EQ(Btn("Button4")->isEnabled(), c.bmp);
        EXPECT_EQ(Picture()->HasPicture(), c.bmp);
        // These commands do not depend on the media of the entry: a first recording or picture has
        // to be possible for "bare" too. Only deleting and playing need a file name.
        for (const char *always :
            { "Button1", "Button3", "Button5", "Button6", "Button7", "Button8", "Button9" })
            EXPECT_TRUE(Btn(always)->isEnabled()) << always;

        // Called directly, so the menu's items are set for the shown entry without opening the
        // menu.
        form->PopupMenu1Popup();
        for (const char *item :
            { "ChangeWOrd1", "ChangeMeaning1", "DELETE1", "RecordWav1", "AssignBMP1" })
            EXPECT_TRUE(Item(item)->isEnabled()) << item;
        EXPECT_EQ(Item("DeleteWav1")->isEnabled(), c.wav);
        EXPECT_EQ(Item("PlayWav1")->isEnabled(), c.wav);
        EXPECT_EQ(Item("DeleteBMP1")->isEnabled(), c.bmp);
        EXPECT_EQ(Selected(), c.term);
    }
}

TEST_F(EditorTest, RightButtonOpensThePopupWithoutMovingTheSelection)
{
    Add("ant", "a", "1.wav");
    Add("bee", "b");
    form->show();
    // The rectangle of a row and the mapping to the screen are reliable only once the window is
    // laid out and shown. Showing also fills the form, so there is no call of FormActivate here.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    ASSERT_EQ(Selected(), "ant");
    const QPoint onBee = List()->visualRect(List()->model()->index(1, 0)).center();
    QTest::mousePress(List()->viewport(), Qt::RightButton, {}, onBee);
    QTest::mouseRelease(List()->viewport(), Qt::RightButton, {}, onBee);
    // The request for the menu is an event of its own, sent separately from the press and release.
    // It carries the point both in the viewport and on the screen, as the menu opens in screen
    // coordinates.
    QContextMenuEvent menuEvent(
        QContextMenuEvent::Mouse, onBee, List()->viewport()->mapToGlobal(onBee));
    QApplication::sendEvent(List()->viewport(), &menuEvent);
    EXPECT_TRUE(form->PopupMenu1()->isVisible());
    EXPECT_TRUE(Item("PlayWav1")->isEnabled());
    EXPECT_FALSE(Item("DeleteBMP1")->isEnabled());
    EXPECT_EQ(Selected(), "ant");
    EXPECT_EQ(Utf8(form->EditEntry().Term, dict.Properties.Encoding), "ant");
    // An open popup takes the mouse, so it is closed before the next click. The left click on the
    // very same point then does move the selection, which shows that the point was a good one.
    form->PopupMenu1()->hide();

    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, onBee);
    EXPECT_EQ(Selected(), "bee");
    EXPECT_EQ(Utf8(form->EditEntry().Term, dict.Properties.Encoding), "bee");
    EXPECT_FALSE(Btn("Button2")->isEnabled());
}

TEST_F(EditorTest, PictureThatCannotBeLoadedIsLeftOutSilently)
{
    Add("cat", "animal");
    WriteFile(InFolder("1.bmp"), "not a bitmap");
    // Inserted directly, because Add would write a proper bitmap over the bad file.
    dict.TermList.InsertTerm(TypedEntry(dict, "dog", "pet", "", "1.bmp"), 2);
    form->FormActivate();
    Select("dog");
    EXPECT_FALSE(Picture()->HasPicture());
    // The entry still names a picture even though none can be shown, so the command to delete it
    // stays available.
    EXPECT_TRUE(Btn("Button4")->isEnabled());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(EditorTest, MemosAnswerTypedCharactersButTheCapitalO)
{
    Add("cat", "animal");
    form->FormActivate();
    for (const char *memo : { "Memo1", "Memo2" }) {
        SCOPED_TRACE(memo);
        messages.Clear();
        const std::string before = Memo(memo)->text().toStdString();
        QTest::keyClick(Memo(memo), 'x');
        QTest::keyClick(Memo(memo), Qt::Key_Space);
        QTest::keyClick(Memo(memo), Qt::Key_Return);
        // One message for each of the three keys, Space and Return included, since they too
        // produce a character. Left and End produce none and pass quietly.
        EXPECT_EQ(
            messages.MessagesShown(), std::vector<std::string>(3, "You can't edit from here!"));
        messages.Clear();
        QTest::keyClick(Memo(memo), 'O', Qt::ShiftModifier);
        QTest::keyClick(Memo(memo), Qt::Key_Left);
        QTest::keyClick(Memo(memo), Qt::Key_End);
        EXPECT_TRUE(messages.MessagesShown().empty());
        EXPECT_EQ(Memo(memo)->text().toStdString(), before);
    }
}

TEST_F(EditorTest, EnterThatNoControlTakesClosesTheEditor)
{
    Add("cat", "animal");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(Label1(), "Dictionary : Test, one term");
    // QDialog closes on Escape by default; this form must stay open. Return is not used by the
    // list, travels up to the form and closes it as accepted.
    QTest::keyClick(List(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    QTest::keyClick(List(), Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(EditorTest, RenamingRefusesExistingWordsAndAcceptsACaseChange)
{
    Add("cat", "animal", "1.wav", "1.bmp");
    Add("dog", "barks");
    Add("ant", "insect");
    form->FormActivate();
    Select("cat");
    const std::int32_t catNo = EntryNo("cat");

    // The entry's own unchanged word counts as existing too. The check is exact about case, which
    // is why "Cat" gets through right after "cat" was refused.
    for (const char *taken : { "dog", "cat" }) {
        SCOPED_TRACE(taken);
        messages.Clear();
        Rename(taken);
        EXPECT_EQ(
            messages.MessagesShown(), std::vector<std::string> { "That word already exists!" });
        EXPECT_EQ(Items(), (std::vector<std::string> { "ant", "cat", "dog" }));
        EXPECT_EQ(Utf8(Stored("cat").Meaning, dict.Properties.Encoding), "animal");
        EXPECT_EQ(Utf8(form->EditEntry().Term, dict.Properties.Encoding), "cat");
    }

    messages.Clear();
    Rename("Cat");
    EXPECT_TRUE(messages.MessagesShown().empty());
    EXPECT_EQ(Items(), (std::vector<std::string> { "ant", "Cat", "dog" }));
    EXPECT_EQ(Selected(), "Cat");
    const TTermEntry renamed = Stored("Cat");
    EXPECT_EQ(Utf8(renamed.Meaning, dict.Properties.Encoding), "animal");
    EXPECT_EQ(Utf8(renamed.WavFile, dict.Properties.Encoding), "1.wav");
    EXPECT_EQ(Utf8(renamed.BmpFile, dict.Properties.Encoding), "1.bmp");
    // A rename keeps the entrance number, the meaning and the media names. Only the term and,
    // where the order asks for it, the row change: zebra moves from the middle to the end.
    EXPECT_EQ(EntryNo("Cat"), catNo);
    EXPECT_EQ(dict.TermList.CountTerms(), 3);
    EXPECT_EQ(Memo("Memo1")->text().toStdString(), "Cat");
    EXPECT_TRUE(Btn("Button2")->isEnabled());

    Rename("zebra");
    EXPECT_EQ(Items(), (std::vector<std::string> { "ant", "dog", "zebra" }));
    EXPECT_EQ(Selected(), "zebra");
    EXPECT_EQ(EntryNo("zebra"), catNo);
    EXPECT_EQ(Label1(), "Dictionary : Test, 3 terms");
}

TEST_F(EditorTest, RenamedEntryIsSelectedInViewAndDrawnSo)
{
    // Sixty rows are much taller than the 305 pixels of the list. The renamed entry goes from the
    // first row to the last, so the list has to scroll for it to be in view.
    AddMany(60);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    ASSERT_EQ(Selected(), "term000");
    Rename("zzz");
    ASSERT_EQ(Selected(), "zzz");
    const QRect shown = List()->visualRect(List()->currentIndex());
    EXPECT_TRUE(List()->viewport()->rect().contains(shown)) << shown.y();
    // In Qt the current row and the selected rows are kept separately, and a row can be current
    // without being drawn as selected. Exactly one selected row also means that the old one was
    // let go.
    EXPECT_TRUE(List()->selectionModel()->isSelected(List()->currentIndex()));
    EXPECT_EQ(List()->selectionModel()->selectedRows().size(), 1);
}

TEST_F(EditorTest, BlankOrCancelledChangesChangeNothing)
{
    Add("cat", "animal");
    Add("dog", "barks");
    form->FormActivate();
    Select("dog");
    for (const char *command : { "Button7", "Button8" }) {
        // The empty text and the one of spaces are accepted with the dialog's Button1 and still
        // change nothing. The cancelled dialog holds a usable word, so there it is the cancelling
        // alone that prevents the change.
        for (const char *text : { "", "   " }) {
            auto answered = AnswerChange(text);
            Btn(command)->click();
            EXPECT_TRUE(*answered);
        }
        auto cancelled = AnswerChange("wolf", false);
        Btn(command)->click();
        EXPECT_TRUE(*cancelled);
    }
    EXPECT_EQ(Items(), (std::vector<std::string> { "cat", "dog" }));
    EXPECT_EQ(Utf8(Stored("dog").Meaning, dict.Properties.Encoding), "barks");
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(EditorTest, TextTheCodePageCannotHoldIsRefusedWithAMessage)
{
    Add("cat", "animal");
    form->FormActivate();
    for (const char *command : { "Button7", "Button8" }) {
        SCOPED_TRACE(command);
        messages.Clear();
        bool stayedOpen = false;
        // AnswerChange does not fit here, because the dialog stays open after the refusal. The
        // handler has to note that it is still visible and then cancel it, or the command's click
        // would not return.
        auto answered = AnswerNextDialog<TChangesss>([&stayedOpen](TChangesss *d) {
            d->findChild<QLineEdit *>("Edit1")->setText("猫");
            d->findChild<QPushButton *>("Button1")->click();
            stayedOpen = d->isVisible();
            d->findChild<QPushButton *>("Button2")->click();
        });
        Btn(command)->click();
        EXPECT_TRUE(*answered);
        EXPECT_TRUE(stayedOpen);
        // Answered No, the offer of UTF-8 leaves the dictionary as it was.
        ASSERT_EQ(messages.ConfirmsShown().size(), 1u);
        const std::string refusal = messages.ConfirmsShown()[0];
        EXPECT_NE(refusal.find("猫"), std::string::npos);
        EXPECT_NE(refusal.find(".\n\n" + std::string(SwitchToUtf8Question)), std::string::npos);
        EXPECT_EQ(dict.Properties.Encoding, TTextEncoding::CodePage);
        EXPECT_EQ(Items(), std::vector<std::string> { "cat" });
        EXPECT_EQ(Utf8(Stored("cat").Meaning, dict.Properties.Encoding), "animal");
    }
}

TEST_F(EditorTest, MeaningOfAnotherEntryIsRefusedOwnIsAccepted)
{
    Add("cat", "animal");
    Add("dog", "barks");
    form->FormActivate();
    Select("cat");

    ChangeMeaning("barks");
    EXPECT_EQ(
        messages.MessagesShown(), std::vector<std::string> { "That meaning already exists!" });
    EXPECT_EQ(Utf8(Stored("cat").Meaning, dict.Properties.Encoding), "animal");

    messages.Clear();
    // The entry's own meaning is accepted without a word, unlike its own term, which a rename
    // refuses.
    ChangeMeaning("animal");
    EXPECT_TRUE(messages.MessagesShown().empty());
    EXPECT_EQ(Utf8(Stored("cat").Meaning, dict.Properties.Encoding), "animal");

    // Two trailing spaces are cut off before the meaning is stored. The new text would also sort
    // after "barks", so an entry placed anew by its meaning would show up in the order checked
    // below.
    ChangeMeaning("zz purrs  ");
    EXPECT_EQ(Utf8(Stored("cat").Meaning, dict.Properties.Encoding), "zz purrs");
    EXPECT_EQ(Memo("Memo2")->text().toStdString(), "zz purrs");
    // The entry keeps its place in the term list and the list box is unchanged.
    EXPECT_EQ(TermListOrder(), (std::vector<std::string> { "cat", "dog" }));
    EXPECT_EQ(Items(), (std::vector<std::string> { "cat", "dog" }));
    EXPECT_EQ(Selected(), "cat");
}

TEST_F(EditorTest, ReRecordingKeepsTheNumberWhileOthersAreTaken)
{
    Add("ant", "a", "1.wav");
    Add("bee", "b", "2.wav");
    Add("cat", "c", "3.wav");
    form->FormActivate();
    Select("cat");
    const std::string old = ReadFile(InFolder("3.wav"));
    // Paths are the dictionary's own: the working directory plays no part.
    fs::current_path(fs::temp_directory_path());
    Record();
    EXPECT_EQ(fs::current_path(), fs::temp_directory_path());
    // The old recording has to give up its number before a new one is chosen. With 1 and 2 taken,
    // 3 is then free again; otherwise the entry would move on to 4.wav.
    EXPECT_EQ(Utf8(Stored("cat").WavFile, dict.Properties.Encoding), "3.wav");
    // The first four bytes of a WAV file are "RIFF", so this tells a real recording from an empty
    // or foreign file.
    EXPECT_EQ(ReadFile(InFolder("3.wav")).substr(0, 4), "RIFF");
    EXPECT_TRUE(fs::exists(InFolder("1.wav")) && fs::exists(InFolder("2.wav")));
    EXPECT_TRUE(Btn("Button2")->isEnabled() && Play()->isEnabled());
    EXPECT_TRUE(messages.ErrorsShown().empty());
}

// With a number of seconds set, the editor records through the program's timed dialog, which
// ends by itself.
TEST_F(EditorTest, TimedRecordingRunsTheSharedDialogToItsEnd)
{
    options.RecordSeconds = 1;
    Add("ant", "a");
    form->FormActivate();
    Select("ant");
    bool shared = false;
    // The handler only notes which dialog came up and does not close it, so the dialog has to end
    // by itself after its one second. Comparing addresses shows that it is the program's shared
    // dialog and not a second one made by the editor.
    auto answered = AnswerNextDialog<TRecordForSecForm>(
        [&shared](TRecordForSecForm *d) { shared = d == RecordForSecForm; });
    TModalDriver bound(false);
    Btn("Button3")->click();
    EXPECT_TRUE(*answered);
    EXPECT_TRUE(shared);
    EXPECT_FALSE(RecordForSecForm->isVisible());
    EXPECT_EQ(Utf8(Stored("ant").WavFile, dict.Properties.Encoding), "1.wav");
    EXPECT_EQ(ReadFile(InFolder("1.wav")).substr(0, 4), "RIFF");
    EXPECT_TRUE(messages.ErrorsShown().empty());
}

TEST_F(EditorTest, TwoRecordingsOnTwoEntriesAreBothKept)
{
    Add("ant", "a");
    Add("bee", "b");
    form->FormActivate();
    Select("ant");
    Record();
    Select("bee");
    Record();
    // The second recording must take the first one's number as used, or it would overwrite 1.wav
    // and leave two entries with one sound.
    EXPECT_EQ(Utf8(Stored("ant").WavFile, dict.Properties.Encoding), "1.wav");
    EXPECT_EQ(Utf8(Stored("bee").WavFile, dict.Properties.Encoding), "2.wav");
    EXPECT_EQ(ReadFile(InFolder("1.wav")).substr(0, 4), "RIFF");
    EXPECT_EQ(ReadFile(InFolder("2.wav")).substr(0, 4), "RIFF");
}

TEST_F(EditorTest, RecordingThatLeavesNoFileLeavesTheEntryWithout)
{
    Add("ant", "a", "1.wav");
    form->FormActivate();
    // The folder is gone, so neither the header nor the recording can be written.
    fs::remove_all(Folder());
    Record();
    EXPECT_TRUE(Stored("ant").WavFile.Empty());
    EXPECT_FALSE(Btn("Button2")->isEnabled());
}

TEST_F(EditorTest, DeleteWavAndBmpRemoveTheFilesAndTheNames)
{
    Add("ant", "a", "1.wav", "1.bmp");
    form->FormActivate();
    Btn("Button2")->click();
    EXPECT_FALSE(fs::exists(InFolder("1.wav")));
    EXPECT_TRUE(Stored("ant").WavFile.Empty());
    EXPECT_FALSE(Btn("Button2")->isEnabled());
    EXPECT_FALSE(Play()->isEnabled());
    Btn("Button4")->click();
    EXPECT_FALSE(fs::exists(InFolder("1.bmp")));
    EXPECT_TRUE(Stored("ant").BmpFile.Empty());
    EXPECT_FALSE(Btn("Button4")->isEnabled());
    EXPECT_FALSE(Picture()->HasPicture());
    // An empty record of messages also means that no question was asked: unlike DELETE, these two
    // commands act at once.
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(EditorTest, AssignBmpCopiesThePictureUnderItsOwnNumber)
{
    Add("ant", "a");
    form->FormActivate();
    // The source lies outside the dictionary's folder, so the copy and the original can be checked
    // separately; the original must stay untouched.
    fs::create_directories(dict.AppDir + "/pictures");
    const std::string source = dict.AppDir + "/pictures/red.bmp";
    WriteBmp(source, qRgb(255, 0, 0));
    const std::string bytes = ReadFile(source);
    messages.QueueFile(source);
    Btn("Button5")->click();
    ASSERT_EQ(messages.Texts(TScriptedMessages::TShown::OpenFile),
        std::vector<std::string> { std::string("BMP Files|*.Bmp|") + OtherPicturesFilter });
    EXPECT_EQ(messages.lastDefaultExt, "");
    EXPECT_EQ(messages.lastDirectory, dict.AppDir);
    EXPECT_EQ(Utf8(Stored("ant").BmpFile, dict.Properties.Encoding), "1.bmp");
    EXPECT_EQ(ReadFile(InFolder("1.bmp")), bytes);
    EXPECT_EQ(ReadFile(source), bytes);
    EXPECT_TRUE(Picture()->HasPicture());
    EXPECT_TRUE(Btn("Button4")->isEnabled());

    // A new picture replaces the old one, which frees its number.
    WriteBmp(source, qRgb(0, 0, 255), 5, 5);
    messages.QueueFile(source);
    Btn("Button5")->click();
    EXPECT_EQ(Utf8(Stored("ant").BmpFile, dict.Properties.Encoding), "1.bmp");
    EXPECT_EQ(ReadFile(InFolder("1.bmp")), ReadFile(source));

    // Choosing the entry's own picture again keeps it.
    messages.QueueFile(InFolder("1.bmp"));
    // Here source and target are the same file. Removing the old picture first and copying
    // afterwards would destroy the very file that was chosen.
    Btn("Button5")->click();
    EXPECT_EQ(Utf8(Stored("ant").BmpFile, dict.Properties.Encoding), "1.bmp");
    EXPECT_EQ(ReadFile(InFolder("1.bmp")), ReadFile(source));
    EXPECT_TRUE(Picture()->HasPicture());

    // Cancelling the file dialog keeps the current picture.
    Btn("Button5")->click();
    EXPECT_EQ(Utf8(Stored("ant").BmpFile, dict.Properties.Encoding), "1.bmp");
    EXPECT_TRUE(fs::exists(InFolder("1.bmp")));
    EXPECT_TRUE(Picture()->HasPicture());
}

// A file that cannot be shown changes nothing: the entry keeps its picture, no copy is left
// in the folder, and a message names the chosen file and why.
TEST_F(EditorTest, AssignBmpWithAnUnusableFileKeepsThePicture)
{
    const std::string corrupt = std::string(VOCABRIX_CORPORA_DIR) + "/bmpsuite/b/badbitcount.bmp";
    const std::string text = dict.AppDir + "/notes.bmp";
    WriteFile(text, "just some text");
    const std::string missing = dict.AppDir + "/missing.bmp";
    Add("ant", "a", "", "1.bmp");
    form->FormActivate();
    const std::string picture = ReadFile(InFolder("1.bmp"));
    for (const std::string &source : { text, missing, corrupt }) {
        SCOPED_TRACE(source);
        // The damaged bitmap comes from an outside collection that may not be installed, so its
        // absence skips that case. The check is limited to this path because `missing` is meant
        // not to exist.
        if (source == corrupt && !fs::exists(corrupt))
            continue;
        messages.Clear();
        messages.QueueFile(source);
        Btn("Button5")->click();
        EXPECT_EQ(Utf8(Stored("ant").BmpFile, dict.Properties.Encoding), "1.bmp");
        EXPECT_EQ(Utf8(form->EditEntry().BmpFile, dict.Properties.Encoding), "1.bmp");
        EXPECT_EQ(ReadFile(InFolder("1.bmp")), picture);
        EXPECT_TRUE(Picture()->HasPicture());
        EXPECT_TRUE(Btn("Button4")->isEnabled());
        // The unusable files lie one level up, so the folder may hold just the old picture.
        // Anything more would be a copy left behind that no entry names.
        EXPECT_EQ(ListPlainFiles(Folder(), "*"), std::vector<std::string> { "1.bmp" })
            << "no copy that nothing names";
        ASSERT_EQ(messages.MessagesShown().size(), 1u);
        EXPECT_NE(messages.MessagesShown()[0].find("\"" + source + "\""), std::string::npos)
            << messages.MessagesShown()[0];
        EXPECT_TRUE(messages.ErrorsShown().empty());
    }
}

// Any picture Qt reads becomes the entry's BMP, replacing the one it had.
TEST_F(EditorTest, AssignBmpConvertsPngAndJpeg)
{
    Add("ant", "a", "", "1.bmp");
    form->FormActivate();
    fs::create_directories(dict.AppDir + "/pictures");
    for (const char *format : { "PNG", "JPEG" }) {
        SCOPED_TRACE(format);
        const std::string source
            = dict.AppDir + "/pictures/blue." + QString(format).toLower().toStdString();
        // The picture is made and saved by Qt itself, so the test depends on no sample files, just
        // on Qt being able to write the format.
        QImage image(5, 5, QImage::Format_RGB32);
        image.fill(qRgb(0, 0, 255));
        ASSERT_TRUE(image.save(QString::fromStdString(source), format));
        messages.QueueFile(source);
        Btn("Button5")->click();
        EXPECT_EQ(Utf8(Stored("ant").BmpFile, dict.Properties.Encoding), "1.bmp");
        // A BMP file begins with "BM". Copying the PNG or JPEG bytes under the new name would fail
        // here.
        EXPECT_EQ(ReadFile(InFolder("1.bmp")).substr(0, 2), "BM");
        // JPEG is lossy, so the blue that comes back may be a little below 255; a limit of 200
        // accepts that and still tells blue from the red of the old picture.
        EXPECT_GT(qBlue(Picture()->Picture().pixel(0, 0)), 200);
        EXPECT_EQ(ListPlainFiles(Folder(), "*"), std::vector<std::string> { "1.bmp" });
    }
    EXPECT_TRUE(messages.MessagesShown().empty() && messages.ErrorsShown().empty());
}

// A link to a picture gives the entry a copy of the picture, as term entry does.
TEST_F(EditorTest, AssignBmpThroughALinkCopiesWhatItPointsTo)
{
    Add("ant", "a", "", "1.bmp");
    form->FormActivate();
    fs::create_directories(dict.AppDir + "/pictures");
    const std::string source = dict.AppDir + "/pictures/blue.bmp";
    WriteBmp(source, qRgb(0, 0, 255), 5, 5);
    fs::create_symlink(source, dict.AppDir + "/pictures/link.bmp");
    messages.QueueFile(dict.AppDir + "/pictures/link.bmp");
    Btn("Button5")->click();
    EXPECT_EQ(Utf8(Stored("ant").BmpFile, dict.Properties.Encoding), "1.bmp");
    // Copying the link itself would also show the right picture, but it would break as soon as the
    // original is moved or deleted.
    EXPECT_FALSE(fs::is_symlink(InFolder("1.bmp")));
    EXPECT_EQ(ReadFile(InFolder("1.bmp")), ReadFile(source));
    EXPECT_EQ(Picture()->Picture().pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(ListPlainFiles(Folder(), "*.bmp"), std::vector<std::string> { "1.bmp" });
    EXPECT_TRUE(messages.MessagesShown().empty() && messages.ErrorsShown().empty());
}

// An entry whose picture is a link (a hand-made dictionary): a new picture replaces the link
// itself, and what it pointed to is never touched.
TEST_F(EditorTest, AssignBmpReplacesALinkNotWhatItPointsTo)
{
    const std::string outside = dict.AppDir + "/outside.bmp";
    WriteBmp(outside, qRgb(0, 200, 0));
    const std::string outsideBytes = ReadFile(outside);
    fs::create_symlink(outside, InFolder("1.bmp"));
    // Add would write its own bitmap to 1.bmp and so through the link into the outside file. The
    // entry is therefore inserted directly.
    dict.TermList.InsertTerm(Entry("ant", "a", "", "1.bmp"), 1);
    form->FormActivate();
    const std::string source = dict.AppDir + "/red.bmp";
    WriteBmp(source, qRgb(255, 0, 0));
    messages.QueueFile(source);
    Btn("Button5")->click();
    EXPECT_EQ(Utf8(Stored("ant").BmpFile, dict.Properties.Encoding), "1.bmp");
    EXPECT_FALSE(fs::is_symlink(InFolder("1.bmp")));
    EXPECT_EQ(ReadFile(InFolder("1.bmp")), ReadFile(source));
    // Opening the old name for writing would follow the link and overwrite this file. It stays the
    // same only if the link is removed first or replaced as a name.
    EXPECT_EQ(ReadFile(outside), outsideBytes);
}

TEST_F(EditorTest, DeleteAnsweredNoChangesNothing)
{
    Add("ant", "a", "1.wav");
    Add("bee", "b");
    form->FormActivate();
    messages.QueueConfirm(false);
    Btn("Button6")->click();
    EXPECT_EQ(dict.TermList.CountTerms(), 2);
    EXPECT_EQ(Items(), (std::vector<std::string> { "ant", "bee" }));
    EXPECT_TRUE(fs::exists(InFolder("1.wav")));
}

TEST_F(EditorTest, DeleteRemovesTheEntryItsMediaAndTheNumberGap)
{
    Add("ant", "a");
    Add("bee", "b", "1.wav", "1.bmp");
    Add("cat", "c");
    form->FormActivate();
    Select("bee");
    messages.QueueConfirm(true);
    // Goes through the menu item instead of the button, so this route to the same deletion is
    // covered too.
    form->PopupMenu1()->findChild<QAction *>("DELETE1")->trigger();
    EXPECT_FALSE(fs::exists(InFolder("1.wav")));
    EXPECT_FALSE(fs::exists(InFolder("1.bmp")));
    EXPECT_EQ(Items(), (std::vector<std::string> { "ant", "cat" }));
    EXPECT_EQ(EntryNo("ant"), 1);
    // The numbers above the deleted one close up: bee had 2, so cat goes from 3 to 2 and the next
    // new entry gets 3 again.
    EXPECT_EQ(EntryNo("cat"), 2);
    EXPECT_EQ(Selected(), "ant");
    EXPECT_EQ(Utf8(form->EditEntry().Term, dict.Properties.Encoding), "ant");
}

TEST_F(EditorTest, DeletingTheOnlyEntryRemovesTheDictionary)
{
    Add("ant", "a", "1.wav", "1.bmp");
    form->FormActivate();
    messages.QueueConfirm(true);
    Btn("Button6")->click();
    // A dictionary without terms is not kept: the folder goes, and so does the name, since a name
    // left behind would point to nothing.
    EXPECT_FALSE(fs::exists(base / "Test"));
    EXPECT_EQ(dict.DictName, "");
    EXPECT_EQ(Label1(), "");
    EXPECT_EQ(form->EditTermCount(), 0);
    ExpectOnlyDoneUsable();
    EXPECT_TRUE(form->EditEntry().Term.Empty() && form->EditEntry().Meaning.Empty()
        && form->EditEntry().WavFile.Empty() && form->EditEntry().BmpFile.Empty());
    EXPECT_TRUE(messages.ErrorsShown().empty());
}

TEST_F(EditorTest, FolderThatCannotBeRemovedIsReportedAndTheEditorEmptied)
{
    Add("ant", "a");
    form->FormActivate();
    // The editor leaves a hidden file alone, so the folder is not empty and cannot be removed. The
    // term is gone all the same and the form is emptied, but the dictionary keeps its name because
    // its folder still exists.
    WriteFile(InFolder(".hidden"), "kept");
    messages.QueueConfirm(true);
    Btn("Button6")->click();
    ASSERT_EQ(messages.ErrorsShown().size(), 1u);
    EXPECT_EQ(dict.DictName, "Test");
    EXPECT_TRUE(fs::exists(InFolder(".hidden")));
    EXPECT_EQ(form->ListCount(), 0);
    ExpectOnlyDoneUsable();
}

TEST_F(EditorTest, DeleteAllRemovesEveryFileAndTheFolder)
{
    // Odd numbers get a recording and those not divisible by 3 get a picture: term5 has both,
    // term6 neither. That makes 20 recordings and 27 pictures. The meanings run from 101 to 140 so
    // that all have three digits.
    for (int i = 1; i <= 40; ++i)
        Add("term" + std::to_string(i), "meaning" + std::to_string(100 + i),
            i % 2 ? std::to_string(i) + ".wav" : "", i % 3 ? std::to_string(i) + ".bmp" : "");
    // The record file has an unusual spelling and notes.txt belongs to no entry. Both must go as
    // well, or the folder could not be removed.
    WriteFile(InFolder("DicT.Dat"), "");
    WriteFile(InFolder("notes.txt"), "stray");
    form->FormActivate();
    EXPECT_EQ(FontSize(), 13);

    messages.QueueConfirm(false);
    Btn("Button9")->click();
    EXPECT_EQ(dict.TermList.CountTerms(), 40);

    messages.QueueConfirm(true);
    Btn("Button9")->click();
    // Two questions, because the list of messages was not cleared between the refused and the
    // accepted attempt.
    EXPECT_EQ(
        messages.ConfirmsShown(), std::vector<std::string>(2, "Really delete ALL DICTIONARY??"));
    EXPECT_FALSE(fs::exists(base / "Test"));
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
    EXPECT_EQ(form->EditTermCount(), 0);
    EXPECT_EQ(dict.DictName, "");
    EXPECT_EQ(Label1(), "");
    EXPECT_EQ(FontSize(), 14);
    EXPECT_EQ(form->ListCount(), 0);
    ExpectOnlyDoneUsable();
    form->PopupMenu1Popup();
    for (QAction *a : form->PopupMenu1()->actions()) {
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        }
    }
    EXPECT_TRUE(messages.ErrorsShown().empty());
}

TEST_F(EditorTest, NextShowingAfterAnEmptiedListEnablesTheCommandsAgain)
{
    Add("ant", "a");
    form->FormActivate();
    messages.QueueConfirm(true);
    Btn("Button9")->click();
    ExpectOnlyDoneUsable();

    // The emptied form is reused for another dictionary, and opening it has to undo the disabling.
    // The buttons for deleting media are left out below because bee has none.
    base.OpenDict("Other");
    Add("bee", "b");
    form->FormActivate();
    EXPECT_EQ(Label1(), "Dictionary : Other, one term");
    for (const char *name : { "Button3", "Button5", "Button6", "Button7", "Button8", "Button9" })
        EXPECT_TRUE(Btn(name)->isEnabled()) << name;
    EXPECT_TRUE(Memo("Memo1")->isEnabled());
    form->PopupMenu1Popup();
    EXPECT_TRUE(Item("RecordWav1")->isEnabled());
    EXPECT_TRUE(Item("AssignBMP1")->isEnabled());
}

TEST_F(EditorTest, MediaNamesAreMatchedWithoutCaseAndNeverLeadOutOfTheFolder)
{
    // A dictionary made on Windows may hold "1.BMP" for the entry's "1.bmp".
    WriteBmp(InFolder("1.BMP"), qRgb(0, 200, 0));
    WriteSmallWav(InFolder("1.WAV"));
    // Inserted directly: Add would create files in the entry's own spelling, and the difference in
    // case would be lost.
    dict.TermList.InsertTerm(TypedEntry(dict, "ant", "a", "1.wav", "1.bmp"), 1);
    // Names from a record file that point outside the folder.
    WriteFile(base.Path() + "/outside.wav", "keep");
    WriteBmp(base.Path() + "/outside.bmp", qRgb(0, 0, 200));
    dict.TermList.InsertTerm(TypedEntry(dict, "bee", "b", "../outside.wav", "../outside.bmp"), 2);
    dict.TermList.InsertTerm(TypedEntry(dict, "cat", "c", "../outside.wav", "../outside.bmp"), 3);
    form->FormActivate();

    Select("ant");
    EXPECT_TRUE(Picture()->HasPicture());
    Btn("Button2")->click();
    Btn("Button4")->click();
    EXPECT_FALSE(fs::exists(InFolder("1.WAV")));
    EXPECT_FALSE(fs::exists(InFolder("1.BMP")));

    Select("bee");
    EXPECT_FALSE(Picture()->HasPicture());
    Play()->click();
    Btn("Button2")->click();
    Btn("Button4")->click();
    messages.QueueConfirm(true);
    Btn("Button6")->click();
    messages.QueueConfirm(true);
    // Bee has gone through playing, both media deletions and DELETE by now. Cat still names the
    // outside files, so DELETE ALL meets such names as well.
    Btn("Button9")->click();
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
    EXPECT_EQ(ReadFile(base.Path() + "/outside.wav"), "keep");
    EXPECT_TRUE(fs::exists(base.Path() + "/outside.bmp"));
    EXPECT_TRUE(messages.ErrorsShown().empty());
}

TEST_F(EditorTest, PlayOfAMissingFileShowsNothing)
{
    Add("ant", "a", "1.wav");
    form->FormActivate();
    fs::remove(InFolder("1.wav"));
    Play()->click();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(Utf8(form->EditEntry().Term, dict.Properties.Encoding), "ant");
}

// Dict|Edit of the main window around the editor.
class EditCommandTest : public MainWindowTest {
protected:
    std::shared_ptr<bool> AnswerEditor(std::function<void(TEditFieldsForm *)> act)
    {
        // The action runs while Edit1Click is still waiting for the editor to close, so it must
        // end by closing it. It is moved into the handler because it is called after this function
        // has returned.
        return AnswerNextDialog<TEditFieldsForm>(std::move(act));
    }
};

TEST_F(EditCommandTest, EmptyOrNoDictionaryOnlyShowsTheMessage)
{
    // The order matters: the second pass clears the dictionary's name and nothing puts it back, so
    // the case with an open dictionary comes first.
    for (bool open : { true, false }) {
        SCOPED_TRACE(open ? "empty dictionary" : "no dictionary");
        if (!open)
            dict.DictName.clear();
        messages.Clear();
        w->Edit1Click();
        EXPECT_EQ(
            messages.MessagesShown(), std::vector<std::string> { "Sir, the dictionary is empty!" });
        EXPECT_TRUE(EditFieldsForm->isHidden());
        // The command stops at the message, without saving, so an empty dictionary does not get a
        // record file.
        EXPECT_FALSE(FindFileNoCase(base / "Test", "Dict.Dat").has_value());
        EXPECT_EQ(Panel1(), open ? "Dictionary : no terms!" : "No dictionary!");
    }
}

TEST_F(EditCommandTest, ChangesAreSavedWhenTheEditorCloses)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "cat", "animal"), 1);
    dict.TermList.InsertTerm(TypedEntry(dict, "dog", "barks"), 2);
    std::string label;
    auto answered = AnswerEditor([&label](TEditFieldsForm *editor) {
        // Read inside the handler, while the editor is on the screen, and checked after it has
        // closed.
        label = editor->findChild<QLabel *>("Label1")->text().toStdString();
        editor->findChild<QPushButton *>("Button1")->click();
    });
    w->Edit1Click();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(label, "Dictionary : Test, 2 terms");
    EXPECT_EQ(messages.MessagesShown(),
        std::vector<std::string> {
            "Just remember, every thing you change here, will automatically be SAVED!" });
    auto record = FindFileNoCase(base / "Test", "Dict.Dat");
    ASSERT_TRUE(record.has_value());
    // The record file has fixed records of 1028 bytes and nothing before or after them, so two
    // terms make 2056 bytes.
    EXPECT_EQ(fs::file_size(*record), 2u * 1028u);
    EXPECT_EQ(Panel1(), "Dictionary : 2 terms");
}

TEST_F(EditCommandTest, DeletingTheOnlyEntryLeavesNoDictionaryAndNoRecordFile)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "cat", "animal"), 1);
    messages.QueueConfirm(true);
    auto answered = AnswerEditor([](TEditFieldsForm *editor) {
        editor->findChild<QPushButton *>("Button6")->click();
        editor->findChild<QPushButton *>("Button1")->click();
    });
    w->Edit1Click();
    EXPECT_TRUE(*answered);
    // Closing the editor normally saves. With the dictionary gone this must not happen, as a save
    // would bring the folder back.
    EXPECT_FALSE(fs::exists(base / "Test"));
    EXPECT_EQ(dict.DictName, "");
    EXPECT_EQ(Panel1(), "No dictionary!");
    EXPECT_TRUE(messages.ErrorsShown().empty());
}

TEST_F(EditCommandTest, FolderThatCannotBeRemovedGetsAnEmptyRecordFileOnClosing)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "cat", "animal"), 1);
    WriteFile(base / "Test/.hidden", "kept");
    messages.QueueConfirm(true);
    auto answered = AnswerEditor([](TEditFieldsForm *editor) {
        editor->findChild<QPushButton *>("Button6")->click();
        editor->findChild<QPushButton *>("Button1")->click();
    });
    Find<QAction>("Edit1")->trigger();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(messages.ErrorsShown().size(), 1u);
    EXPECT_EQ(dict.DictName, "Test");
    auto record = FindFileNoCase(base / "Test", "Dict.Dat");
    ASSERT_TRUE(record.has_value());
    // The name is still there, so the save on closing does take place and writes no records. The
    // old term therefore does not come back the next time the dictionary is read.
    EXPECT_EQ(fs::file_size(*record), 0u);
    EXPECT_EQ(Panel1(), "Dictionary : no terms!");
}

TEST_F(EditCommandTest, FailingSaveIsReportedAndLeavesTheStatusAlone)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "cat", "animal"), 1);
    const std::string before = Panel1();
    // The term was inserted behind the window's back, so the status does not count it yet. Had it
    // already read "one term", the last check could not tell an unchanged status from an updated
    // one.
    ASSERT_NE(before, "Dictionary : one term");
    // The folder goes while the editor is open, so the record file cannot be written.
    auto answered = AnswerEditor([this](TEditFieldsForm *editor) {
        fs::remove_all(base / "Test");
        editor->findChild<QPushButton *>("Button1")->click();
    });
    Find<QAction>("Edit1")->trigger();
    EXPECT_TRUE(*answered);
    ASSERT_EQ(messages.ErrorsShown().size(), 1u);
    // The message must end as a full sentence. The ASSERT before it guarantees that there is an
    // element 0.
    EXPECT_EQ(messages.ErrorsShown()[0].back(), '.');
    EXPECT_EQ(Panel1(), before);
}

// The history follows an entry the editor renames and goes with one it deletes; the editor
// writes no history for a dictionary that has none.
TEST_F(EditorTest, ARenamedEntryKeepsItsHistoryADeletedOneLosesIt)
{
    Add("cat", "a pet");
    Add("dog", "b pet");
    Add("owl", "c bird");
    THistoryLog history(dict.TermList, dict.Properties.Encoding);
    // The form only borrows this local object. The pointer is set back to null further down,
    // because TearDown destroys the form after the local is gone.
    form->SetHistoryLog(&history);
    form->FormActivate();
    Select("cat");
    Rename("kitten");
    messages.QueueConfirm(true);
    Select("dog");
    Btn("Button6")->click();
    // Nothing has been reviewed yet, so renaming and deleting have no history to correct and must
    // not create a file for it.
    EXPECT_FALSE(fs::exists(InFolder("History.txt"))) << "none before, none after";

    const TReviewSettings settings;
    // A fixed time instead of the clock keeps the stored values the same on every run.
    const std::int64_t now = *ParseDateTimeText("2027-02-01T10:00:00Z");
    history.StartReview(Folder(), settings, now);
    history.AppendTest(Folder(), settings,
        { { "kitten", now, TGrade::Good, 1, true }, { "owl", now, TGrade::Hard, 2, false } },
        { now, 2, 2 });
    // Now that a history exists, one entry is renamed and the other deleted. What was recorded for
    // kitten must be found under cat, and nothing of owl may remain.
    form->FormActivate();
    Select("kitten");
    Rename("cat");
    messages.QueueConfirm(true);
    Select("owl");
    Btn("Button6")->click();
    form->SetHistoryLog(nullptr);
    // Read again from the folder, so this checks what was written to disk and not what the log
    // holds in memory.
    const TDictHistory read = LoadHistory(Folder(), dict.Properties.Encoding);
    ASSERT_NE(read.FindReview("cat"), nullptr);
    EXPECT_EQ(read.FindReview("cat")->Reps, 1);
    EXPECT_EQ(read.Entries.at("cat").Asked, 1);
    EXPECT_EQ(read.FindReview("kitten"), nullptr);
    EXPECT_EQ(read.Find("owl"), nullptr);
    EXPECT_EQ(read.FindReview("owl"), nullptr);

    // DELETE ALL drops the whole history with the folder.
    ASSERT_TRUE(fs::exists(InFolder("History.txt")));
    form->FormActivate();
    messages.QueueConfirm(true);
    Btn("Button9")->click();
    EXPECT_FALSE(fs::exists(base / "Test"));
}

} // namespace
