/*
 * Changes the shared DictName; closing also frees the terms and resets the properties, and a load
 * that throws closes before rethrowing.
 */
#include "core/OpenDictionary.h"
#include "core/DictFiles.h"
#include "core/DictProperties.h"
#include "core/Paths.h"
#include "core/TermList.h"

void NameDictionary(const std::string &name) { DictName = name; }

void ReadDictionary()
{
    try {
        LoadDataFile();
    } catch (...) {
        CloseDictionary();
        throw;
    }
}

void CloseDictionary()
{
    FreeAllTerms();
    ResetOpenDictProperties();
    DictName.clear();
}
