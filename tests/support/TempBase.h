#pragma once
#include "core/Session.h"
#include <gtest/gtest.h>
#include <string>

// A fresh temporary base directory with a new session on it: the session's AppDir points at it
// and it is the current directory; no dictionary is open. The destructor restores the old
// current directory and removes the directory.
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

public:
    TSession session;
};

// Fixture: every test runs in its own base directory, on its session's dictionary.
class TTempBaseTest : public ::testing::Test {
protected:
    TTempBase base;
    TDictionary &dict = base.session.Dictionary;
};
