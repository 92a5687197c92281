#pragma once
#include "core/Messages.h"
#include <QDialog>

class QCheckBox;
class QRadioButton;
struct TOptionValues;

// Dict|Answer rules...: the answer rules and learning aids, all off until the user turns them
// on. OK applies them at once (the caller also writes them to their section of the options
// file); Cancel and the close box change nothing. Created for each showing and freed afterwards.
class TAnswerRulesDialog final : public QDialog {
    Q_OBJECT
public:
    // OK sets the answer rules of `options`.
    TAnswerRulesDialog(IMessages &messages, TOptionValues &options, QWidget *parent = nullptr);

public slots:
    void OkButtonClick();

private:
    IMessages &messages_;
    TOptionValues &options_;
    QRadioButton *strict_ = nullptr;
    QRadioButton *ignoreAccents_ = nullptr;
    QCheckBox *nearMisses_ = nullptr;
    QCheckBox *alternatives_ = nullptr;
    QCheckBox *claimRight_ = nullptr;
    QCheckBox *hardestFirst_ = nullptr;
    QCheckBox *keepHistory_ = nullptr;
};
