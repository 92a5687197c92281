#pragma once
#include <QDialog>

// Placeholder until the dialog is built.
class TAbout : public QDialog {
    Q_OBJECT
public:
    explicit TAbout(QWidget *parent = nullptr);
};
