#include "SaveingName.h"

TSavingNameForm *SavingNameForm = nullptr;
bool NameAccepted = false;

TSavingNameForm::TSavingNameForm(QWidget *parent) : QDialog(parent) { }
