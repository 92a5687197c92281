#include "ChangessUnit.h"

TChangesss *Changesss = nullptr;
bool ChangingWord = false;
TShortString ChangedText;

TChangesss::TChangesss(QWidget *parent) : QDialog(parent) { }
