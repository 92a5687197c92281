#include "Mainunit.h"

void TMainThing::Edit1Click() { }
