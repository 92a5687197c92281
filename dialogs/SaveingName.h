#pragma once
#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TSavingNameForm;
}

// Set by the name dialog when it accepted a name, made it DictName and prepared the folder.
extern bool NameAccepted;

// A dictionary name: not empty, not points alone, at most 255 characters, each a letter A-Z or
// a-z, a digit, a point or one of [ ] ^ _ `.
bool IsDictionaryName(const QString &name);

// The dictionary-name dialog of New and Save As. Done always closes it (modal result OK);
// callers look at NameAccepted. An accepted name's folder exists afterwards and holds no files.
class TSavingNameForm final : public QDialog {
    Q_OBJECT
public:
    explicit TSavingNameForm(QWidget *parent = nullptr);
    ~TSavingNameForm() override;

    // Save As sets this while it shows the dialog: a name that is the open dictionary's own
    // folder, answered Yes, is accepted with the folder left as it is, since emptying it would
    // delete the media files the entries name.
    void SetKeepOpenFolder(bool keep) { keepOpenFolder_ = keep; }

public slots:
    void FormActivate();
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void TakeName(const QString &text);

    std::unique_ptr<Ui::TSavingNameForm> ui;
    bool keepOpenFolder_ = false;
};

extern TSavingNameForm *SavingNameForm;
