#pragma once
#include "core/Messages.h"
#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TOptionForm;
}
class QRadioButton;
struct TOptionValues;

// The options dialog: shows the settings, OK applies them at once (in memory only), Cancel and
// the close box change nothing. Created for each showing and freed afterwards.
class TOptionForm final : public QDialog {
    Q_OBJECT
public:
    // Shows `options`; OK sets them.
    TOptionForm(IMessages &messages, TOptionValues &options, QWidget *parent = nullptr);
    ~TOptionForm() override;

    Ui::TOptionForm *Form() const { return ui.get(); }

    // True when every character is a decimal digit; true for the empty text.
    static bool IsAllDigits(const QString &text);

public slots:
    void FormActivate();
    void OkButClick();
    void DefaultRestoreButtonClick();
    void UseAllWordsClick();
    void SecRecClick();
    void RecWaveClick();
    void NumberOfWordsEditExit();
    void SecEditExit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    IMessages &messages_;
    static int SelectedItem(const QRadioButton *const *buttons, int count);
    // 0 for a button of NumberOfGuessesGroup, 1 for one of OrderGroup, else -1.
    int GroupOf(const QWidget *widget) const;

    TOptionValues &options_;
    std::unique_ptr<Ui::TOptionForm> ui;
    QRadioButton *guesses_[4] = {};
    QRadioButton *orders_[3] = {};
};
