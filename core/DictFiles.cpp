#include "core/DictFiles.h"
#include "core/AsciiText.h"
#include "core/Errors.h"
#include "core/DictProperties.h"
#include "core/Dictionary.h"
#include "core/MediaNumbers.h"
#include "core/Paths.h"
#include "core/ReplaceFile.h"
#include "core/RecordCodec.h"
#include "core/TermList.h"
#include "core/TextCodec.h"
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {
const char RecordFileName[] = "DicT.Dat";

std::string Quoted(const std::string &path) { return "\"" + path + "\""; }

std::string Reason(int error) { return std::strerror(error); }

[[noreturn]] void Fail(const std::string &what, const std::string &path, int error)
{
    throw TIOError(what + " " + Quoted(path) + ": " + Reason(error));
}

// '*' any run, '?' one character, everything else without regard to case.
bool Matches(const char *name, const char *pattern)
{
    // Iterative matcher with one backtrack point: linear enough for file names, no recursion.
    const char *star = nullptr;
    const char *resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && AsciiLower(*pattern) == AsciiLower(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

enum class TKind { Missing, Regular, Directory, Link, System };

TKind KindOf(const std::string &path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return TKind::Missing;
    if (S_ISLNK(st.st_mode))
        return TKind::Link;
    if (S_ISREG(st.st_mode))
        return TKind::Regular;
    if (S_ISDIR(st.st_mode))
        return TKind::Directory;
    return TKind::System;
}

// Names in a directory, "." and ".." left out, sorted; 0 or the errno that stopped the listing.
int ListNames(const std::string &dir, std::vector<std::string> &names)
{
    names.clear();
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return errno;
    int error = 0;
    for (;;) {
        errno = 0;
        dirent *e = ::readdir(d);
        if (!e) {
            error = errno;
            break;
        }
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return error;
}

// The same, empty when the directory cannot be read.
std::vector<std::string> EntryNames(const std::string &dir)
{
    std::vector<std::string> names;
    ListNames(dir, names);
    return names;
}

// A name that can only be an entry of the folder itself; a media name from an entry is only
// used when it is one.
bool BareName(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

bool NotALink(const std::string &path) { return KindOf(path) != TKind::Link; }

// The first of `names` (in name order) that equals `name` without regard to case and that
// `accept` takes; the exact spelling wins when several spellings are present.
std::optional<std::string> FindInNames(const std::string &dir,
    const std::vector<std::string> &names, const std::string &name, const TFileAccept &accept)
{
    std::optional<std::string> found;
    const std::string key = AsciiLower(name);
    for (const std::string &entry : names) {
        if (AsciiLower(entry) != key)
            continue;
        std::string path = JoinPath(dir, entry);
        if (!accept(path))
            continue;
        if (entry == name)
            return path;
        if (!found)
            found = path;
    }
    return found;
}

// The exact spelling, when it is there and taken: it would win over every other spelling, so
// no listing is needed.
std::optional<std::string> ExactEntry(
    const std::string &dir, const std::string &name, const TFileAccept &accept)
{
    if (!BareName(name))
        return std::nullopt;
    std::string path = JoinPath(dir, name);
    if (KindOf(path) == TKind::Missing || !accept(path))
        return std::nullopt;
    return path;
}

// The names of one folder by their case-folded spelling, listed once and kept true as files
// are deleted through it: many lookups in one folder cost one listing.
class TFolderNames final {
public:
    explicit TFolderNames(std::string dir)
        : dir_(std::move(dir))
    {
    }
    std::optional<std::string> Find(const std::string &name)
    {
        if (auto exact = ExactEntry(dir_, name, NotALink))
            return exact;
        if (!listed_) {
            for (std::string &entry : EntryNames(dir_))
                byFolded_[AsciiLower(entry)].push_back(std::move(entry));
            listed_ = true;
        }
        auto it = byFolded_.find(AsciiLower(name));
        if (it == byFolded_.end())
            return std::nullopt;
        return FindInNames(dir_, it->second, name, NotALink);
    }
    // The entry at `path` is gone.
    void Forget(const std::string &path)
    {
        const std::string entry = path.substr(dir_.size() + 1);
        auto it = byFolded_.find(AsciiLower(entry));
        if (it == byFolded_.end())
            return;
        auto &names = it->second;
        names.erase(std::remove(names.begin(), names.end(), entry), names.end());
    }
    const std::string &Dir() const { return dir_; }

private:
    std::string dir_;
    bool listed_ = false;
    std::unordered_map<std::string, std::vector<std::string>> byFolded_;
};

// The path a media name of an entry (code-page text) stands for in the folder; "" when the
// name is not a bare name, or names a link and the path is not for deleting.
std::string MediaPathIn(TFolderNames &folder, const TShortString &name, bool forDeleting)
{
    const std::string bare = FromCodePage(name.View());
    if (!BareName(bare))
        return {};
    if (auto found = folder.Find(bare))
        return *found;
    const std::string path = JoinPath(folder.Dir(), bare);
    return !forDeleting && KindOf(path) == TKind::Link ? std::string() : path;
}

bool Hidden(const std::string &name) { return !name.empty() && name[0] == '.'; }

std::size_t LoadMemoryBudget = 0;

std::size_t MemoryBudget()
{
    if (LoadMemoryBudget)
        return LoadMemoryBudget;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    std::uint64_t budget = pages > 0 && pageSize > 0
        ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
        : UINT64_MAX;
    for (int resource : { RLIMIT_AS, RLIMIT_DATA }) {
        rlimit limit {};
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            budget = std::min<std::uint64_t>(budget, limit.rlim_cur);
    }
    return static_cast<std::size_t>(std::min<std::uint64_t>(budget, SIZE_MAX));
}

// The first name "<record file>.damaged", "….damaged.2", … that nothing in the folder has.
std::string FreeDamagedName(const std::string &loaded)
{
    for (int n = 1;; ++n) {
        std::string name = loaded + ".damaged" + (n == 1 ? "" : "." + std::to_string(n));
        struct stat st;
        if (::lstat(name.c_str(), &st) != 0 && errno == ENOENT)
            return name;
    }
}

// Before the first save replaces a record file whose tail was ignored, the original goes
// beside it under another name: as a second name where the file system has them, else a copy.
void KeepDamagedOriginal(TLoadedRecordFile &loadedRecord, const std::string &folder)
{
    TDamagedTail &damaged = loadedRecord.damaged;
    if (damaged.bytes == 0 || damaged.keptAs.empty())
        return;
    const std::string &loaded = loadedRecord.path;
    struct stat st;
    if (loaded.rfind(folder + "/", 0) != 0 || ::lstat(loaded.c_str(), &st) != 0
        || st.st_dev != loadedRecord.id.device || st.st_ino != loadedRecord.id.inode)
        return;
    if (FileExists(damaged.keptAs))
        damaged.keptAs = FreeDamagedName(loaded);
    if (::link(loaded.c_str(), damaged.keptAs.c_str()) != 0
        && !CopyFileReplacing(loaded, damaged.keptAs))
        Fail("Cannot keep the damaged record file as", damaged.keptAs, errno ? errno : EIO);
    damaged.keptAs.clear();
}

// Closes a descriptor on every path out of a scope.
class TFd final {
public:
    explicit TFd(int fd)
        : fd_(fd)
    {
    }
    ~TFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    int Get() const { return fd_; }
    // Closes now and gives close's errno (0 when it worked).
    int Close()
    {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

int WriteAll(int fd, const unsigned char *data, std::size_t size)
{
    return WriteAllBytes(fd, data, size);
}

// Fills the spans in order, fewer bytes only at the end of the file, and uses them up; the
// count, or -errno.
ssize_t ReadSpansUpTo(int fd, iovec *spans, int count)
{
    std::size_t got = 0;
    while (count > 0) {
        const ssize_t n = ::readv(fd, spans, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
        auto left = static_cast<std::size_t>(n);
        while (count > 0 && left >= spans->iov_len) {
            left -= spans->iov_len;
            ++spans;
            --count;
        }
        if (count > 0) {
            spans->iov_base = static_cast<char *>(spans->iov_base) + left;
            spans->iov_len -= left;
        }
    }
    return static_cast<ssize_t>(got);
}

} // namespace

ssize_t ReadUpTo(int fd, unsigned char *data, std::size_t size)
{
    iovec span { data, size };
    return ReadSpansUpTo(fd, &span, 1);
}

namespace {

// Writes the file in one piece through the one replacement routine; on failure the target is
// untouched. Gives the identity of the file written.
TReplacedFile WriteReplacing(const std::string & /*folder*/, const std::string &target,
    const std::function<int(int fd)> &writeBody)
{
    TReplacedFile written;
    if (int error = ReplaceFile(target, writeBody, {}, &written))
        Fail("Cannot write", target, error);
    return written;
}
}

void SaveDataFile(TDictionary &dictionary)
{
    const std::string folder = dictionary.Folder();
    const std::string target = JoinPath(folder, RecordFileName);
    RemoveDeadLeftovers(folder);
    TLoadedRecordFile &loadedRecord = dictionary.LoadedRecord;
    KeepDamagedOriginal(loadedRecord, folder);
    const TReplacedFile written = WriteReplacing(folder, target, [&dictionary](int fd) {
        return WriteTermList(dictionary.TermList,
            [fd](std::string_view piece) { return WriteAllBytes(fd, piece.data(), piece.size()); });
    });
    // The spelling that was loaded gives way to the one just written. Any other spelling is
    // a file the user keeps; and on a case-folding file system the loaded name may be the
    // very file just written.
    const std::string loaded = loadedRecord.path;
    const TReplacedFile loadedId = loadedRecord.id;
    loadedRecord = { target, written, {} };
    if (loaded.find('/') == std::string::npos || FolderOfPath(loaded) != folder || loaded == target)
        return;
    const std::string name = BaseNameOf(loaded);
    if (AsciiLower(name) != AsciiLower(RecordFileName))
        return;
    struct stat st;
    if (::lstat(loaded.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    const bool isLoaded = st.st_dev == loadedId.device && st.st_ino == loadedId.inode;
    const bool isWritten = st.st_dev == written.device && st.st_ino == written.inode;
    if (isLoaded && !isWritten)
        ::unlink(loaded.c_str());
}

void LoadDataFile(TDictionary &dictionary)
{
    const std::string folder = dictionary.Folder();
    // The properties say how the records hold their text.
    LoadOpenDictProperties(dictionary);
    TLoadedRecordFile &loadedRecord = dictionary.LoadedRecord;
    loadedRecord = {};
    // A folder that is there but cannot be read must not pass for an empty dictionary: the
    // next save would replace its records with nothing. Opening it tells without a listing.
    {
        TFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.Get() < 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return;
            Fail("Cannot read", folder, errno);
        }
    }
    RemoveDeadLeftovers(folder);
    // The exact spelling wins over every other, so the folder is only listed without it.
    std::optional<std::string> found = ExactEntry(folder, RecordFileName, NotALink);
    if (!found) {
        std::vector<std::string> names;
        if (int error = ListNames(folder, names); error && error != ENOENT && error != ENOTDIR)
            Fail("Cannot read", folder, error);
        found = FindInNames(folder, names, RecordFileName, NotALink);
    }
    if (!found) {
        // A first import killed before its save left media that nothing names.
        SweepMediaJournals(dictionary.TermList, folder);
        return;
    }
    const std::string &path = *found;
    // No link is followed, and a pipe of that name must not block the open.
    TFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0)
        Fail("Cannot open", path, errno);
    struct stat st;
    if (::fstat(file.Get(), &st) != 0)
        Fail("Cannot read", path, errno);
    if (!S_ISREG(st.st_mode))
        throw TIOError("Cannot read " + Quoted(path) + ": not a plain file");
    loadedRecord.path = path;
    loadedRecord.id.device = st.st_dev;
    loadedRecord.id.inode = st.st_ino;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::uint64_t left = size / RecordBytes;
    // Each record becomes an entry of the list, with the bookkeeping beside it.
    const std::uint64_t need = left * (sizeof(TTermEntry) + 64);
    if (need > MemoryBudget())
        throw TIOError("Cannot read " + Quoted(path) + ": its " + std::to_string(left)
            + " records need more memory than this computer has");
    if (size % RecordBytes) {
        loadedRecord.damaged.path = path;
        loadedRecord.damaged.bytes = static_cast<std::size_t>(size % RecordBytes);
        loadedRecord.damaged.keptAs = FreeDamagedName(path);
    }
    // Read straight into the list's entries, piece by piece. A file that shrinks while being
    // read simply ends early; one that grows is read as it was.
    ReadRecordsInto(dictionary.TermList, left, [&](iovec *spans, int count) {
        const ssize_t got = ReadSpansUpTo(file.Get(), spans, count);
        if (got < 0)
            Fail("Cannot read", path, static_cast<int>(-got));
        return static_cast<std::size_t>(got);
    });
    if (int error = file.Close())
        Fail("Cannot close", path, error);
    // Media that a killed import or batch stored, and that no entry came to name, go now.
    SweepMediaJournals(dictionary.TermList, folder);
}

TDamagedTail LoadedDamagedTail(const TDictionary &dictionary)
{
    TDamagedTail tail = dictionary.LoadedRecord.damaged;
    if (tail.bytes && tail.keptAs.empty())
        tail = {};
    return tail;
}

void SetLoadMemoryBudget(std::size_t bytes) { LoadMemoryBudget = bytes; }

std::int32_t NextFreeWavNumber(const TDictionary &dictionary)
{
    return TMediaNumbers(dictionary).Next(TMediaKind::Recording);
}

std::int32_t NextFreeBmpNumber(const TDictionary &dictionary)
{
    return TMediaNumbers(dictionary).Next(TMediaKind::Picture);
}

int ListFolderNames(const std::string &dir, std::vector<std::string> &names)
{
    return ListNames(dir, names);
}

void EmptyDictFolder(const TDictionary &dictionary)
{
    EmptyDictFolder(dictionary.AppDir, dictionary.DictName);
}

void EmptyDictFolder(const std::string &base, const std::string &name)
{
    const std::string folder = JoinPath(base, name);
    // Only a real dictionary folder is swept: never the base directory, never through a link.
    if (!BareName(name) || KindOf(folder) != TKind::Directory)
        return;
    for (const char *pattern : { "*.bmp", "*.dat", "*.wav", "*" }) {
        for (const std::string &entry : EntryNames(folder)) {
            if (Hidden(entry) || !Matches(entry.c_str(), pattern))
                continue;
            std::string path = JoinPath(folder, entry);
            TKind kind = KindOf(path);
            // A link goes as a link; its target is never touched. What cannot go stays.
            if (kind == TKind::Regular || kind == TKind::Link)
                ::unlink(path.c_str());
        }
    }
}

void RemoveDictFolder(const std::string &base, const std::string &name)
{
    std::string path = JoinPath(base, name);
    if (!BareName(name))
        Fail("Cannot remove the folder", path, EINVAL);
    if (::rmdir(path.c_str()) != 0)
        Fail("Cannot remove the folder", path, errno);
}

void WipeDictionary(TDictionary &dictionary)
{
    const std::string folder = dictionary.Folder();
    // A linked folder is never removed; nothing is deleted through it, and the list stays.
    if (KindOf(folder) == TKind::Link)
        Fail("Cannot remove the folder", folder, ENOTDIR);
    DeleteAllTermsWithMedia(dictionary);
    dictionary.TermList.FreeAllTerms();
    ResetOpenDictProperties();
    EmptyDictFolder(dictionary);
    RemoveDictFolder(dictionary.AppDir, dictionary.DictName);
}

void DeleteAllTermsWithMedia(TDictionary &dictionary)
{
    TTermList &list = dictionary.TermList;
    // Without an open dictionary there is no folder to delete from.
    std::optional<TFolderNames> folder;
    if (dictionary.IsOpen())
        folder.emplace(dictionary.Folder());
    for (std::int32_t i = list.CountTerms(); i > 0; --i) {
        TTermEntry entry;
        list.GetTermAt(1, entry);
        for (const TShortString *media : { &entry.WavFile, &entry.BmpFile }) {
            if (!folder || media->Empty())
                continue;
            const std::string path = MediaPathIn(*folder, *media, true);
            if (path.empty())
                continue;
            DeleteFileQuietly(path);
            if (KindOf(path) == TKind::Missing)
                folder->Forget(path);
        }
        list.DeleteTerm(entry);
    }
}

void EnsureDictFolder(const std::string &name, const std::string &base)
{
    std::string path = JoinPath(base, name);
    if (DirectoryExists(path))
        return;
    if (::mkdir(path.c_str(), 0777) != 0)
        Fail("Cannot create the folder", path, errno);
}

std::string MediaFilePath(const TDictionary &dictionary, const TShortString &name, bool forDeleting)
{
    TFolderNames folder(dictionary.Folder());
    return MediaPathIn(folder, name, forDeleting);
}

std::optional<std::string> FindFileNoCase(
    const std::string &dir, const std::string &name, const TFileAccept &accept)
{
    if (auto exact = ExactEntry(dir, name, accept))
        return exact;
    return FindInNames(dir, EntryNames(dir), name, accept);
}

std::optional<std::string> FindFileNoCase(const std::string &dir, const std::string &name)
{
    return FindFileNoCase(dir, name, NotALink);
}

std::vector<std::string> ListPlainFiles(const std::string &dir, const std::string &pattern)
{
    std::vector<std::string> out;
    for (const std::string &name : EntryNames(dir))
        if (!Hidden(name) && Matches(name.c_str(), pattern.c_str())
            && KindOf(JoinPath(dir, name)) == TKind::Regular)
            out.push_back(name);
    return out;
}

std::vector<std::string> ListDictionaries(const std::string &base)
{
    std::vector<std::string> out;
    for (const std::string &name : EntryNames(base)) {
        std::string folder = JoinPath(base, name);
        // A name such as ".a" is a valid dictionary name, so a leading point hides nothing here.
        if (KindOf(folder) != TKind::Directory)
            continue;
        if (HoldsRecordFile(folder))
            out.push_back(name);
    }
    std::sort(out.begin(), out.end(), [](const std::string &a, const std::string &b) {
        std::string fa = AsciiLower(a), fb = AsciiLower(b);
        return fa != fb ? fa < fb : a < b;
    });
    return out;
}

void DeleteFileQuietly(const std::string &path) { ::unlink(path.c_str()); }

std::size_t CopyFilesReplacing(
    const std::string &from, const std::vector<std::string> &names, const std::string &to)
{
    std::vector<std::string> targets;
    targets.reserve(names.size());
    for (const std::string &name : names)
        targets.push_back(JoinPath(to, name));
    std::vector<unsigned char> buffer(1 << 16);
    return ReplaceFilesTogether(targets, [&](std::size_t i, int fd) {
        TFd source(::open(
            JoinPath(from, names[i]).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st;
        if (source.Get() < 0)
            return errno;
        if (::fstat(source.Get(), &st) != 0)
            return errno;
        if (!S_ISREG(st.st_mode))
            return EINVAL;
        for (;;) {
            const ssize_t got = ReadUpTo(source.Get(), buffer.data(), buffer.size());
            if (got <= 0)
                return got < 0 ? static_cast<int>(-got) : 0;
            if (int error = WriteAll(fd, buffer.data(), static_cast<std::size_t>(got)))
                return error;
        }
    });
}

bool CopyFileReplacing(const std::string &from, const std::string &to)
{
    TFd source(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (source.Get() < 0 || ::fstat(source.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const std::string folder = FolderOfPath(to);
    try {
        WriteReplacing(folder, to, [&source](int fd) {
            std::vector<unsigned char> buffer(1 << 16);
            for (;;) {
                ssize_t got = ReadUpTo(source.Get(), buffer.data(), buffer.size());
                if (got < 0)
                    return static_cast<int>(-got);
                if (got == 0)
                    return 0;
                if (int error = WriteAll(fd, buffer.data(), static_cast<std::size_t>(got)))
                    return error;
            }
        });
    } catch (const TIOError &) {
        return false;
    }
    return true;
}

int OpenPlainFileToRead(const std::string &path)
{
    // Without O_NONBLOCK a pipe would hold the open until someone writes to it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool IsPlainFileToRead(const std::string &path)
{
    TFd fd(OpenPlainFileToRead(path));
    return fd.Get() >= 0;
}

int CreateNewFile(const std::string &path)
{
    // O_EXCL refuses any name that is there, a link too (dangling or not): nothing is followed.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int WriteNewFile(const std::string &path, const std::function<int(int fd)> &writeBody)
{
    int fd = CreateNewFile(path);
    if (fd < 0)
        return errno;
    int error = 0;
    try {
        error = writeBody(fd);
    } catch (...) {
        ::close(fd);
        ::unlink(path.c_str());
        throw;
    }
    if (::close(fd) != 0 && !error)
        error = errno;
    if (error)
        ::unlink(path.c_str());
    return error;
}

bool CopyToNewFile(const std::string &from, const std::string &to)
{
    TFd source(OpenPlainFileToRead(from));
    if (source.Get() < 0)
        return false;
    return WriteNewFile(to, [&source](int fd) {
        std::vector<unsigned char> buffer(1 << 16);
        for (;;) {
            ssize_t got = ReadUpTo(source.Get(), buffer.data(), buffer.size());
            if (got <= 0)
                return got < 0 ? static_cast<int>(-got) : 0;
            if (int error = WriteAll(fd, buffer.data(), static_cast<std::size_t>(got)))
                return error;
        }
    }) == 0;
}

bool HoldsRecordFile(const std::string &folder)
{
    std::optional<std::string> record = FindFileNoCase(folder, RecordFileName);
    return record && KindOf(*record) == TKind::Regular;
}

bool FolderIsEmpty(const std::string &folder)
{
    std::vector<std::string> names;
    return ListNames(folder, names) == 0 && names.empty();
}

bool SameFileOrFolder(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino;
}

bool DirectoryExists(const std::string &path) { return KindOf(path) == TKind::Directory; }

bool FileExists(const std::string &path)
{
    TKind kind = KindOf(path);
    return kind != TKind::Missing && kind != TKind::Directory;
}
