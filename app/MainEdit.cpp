#include "DictFiles.h"
#include "EditFields.h"
#include "Mainunit.h"
#include "Messages.h"
#include "Paths.h"
#include "TermList.h"

void TMainThing::Edit1Click()
{
    if (CountTerms() >= 1) {
        Messages().ShowMessage(
            "Just remember, every thing you change here, will automatically be SAVED!");
        if (!EditFieldsForm)
            EditFieldsForm = new TEditFieldsForm(this);
        EditFieldsForm->exec();
        // The editor may have deleted the dictionary; then there is nothing to save. Without
        // the editor nothing changed, and an empty list must not overwrite a record file that
        // could not be read.
        if (!DictName.empty())
            SaveDataFile();
    } else {
        Messages().ShowMessage("Sir, the dictionary is empty!");
    }
    ShowDictionaryStatus();
}
