#include "Mainunit.h"

void TMainThing::New2Click() { }
void TMainThing::Load1Click() { }
void TMainThing::Save1Click() { }
void TMainThing::SaveAs1Click() { }
