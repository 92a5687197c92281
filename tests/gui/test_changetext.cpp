// The change-text dialog: caption and starting text, the tidied result, Enter, Cancel, the
// length limit, and that only its buttons and Enter end it.
#include "dialogs/ChangessUnit.h"
#include "core/Session.h"
#include "tests/support/DialogDriver.h"
#include "dialogs/EditFields.h"
#include "tests/support/MainWindowHarness.h"
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace harness;

namespace {

// The dialog works on the fixture's own entry, not on a copy: LongerStoredTextIsShownWhole changes
// entry.Term and expects the next FormActivate to show the new text. The entry therefore has to
// outlive the dialog.
class ChangeTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCodePage(1252);
        entry = TypedEntry("cat", "a small animal", "", "", session.Dictionary.Properties.Encoding);
        dialog = std::make_unique<TChangesss>(messages, session.Dictionary);
        dialog->SetEntry(entry);
        // Tests that don't call SetChangingWord themselves edit the term "cat"; with false the
        // dialog would start from the meaning.
        dialog->SetChangingWord(true);
    }
    void TearDown() override
    {
        // Destroyed by hand so that the dialog goes while the code page chosen in SetUp is still
        // in force; as a member it would outlive ResetCodePage.
        dialog.reset();
        ResetCodePage();
    }
    // Looked up by object name. findChild returns null for an unknown name and the tests use the
    // result unchecked, so renaming a control in the dialog crashes them instead of failing an
    // expectation.
    QLineEdit *Edit1() const { return dialog->findChild<QLineEdit *>("Edit1"); }
    QPushButton *Btn(const char *name) const { return dialog->findChild<QPushButton *>(name); }

    // Shows the dialog modally; `act` runs once it is up.
    int Run(std::function<void(TChangesss *)> act)
    {
        // Has to be armed before exec(), which blocks until the dialog ends. For the same reason
        // `act` must end the dialog itself, or Run never returns.
        auto answered = AnswerNextDialog<TChangesss>(std::move(act));
        const int result = dialog->exec();
        EXPECT_TRUE(*answered);
        return result;
    }

    TScriptedMessages messages;
    TSession session;
    TTermEntry entry;
    std::unique_ptr<TChangesss> dialog;
};

TEST_F(ChangeTextTest, FormHasItsControls)
{
    EXPECT_EQ(dialog->size(), QSize(396, 113));
    // Equal minimum and maximum sizes are what make the dialog impossible to resize.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_EQ(Edit1()->geometry(), QRect(40, 24, 319, 21));
    EXPECT_EQ(Btn("Button1")->geometry(), QRect(88, 72, 75, 25));
    EXPECT_EQ(Btn("Button2")->geometry(), QRect(200, 72, 75, 25));
    EXPECT_EQ(Btn("Button1")->text().toStdString(), "Done");
    EXPECT_EQ(Btn("Button2")->text().toStdString(), "Cancel");
    // The focus chain is the Tab order. Direct neighbours are compared, so a focus widget inserted
    // between these three fails here.
    EXPECT_EQ(Edit1()->nextInFocusChain(), Btn("Button1"));
    EXPECT_EQ(Btn("Button1")->nextInFocusChain(), Btn("Button2"));
    const Qt::WindowFlags flags = dialog->windowFlags();
    // CustomizeWindowHint switches off Qt's default title bar buttons; without it, leaving out the
    // hints below would not be enough to remove them.
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags
        & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint
            | Qt::WindowMinMaxButtonsHint));
}

TEST_F(ChangeTextTest, CaptionAndStartingTextFollowTheCommand)
{
    // Both passes use one dialog, so the second also proves that showing it again replaces the
    // caption and text of the first.
    for (bool word : { true, false }) {
        SCOPED_TRACE(word ? "word" : "meaning");
        dialog->SetChangingWord(word);
        std::string caption, text;
        bool focused = false;
        // Read inside the callback, while the dialog is up. focusWidget() gives the focus within
        // this window, so the check doesn't depend on the desktop making the window active.
        const int result = Run([&](TChangesss *d) {
            caption = d->windowTitle().toStdString();
            text = d->findChild<QLineEdit *>("Edit1")->text().toStdString();
            focused = d->focusWidget() == d->findChild<QLineEdit *>("Edit1");
            d->findChild<QPushButton *>("Button2")->click();
        });
        EXPECT_EQ(caption, word ? "Choose new word" : "Choose new meaning");
        EXPECT_EQ(text, word ? "cat" : "a small animal");
        EXPECT_TRUE(focused);
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_TRUE(dialog->ChangedText().Empty());
    }
}

TEST_F(ChangeTextTest, DoneRemovesTrailingBlanksOnly)
{
    // Just spaces at the end go. Leading spaces and a trailing tab stay, and four spaces become an
    // empty text that Done still accepts.
    const struct {
        const char *typed, *result;
    } cases[] = {
        { "cat", "cat" },
        { "dog   ", "dog" },
        { "  dog", "  dog" },
        { " a b  ", " a b" },
        { "", "" },
        { "    ", "" },
        { "tab\t", "tab\t" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("'") + c.typed + "'");
        // FormActivate loads the entry's text into Edit1, so it has to come before setText or it
        // would overwrite the typed case. The dialog isn't run with exec() here, which is why the
        // outcome is read from result().
        dialog->FormActivate();
        Edit1()->setText(c.typed);
        Btn("Button1")->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(Utf8(dialog->ChangedText(), session.Dictionary.Properties.Encoding), c.result);
    }
}

TEST_F(ChangeTextTest, EnterActsAsDoneAndCancelReturnsNothing)
{
    int result = Run([](TChangesss *d) {
        auto *edit = d->findChild<QLineEdit *>("Edit1");
        // Edit1 starts out with "cat"; emptying it makes the result depend on the typed keys
        // alone.
        edit->clear();
        QTest::keyClicks(edit, "dog  ");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(Utf8(dialog->ChangedText(), session.Dictionary.Properties.Encoding), "dog");

    // The same dialog still holds "dog" from the run above, so the empty result below also shows
    // that Cancel doesn't hand back an earlier answer.
    result = Run([](TChangesss *d) {
        QTest::keyClicks(d->findChild<QLineEdit *>("Edit1"), "wolf");
        d->findChild<QPushButton *>("Button2")->click();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(dialog->ChangedText().Empty());
}

TEST_F(ChangeTextTest, OnlyItsButtonsAndEnterEndIt)
{
    bool afterEscape = false, afterClose = false;
    // Escape and close() would each normally end a QDialog. Visibility is noted after each one,
    // and Done then ends the run. The unchanged "cat" shows that neither of them touched the text.
    const int result = Run([&](TChangesss *d) {
        QTest::keyClick(d->findChild<QLineEdit *>("Edit1"), Qt::Key_Escape);
        afterEscape = d->isVisible();
        d->close();
        afterClose = d->isVisible();
        d->findChild<QPushButton *>("Button1")->click();
    });
    EXPECT_TRUE(afterEscape);
    EXPECT_TRUE(afterClose);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(Utf8(dialog->ChangedText(), session.Dictionary.Properties.Encoding), "cat");
}

TEST_F(ChangeTextTest, TypingStopsAt250Characters)
{
    dialog->FormActivate();
    Edit1()->clear();
    // Keys beyond the limit are dropped one by one: of 300 typed, the first 250 stay.
    QTest::keyClicks(Edit1(), QString(300, 'x'));
    EXPECT_EQ(Edit1()->text().size(), 250);
    Btn("Button1")->click();
    EXPECT_EQ(dialog->ChangedText().Length, 250);
}

TEST_F(ChangeTextTest, LongerStoredTextIsShownWhole)
{
    // At 255 characters the stored text is longer than the 250 that can be typed, so a fixed limit
    // would cut it on loading.
    entry.Term = TShortString(std::string(255, 'y'));
    dialog->FormActivate();
    EXPECT_EQ(Edit1()->text().size(), 255);
    // Typing never makes it longer, not even after a character has gone.
    QTest::keyClick(Edit1(), Qt::Key_Z);
    EXPECT_EQ(Edit1()->text().size(), 255);
    QTest::keyClick(Edit1(), Qt::Key_Backspace);
    QTest::keyClick(Edit1(), Qt::Key_Z);
    // The limit shrinks with the overlong text: Backspace leaves 254, and the next key is refused
    // instead of filling the text up to 255 again.
    EXPECT_EQ(Edit1()->text().size(), 254);
    // Reloads the stored text after the Backspace, so Done has all 255 characters to return.
    dialog->FormActivate();
    Btn("Button1")->click();
    EXPECT_EQ(dialog->ChangedText().Length, 255);

    // A shorter text brings the typing limit back.
    entry.Term = TShortString(std::string("cat"));
    dialog->FormActivate();
    QTest::keyClicks(Edit1(), QString(300, 'x'));
    EXPECT_EQ(Edit1()->text().size(), 250);
}

TEST_F(ChangeTextTest, TextTheCodePageCannotHoldKeepsTheDialogOpen)
{
    bool stayedOpen = false;
    std::string text;
    const int result = Run([&](TChangesss *d) {
        // Code page 1252 has no such character. Done must then report it once, stay open and keep
        // the text for correction, so Cancel is needed to end the run.
        d->findChild<QLineEdit *>("Edit1")->setText("猫");
        d->findChild<QPushButton *>("Button1")->click();
        stayedOpen = d->isVisible();
        text = d->findChild<QLineEdit *>("Edit1")->text().toStdString();
        d->findChild<QPushButton *>("Button2")->click();
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(text, "猫");
    EXPECT_EQ(result, QDialog::Rejected);
    // An ASSERT, because the next line indexes the first message and must not run on an empty
    // list.
    ASSERT_EQ(messages.MessagesShown().size(), 1u);
    EXPECT_EQ(messages.MessagesShown()[0].back(), '.');
    EXPECT_TRUE(dialog->ChangedText().Empty());
}

} // namespace
