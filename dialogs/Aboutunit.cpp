#include "Aboutunit.h"


TAbout::TAbout(QWidget *parent) : QDialog(parent) { }
