#include "RecordUntilpress.h"

TRecUntilPressForm *RecUntilPressForm = nullptr;

TRecUntilPressForm::TRecUntilPressForm(QWidget *parent) : QDialog(parent) { }
