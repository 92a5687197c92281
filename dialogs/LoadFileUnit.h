#pragma once
#include <QDialog>

// Placeholder until the dialog is built.
class TLoadFileForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoadFileForm(QWidget *parent = nullptr);
};

extern TLoadFileForm *LoadFileForm;
