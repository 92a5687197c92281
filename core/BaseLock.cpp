/*
 * Takes a non-blocking flock on the folder and keeps its descriptor open, since closing it
 * releases the lock.
 */
#include "core/BaseLock.h"
#include "core/Errors.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TBaseLock::~TBaseLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void TBaseLock::Take(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return; // start-up reports a folder it cannot use
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // A further Take gives up the earlier folder only once the new one is locked.
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
        return;
    }
    // Saved at once, because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        throw TIOError("Another copy of Vocabrix is already using the folder \"" + folder
            + "\". Close it first: two copies would overwrite each other's changes");
}
