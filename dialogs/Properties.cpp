/*
 * Builds and runs a dialog that edits a dictionary's term language, voice and meaning language,
 * and can convert its text to UTF-8. The language boxes show captions with the tag as item data,
 * and TypedIn turns whatever text stands in a box back into a tag. A change of the language text
 * refills the voice list through LanguageChange. OK resolves both languages before it stores
 * anything, whereas the encoding button converts at once, so Cancel does not take that back.
 */
#include "dialogs/Properties.h"
#include "core/Dictionary.h"
#include "core/DictProperties.h"
#include "core/Errors.h"
#include "core/Messages.h"
#include "core/TextCodec.h"
#include "dialogs/ControlRules.h"
#include "media/CentreOnScreen.h"
#include "media/Speech.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>
#include <string>
#include <vector>

namespace {

QString Text(const std::string &s) { return QString::fromStdString(s); }

std::string Trimmed(const QComboBox *box) { return box->currentText().trimmed().toStdString(); }

} // namespace

TPropertiesDialog::TPropertiesDialog(IMessages &messages, TDictionary &dictionary, QWidget *parent)
    : QDialog(parent)
    , messages_(messages)
    , dictionary_(dictionary)
{
    setObjectName("PropertiesDialog");
    setWindowTitle("Dictionary Properties");
    const TDictProperties &properties = dictionary_.Properties;

    std::vector<TSpeechLanguage> choices;
    try {
        choices = SpeechLanguageChoices();
    } catch (const TAppError &) {
        // Without the synthesiser the language is still typed by hand.
    }
    // Item 0 is the blank choice, which is why the searches in TypedIn and PresetLanguage start at
    // 1. After a synthesiser error `choices` is empty and the box offers that blank alone.
    const auto languageBox = [this, &choices](const char *name, const std::string &tag) {
        auto *box = new QComboBox(this);
        box->setObjectName(name);
        box->setEditable(true);
        // With the default policy, Enter would add the typed text as an item without a tag;
        // TypedIn would then match it and return "" as if no language were chosen.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItem(QString());
        for (const TSpeechLanguage &choice : choices)
            box->addItem(Text(choice.Caption), Text(choice.Tag));
        box->setEditText(tag.empty() ? QString() : Text(LanguageCaption(tag)));
        return box;
    };
    language_ = languageBox("LanguageBox", properties.Language);
    language_->setToolTip("Choose the language of the terms, or type its tag (es, ru, pt-BR)");
    meaningLanguage_ = languageBox("MeaningLanguageBox", properties.MeaningLanguage);
    meaningLanguage_->setToolTip("The language of the meanings, for lists made for other "
                                 "programs; empty for the desktop's");
    meaningLanguage_->lineEdit()->setPlaceholderText(
        Text(LanguageCaption(MeaningLanguageOf(TDictProperties {}))));

    voice_ = new QComboBox(this);
    voice_->setObjectName("VoiceBox");
    voice_->setEditable(true);

    encoding_ = new QLabel(this);
    encoding_->setObjectName("EncodingLabel");
    utf8_ = new QPushButton("Switch to UTF-8", this);
    utf8_->setObjectName("Utf8Button");
    utf8_->setAutoDefault(false);

    auto *encodingRow = new QHBoxLayout;
    encodingRow->addWidget(encoding_, 1);
    encodingRow->addWidget(utf8_);
    auto *form = new QFormLayout;
    form->addRow("Language:", language_);
    form->addRow("Voice:", voice_);
    form->addRow("Meaning language:", meaningLanguage_);
    form->addRow("Text encoding:", encodingRow);

    auto *ok = new QPushButton("OK", this);
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    auto *cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("CancelButton");
    cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    // Tab goes down the rows as they are shown.
    setTabOrder(language_, voice_);
    setTabOrder(voice_, meaningLanguage_);
    setTabOrder(meaningLanguage_, utf8_);
    auto *all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttons);
    ShowLabelsAsPlainText(this);
    // An editable box's own line edit is what a screen reader meets: it says the row's name.
    language_->lineEdit()->setAccessibleName("Language");
    voice_->lineEdit()->setAccessibleName("Voice");
    meaningLanguage_->lineEdit()->setAccessibleName("Meaning language");

    LanguageChange();
    voice_->setEditText(Text(properties.Voice));
    ShowEncoding();

    connect(ok, &QPushButton::clicked, this,
        Guarded(messages_, this, &TPropertiesDialog::OkButtonClick));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(utf8_, &QPushButton::clicked, this,
        Guarded(messages_, this, &TPropertiesDialog::Utf8ButtonClick));
    // Connected after the boxes are filled: the setEditText calls above would otherwise reach
    // LanguageChange while voice_ is still null.
    connect(language_, &QComboBox::currentTextChanged, this,
        Guarded(messages_, this, &TPropertiesDialog::LanguageChange));
}

void TPropertiesDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Its size comes from the layout, known only now: centre it at that size.
    CentreOnScreen(*this);
}

std::optional<std::string> TPropertiesDialog::TypedLanguage() const { return TypedIn(language_); }

// Tries an exact caption first, then the name part of a caption, then the tag after a dash or a
// bare tag. A blank box gives "", which OkButtonClick stores; text that fits none of these gives
// an empty optional, which it refuses.
std::optional<std::string> TPropertiesDialog::TypedIn(const QComboBox *box)
{
    const QString text = box->currentText().trimmed();
    if (text.isEmpty())
        return std::string();
    for (int i = 1; i < box->count(); ++i)
        if (box->itemText(i) == text)
            return box->itemData(i).toString().toStdString();
    // A name of the list typed by hand, in any case ("german").
    for (int i = 1; i < box->count(); ++i) {
        const QString caption = box->itemText(i);
        // The last dash divides name from tag, so a name may hold a dash itself. A caption without
        // one gives -1 and is passed over.
        const qsizetype dash = caption.lastIndexOf(QString::fromUtf8(" \u2014 "));
        if (dash > 0 && caption.left(dash).compare(text, Qt::CaseInsensitive) == 0)
            return box->itemData(i).toString().toStdString();
    }
    // "Name — tag" of a language the list lacks, or a tag alone.
    std::string tag = text.toStdString();
    // The search now runs on UTF-8 bytes, where the dash takes three and the whole separator five:
    // in "Basque — eu" it starts at 6, so the tag is cut from 11.
    const std::size_t dash = tag.rfind(" \u2014 ");
    if (dash != std::string::npos)
        tag = tag.substr(dash + std::char_traits<char>::length(" \u2014 "));
    if (IsLanguageTag(tag) && !LanguageName(tag).empty())
        return tag;
    return std::nullopt;
}

// Searches the whole list for the full tag before it settles for the primary part, so a regional
// entry wins over the plain language. Without a match the box keeps its text; with one, the new
// text also refills the voices through LanguageChange.
void TPropertiesDialog::PresetLanguage(const std::string &tag)
{
    // Item data is compared exactly, so the tag is first brought to one form: "de_AT" becomes
    // "de-at", with the primary part "de".
    const QString wanted = Text(tag).toLower().replace('_', '-');
    const QString primary = wanted.section('-', 0, 0);
    int found = -1;
    for (int i = 1; i < language_->count() && found < 0; ++i)
        if (language_->itemData(i).toString() == wanted)
            found = i;
    for (int i = 1; i < language_->count() && found < 0; ++i)
        if (language_->itemData(i).toString() == primary)
            found = i;
    if (found >= 0)
        language_->setEditText(language_->itemText(found));
}

// Runs at each edit of the language text. Half-typed text that names no language counts as none
// and leaves the blank voice alone in the list.
void TPropertiesDialog::LanguageChange()
{
    // clear() also empties the edit line, so the typed voice is kept here and put back at the end,
    // even if the new language lacks it.
    const QString typed = voice_->currentText();
    voice_->clear();
    voice_->addItem(QString());
    const std::string tag = TypedLanguage().value_or(std::string());
    if (!tag.empty()) {
        try {
            for (const std::string &name : SpeechVoices(tag))
                voice_->addItem(Text(name));
        } catch (const TAppError &) {
        }
    }
    voice_->setEditText(typed);
}

void TPropertiesDialog::ShowEncoding()
{
    const bool utf8 = dictionary_.Properties.Encoding == TTextEncoding::Utf8;
    encoding_->setText(
        utf8 ? QString("UTF-8") : QString("Code page Windows-%1").arg(CurrentCodePage()));
    utf8_->setEnabled(!utf8);
}

void TPropertiesDialog::Utf8ButtonClick()
{
    if (!messages_.Confirm(SwitchToUtf8Question))
        return;
    try {
        SwitchOpenDictionaryToUtf8(dictionary_);
    } catch (const TTextError &e) {
        messages_.ShowMessage(Sentence(e));
    }
    ShowEncoding();
}

void TPropertiesDialog::OkButtonClick()
{
    std::string tags[2];
    QComboBox *boxes[] = { language_, meaningLanguage_ };
    for (int i = 0; i < 2; ++i) {
        const std::optional<std::string> typed = TypedIn(boxes[i]);
        if (!typed) {
            const std::string text = Trimmed(boxes[i]);
            messages_.ShowMessage(IsLanguageTag(text)
                    ? "\"" + text
                        + "\" is no language known here: choose one from the list, or type a tag "
                          "such as es, ru or pt-BR."
                    : "\"" + text + "\" is no language tag (such as es, ru or pt-BR).");
            boxes[i]->setFocus();
            return;
        }
        tags[i] = *typed;
    }
    // Copied now, not when the dialog opened, so an encoding switched meanwhile is kept, as are
    // the fields that have no box here.
    TDictProperties properties = dictionary_.Properties;
    properties.Language = tags[0];
    properties.MeaningLanguage = tags[1];
    properties.Voice = Trimmed(voice_);
    // A dictionary keeps having no file until something differs from what it had.
    if (properties != dictionary_.Properties)
        SetDictProperties(dictionary_, properties);
    accept();
}
