#pragma once
#include "core/ReplaceFile.h"
#include "core/ShortString.h"
#include <cstdint>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <string>
#include <vector>

class TDictionary;

// File-level operations on a dictionary's folder (AppDir/DictName).
// Failures of the record file and of directories raise TIOError; deletions never report.
void SaveDataFile(TDictionary &dictionary);
void LoadDataFile(TDictionary &dictionary);
// What the last LoadDataFile found after its last whole record: the file, the bytes ignored
// (0: none), and the path the original is kept under, beside it, when a save first replaces it.
struct TDamagedTail {
    std::string path;
    std::size_t bytes = 0;
    std::string keptAs;
};
TDamagedTail LoadedDamagedTail(const TDictionary &dictionary);
// The record file a dictionary was read from (or last saved to), and what it was then.
struct TLoadedRecordFile {
    std::string path;
    TReplacedFile id;
    TDamagedTail damaged;
};
// The memory a load may count on, in bytes; 0 restores the machine's own (for tests).
void SetLoadMemoryBudget(std::size_t bytes);
// The number a new recording or picture gets (see TMediaNumbers): nothing in the folder has
// it, in any case, and no entry names it.
std::int32_t NextFreeWavNumber(const TDictionary &dictionary);
std::int32_t NextFreeBmpNumber(const TDictionary &dictionary);
void EmptyDictFolder(const TDictionary &dictionary);
// The same for the dictionary folder `name` below `base`, open or not.
void EmptyDictFolder(const std::string &base, const std::string &name);
void RemoveDictFolder(const std::string &base, const std::string &name);
// Deletes the dictionary's entries, media and folder; it is left without entries.
void WipeDictionary(TDictionary &dictionary);
// Deletes every entry from the term list, and from the dictionary's folder the recording and
// the picture it names (found without regard to case); failed deletions are silent. The
// entries go one by one from the first, and the folder is listed at most once.
void DeleteAllTermsWithMedia(TDictionary &dictionary);

// Creates base/name when no directory of that path exists.
void EnsureDictFolder(const std::string &name, const std::string &base);

// Whether a lookup takes the entry at a path.
using TFileAccept = std::function<bool(const std::string &path)>;
// The entry of `dir` whose name equals `name` without regard to case and that `accept` takes
// (by default anything but a symbolic link, which is not followed). The exact spelling wins,
// then the first in name order. Returns the full path. The folder is listed only when the
// exact spelling is not there or not taken.
std::optional<std::string> FindFileNoCase(
    const std::string &dir, const std::string &name, const TFileAccept &accept);
std::optional<std::string> FindFileNoCase(const std::string &dir, const std::string &name);
// The path of a media file of a dictionary named by an entry (code-page text), found
// without regard to case (dictionaries made on Windows). A name that is not a bare name, or a
// symbolic link, gives "": nothing outside the dictionary's folder is reached through a name
// read from the record file. `forDeleting` keeps a link, since deleting one deletes the link.
std::string MediaFilePath(
    const TDictionary &dictionary, const TShortString &name, bool forDeleting = false);
// Every name in `dir` ("." and ".." left out), sorted; 0 or the errno that stopped the listing.
int ListFolderNames(const std::string &dir, std::vector<std::string> &names);
// Plain visible files of `dir` (not directories, hidden or system files) whose names match a
// pattern such as "*.bmp" without regard to case, in name order.
std::vector<std::string> ListPlainFiles(const std::string &dir, const std::string &pattern);
// Names of the folders below `base` that hold a record file, ordered by name without regard to
// case.
std::vector<std::string> ListDictionaries(const std::string &base);
// Deletes a file (a link itself, never its target); failures are silent.
void DeleteFileQuietly(const std::string &path);
// Copies a file, replacing the target; false when it failed.
bool CopyFileReplacing(const std::string &from, const std::string &to);
// Opens a plain file (links followed) for reading; -1 when it cannot, or when it is not a
// plain file: a pipe or a device is never waited for.
int OpenPlainFileToRead(const std::string &path);
// Reads up to `size` bytes, fewer only at the end of the file; the count, or -errno.
ssize_t ReadUpTo(int fd, unsigned char *data, std::size_t size);
bool IsPlainFileToRead(const std::string &path);
// Creates a file that is not there yet, for writing; -1 (errno set) when the name is taken,
// by a link too: a new file never goes through a link. For files no one else names yet (an
// import's media), where a crash leaves at most an unused new file.
int CreateNewFile(const std::string &path);
// Writes a new file through `writeBody` (0 or an errno); on failure the file is not left.
int WriteNewFile(const std::string &path, const std::function<int(int fd)> &writeBody);
// Copies a plain file to a new file; false when it failed (nothing is left at `to`).
bool CopyToNewFile(const std::string &from, const std::string &to);
// Copies the named plain files of `from` into `to`, replacing what is there; what cannot be
// copied is skipped. All copies are written first, then flushed to the disk together, and
// only then take their names, so none stands in for a file before it is on the disk. Gives
// the number copied.
std::size_t CopyFilesReplacing(
    const std::string &from, const std::vector<std::string> &names, const std::string &to);
// True when both paths lead to the same file or folder as the file system sees it (links
// followed, a case-folding file system's spellings alike); false when either is not there.
bool SameFileOrFolder(const std::string &a, const std::string &b);
bool DirectoryExists(const std::string &path);
// A dictionary's folder: it holds a record file (a plain file, any case).
bool HoldsRecordFile(const std::string &folder);
// A folder with no entries at all; false when it cannot be read.
bool FolderIsEmpty(const std::string &folder);
bool FileExists(const std::string &path);
