/*
 * Joins and splits paths purely as text at the last slash, without asking the file system.
 */
#include "core/Paths.h"

std::string JoinPath(const std::string &base, const std::string &name) { return base + "/" + name; }

std::string FolderOfPath(const std::string &path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // Cutting at 0 would turn "/a.wav" into an empty folder name.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string &path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
