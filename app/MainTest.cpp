#include "Mainunit.h"

void TMainThing::DictButClick() { }
void TMainThing::DictOKClick() { }
void TMainThing::giveupClick() { }
void TMainThing::DictCancelClick() { }
void TMainThing::PlayButClick() { }
void TMainThing::ToggleTestMode() { }
void TMainThing::AskNextTerm() { }
void TMainThing::EndTest() { }
void TMainThing::ShowTestProgress() { }
bool TMainThing::IsTestComplete() const { return true; }
