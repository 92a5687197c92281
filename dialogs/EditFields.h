#pragma once
#include "core/Messages.h"
#include "core/TermList.h"
#include "core/History.h"
#include "dialogs/ListBoxOrder.h"
#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ui {
class TEditFieldsForm;
}
class QMenu;
class QAction;
class QKeyEvent;
class QShowEvent;
class QPoint;
class TListRowsModel;
struct TOptionValues;
struct TSession;
class TDictionary;

// The dictionary editor: browses the open dictionary's entries and changes them. Entry changes go
// into the term list; media files and the removal of the dictionary act on the disk at once.
class TEditFieldsForm final : public QDialog {
    Q_OBJECT
public:
    // Edits the session's dictionary; recordings follow its options. The session outlives the
    // editor.
    explicit TEditFieldsForm(TSession &session, QWidget *parent = nullptr);
    ~TEditFieldsForm() override;

    Ui::TEditFieldsForm *Form() const { return ui.get(); }
    // The entry shown, and the number of entries the list showed when it was filled.
    const TTermEntry &EditEntry() const { return editEntry_; }
    std::int32_t EditTermCount() const { return editTermCount_; }
    // The open dictionary's history, which follows a renamed entry and drops a deleted one;
    // none leaves the history file alone.
    void SetHistoryLog(THistoryLog *log) { historyLog_ = log; }
    QMenu *PopupMenu1() const { return popup_; }

    // The list box's items as shown, and the selected row (-1: none).
    int ListCount() const;
    QString ListItem(int row) const;
    int SelectedRow() const;

    // Runs at every showing: rebuilds the list, the label and the shown entry.
    void FormActivate();
    // Loads the selected item's entry into EditEntry and shows it.
    void ShowSelectedEntry();

public slots:
    void ListBox1Click();
    void Button1Click();
    void FormKeyPress(QChar key);
    void Memo1KeyPress(QChar key);
    void Memo2KeyPress(QChar key);
    void SpeedButton1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void SpeakButtonClick();
    void PopupMenu1Popup();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ApplyListFontRule(bool afterDelete);
    void FillList();
    void RefillAfterSwitch();
    // The change-text dialog for the term (`word`) or the meaning; the list follows a switch of
    // the encoding made there.
    std::optional<TShortString> AskChangedText(bool word);
    // Inserts a term at its place in the list's order; returns its row.
    int InsertSorted(const TShortString &term);
    void SelectRow(int row);
    int RowOf(const TShortString &term) const;
    void SetDictionaryLabel(const QString &text);
    void RemoveDictionaryFolder();
    void MemoKeyPress(QChar key);
    void ShowListPopup(const QPoint &pos);

    IMessages &messages_;
    TDictionary &dictionary_;
    const TOptionValues &options_;
    TTermEntry editEntry_;
    std::int32_t editTermCount_ = 0;
    std::unique_ptr<Ui::TEditFieldsForm> ui;
    THistoryLog *historyLog_ = nullptr;
    // The rows with their stored bytes, so the selected entry is found by its exact bytes.
    TListRows rows_;
    // The term list's version that the rows show; none before the first filling.
    std::optional<std::uint64_t> rowsVersion_;
    TListRowsModel *items_ = nullptr;
    // Set while the editor itself changes the list or its selection.
    bool quiet_ = false;
    QMenu *popup_ = nullptr;
    QAction *ChangeWOrd1 = nullptr;
    QAction *ChangeMeaning1 = nullptr;
    QAction *DELETE1 = nullptr;
    QAction *DeleteWav1 = nullptr;
    QAction *RecordWav1 = nullptr;
    QAction *PlayWav1 = nullptr;
    QAction *DeleteBMP1 = nullptr;
    QAction *AssignBMP1 = nullptr;
};

extern TEditFieldsForm *EditFieldsForm;
