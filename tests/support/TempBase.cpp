/*
 * Sets up a uniquely named directory as both the current directory and the session's AppDir, then
 * undoes that on destruction. The current directory belongs to the whole process, so objects with
 * overlapping lifetimes must be destroyed in reverse order.
 */
#include "tests/support/TempBase.h"
#include "core/DictProperties.h"
#include "core/Paths.h"
#include "core/TermList.h"
#include <filesystem>
#include <stdexcept>
#include <stdlib.h>
#include <unistd.h>

namespace fs = std::filesystem;

TTempBase::TTempBase()
{
    // mkdtemp overwrites the six X's in place, so it needs a writable string.
    std::string pattern = (fs::temp_directory_path() / "vocabrix-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary directory");
    path = pattern;
    std::error_code ec;
    // On failure oldCwd stays empty, and the destructor then skips the change back.
    oldCwd = fs::current_path(ec).string();
    fs::current_path(path);
    session.AppDir = path;
    ResetOpenDictProperties();
}

TTempBase::~TTempBase()
{
    ResetOpenDictProperties();
    std::error_code ec;
    if (!oldCwd.empty())
        fs::current_path(oldCwd, ec);
    // Tests may leave read-only folders behind; make them writable so the removal succeeds.
    for (auto it = fs::recursive_directory_iterator(path, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    // The loop visits only entries below path, not path itself.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

std::string TTempBase::OpenDict(const std::string &name)
{
    fs::create_directories(JoinPath(path, name));
    session.Dictionary.DictName = name;
    return JoinPath(path, name);
}
