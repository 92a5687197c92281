#pragma once
#include "core/Messages.h"
#include <QDialog>
#include <QString>
#include <memory>
#include <optional>
#include <string>

class TDictionary;

namespace Ui {
class TSavingNameForm;
}

// A dictionary name: not empty, not points alone, at most 255 characters, each a letter A-Z or
// a-z, a digit, a point or one of [ ] ^ _ `.
bool IsDictionaryName(const QString &name);

// The dictionary-name dialog of New and Save As. Done always closes it (modal result OK);
// callers look at the accepted name. An accepted name's folder exists afterwards and holds no
// files; the caller makes it the open dictionary.
class TSavingNameForm final : public QDialog {
    Q_OBJECT
public:
    // Names dictionaries below the base folder of `dictionary`, the one open; it outlives the
    // dialog.
    TSavingNameForm(IMessages &messages, TDictionary &dictionary, QWidget *parent = nullptr);
    ~TSavingNameForm() override;

    // Shows the dialog and gives the name it accepted, if any. Save As keeps the open folder:
    // a name that is the open dictionary's own folder, answered Yes, is accepted with the folder
    // left as it is, since emptying it would delete the media files the entries name.
    std::optional<std::string> AskName(bool keepOpenFolder);
    // The name the last showing accepted; cleared at each showing.
    const std::optional<std::string> &NameAccepted() const { return nameAccepted_; }

public slots:
    void FormActivate();
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    IMessages &messages_;
    TDictionary &dictionary_;
    void TakeName(const QString &text);

    std::unique_ptr<Ui::TSavingNameForm> ui;
    bool keepOpenFolder_ = false;
    std::optional<std::string> nameAccepted_;
};

extern TSavingNameForm *SavingNameForm;
