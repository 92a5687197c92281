#include "RecordForSec.h"

TRecordForSecForm *RecordForSecForm = nullptr;

TRecordForSecForm::TRecordForSecForm(QWidget *parent) : QDialog(parent) { }
