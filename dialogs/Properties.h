#pragma once
#include "core/Messages.h"
#include <QDialog>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;

// Dict|Properties...: the open dictionary's language, voice, the language of its meanings and
// its text encoding.
class TDictionary;

class TPropertiesDialog final : public QDialog {
    Q_OBJECT
public:
    // Shows and sets the properties of `dictionary`, which outlives the dialog.
    TPropertiesDialog(IMessages &messages, TDictionary &dictionary, QWidget *parent = nullptr);

    QComboBox *LanguageBox() const { return language_; }
    QComboBox *VoiceBox() const { return voice_; }
    QComboBox *MeaningLanguageBox() const { return meaningLanguage_; }
    QLabel *EncodingLabel() const { return encoding_; }
    QPushButton *Utf8Button() const { return utf8_; }
    // Shows the language of the list nearest to `tag` ("de-AT" finds "de"), when there is one.
    void PresetLanguage(const std::string &tag);
    // The tag that the language box names: one of its captions, a listed language's name or a
    // tag that ICU knows; "" for none chosen, nothing for text that is no known language.
    std::optional<std::string> TypedLanguage() const;

public slots:
    void OkButtonClick();
    void Utf8ButtonClick();
    void LanguageChange();

protected:
    void showEvent(QShowEvent *event) override;

private:
    IMessages &messages_;
    TDictionary &dictionary_;
    void ShowEncoding();
    static std::optional<std::string> TypedIn(const QComboBox *box);

    QComboBox *language_ = nullptr;
    QComboBox *voice_ = nullptr;
    QComboBox *meaningLanguage_ = nullptr;
    QLabel *encoding_ = nullptr;
    QPushButton *utf8_ = nullptr;
};
