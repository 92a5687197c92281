#pragma once
#include <string>

// Joins two parts with one separator between them, nothing normalised.
std::string JoinPath(const std::string &base, const std::string &name);
// The folder part of a path: "." when it has none, "/" for a name in the root.
std::string FolderOfPath(const std::string &path);
// The last part of a path, after its last "/".
std::string BaseNameOf(const std::string &path);
