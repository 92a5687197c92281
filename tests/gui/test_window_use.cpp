// The windows as a user drives them: user text shown as it was typed, stored text shown whole,
// Enter on a focused button, double clicks on buttons that replace each other, and the names
// a screen reader says.
#include "dialogs/Aboutunit.h"
#include "dialogs/ChangessUnit.h"
#include "dialogs/EditFields.h"
#include "dialogs/LoadFileUnit.h"
#include "dialogs/OptionUnit.h"
#include "dialogs/SaveingName.h"
#include "media/RecordForSec.h"
#include "media/RecordUntilpress.h"
#include "tests/support/MainWindowHarness.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>

using namespace harness;

namespace {

const char *const MarkupTerms[] = { "<br>", "<i>x</i>" };

// A label shows its text as plain text when it never takes it for markup.
bool ShowsPlainText(const QLabel *label) { return label->textFormat() == Qt::PlainText; }

// One record of a record file as another program may write it: texts of up to 255 bytes.
std::string Record(const std::string &term, const std::string &meaning, std::int32_t entryNo)
{
    std::string r(1028, '\0');
    const std::string *fields[] = { &term, &meaning };
    for (int f = 0; f < 2; ++f) {
        r[std::size_t(f) * 256] = char(static_cast<unsigned char>(fields[f]->size()));
        std::memcpy(&r[std::size_t(f) * 256 + 1], fields[f]->data(), fields[f]->size());
    }
    for (int i = 0; i < 4; ++i)
        r[std::size_t(1024 + i)] = char((static_cast<std::uint32_t>(entryNo) >> (8 * i)) & 0xff);
    return r;
}

class WindowUseTest : public MainWindowTest {
protected:
    void StartTest()
    {
        Btn("DictBut")->click();
        ASSERT_FALSE(Btn("DictOK")->isHidden());
    }
    std::string Memo1() const { return Edit("Memo1")->text().toStdString(); }
    void ShowWindow()
    {
        w->MarkStartupDone();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    // The point of a control in the window's own coordinates, where real mouse events land.
    QPoint At(QWidget *control) const { return control->mapTo(w, control->rect().center()); }
};

// Every window of the program, made afresh from the program's own list.
std::vector<std::unique_ptr<QWidget>> AllWindows(TSession &session)
{
    std::vector<std::unique_ptr<QWidget>> out;
    for (const TWindowKind &kind : WindowKinds())
        out.push_back(kind.make(session));
    return out;
}

// The window classes that the window layers' sources declare.
std::set<std::string> DeclaredWindowClasses()
{
    const std::regex declaration(R"(class (T\w+) (?:final )?: public Q(?:Dialog|MainWindow)\b)");
    std::set<std::string> names;
    for (const char *layer : { "media", "dialogs", "app" })
        for (const auto &file :
            std::filesystem::directory_iterator(std::string(VOCABRIX_SOURCE_DIR) + "/" + layer)) {
            const std::string text = ReadFile(file.path().string());
            for (auto m = std::sregex_iterator(text.begin(), text.end(), declaration);
                 m != std::sregex_iterator(); ++m)
                names.insert((*m)[1]);
        }
    return names;
}

} // namespace

// A new window class cannot escape the checks below that go over every window.
TEST_F(WindowUseTest, TheProgramsListOfWindowsHoldsEveryWindowClass)
{
    std::set<std::string> listed;
    for (const auto &window : AllWindows(session))
        listed.insert(window->metaObject()->className());
    const std::set<std::string> declared = DeclaredWindowClasses();
    EXPECT_GE(declared.size(), 14U);
    EXPECT_EQ(listed, declared);
}

TEST_F(WindowUseTest, EveryLabelOfEveryWindowShowsPlainText)
{
    for (const auto &window : AllWindows(session))
        for (QLabel *label : window->findChildren<QLabel *>())
            EXPECT_TRUE(ShowsPlainText(label))
                << window->objectName().toStdString() << "." << label->objectName().toStdString();
}

TEST_F(WindowUseTest, TermsThatLookLikeMarkupAreShownAsTyped)
{
    for (const char *term : MarkupTerms) {
        SCOPED_TRACE(term);
        dict.TermList.FreeAllTerms();
        const std::string meaning = std::string("<b>") + term + "</b>";
        dict.TermList.InsertTerm(Entry(term, meaning), 1);
        dict.TermList.InsertTerm(Entry("zebra", "zebra's meaning"), 2);

        // Entry: both duplicate messages quote the text as it stands.
        Btn("NewBut")->click();
        Edit("WordEdit")->setText(term);
        Edit("MeanEdit")->setText("new");
        Btn("EnterNewOK")->click();
        EXPECT_EQ(Panel0(), std::string("There's already a term ") + term);
        EXPECT_TRUE(ShowsPlainText(w->StatusPanel0()));
        Edit("WordEdit")->setText("new");
        Edit("MeanEdit")->setText(QString::fromStdString(meaning));
        Btn("EnterNewOK")->click();
        EXPECT_EQ(Panel0(), "There's already a definition " + meaning);
        Btn("EnterNewCancel")->click();

        // Test: the meaning shown and the term revealed.
        StartTest();
        EXPECT_EQ(Memo1(), meaning);
        Edit("MeaningDictEdit")->setText("wrong");
        Btn("DictOK")->click();
        EXPECT_EQ(Panel0(), std::string("Oops...The correct term was ") + term);
        EXPECT_TRUE(ShowsPlainText(w->StatusPanel0()));
        EXPECT_TRUE(ShowsPlainText(w->StatusPanel1()));
        Btn("DictCancel")->click();

        // Editor: the list, both memos and the dictionary line.
        TEditFieldsForm editor(session);
        editor.FormActivate();
        ASSERT_EQ(editor.ListCount(), 2);
        EXPECT_EQ(editor.ListItem(0).toStdString(), term);
        EXPECT_EQ(editor.findChild<QLineEdit *>("Memo1")->text().toStdString(), term);
        EXPECT_EQ(editor.findChild<QLineEdit *>("Memo2")->text().toStdString(), meaning);
        EXPECT_TRUE(ShowsPlainText(editor.findChild<QLabel *>("Label1")));

        // The change-text dialog: its caption, and the text it starts with.
        for (bool word : { true, false }) {
            TTermEntry entry = Entry(term, meaning);
            TChangesss change(messages, dict);
            change.SetEntry(entry);
            change.SetChangingWord(word);
            change.FormActivate();
            EXPECT_EQ(change.windowTitle().toStdString(),
                word ? "Choose new word" : "Choose new meaning");
            EXPECT_EQ(change.findChild<QLineEdit *>("Edit1")->text().toStdString(),
                word ? std::string(term) : meaning);
        }
    }
}

// A record file made elsewhere may hold 255 bytes in a text; the window's typing limit of 250
// does not cut what it shows.
TEST_F(WindowUseTest, StoredTextsOfUpTo255BytesAreShownWhole)
{
    const std::string longTerm(255, 't');
    const std::string longMeaning = std::string(250, 'm') + "12345";
    WriteFile(InFolder("DicT.Dat"), Record(longTerm, longMeaning, 1));
    dict.TermList.FreeAllTerms();
    LoadDataFile(dict);
    ASSERT_EQ(dict.TermList.CountTerms(), 1);

    StartTest();
    EXPECT_EQ(Memo1(), longMeaning);
    Btn("DictCancel")->click();

    TEditFieldsForm editor(session);
    editor.FormActivate();
    EXPECT_EQ(editor.ListItem(0).toStdString(), longTerm);
    EXPECT_EQ(editor.findChild<QLineEdit *>("Memo1")->text().toStdString(), longTerm);
    EXPECT_EQ(editor.findChild<QLineEdit *>("Memo2")->text().toStdString(), longMeaning);
}

// Enter presses the focused push button once the window's own Enter handling has run, as the
// platform the program comes from does; the keypad's Enter too.
TEST_F(WindowUseTest, EnterPressesTheFocusedButtonOfTheMainWindow)
{
    dict.TermList.InsertTerm(Entry("cat", "animal"), 1);
    for (Qt::Key key : { Qt::Key_Return, Qt::Key_Enter }) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "keypad Enter");
        const Qt::KeyboardModifiers modifiers
            = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        Btn("NewBut")->setFocus();
        QTest::keyClick(Btn("NewBut"), key, modifiers);
        ASSERT_FALSE(Btn("EnterNewOK")->isHidden()) << "New starts an entry";
        EXPECT_EQ(Panel0(), "Please enter new term & definition...");

        Edit("WordEdit")->setText("dog");
        Btn("EnterNewCancel")->setFocus();
        QTest::keyClick(Btn("EnterNewCancel"), key, modifiers);
        EXPECT_TRUE(Btn("EnterNewOK")->isHidden()) << "Cancel ends it";
        EXPECT_EQ(dict.TermList.CountTerms(), 1);

        // OK with the focus is pressed once, by the window's Enter handling alone.
        Btn("NewBut")->click();
        Edit("WordEdit")->setText("cat");
        Edit("MeanEdit")->setText("pet");
        Btn("EnterNewOK")->setFocus();
        messages.Clear();
        QTest::keyClick(Btn("EnterNewOK"), key, modifiers);
        EXPECT_EQ(Panel0(), "There's already a term cat");
        Btn("EnterNewCancel")->click();

        // A test: a wrong answer costs one try, not two; "Stop DicTating" stops it.
        session.Options.NumberOfGuesses = 3;
        Btn("DictBut")->setFocus();
        QTest::keyClick(Btn("DictBut"), key, modifiers);
        ASSERT_FALSE(Btn("DictOK")->isHidden()) << "Quizzle starts a test";
        Edit("MeaningDictEdit")->setText("cow");
        Btn("DictOK")->setFocus();
        QTest::keyClick(Btn("DictOK"), key, modifiers);
        EXPECT_EQ(w->TestState().TryCount, 1);
        EXPECT_EQ(Panel0(), "Oops.Try again (2)");
        Btn("DictCancel")->setFocus();
        QTest::keyClick(Btn("DictCancel"), key, modifiers);
        EXPECT_TRUE(Btn("DictOK")->isHidden()) << "the test stopped";
        EXPECT_EQ(Panel0(), "Okay. DicTation stopped.");
        EXPECT_EQ(w->TestState().TryCount, 1);
    }
}

// In the dialogs too, also where no button is the default one.
TEST_F(WindowUseTest, EnterPressesTheFocusedButtonOfEveryDialog)
{
    struct TCase {
        std::function<QDialog *()> make;
        const char *button;
    };
    std::vector<std::unique_ptr<QDialog>> made;
    const TCase cases[] = {
        { [this] { return new TSavingNameForm(messages, dict); }, "Button1" },
        { [this] { return new TLoadFileForm(messages, dict); }, "Button2" },
        { [this] { return new TOptionForm(messages, session.Options); }, "CancelBut" },
        { [this] { return new TChangesss(messages, dict); }, "Button2" },
        { [this] { return new TEditFieldsForm(session); }, "Button1" },
        { [this] { return new TAbout(messages); }, "BitBtn1" },
        { [this] { return new TRecUntilPressForm(messages, session.Options); }, "Button1" },
    };
    for (const TCase &c : cases) {
        for (Qt::Key key : { Qt::Key_Return, Qt::Key_Enter }) {
            made.emplace_back(c.make());
            QDialog *dialog = made.back().get();
            SCOPED_TRACE(dialog->objectName().toStdString());
            SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "keypad Enter");
            auto *button = dialog->findChild<QPushButton *>(c.button);
            ASSERT_NE(button, nullptr);
            QSignalSpy clicks(button, &QAbstractButton::clicked);
            button->setFocus();
            QTest::keyClick(
                button, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_EQ(clicks.count(), 1);
        }
    }
}

// The second click of a double click lands on the button that the first one put in place of
// the clicked one; it must not press it.
TEST_F(WindowUseTest, ADoubleClickDoesNotPressTheButtonItsFirstClickShowed)
{
    dict.TermList.InsertTerm(Entry("cat", "animal"), 1);
    dict.TermList.InsertTerm(Entry("dog", "pet"), 2);
    ShowWindow();
    QWindow *window = w->windowHandle();

    QTest::mouseDClick(window, Qt::LeftButton, {}, At(Btn("DictBut")));
    EXPECT_FALSE(Btn("DictOK")->isHidden()) << "the test still runs";
    EXPECT_EQ(Panel0(), "Okay, Quizzle.go on, don't be shy!");
    // A click after the double click works as ever.
    QTest::mouseClick(window, Qt::LeftButton, {}, At(Btn("DictCancel")));
    EXPECT_TRUE(Btn("DictOK")->isHidden());
    EXPECT_EQ(Panel0(), "Okay. DicTation stopped.");

    QTest::mouseDClick(window, Qt::LeftButton, {}, At(Btn("NewBut")));
    EXPECT_FALSE(Btn("EnterNewOK")->isHidden());
    EXPECT_EQ(Panel0(), "Please enter new term & definition...");
    QTest::mouseClick(window, Qt::LeftButton, {}, At(Btn("EnterNewOK")));
    EXPECT_EQ(Panel0(), "Hey, you should enter a term!");

    // OK accepts the entry and New comes back under the pointer: the second click is not New's.
    Edit("WordEdit")->setText("owl");
    Edit("MeanEdit")->setText("night bird");
    QTest::mouseDClick(window, Qt::LeftButton, {}, At(Btn("EnterNewOK")));
    EXPECT_EQ(dict.TermList.CountTerms(), 3);
    EXPECT_TRUE(Btn("EnterNewOK")->isHidden()) << "idle, no new entry started";
    EXPECT_EQ(Panel0(), "Okay. Whadd'ye want to do next?");
}

// Each control has the name a screen reader says: its label, its caption or its hint.
TEST_F(WindowUseTest, EveryControlOfEveryWindowHasAnAccessibleName)
{
    for (const auto &window : AllWindows(session)) {
        for (QWidget *control : window->findChildren<QWidget *>()) {
            // Qt's own helpers (the menu bar's overflow button, a combo box's pop-up) are not
            // the program's controls.
            if (control->objectName().startsWith("qt_") || control->window() != window.get())
                continue;
            const bool isControl = qobject_cast<QAbstractButton *>(control)
                || (control->focusPolicy() != Qt::NoFocus
                    && !qobject_cast<QAbstractItemView *>(control->parentWidget()));
            if (!isControl)
                continue;
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
            ASSERT_NE(face, nullptr);
            EXPECT_FALSE(face->text(QAccessible::Name).trimmed().isEmpty())
                << window->objectName().toStdString() << "." << control->objectName().toStdString()
                << " (" << control->metaObject()->className() << ")";
        }
    }
}
