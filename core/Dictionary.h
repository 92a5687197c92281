#pragma once
#include "core/DictFiles.h"
#include "core/History.h"
#include "core/Paths.h"
#include "core/TermList.h"
#include <string>

// One open dictionary: its name (its folder below the base folder), its entries, its history
// and what its record file was when it was read. "No dictionary" is an empty name with an empty
// list.
class TDictionary final {
public:
    // `appDir` is the base folder its folder lies below; it outlives the dictionary.
    explicit TDictionary(const std::string &appDir)
        : AppDir(appDir)
    {
    }
    TDictionary(const TDictionary &) = delete;
    TDictionary &operator=(const TDictionary &) = delete;

    // AppDir + "/" + DictName.
    std::string Folder() const { return JoinPath(AppDir, DictName); }
    bool IsOpen() const { return !DictName.empty(); }

    const std::string &AppDir;
    std::string DictName;
    TTermList TermList;
    // Held while the dictionary stays open; each change goes to its file first.
    THistoryLog History { TermList };
    TLoadedRecordFile LoadedRecord;
};
