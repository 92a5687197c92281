#pragma once
#include <QDialog>
// Set by the name dialog when it accepted a name, made it DictName and prepared the folder.
extern bool NameAccepted;

// Placeholder until the dialog is built.
class TSavingNameForm : public QDialog {
    Q_OBJECT
public:
    explicit TSavingNameForm(QWidget *parent = nullptr);
};

extern TSavingNameForm *SavingNameForm;
