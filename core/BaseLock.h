#pragma once
#include <functional>
#include <string>

// Holds the base directory for this process as long as it lives: two copies of the program on
// one folder would each save over what the other added. The lock is the kernel's, on the folder
// itself and on the lock file ".vocabrix-lock" in it (a folder that cannot be opened for reading
// can still be locked through the file), so a copy that was killed leaves nothing behind that
// could block the next start.
class TBaseLock final {
public:
    TBaseLock() = default;
    ~TBaseLock();
    TBaseLock(const TBaseLock &) = delete;
    TBaseLock &operator=(const TBaseLock &) = delete;

    // Throws TIOError naming the folder when another copy holds it, or when neither the folder
    // nor the lock file can be opened and locked. On a file system that cannot lock at all the
    // folder is used without the lock, and the note to show the user once is given back;
    // otherwise "".
    std::string Take(const std::string &folder);

private:
    int folderFd_ = -1;
    int fileFd_ = -1;
};

extern const char BaseLockFileName[]; // ".vocabrix-lock"

// For tests: `open` gives an errno that opening `path` fails with (0: opened as usual), `lock`
// stands in for flock(2) (0 or an errno). Empty functions restore the real calls.
void SetBaseLockSeam(const std::function<int(const std::string &path)> &open,
    const std::function<int(int fd)> &lock);
