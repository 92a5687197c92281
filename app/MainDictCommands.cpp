/*
 * Carries out the menu commands that create, load, save and copy a dictionary. They all work on
 * the one session_.Dictionary, where an empty DictName means that none is open. NameDictionary
 * decides which dictionary the next read or save is for, so the commands that switch save the old
 * one before they rename. Loading passes through LoadOpenDictionary, which also tells the user
 * about a damaged end of the record file.
 */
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
        ReadDictionary(window->Session().Dictionary);
    } catch (...) {
        // The status is refreshed before the error travels on, because the callers' own
        // ShowDictionaryStatus is skipped by the exception.
        window->ShowDictionaryStatus();
        throw;
    }
    const TDamagedTail tail = LoadedDamagedTail(window->Session().Dictionary);
    if (tail.bytes > 0)
        window->Session().Messages->ShowMessage("The record file \"" + tail.path + "\" ends in "
            + std::to_string(tail.bytes)
            + " bytes that make no whole record; they were ignored. The file as it was is kept "
              "as \""
            + tail.keptAs + "\" when the dictionary is next saved.");
}

} // namespace

void CopyDictionaryMedia(
    const std::string &base, const std::string &source, const std::string &destination)
{
    const std::string from = JoinPath(base, source);
    const std::string to = JoinPath(base, destination);
    // Source and destination can be the same folder under different names; the files would then be
    // replaced by themselves.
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
    // Must come before NameDictionary, or the old entries would be saved under the new name. If
    // the save throws, the open dictionary keeps its name and its entries.
    if (!session_.Dictionary.DictName.empty())
        SaveDataFile(session_.Dictionary);
    if (const std::optional<std::string> name = SavingNameForm->AskName(false)) {
        NameDictionary(session_.Dictionary, *name);
        session_.Dictionary.TermList.FreeAllTerms();
        ResetDictProperties(session_.Dictionary);
    }
    ShowDictionaryStatus();
}

void TMainThing::Load1Click()
{
    if (!session_.Dictionary.DictName.empty()) {
        SaveDataFile(session_.Dictionary);
        session_.Dictionary.TermList.FreeAllTerms();
    }
    if (ListDictionaries(session_.AppDir).empty()) {
        session_.Messages->ShowMessage("Hey, There are no dictionarys on the disk! Use File|New");
        // The open dictionary was just saved and released: read it back rather than leave
        // its name over an empty list.
        if (!session_.Dictionary.DictName.empty())
            LoadOpenDictionary(this);
        return;
    }
    if (const std::optional<std::string> chosen = LoadFileForm->ChooseDictionary())
        NameDictionary(session_.Dictionary, *chosen);
    // After a cancelled choice the name is still the old one, so this reads back the entries
    // released above.
    if (!session_.Dictionary.DictName.empty())
        LoadOpenDictionary(this);
    ShowDictionaryStatus();
}

void TMainThing::Save1Click()
{
    if (session_.Dictionary.DictName.empty()) {
        session_.Messages->ShowMessage(NoDictionaryText);
        return;
    }
    SaveDataFile(session_.Dictionary);
}

void TMainThing::SaveAs1Click()
{
    if (session_.Dictionary.DictName.empty()) {
        session_.Messages->ShowMessage(NoDictionaryText);
        return;
    }
    // A copy, because NameDictionary replaces DictName; the old name is needed to go back after a
    // failed save and as the source of the copies below.
    const std::string oldName = session_.Dictionary.DictName;
    const std::optional<std::string> name = SavingNameForm->AskName(true);
    if (!name)
        return;
    NameDictionary(session_.Dictionary, *name);
    // Under its own name this is a plain save: the folder already holds the media.
    const bool sameFolder
        = SameFileOrFolder(JoinPath(session_.AppDir, oldName), session_.Dictionary.Folder());
    try {
        SaveDataFile(session_.Dictionary);
    } catch (...) {
        // The copy was not made: keep working on the dictionary whose folder holds the media.
        NameDictionary(session_.Dictionary, oldName);
        throw;
    }
    // Reached only after the save went through, so a failed save copies no media, properties or
    // history.
    if (!sameFolder) {
        CopyDictionaryMedia(session_.AppDir, oldName, session_.Dictionary.DictName);
        CopyDictProperties(JoinPath(session_.AppDir, oldName), session_.Dictionary.Folder());
        CopyHistory(JoinPath(session_.AppDir, oldName), session_.Dictionary.Folder());
    }
}
