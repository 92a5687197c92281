#include "OptionUnit.h"


TOptionForm::TOptionForm(QWidget *parent) : QDialog(parent) { }
