/*
 * Edits the open dictionary's language and voice, and can switch its text to UTF-8, reaching the
 * dictionary through global functions instead of a reference. The language box holds bare tags, so
 * its trimmed text is the tag itself and is checked with IsLanguageTag. Each change of that text
 * refills the voice list. OK stores language and voice together, while the encoding switch takes
 * effect as soon as it is confirmed.
 */
#include "dialogs/PropertiesUnit.h"
#include "core/DictProperties.h"
#include "core/Errors.h"
#include "core/Messages.h"
#include "core/TextCodec.h"
#include "media/CentreOnScreen.h"
#include "media/Speech.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

namespace {

QString Text(const std::string &s) { return QString::fromStdString(s); }

std::string Trimmed(const QComboBox *box) { return box->currentText().trimmed().toStdString(); }

} // namespace

TPropertiesForm::TPropertiesForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("PropertiesForm");
    setWindowTitle("Dictionary Properties");
    const TDictProperties &properties = OpenDictProperties();

    language_ = new QComboBox(this);
    language_->setObjectName("LanguageBox");
    language_->setEditable(true);
    // The blank item lets the user take the language away again; it is also what remains in the
    // list when SpeechLanguages throws.
    language_->addItem(QString());
    try {
        for (const std::string &tag : SpeechLanguages())
            language_->addItem(Text(tag));
    } catch (const TAppError &) {
        // Without the synthesiser the language is still typed by hand.
    }
    language_->setEditText(Text(properties.Language));
    language_->setToolTip("A language tag such as es, ru or pt-BR");

    voice_ = new QComboBox(this);
    voice_->setObjectName("VoiceBox");
    voice_->setEditable(true);

    encoding_ = new QLabel(this);
    encoding_->setObjectName("EncodingLabel");
    utf8_ = new QPushButton("Switch to UTF-8", this);
    utf8_->setObjectName("Utf8Button");
    // An auto-default button becomes the default one when it gets the focus; switching that off
    // leaves Enter to OK.
    utf8_->setAutoDefault(false);

    auto *encodingRow = new QHBoxLayout;
    encodingRow->addWidget(encoding_, 1);
    encodingRow->addWidget(utf8_);
    auto *form = new QFormLayout;
    form->addRow("Language:", language_);
    form->addRow("Voice:", voice_);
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
    auto *all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttons);

    // Fills the voice list for the stored language. The stored voice follows as free text, so it
    // shows even when the list lacks it.
    LanguageChange();
    voice_->setEditText(Text(properties.Voice));
    ShowEncoding();

    connect(ok, &QPushButton::clicked, this, Guarded(this, &TPropertiesForm::OkButtonClick));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(utf8_, &QPushButton::clicked, this, Guarded(this, &TPropertiesForm::Utf8ButtonClick));
    connect(language_, &QComboBox::currentTextChanged, this,
        Guarded(this, &TPropertiesForm::LanguageChange));
}

void TPropertiesForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Its size comes from the layout, known only now: centre it at that size.
    CentreOnScreen(*this);
}

// Asks the synthesiser for voices only once the text has the form of a tag, since this runs while
// the user is still typing. The voice text is saved first because clear() wipes the edit line too.
void TPropertiesForm::LanguageChange()
{
    const QString typed = voice_->currentText();
    voice_->clear();
    voice_->addItem(QString());
    const std::string tag = Trimmed(language_);
    if (!tag.empty() && IsLanguageTag(tag)) {
        try {
            for (const std::string &name : SpeechVoices(tag))
                voice_->addItem(Text(name));
        } catch (const TAppError &) {
        }
    }
    voice_->setEditText(typed);
}

void TPropertiesForm::ShowEncoding()
{
    const bool utf8 = OpenDictProperties().Encoding == TTextEncoding::Utf8;
    encoding_->setText(
        utf8 ? QString("UTF-8") : QString("Code page Windows-%1").arg(CurrentCodePage()));
    utf8_->setEnabled(!utf8);
}

void TPropertiesForm::Utf8ButtonClick()
{
    if (!Messages().Confirm(SwitchToUtf8Question))
        return;
    try {
        SwitchOpenDictionaryToUtf8();
    } catch (const TTextError &e) {
        Messages().ShowMessage(Sentence(e));
    }
    // Read back from the dictionary, so the label and the button match its state whether the
    // switch went through or raised a TTextError.
    ShowEncoding();
}

// A refused tag leaves the dialog open with the focus in the language box and nothing stored. The
// voice is not checked against the list, so a name typed by hand is stored as it stands.
void TPropertiesForm::OkButtonClick()
{
    const std::string tag = Trimmed(language_);
    if (!IsLanguageTag(tag)) {
        Messages().ShowMessage("\"" + tag + "\" is no language tag (such as es, ru or pt-BR).");
        language_->setFocus();
        return;
    }
    // Working on a fresh copy keeps an encoding switched while the dialog was open, and leaves the
    // old values in place for the comparison below.
    TDictProperties properties = OpenDictProperties();
    properties.Language = tag;
    properties.Voice = Trimmed(voice_);
    // A dictionary keeps having no file until something differs from what it had.
    if (properties != OpenDictProperties())
        SetOpenDictProperties(properties);
    accept();
}
