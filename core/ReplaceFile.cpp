#include "core/ReplaceFile.h"
#include "core/Paths.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char TempPrefix[] = "vocabrix-save.";
const char KeepPrefix[] = "vocabrix-old.";
// A leftover whose writer cannot be known is only taken once it has been still for this long.
const time_t QuietSeconds = 60;

TReplaceSeam Seam;
std::function<int(int fd, mode_t mode)> ModeSeam;

int Fault(TReplaceStep step) { return Seam.fail ? Seam.fail(step) : 0; }

int RenameFile(const std::string &from, const std::string &to)
{
    if (Seam.rename)
        return Seam.rename(from, to);
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int SetMode(int fd, mode_t mode)
{
    if (ModeSeam)
        return ModeSeam(fd, mode);
    return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

// The link's final target, so that the file the user linked is the one replaced.
std::string Resolved(const std::string &path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    std::error_code ec;
    std::string target = std::filesystem::weakly_canonical(path, ec).string();
    return ec ? path : target;
}

// The temporary file and the second name of the old file; removed unless kept.
struct TLeftovers {
    int fd = -1;
    std::string temp;
    std::string keep;
    ~TLeftovers()
    {
        if (fd >= 0)
            ::close(fd);
        if (!temp.empty())
            ::unlink(temp.c_str());
        if (!keep.empty())
            ::unlink(keep.c_str());
    }
};

// A second name for the old file, so that it can be put back should the folder not sync
// after the rename. File systems without hard links simply go without.
std::string KeepOldName(const std::string &folder, const std::string &target)
{
    const std::string stem = JoinPath(folder, KeepPrefix + std::to_string(::getpid()) + ".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string keep = stem + std::to_string(attempt);
        if (::link(target.c_str(), keep.c_str()) == 0)
            return keep;
        if (errno != EEXIST)
            break;
    }
    return {};
}

bool AllDigits(const std::string &s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

bool SameNoCase(const std::string &a, const char *b) { return ::strcasecmp(a.c_str(), b) == 0; }

// The writer's process id of a leftover name; 0 for a leftover of an unknown writer, -1 for a
// name that is no leftover at all.
long LeftoverPid(const std::string &name)
{
    for (const char *prefix : { TempPrefix, KeepPrefix }) {
        const std::size_t n = std::strlen(prefix);
        if (name.compare(0, n, prefix) != 0)
            continue;
        const std::string rest = name.substr(n);
        const std::string::size_type dot = rest.find('.');
        const std::string pid = rest.substr(0, dot);
        if (AllDigits(pid) && pid.size() < 10 && (dot != std::string::npos || prefix == KeepPrefix))
            return std::atol(pid.c_str());
        // Older saves named it "vocabrix-save.XXXXXX".
        if (prefix == TempPrefix && rest.size() == 6 && dot == std::string::npos)
            return 0;
        return -1;
    }
    // Older options saves: ".Dict.INI.<pid>.<n>.tmp".
    const std::size_t head = std::strlen(".Dict.INI.");
    if (name.size() > head + 4 && SameNoCase(name.substr(0, head), ".Dict.INI.")
        && name.compare(name.size() - 4, 4, ".tmp") == 0) {
        const std::string middle = name.substr(head, name.size() - head - 4);
        const std::string::size_type dot = middle.find('.');
        if (dot != std::string::npos && AllDigits(middle.substr(0, dot))
            && AllDigits(middle.substr(dot + 1)) && dot < 10)
            return std::atol(middle.substr(0, dot).c_str());
    }
    return -1;
}

bool Running(long pid)
{
    if (pid == static_cast<long>(::getpid()))
        return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

int WriteAllBytes(int fd, const void *data, std::size_t size)
{
    const auto *p = static_cast<const unsigned char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

namespace {
// Checks the target and opens a temporary file beside it, with the old file's mode (and owner,
// where that may be given), locked while it is written. 0 or an errno.
int OpenTemporary(const std::string &path, TLeftovers &left, bool &hadOld)
{
    const std::string folder = FolderOfPath(path);
    struct stat old;
    hadOld = ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (hadOld && (old.st_mode & 0222) == 0)
        return EACCES;
    if (!hadOld && ::lstat(path.c_str(), &old) == 0 && S_ISDIR(old.st_mode))
        return EISDIR;
    mode_t mode;
    if (hadOld) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    std::string temp = JoinPath(folder, TempPrefix + std::to_string(::getpid()) + ".XXXXXX");
    left.fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (left.fd < 0)
        return errno;
    left.temp = temp;
    // Held while the file is written: a cleanup by another process leaves it alone.
    ::flock(left.fd, LOCK_EX | LOCK_NB);
    // The old file's mode is a nicety: a file system that cannot set modes at all (fusefat
    // answers ENOSYS) still takes the save.
    const int modeError = SetMode(left.fd, mode);
    if (modeError && modeError != ENOSYS && modeError != EPERM && modeError != ENOTSUP
        && modeError != EOPNOTSUPP)
        return modeError;
    if (hadOld && ::fchown(left.fd, old.st_uid, old.st_gid) != 0) {
        // Not everyone may hand a file to its old owner; the content is what matters.
    }
    return 0;
}

// Flushes a folder; some file systems cannot sync a directory. 0 or an errno.
int SyncFolder(const std::string &folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int error = 0;
    if (dir >= 0 && ::fsync(dir) != 0 && errno != EINVAL && errno != ENOTSUP)
        error = errno;
    if (dir >= 0)
        ::close(dir);
    return error;
}
}

namespace {
int ReplaceSteps(const std::string &path, const std::string &folder,
    const std::function<int(int fd)> &writeBody, bool flush, TReplacedFile *written)
{
    TLeftovers left;
    bool hadOld = false;
    if (int error = OpenTemporary(path, left, hadOld))
        return error;
    int error = writeBody(left.fd);
    if (!error)
        error = Fault(TReplaceStep::Write);
    if (error)
        return error;
    error = Fault(TReplaceStep::Sync);
    if (!error && flush && ::fsync(left.fd) != 0)
        error = errno;
    if (error)
        return error;
    struct stat st;
    if (::fstat(left.fd, &st) != 0)
        return errno;
    const int fd = left.fd;
    left.fd = -1;
    if (::close(fd) != 0)
        return errno;

    if (hadOld)
        left.keep = KeepOldName(folder, path);
    error = Fault(TReplaceStep::Rename);
    if (!error)
        error = RenameFile(left.temp, path);
    if (error)
        return error;
    left.temp.clear();

    error = Fault(TReplaceStep::FolderSync);
    if (!error && flush)
        error = SyncFolder(folder);
    if (error) {
        // The new name may not last: put the old file back under it, or at least take the new
        // one away, so that the caller's "not saved" holds.
        if (left.keep.empty() || ::rename(left.keep.c_str(), path.c_str()) != 0)
            ::unlink(path.c_str());
        else
            left.keep.clear();
        return error;
    }
    if (written) {
        written->device = st.st_dev;
        written->inode = st.st_ino;
    }
    return 0;
}
}

int FlushFileSystemOf(const std::string &folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return errno;
    const int error = ::syncfs(dir) == 0 ? 0 : errno;
    ::close(dir);
    return error;
}

int ReplaceFile(const std::string &target, const std::function<int(int fd)> &writeBody,
    const TReplaceOptions &options, TReplacedFile *written)
{
    const std::string path = options.followLink ? Resolved(target) : target;
    return ReplaceSteps(path, FolderOfPath(path), writeBody, options.flush, written);
}

std::size_t ReplaceFilesTogether(const std::vector<std::string> &targets,
    const std::function<int(std::size_t index, int fd)> &writeBody)
{
    std::vector<std::unique_ptr<TLeftovers>> ready(targets.size());
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        auto left = std::make_unique<TLeftovers>();
        bool hadOld = false;
        int error = OpenTemporary(targets[i], *left, hadOld);
        if (!error)
            error = writeBody(i, left->fd);
        if (!error) {
            const int fd = left->fd;
            left->fd = -1;
            if (::close(fd) != 0)
                error = errno;
        }
        if (error)
            continue; // its temporary file goes with it
        const std::string folder = FolderOfPath(targets[i]);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
        ready[i] = std::move(left);
    }
    if (folders.empty())
        return 0;
    // One flush of the file system for all of them; each on its own only where that fails.
    const int dir = ::open(folders.front().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool flushed = dir >= 0 && ::syncfs(dir) == 0 && folders.size() == 1;
    if (dir >= 0)
        ::close(dir);
    std::size_t replaced = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!ready[i])
            continue;
        if (!flushed) {
            const int fd = ::open(ready[i]->temp.c_str(), O_RDONLY | O_CLOEXEC);
            const bool synced = fd >= 0 && ::fsync(fd) == 0;
            if (fd >= 0)
                ::close(fd);
            if (!synced)
                continue;
        }
        if (RenameFile(ready[i]->temp, targets[i]) != 0)
            continue;
        ready[i]->temp.clear();
        ++replaced;
    }
    for (const std::string &folder : folders)
        SyncFolder(folder);
    return replaced;
}

void RemoveDeadLeftovers(const std::string &folder)
{
    DIR *d = ::opendir(folder.c_str());
    if (!d)
        return;
    std::vector<std::pair<std::string, long>> found;
    while (dirent *e = ::readdir(d)) {
        const long pid = LeftoverPid(e->d_name);
        if (pid >= 0)
            found.emplace_back(e->d_name, pid);
    }
    ::closedir(d);
    const time_t now = ::time(nullptr);
    for (const auto &[name, pid] : found) {
        if (pid > 0 && Running(pid))
            continue;
        const std::string path = JoinPath(folder, name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // A writer that still holds its lock is alive whatever its name says.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && (pid > 0 || now - st.st_mtime >= QuietSeconds))
            ::unlink(path.c_str());
        ::close(fd);
    }
}

void SetReplaceSeam(const TReplaceSeam &seam) { Seam = seam; }

void SetModeSeam(const std::function<int(int fd, mode_t mode)> &chmod) { ModeSeam = chmod; }
