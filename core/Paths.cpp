/*
 * Holds the two path globals; with DictName empty, DictFolder gives AppDir plus a slash.
 */
#include "core/Paths.h"

std::string AppDir;
std::string DictName;

std::string JoinPath(const std::string &base, const std::string &name) { return base + "/" + name; }

std::string DictFolder() { return JoinPath(AppDir, DictName); }
