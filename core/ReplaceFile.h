#pragma once
#include <functional>
#include <string>
#include <vector>
#include <sys/types.h>

// The one way the program replaces a file it keeps (record file, options file, recordings):
// a temporary file "vocabrix-save.<pid>.XXXXXX" in the target's folder, written, flushed to
// the disk, renamed over the target and the folder flushed. Whatever step fails, the target
// holds what it held before and no temporary file stays.

// The steps a test can make fail.
enum class TReplaceStep { Write, Sync, Rename, FolderSync };

struct TReplaceOptions {
    // A link at the target is kept and its target replaced (the options file); otherwise
    // the link itself is replaced by the new file.
    bool followLink = false;
    // Off: neither the file nor the folder is flushed; the caller flushes many at once (a
    // new file of a batch, named by nothing until then).
    bool flush = true;
};

// The file that was written: its device and inode, so that the caller can tell it from other
// names in the folder (on a case-folding file system another spelling may be the same file).
struct TReplacedFile {
    dev_t device = 0;
    ino_t inode = 0;
};

// Writes the new content through `writeBody` (given the descriptor; returns 0 or an errno,
// may throw: the error goes on after the cleanup). Returns 0 or the errno of the failing step.
// A target without any write permission bit is refused with EACCES: the user made it read-only.
int ReplaceFile(const std::string &target, const std::function<int(int fd)> &writeBody,
    const TReplaceOptions &options = {}, TReplacedFile *written = nullptr);

// Replaces many files as ReplaceFile does each, but with one flush of the disk for all: every
// new content is written under a temporary name first (`writeBody` is given the target's index
// and the descriptor), then all are flushed together, and only then does each take its name;
// the folders are flushed last. A target whose writing fails keeps what it held; links at the
// targets are replaced. Gives the number of targets replaced.
std::size_t ReplaceFilesTogether(const std::vector<std::string> &targets,
    const std::function<int(std::size_t index, int fd)> &writeBody);

// Flushes to the disk everything written on the file system that holds `folder`, as one step
// for many new files; 0 or an errno.
int FlushFileSystemOf(const std::string &folder);

// Writes all of `size` bytes; 0 or the errno of the failing write.
int WriteAllBytes(int fd, const void *data, std::size_t size);

// Removes what a save of a process that no longer runs left in `folder`: its temporary files
// and the older forms "vocabrix-save.XXXXXX" and ".Dict.INI.<pid>.<n>.tmp". A file some running
// process still holds locked, or whose process still runs, is left alone.
void RemoveDeadLeftovers(const std::string &folder);

// For tests: `fail` is asked before each step and makes it fail with the errno it returns
// (0 lets it run); `rename` stands in for rename(2). Empty functions restore the real calls.
struct TReplaceSeam {
    std::function<int(TReplaceStep)> fail;
    std::function<int(const std::string &from, const std::string &to)> rename;
};
void SetReplaceSeam(const TReplaceSeam &seam);
// For tests: stands in for fchmod(2) on the temporary file (0 or an errno); empty: the real one.
void SetModeSeam(const std::function<int(int fd, mode_t mode)> &chmod);
