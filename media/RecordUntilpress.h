#pragma once
#include <QDialog>

// Placeholder until the dialog is built.
class TRecUntilPressForm : public QDialog {
    Q_OBJECT
public:
    explicit TRecUntilPressForm(QWidget *parent = nullptr);
};

extern TRecUntilPressForm *RecUntilPressForm;
