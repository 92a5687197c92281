// Dictionaries in UTF-8: switching from the code page when typed text needs it, entry, the test,
// the editor's order and the properties dialog.
#include "core/DictProperties.h"
#include "core/Errors.h"
#include "dialogs/ChangessUnit.h"
#include "dialogs/EditFields.h"
#include "dialogs/Properties.h"
#include "media/Speech.h"
#include "tests/support/CaptionCheck.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/MainWindowHarness.h"
#include <QComboBox>
#include <QCoreApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <unicode/uloc.h>

using namespace harness;

namespace {

// Checks dictionaries whose text no longer fits their code page. Most tests fill the dictionary
// directly or by typing into the window's controls, let an action switch it to UTF-8 or change its
// language, and then compare the stored bytes, the editor's list and the properties file in the
// folder. The switch converts what is already stored, so terms entered before it are looked up
// afterwards by their UTF-8 bytes. Where an action asks first, the answer has to be queued before
// it.
class UnicodeDictTest : public MainWindowTest {
protected:
    // Goes through the window as a user would, so a text outside the code page raises the question
    // about UTF-8; a test that expects it queues the answer before calling this.
    void Enter(const std::string &term, const std::string &meaning)
    {
        Btn("NewBut")->click();
        Edit("WordEdit")->setText(QString::fromStdString(term));
        Edit("MeanEdit")->setText(QString::fromStdString(meaning));
        Btn("EnterNewOK")->click();
    }
    // Decodes by the dictionary's present encoding, so the result compares alike before and after
    // a switch. The sort is by bytes, which puts Latin first, then Greek, Cyrillic and Japanese.
    std::vector<std::string> Terms()
    {
        std::vector<std::string> terms;
        dict.TermList.ForEachTerm([&](const TTermEntry &e, std::int32_t) {
            terms.push_back(Utf8(e.Term, dict.Properties.Encoding));
        });
        std::sort(terms.begin(), terms.end());
        return terms;
    }
    // The switch comes before the copy: properties copied earlier would still hold the old
    // encoding and would store it again along with the language.
    void UseUtf8(const std::string &language)
    {
        SwitchOpenDictionaryToUtf8(dict);
        TDictProperties p = dict.Properties;
        p.Language = language;
        SetDictProperties(dict, p);
    }
    // Builds a new form on each call, so nothing an earlier form had sorted can be reused.
    std::vector<std::string> EditorItems()
    {
        TEditFieldsForm form(session);
        form.FormActivate();
        std::vector<std::string> items;
        for (int i = 0; i < form.ListCount(); ++i)
            items.push_back(form.ListItem(i).toStdString());
        return items;
    }
};

} // namespace

TEST_F(UnicodeDictTest, EntryOffersUtf8AndThenTakesEveryScript)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "café", "coffee"), 1);
    SaveDataFile(dict);
    // Just one Yes is queued, for the first Cyrillic term; the Greek and Japanese ones after it
    // must need no question.
    messages.QueueConfirm(true);
    Enter("привет", "hello");
    ASSERT_EQ(messages.ConfirmsShown().size(), 1u);
    EXPECT_EQ(dict.Properties.Encoding, TTextEncoding::Utf8);
    // Read from the folder, since the encoding has to be on disk as soon as the text is converted.
    EXPECT_EQ(ReadDictProperties(Folder()).Encoding, TTextEncoding::Utf8);
    Enter("καλημέρα", "good morning");
    Enter("日本語", "Japanese");
    EXPECT_EQ(messages.ConfirmsShown().size(), 1u) << "asked once only";
    EXPECT_TRUE(messages.MessagesShown().empty());
    const std::vector<std::string> all = { "café", "καλημέρα", "привет", "日本語" };
    EXPECT_EQ(Terms(), all);

    // Saved and read back as any dictionary: the properties come with it.
    dict.TermList.FreeAllTerms();
    // Cleared in memory too, so that UTF-8 can only come back through loading the file.
    ResetDictProperties(dict);
    LoadDataFile(dict);
    EXPECT_EQ(dict.Properties.Encoding, TTextEncoding::Utf8);
    EXPECT_EQ(Terms(), all);
    // Four records of 1028 bytes each: the record size is the same in UTF-8 as before.
    EXPECT_EQ(std::filesystem::file_size(InFolder("DicT.Dat")), 4u * 1028u);
}

TEST_F(UnicodeDictTest, MeaningThatSwitchesTakesTheTermAgainInUtf8)
{
    // The term fits the code page and only the meaning does not, so the switch comes in the middle
    // of one entry. A term kept as code page bytes, 3 for "été" instead of 5, would not be found
    // below.
    messages.QueueConfirm(true);
    Enter("été", "лето");
    TTermEntry stored;
    dict.TermList.FindTerm(TShortString("été"), stored); // UTF-8 bytes now
    EXPECT_EQ(stored.Meaning.Str(), "лето");
}

TEST_F(UnicodeDictTest, EntryCutsALongTextOnACharacterBoundary)
{
    UseUtf8("ja");
    // 100 characters of 3 bytes make 300, more than the 255 a short string holds; 85 of them fill
    // it exactly.
    std::string term;
    for (int i = 0; i < 100; ++i)
        term += "語"; // three bytes each
    Enter(term, "long");
    ASSERT_EQ(dict.TermList.CountTerms(), 1);
    TTermEntry e;
    dict.TermList.GetTermAt(1, e);
    EXPECT_EQ(e.Term.Length, 255); // 85 whole characters
    EXPECT_EQ(e.Term.Str(), term.substr(0, 255));

    // Two bytes in front shift every boundary: 2 + 84 * 3 = 254, and the one byte left cannot hold
    // another character, so it stays unused.
    Enter("ab" + term, "longer");
    dict.TermList.GetTermAt(1, e); // "long" < "longer"
    dict.TermList.GetTermAt(2, e);
    EXPECT_EQ(e.Term.Length, 254) << "the 85th character would not fit whole";
    EXPECT_EQ(Utf8(e.Term, dict.Properties.Encoding), "ab" + term.substr(0, 252));
}

TEST_F(UnicodeDictTest, TestIgnoresCaseBySimpleCaseFolding)
{
    // Folding maps one character to one, so "ẞ" meets "ß" but "ß" never becomes "ss". The two
    // Greek words also show that the final sigma equals the ordinary one.
    UseUtf8("ru");
    struct TCase {
        const char *term, *answer;
        bool right;
    };
    const TCase cases[] = {
        { "привет", "ПРИВЕТ", true },
        { "ΣΟΦΟΣ", "σοφος", true },
        { "STRAẞE", "straße", true },
        { "Straße", "STRASSE", false }, // a spelling, not a case: only ignoring accents allows it
        { "日本語", "日本語", true },
        { "привет", "превет", false },
    };
    // With two guesses a wrong answer does not end the test, so the loop can meet it either
    // finished or still open.
    session.Options.NumberOfGuesses = 2;
    session.Options.CaseSensitive = false;
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.term) + " / " + c.answer);
        // A single term leaves the test no choice of what to ask, so the answer typed belongs to
        // the term of this case.
        dict.TermList.FreeAllTerms();
        dict.TermList.InsertTerm(TypedEntry(dict, c.term, "the word"), 1);
        Btn("DictBut")->click();
        Edit("MeaningDictEdit")->setText(QString::fromStdString(c.answer));
        Btn("DictOK")->click();
        EXPECT_EQ(w->TestState().RightCount, c.right ? 1 : 0);
        // A right answer may bring a message, as it ends the test; a wrong one must bring none.
        EXPECT_TRUE(messages.MessagesShown().empty() || c.right);
        // Still open only after a wrong answer; it has to be closed before the next round can
        // replace the term and start again.
        if (!Btn("DictOK")->isHidden())
            Btn("DictCancel")->click();
        messages.Clear();
    }
}

TEST_F(UnicodeDictTest, EditorSortsByTheDictionarysLanguage)
{
    // Swedish puts "ö" after "z"; German files it with "o".
    UseUtf8("sv");
    dict.TermList.InsertTerm(TypedEntry(dict, "öl", "beer"), 1);
    dict.TermList.InsertTerm(TypedEntry(dict, "zebra", "zebra"), 2);
    dict.TermList.InsertTerm(TypedEntry(dict, "ost", "cheese"), 3);
    EXPECT_EQ(EditorItems(), (std::vector<std::string> { "ost", "zebra", "öl" }));
    TDictProperties p = dict.Properties;
    p.Language = "de";
    SetDictProperties(dict, p);
    // In German "ö" counts as "o", so the second letters decide: "öl" comes before "ost" because l
    // precedes s.
    EXPECT_EQ(EditorItems(), (std::vector<std::string> { "öl", "ost", "zebra" }));
    // Russian, Greek and Japanese terms keep the order of their scripts.
    dict.TermList.FreeAllTerms();
    dict.TermList.InsertTerm(TypedEntry(dict, "яблоко", "apple"), 1);
    dict.TermList.InsertTerm(TypedEntry(dict, "арбуз", "watermelon"), 2);
    dict.TermList.InsertTerm(TypedEntry(dict, "ωμέγα", "omega"), 3);
    dict.TermList.InsertTerm(TypedEntry(dict, "άλφα", "alpha"), 4);
    dict.TermList.InsertTerm(TypedEntry(dict, "すし", "sushi"), 5);
    dict.TermList.InsertTerm(TypedEntry(dict, "あめ", "rain"), 6);
    const std::vector<std::string> items = EditorItems();
    // Gives a term's place in the list. Only terms of the same script are compared, so the order
    // of the scripts among themselves is left open.
    auto at = [&items](const char *t) {
        return std::find(items.begin(), items.end(), t) - items.begin();
    };
    EXPECT_LT(at("арбуз"), at("яблоко"));
    EXPECT_LT(at("άλφα"), at("ωμέγα"));
    EXPECT_LT(at("あめ"), at("すし"));
}

// The same editor opened again after the language changed, with no term changed.
TEST_F(UnicodeDictTest, EditorOpenedAgainSortsByTheLanguageItHasNow)
{
    UseUtf8("sv");
    dict.TermList.InsertTerm(TypedEntry(dict, "öl", "beer"), 1);
    dict.TermList.InsertTerm(TypedEntry(dict, "zebra", "zebra"), 2);
    dict.TermList.InsertTerm(TypedEntry(dict, "ost", "cheese"), 3);
    // One form is kept for the whole test, unlike in EditorItems, because the point is what it
    // does with a list it has already sorted.
    TEditFieldsForm form(session);
    auto items = [&form] {
        form.FormActivate();
        std::vector<std::string> out;
        for (int i = 0; i < form.ListCount(); ++i)
            out.push_back(form.ListItem(i).toStdString());
        return out;
    };
    EXPECT_EQ(items(), (std::vector<std::string> { "ost", "zebra", "öl" }));
    TDictProperties p = dict.Properties;
    p.Language = "de";
    SetDictProperties(dict, p);
    EXPECT_EQ(items(), (std::vector<std::string> { "öl", "ost", "zebra" }));
    // Going back to Swedish shows that the order follows every change of language, not just the
    // first.
    p.Language = "sv";
    SetDictProperties(dict, p);
    EXPECT_EQ(items(), (std::vector<std::string> { "ost", "zebra", "öl" }));
}

TEST_F(UnicodeDictTest, ChangeTextInTheEditorOffersUtf8Too)
{
    dict.TermList.InsertTerm(TypedEntry(dict, "cat", "animal"), 1);
    TEditFieldsForm form(session);
    form.FormActivate();
    messages.QueueConfirm(true);
    // Set up before Button7 is clicked, since that click returns only when the dialog has been
    // answered.
    auto answered = AnswerNextDialog<TChangesss>([](TChangesss *d) {
        d->findChild<QLineEdit *>("Edit1")->setText("кошка");
        d->findChild<QPushButton *>("Button1")->click();
    });
    form.findChild<QPushButton *>("Button7")->click();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(dict.Properties.Encoding, TTextEncoding::Utf8);
    // The entry is changed in place, not added beside the old one, and its meaning comes through
    // the conversion intact.
    EXPECT_EQ(form.ListCount(), 1);
    EXPECT_EQ(form.ListItem(0).toStdString(), "кошка");
    TTermEntry e;
    dict.TermList.GetTermAt(1, e);
    EXPECT_EQ(e.Term.Str(), "кошка");
    EXPECT_EQ(e.Meaning.Str(), "animal");
}

TEST_F(UnicodeDictTest, PropertiesDialogShowsAndStoresTheValues)
{
    // "été" is stored in the code page, so the last check can show that the dialog's button
    // converts the terms and not only the label.
    dict.TermList.InsertTerm(TypedEntry(dict, "été", "summer"), 1);
    SaveDataFile(dict);
    TPropertiesDialog form(messages, dict, w);
    form.show();
    ExpectCaptionsFit(&form);
    EXPECT_EQ(form.EncodingLabel()->text().toStdString(), "Code page Windows-1252");
    EXPECT_TRUE(form.Utf8Button()->isEnabled());
    EXPECT_GT(form.LanguageBox()->count(), 10) << "the synthesiser's languages are offered";

    // The underscore is the form of a locale name; a tag takes a hyphen. The refusal must come
    // before anything is stored, so no properties file may appear.
    form.LanguageBox()->setEditText("en_US");
    form.findChild<QPushButton *>("OkButton")->click();
    ASSERT_EQ(messages.MessagesShown().size(), 1u);
    EXPECT_EQ(
        messages.MessagesShown()[0], "\"en_US\" is no language tag (such as es, ru or pt-BR).");
    EXPECT_FALSE(HasDictProperties(Folder()));

    messages.QueueConfirm(true);
    // The switch happens at the click, after the queued Yes, and not at OK. It cannot be undone
    // from here, so the button is then disabled.
    form.Utf8Button()->click();
    EXPECT_EQ(form.EncodingLabel()->text().toStdString(), "UTF-8");
    EXPECT_FALSE(form.Utf8Button()->isEnabled());
    form.LanguageBox()->setEditText("fr");
    form.VoiceBox()->setEditText("fr+f2");
    form.findChild<QPushButton *>("OkButton")->click();
    // Read from the folder, to see what OK really wrote.
    const TDictProperties read = ReadDictProperties(Folder());
    EXPECT_EQ(read.Language, "fr");
    EXPECT_EQ(read.Voice, "fr+f2");
    EXPECT_EQ(read.Encoding, TTextEncoding::Utf8);
    TTermEntry e;
    dict.TermList.GetTermAt(1, e);
    EXPECT_EQ(e.Term.Str(), "été");
}

// The languages are listed by name in the desktop's language, with their tags; the voices follow
// the language chosen, and text that names no known language is refused.
TEST_F(UnicodeDictTest, PropertiesListLanguagesByNameAndRefuseUnknownText)
{
    // Copied so that the default locale, which the whole process shares, can be put back on the
    // last line.
    const std::string desktop = uloc_getDefault();
    UErrorCode status = U_ZERO_ERROR;
    struct TCase {
        const char *locale, *german, *russian;
    };
    for (const TCase &c : { TCase { "en_US", "German \u2014 de", "Russian \u2014 ru" },
             TCase { "ru_RU", "Немецкий \u2014 de", "Русский \u2014 ru" } }) {
        SCOPED_TRACE(c.locale);
        uloc_setDefault(c.locale, &status);
        // Built after the locale is set, as the names in its list are made from it; a new dialog
        // is needed for each locale.
        TPropertiesDialog form(messages, dict, w);
        QComboBox *language = form.LanguageBox();
        const int german = language->findText(QString::fromUtf8(c.german));
        // A text that is not found gives -1, and the first place of the list does not count as a
        // language either.
        ASSERT_GT(german, 0);
        EXPECT_EQ(language->itemData(german).toString(), "de");
        EXPECT_GT(language->findText(QString::fromUtf8(c.russian)), 0);
        // Choosing an entry by index must also refill the voices, which the lines below look for.
        language->setCurrentIndex(german);
        const QString voice = QString::fromStdString(SpeechVoices("de").front());
        EXPECT_GT(form.VoiceBox()->findText(voice), 0) << "the voices follow the language";
    }
    // The remaining checks compare names and typed text in English, whatever the desktop's own
    // language is.
    uloc_setDefault("en_US", &status);

    TPropertiesDialog form(messages, dict, w);
    struct TTyped {
        const char *text, *message;
    };
    // Two kinds of refusal: "Germanish" and "German2" do not have the shape of a tag, the first
    // being longer than 8 letters and the second having a digit in its language part, while "qqq"
    // is well formed but names nothing known, and so gets the other message.
    for (const TTyped &t :
        { TTyped { "Germanish", "\"Germanish\" is no language tag (such as es, ru or pt-BR)." },
            TTyped { "German2", "\"German2\" is no language tag (such as es, ru or pt-BR)." },
            TTyped { "qqq",
                "\"qqq\" is no language known here: choose one from the list, or type a tag "
                "such as es, ru or pt-BR." } }) {
        messages.Clear();
        // The same dialog takes all three texts in turn, so a refusal must leave it usable and
        // store nothing, on disk or in memory.
        form.LanguageBox()->setEditText(t.text);
        form.findChild<QPushButton *>("OkButton")->click();
        EXPECT_EQ(messages.MessagesShown(), std::vector<std::string> { t.message });
        EXPECT_FALSE(HasDictProperties(Folder()));
        EXPECT_TRUE(dict.Properties.Language.empty());
    }
    messages.Clear();
    form.LanguageBox()->setEditText("german"); // a name of the list, typed
    form.findChild<QPushButton *>("OkButton")->click();
    EXPECT_TRUE(messages.MessagesShown().empty());
    EXPECT_EQ(dict.Properties.Language, "de");
    EXPECT_EQ(ReadDictProperties(Folder()).Language, "de");

    // A second dialog has to find the stored tag "de" and show it as the full entry of the list.
    TPropertiesDialog again(messages, dict, w);
    EXPECT_EQ(again.LanguageBox()->currentText(), QString::fromUtf8("German \u2014 de"));
    // The meanings' language: the desktop's until one is chosen.
    EXPECT_TRUE(again.MeaningLanguageBox()->currentText().isEmpty());
    // The desktop's language is shown only as a placeholder. It is not stored, so the property
    // stays empty until the user chooses.
    EXPECT_EQ(again.MeaningLanguageBox()->lineEdit()->placeholderText(),
        QString::fromUtf8("English \u2014 en"));
    EXPECT_TRUE(dict.Properties.MeaningLanguage.empty());
    again.MeaningLanguageBox()->setEditText("Elvish");
    messages.Clear();
    again.findChild<QPushButton *>("OkButton")->click();
    EXPECT_EQ(messages.MessagesShown().size(), 1u);
    // Choosing from the list replaces the refused text, and the OK after it stores the meanings'
    // language without touching the terms' language.
    again.MeaningLanguageBox()->setCurrentIndex(
        again.MeaningLanguageBox()->findText(QString::fromUtf8("Russian \u2014 ru")));
    again.findChild<QPushButton *>("OkButton")->click();
    EXPECT_EQ(ReadDictProperties(Folder()).MeaningLanguage, "ru");
    EXPECT_EQ(ReadDictProperties(Folder()).Language, "de");
    uloc_setDefault(desktop.c_str(), &status);
}

// Shown as the program shows it: in the middle of the screen, every control inside the dialog.
TEST_F(UnicodeDictTest, PropertiesDialogIsCentredAndHoldsItsControls)
{
    // The code page comes first because the second round switches the dictionary to UTF-8, which
    // changes what the dialog shows.
    for (bool utf8 : { false, true }) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "code page");
        if (utf8)
            UseUtf8("ru");
        TPropertiesDialog form(messages, dict, w);
        form.show();
        // Lets the window be laid out and placed before it is measured.
        QCoreApplication::processEvents();
        const QPoint middle = form.screen()->availableGeometry().center();
        const QRect frame = form.frameGeometry();
        // One pixel is allowed for rounding to whole pixels: a frame 400 wide starting at 100 has
        // its centre at 299, not 300.
        EXPECT_LE(std::abs(frame.center().x() - middle.x()), 1) << frame.x() << "," << frame.y();
        EXPECT_LE(std::abs(frame.center().y() - middle.y()), 1) << frame.x() << "," << frame.y();
        for (QWidget *child : form.findChildren<QWidget *>()) {
            // Only direct children are measured, as a geometry is relative to the widget's own
            // parent and would mean nothing against the dialog's rectangle for deeper ones.
            if (!child->isVisible() || child->parentWidget() != &form)
                continue;
            SCOPED_TRACE(child->objectName().toStdString());
            EXPECT_TRUE(form.rect().contains(child->geometry())) << child->geometry().right();
            EXPECT_GE(child->width(), child->minimumSizeHint().width());
        }
    }
}

TEST_F(UnicodeDictTest, PropertiesIsAnIdleCommandBesideOptions)
{
    const QList<QAction *> items = Find<QMenu>("Dict1")->actions();
    // The lines below index up to 3, so a shorter menu has to stop the test here.
    ASSERT_GE(items.size(), 4);
    EXPECT_EQ(items[0]->objectName(), "Edit1");
    EXPECT_EQ(items[1]->objectName(), "Options1");
    EXPECT_EQ(items[2]->objectName(), "PropertiesAction");
    EXPECT_EQ(items[2]->text(), "&Properties...");
    EXPECT_EQ(items[3]->objectName(), "SpeakMissingAction");
    // Both commands must follow the window's mode together: off during entry and during a test, on
    // again as soon as each ends.
    const auto expectIdle = [this](bool enabled) {
        EXPECT_EQ(Act("PropertiesAction")->isEnabled(), enabled);
        EXPECT_EQ(Act("SpeakMissingAction")->isEnabled(), enabled);
    };
    w->ToggleEntryMode();
    expectIdle(false);
    w->ToggleEntryMode();
    expectIdle(true);
    w->ToggleTestMode();
    expectIdle(false);
    w->ToggleTestMode();
    expectIdle(true);
    // Without a name no dictionary counts as open. The command stays enabled, since a disabled
    // action would ignore the trigger, and answers with a message instead of the dialog.
    dict.DictName.clear();
    Act("PropertiesAction")->trigger();
    EXPECT_EQ(messages.MessagesShown(),
        std::vector<std::string> { "No dictionary! Use File|New or File|Load to use one!" });
}
