// Temporary bodies so that everything links while the core is being written.
// Remove each function from here as its real body lands.
#include "DictFiles.h"
#include "Messages.h"
#include "Paths.h"
#include "Random.h"
#include "Settings.h"
#include "ShortString.h"
#include "TermList.h"
#include "TextCodec.h"
#include <cstring>

void SaveDataFile() { }
void LoadDataFile() { }
std::int32_t NextFreeWavNumber() { return 1; }
std::int32_t NextFreeBmpNumber() { return 1; }
void EmptyDictFolder() { }
void RemoveDictFolder(const std::string &) { }
void WipeDictionary() { }
void EnsureDictFolder(const std::string &, const std::string &) { }
std::optional<std::string> FindFileNoCase(const std::string &, const std::string &) { return std::nullopt; }
std::vector<std::string> ListPlainFiles(const std::string &, const std::string &) { return {}; }
std::vector<std::string> ListDictionaries(const std::string &) { return {}; }
void DeleteFileQuietly(const std::string &) { }
bool CopyFileReplacing(const std::string &, const std::string &) { return false; }
bool DirectoryExists(const std::string &) { return false; }
bool FileExists(const std::string &) { return false; }

