#pragma once
#include <gtest/gtest.h>
#include <string>

// A fresh temporary base directory: AppDir points at it and it is the current directory;
// DictName is cleared and the term list emptied. The destructor restores the old current
// directory, AppDir and DictName, empties the term list and removes the directory.
class TTempBase {
public:
    TTempBase();
    ~TTempBase();
    TTempBase(const TTempBase &) = delete;
    TTempBase &operator=(const TTempBase &) = delete;

    const std::string &Path() const { return path; }
    // Path of a file or folder inside the base directory.
    std::string operator/(const std::string &name) const { return path + "/" + name; }
    // Creates the folder `name` below the base directory and makes it the open dictionary.
    std::string OpenDict(const std::string &name);

private:
    std::string path;
    std::string oldCwd;
    std::string oldAppDir;
    std::string oldDictName;
};

// Fixture: every test runs in its own base directory.
class TTempBaseTest : public ::testing::Test {
protected:
    TTempBase base;
};
