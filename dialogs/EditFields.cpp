#include "EditFields.h"

TEditFieldsForm *EditFieldsForm = nullptr;
TTermEntry EditEntry;
std::int32_t EditTermCount = 0;

TEditFieldsForm::TEditFieldsForm(QWidget *parent) : QDialog(parent) { }
