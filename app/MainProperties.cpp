#include "app/Mainunit.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "dialogs/Properties.h"
#include "dialogs/SpeakProgress.h"

void TMainThing::PropertiesClick()
{
    if (session_.Dictionary.DictName.empty()) {
        Messages().ShowMessage("No dictionary! Use File|New or File|Load to use one!");
        return;
    }
    TPropertiesDialog form(session_.Dictionary, this);
    form.exec();
}

void TMainThing::SpeakMissingClick() { RunSpeakMissing(session_, this); }
