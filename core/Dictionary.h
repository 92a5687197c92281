#pragma once
#include "core/Paths.h"
#include "core/TermList.h"
#include <string>

// One open dictionary: its name (its folder below the base folder) and its entries. "No
// dictionary" is an empty name with an empty list.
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
};
