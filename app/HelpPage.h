#pragma once
#include <string>
#include <vector>

// Where the help page is looked for when the base directory has none: the installed program's
// share folder, found beside the program file and at the place it was built for.
std::vector<std::string> &HelpPageFolders();
// The base directory's "index.Html" (its name matched without regard to case) when there is
// one; else the first installed one; else the base directory's, which the shell reports missing.
std::string HelpPagePath(const std::string &base);
