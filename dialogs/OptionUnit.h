#pragma once
#include <QDialog>

// Placeholder until the dialog is built.
class TOptionForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionForm(QWidget *parent = nullptr);
};
