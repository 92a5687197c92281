#pragma once
#include <string>

// The base directory (current directory at start-up) and the open dictionary's name (empty: none).
extern std::string AppDir;
extern std::string DictName;

// Joins two parts with one separator between them, nothing normalised.
std::string JoinPath(const std::string &base, const std::string &name);
// AppDir + "/" + DictName.
std::string DictFolder();
