#pragma once
#include "core/Messages.h"
#include "core/ShortString.h"
#include "core/TermList.h"
#include <QDialog>
#include <memory>
#include <optional>

class TDictionary;

namespace Ui {
class TChangesss;
}
class QKeyEvent;
class QShowEvent;

// Asks for the new term or meaning of the entry the editor shows. It only collects and tidies
// the text; the editor checks and applies it. Ends only through Done, Cancel or Enter.
class TChangesss final : public QDialog {
    Q_OBJECT
public:
    // Changes text of `dictionary`, which outlives the dialog.
    TChangesss(IMessages &messages, TDictionary &dictionary, QWidget *parent = nullptr);
    ~TChangesss() override;

    Ui::TChangesss *Form() const { return ui.get(); }

    // Set by the editor: true when the term is to be changed, false for the meaning.
    void SetChangingWord(bool word) { changingWord_ = word; }
    // The entry whose text changes; a switch to UTF-8 re-encodes it too. It outlives the showing.
    void SetEntry(TTermEntry &entry) { entry_ = &entry; }
    bool ChangingWord() const { return changingWord_; }
    // Shows the dialog; the new text when Done took one, nothing after Cancel or an empty text.
    std::optional<TShortString> AskText();
    // The dialog's result; emptied at each showing.
    const TShortString &ChangedText() const { return changedText_; }

    // Runs at every showing: caption and starting text.
    void FormActivate();

public slots:
    void Button1Click();
    void Edit1KeyPress(QChar key);
    void FormKeyPress(QChar key);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    IMessages &messages_;
    TDictionary &dictionary_;
    std::unique_ptr<Ui::TChangesss> ui;
    TShortString changedText_;
    bool changingWord_ = false;
    TTermEntry noEntry_;
    TTermEntry *entry_ = &noEntry_;
};

extern TChangesss *Changesss;
