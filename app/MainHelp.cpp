#include "Mainunit.h"

void TMainThing::Options1Click() { }
void TMainThing::Help2Click() { }
void TMainThing::About1Click() { }
