#include "app/Mainunit.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "dialogs/PropertiesUnit.h"
#include "dialogs/SpeakProgress.h"

void TMainThing::Properties1Click()
{
    if (session_.Dictionary.DictName.empty()) {
        Messages().ShowMessage("No dictionary! Use File|New or File|Load to use one!");
        return;
    }
    TPropertiesForm form(session_.Dictionary, this);
    form.exec();
}

void TMainThing::SpeakMissing1Click() { RunSpeakMissing(session_, this); }
