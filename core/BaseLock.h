#pragma once
#include <string>

// Holds the base directory for this process as long as it lives: two copies of the program on
// one folder would each save over what the other added. The lock is the kernel's, on the folder
// itself, so a copy that was killed leaves nothing behind that could block the next start.
class TBaseLock final {
public:
    TBaseLock() = default;
    ~TBaseLock();
    TBaseLock(const TBaseLock &) = delete;
    TBaseLock &operator=(const TBaseLock &) = delete;

    // Throws TIOError naming the folder when another copy holds it. A file system that cannot
    // lock at all is used without the lock.
    void Take(const std::string &folder);

private:
    int fd_ = -1;
};
