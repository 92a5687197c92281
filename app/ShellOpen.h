#pragma once
#include <functional>
#include <string>

// The shell's "open" on a document: hands the file to the desktop's program for its type.
// Results: above 32 success; 0 out of memory; 2 file not found; 3 path not found;
// 31 no program is associated with the file's type.
constexpr int ShellOpenSucceeded = 33;
constexpr int ShellOutOfMemory = 0;
constexpr int ShellFileNotFound = 2;
constexpr int ShellPathNotFound = 3;
constexpr int ShellNoAssociation = 31;

using TShellOpener = std::function<int(const std::string &path, const std::string &workingDir)>;

// Opens through the installed opener (the desktop's by default).
int ShellOpen(const std::string &path, const std::string &workingDir);
// Replaces the opener (tests); an empty function restores the desktop's.
void SetShellOpener(TShellOpener opener);
// The desktop's opener: QDesktopServices, with the failures mapped onto the result codes.
int DesktopShellOpen(const std::string &path, const std::string &workingDir);
