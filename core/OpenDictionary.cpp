/*
 * Keeps the dictionary's name and its term list in step when one is named, read or closed.
 */
#include "core/OpenDictionary.h"
#include "core/DictFiles.h"
#include "core/DictProperties.h"
#include "core/Dictionary.h"

void NameDictionary(TDictionary &dictionary, const std::string &name)
{
    dictionary.DictName = name;
}

void ReadDictionary(TDictionary &dictionary)
{
    try {
        LoadDataFile(dictionary);
    } catch (...) {
        CloseDictionary(dictionary);
        // Rethrows the same exception, so the caller still learns why loading failed.
        throw;
    }
}

void CloseDictionary(TDictionary &dictionary)
{
    dictionary.TermList.FreeAllTerms();
    ResetOpenDictProperties();
    dictionary.DictName.clear();
}
