/*
 * Opens the properties dialog on the open dictionary, or says that there is none, and passes
 * SpeakMissingClick straight on to RunSpeakMissing.
 */
#include "app/Mainunit.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "dialogs/Properties.h"
#include "dialogs/SpeakProgress.h"

void TMainThing::PropertiesClick()
{
    if (session_.Dictionary.DictName.empty()) {
        session_.Messages->ShowMessage("No dictionary! Use File|New or File|Load to use one!");
        return;
    }
    TPropertiesDialog form(*session_.Messages, session_.Dictionary, this);
    form.exec();
}

void TMainThing::SpeakMissingClick() { RunSpeakMissing(session_, this); }
