/*
 * Keeps a second copy of the program off a base folder by taking exclusive flock locks on the
 * folder and on a file in it. Take() opens both into local descriptors, tries to lock each, and
 * hands them to the object only at the end; closing them, in the destructor or at the next Take(),
 * gives the locks up. Opening and locking go through two process-wide seams that tests can
 * replace.
 */
#include "core/BaseLock.h"
#include "core/Errors.h"
#include "core/Paths.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const char BaseLockFileName[] = ".vocabrix-lock";

namespace {

std::function<int(const std::string &)> OpenSeam;
std::function<int(int)> LockSeam;

int OpenFor(const std::string &path, int flags, mode_t mode = 0)
{
    if (OpenSeam)
        if (const int error = OpenSeam(path)) {
            errno = error;
            return -1;
        }
    return ::open(path.c_str(), flags, mode);
}

// 0 or the errno of flock(2).
int LockNow(int fd)
{
    if (LockSeam)
        return LockSeam(fd);
    // LOCK_NB makes a lock held elsewhere come back at once as EWOULDBLOCK instead of waiting;
    // only a call broken by a signal is tried again.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

// Errors of a file system that has no locks at all, as against one that failed to give one.
bool Unsupported(int error)
{
    return error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS || error == EINVAL;
}

void Close(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

TBaseLock::~TBaseLock()
{
    Close(folderFd_);
    Close(fileFd_);
}

std::string TBaseLock::Take(const std::string &folder)
{
    // Old locks go first: flock ties a lock to its open file, so one kept here would refuse the
    // new one on the same folder.
    Close(folderFd_);
    Close(fileFd_);
    int folderFd = OpenFor(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int folderError = folderFd < 0 ? errno : 0;
    if (folderFd < 0 && (folderError == ENOENT || folderError == ENOTDIR))
        return ""; // start-up reports a folder it cannot use
    // Both are locked where both open, so that a copy that can open only one of them still
    // meets any other copy on that one.
    const std::string lockPath = JoinPath(folder, BaseLockFileName);
    int fileFd = OpenFor(lockPath, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    // A lock file that cannot be written or created may still be readable, and flock needs no
    // write access.
    if (fileFd < 0)
        fileFd = OpenFor(lockPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int fileError = fileFd < 0 ? errno : 0;
    if (folderFd < 0 && fileFd < 0)
        throw TIOError("Cannot lock the folder \"" + folder + "\": " + std::strerror(folderError)
            + ". Without the lock two copies of Vocabrix could overwrite each other's changes; "
              "make the folder readable, or let Vocabrix create \""
            + lockPath + "\" (" + std::strerror(fileError) + ")");
    bool locked = false;
    int failure = 0;
    for (int *fd : { &folderFd, &fileFd }) {
        if (*fd < 0)
            continue;
        const int error = LockNow(*fd);
        if (error == 0) {
            locked = true;
            continue;
        }
        if (error == EWOULDBLOCK) {
            // Also gives up the folder's lock if the first round took it and only the file is held
            // elsewhere.
            Close(folderFd);
            Close(fileFd);
            throw TIOError("Another copy of Vocabrix is already using the folder \"" + folder
                + "\". Close it first: two copies would overwrite each other's changes");
        }
        // Kept for later, not thrown here, because a lock on the other descriptor is enough to go
        // on.
        if (!Unsupported(error))
            failure = error;
        Close(*fd);
    }
    if (failure && !locked)
        throw TIOError("Cannot lock the folder \"" + folder + "\": " + std::strerror(failure)
            + ". Without the lock two copies of Vocabrix could overwrite each other's changes");
    folderFd_ = folderFd;
    fileFd_ = fileFd;
    if (locked)
        return "";
    return "The folder \"" + folder
        + "\" is on a file system that cannot lock files, so Vocabrix uses it without the lock: "
          "do not start a second copy on it";
}

void SetBaseLockSeam(
    const std::function<int(const std::string &path)> &open, const std::function<int(int fd)> &lock)
{
    OpenSeam = open;
    LockSeam = lock;
}
