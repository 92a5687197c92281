#pragma once
#include <string>

class TDictionary;

// The open dictionary is DictName (its folder below AppDir) with the term list. The program
// changes the name only through these, so that "no dictionary" always means an empty list too.

// Makes `name` the open dictionary; the list stays as it is (a new name takes it along).
void NameDictionary(TDictionary &dictionary, const std::string &name);
// Reads the dictionary's record file into the list. Should that fail, no dictionary stays open,
// so that a later save cannot overwrite the record file with the part that was read; the error
// goes on.
void ReadDictionary(TDictionary &dictionary);
// Frees the list and clears the name: no dictionary is open.
void CloseDictionary(TDictionary &dictionary);
