#include "core/DictFiles.h"
#include "dialogs/EditFields.h"
#include "app/Mainunit.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/TermList.h"

void TMainThing::Edit1Click()
{
    if (session_.Dictionary.TermList.CountTerms() >= 1) {
        session_.Messages->ShowMessage(
            "Just remember, every thing you change here, will automatically be SAVED!");
        EditFieldsForm->SetHistoryLog(&session_.Dictionary.History);
        EditFieldsForm->exec();
        // The editor may have deleted the dictionary; then there is nothing to save. Without
        // the editor nothing changed, and an empty list must not overwrite a record file that
        // could not be read.
        if (!session_.Dictionary.DictName.empty())
            SaveDataFile(session_.Dictionary);
    } else {
        session_.Messages->ShowMessage("Sir, the dictionary is empty!");
    }
    ShowDictionaryStatus();
}
