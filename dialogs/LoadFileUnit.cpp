#include "LoadFileUnit.h"

TLoadFileForm *LoadFileForm = nullptr;

TLoadFileForm::TLoadFileForm(QWidget *parent) : QDialog(parent) { }
