#include "Mainunit.h"

void TMainThing::NewButClick() { }
void TMainThing::EnterNewOKClick() { }
void TMainThing::EnterNewCancelClick() { }
void TMainThing::recordEnterClick() { }
void TMainThing::BMPENTERbuttonClick() { }
void TMainThing::ToggleEntryMode() { }
