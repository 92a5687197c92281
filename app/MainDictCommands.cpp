#include "core/DictFiles.h"
#include "core/DictProperties.h"
#include "core/History.h"
#include "dialogs/LoadFileUnit.h"
#include "app/Mainunit.h"
#include "core/Messages.h"
#include "core/OpenDictionary.h"
#include "core/Paths.h"
#include "dialogs/SaveingName.h"
#include "core/TermList.h"
#include <system_error>

namespace {

const char *const NoDictionaryText = "No dictionary! Use File|New or File|Load to use one!";

// Reads the open dictionary; should that fail, the status shows that none is open.
void LoadOpenDictionary(TMainThing *window)
{
    try {
        ReadDictionary();
    } catch (...) {
        window->ShowDictionaryStatus();
        throw;
    }
    const TDamagedTail tail = LoadedDamagedTail();
    if (tail.bytes > 0)
        Messages().ShowMessage("The record file \"" + tail.path + "\" ends in "
            + std::to_string(tail.bytes)
            + " bytes that make no whole record; they were ignored. The file as it was is kept "
              "as \""
            + tail.keptAs + "\" when the dictionary is next saved.");
}

} // namespace

void CopyDictionaryMedia(const std::string &source, const std::string &destination)
{
    const std::string from = JoinPath(AppDir, source);
    const std::string to = JoinPath(AppDir, destination);
    if (SameFileOrFolder(from, to))
        return;
    std::vector<std::string> names;
    for (const char *pattern : { "*.BMP", "*.WAV" })
        for (const std::string &file : ListPlainFiles(from, pattern))
            names.push_back(BaseNameOf(file));
    CopyFilesReplacing(from, names, to); // failures are skipped
}

void TMainThing::New2Click()
{
    if (!DictName.empty())
        SaveDataFile();
    if (const std::optional<std::string> name = SavingNameForm->AskName(false)) {
        NameDictionary(*name);
        FreeAllTerms();
        ResetOpenDictProperties();
    }
    ShowDictionaryStatus();
}

void TMainThing::Load1Click()
{
    if (!DictName.empty()) {
        SaveDataFile();
        FreeAllTerms();
    }
    if (ListDictionaries(AppDir).empty()) {
        Messages().ShowMessage("Hey, There are no dictionarys on the disk! Use File|New");
        // The open dictionary was just saved and released: read it back rather than leave
        // its name over an empty list.
        if (!DictName.empty())
            LoadOpenDictionary(this);
        return;
    }
    if (const std::optional<std::string> chosen = LoadFileForm->ChooseDictionary())
        NameDictionary(*chosen);
    if (!DictName.empty())
        LoadOpenDictionary(this);
    ShowDictionaryStatus();
}

void TMainThing::Save1Click()
{
    if (DictName.empty()) {
        Messages().ShowMessage(NoDictionaryText);
        return;
    }
    SaveDataFile();
}

void TMainThing::SaveAs1Click()
{
    if (DictName.empty()) {
        Messages().ShowMessage(NoDictionaryText);
        return;
    }
    const std::string oldName = DictName;
    const std::optional<std::string> name = SavingNameForm->AskName(true);
    if (!name)
        return;
    NameDictionary(*name);
    // Under its own name this is a plain save: the folder already holds the media.
    const bool sameFolder = SameFileOrFolder(JoinPath(AppDir, oldName), DictFolder());
    try {
        SaveDataFile();
    } catch (...) {
        // The copy was not made: keep working on the dictionary whose folder holds the media.
        NameDictionary(oldName);
        throw;
    }
    if (!sameFolder) {
        CopyDictionaryMedia(oldName, DictName);
        CopyDictProperties(JoinPath(AppDir, oldName), DictFolder());
        CopyHistory(JoinPath(AppDir, oldName), DictFolder());
    }
}
