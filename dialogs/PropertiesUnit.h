/*
 * Declares a dialog whose edits are held in its widgets; the properties themselves stay with the
 * open dictionary and are read from there.
 */
#pragma once
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

// Dict|Properties...: the open dictionary's language, voice and text encoding.
class TPropertiesForm final : public QDialog {
    Q_OBJECT
public:
    explicit TPropertiesForm(QWidget *parent = nullptr);

    // The accessors hand out widgets the dialog owns as their Qt parent, so the pointers end with
    // it.
    QComboBox *LanguageBox() const { return language_; }
    QComboBox *VoiceBox() const { return voice_; }
    QLabel *EncodingLabel() const { return encoding_; }
    QPushButton *Utf8Button() const { return utf8_; }

public slots:
    void OkButtonClick();
    void Utf8ButtonClick();
    void LanguageChange();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowEncoding();

    QComboBox *language_ = nullptr;
    QComboBox *voice_ = nullptr;
    QLabel *encoding_ = nullptr;
    QPushButton *utf8_ = nullptr;
};
