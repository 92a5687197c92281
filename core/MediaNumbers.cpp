/*
 * Hands out numbered names for .wav recordings and .bmp pictures in a dictionary's folder and
 * clears up after batches that did not finish. Learn gathers the numbers in use, Next finds the
 * lowest free one, and Create writes the name to the journal, makes the file and remembers it in
 * made_. A batch ends with Settle, which keeps the files, or Abandon, which deletes them; both
 * remove the journal. When neither ran, the journal stays on disk, and SweepMediaJournals deletes
 * the files it lists that no term names.
 */
#include "core/MediaNumbers.h"
#include "core/DictFiles.h"
#include "core/Errors.h"
#include "core/Paths.h"
#include "core/Dictionary.h"
#include "core/TermList.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace {

// One name per folder, so that a load finds it with one look, without listing the folder; it is
// locked while a batch writes it.
const char JournalName[] = "vocabrix-media.journal";

// Lower case, because MediaNumberOf compares it with a lowered name.
const char *Extension(TMediaKind kind) { return kind == TMediaKind::Recording ? ".wav" : ".bmp"; }

std::string Lower(std::string s)
{
    // Only ASCII letters change, so the bytes of UTF-8 names stay intact and the locale plays no
    // part.
    std::transform(s.begin(), s.end(), s.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return s;
}

int Index(TMediaKind kind) { return kind == TMediaKind::Recording ? 0 : 1; }

} // namespace

// Gives 0 for a name that is not a plain number with the kind's extension: "12.WAV" gives 12,
// while "012.wav", "12a.wav" and ".wav" give 0.
std::int32_t MediaNumberOf(const std::string &name, TMediaKind kind)
{
    const std::string ext = Extension(kind);
    const std::string f = Lower(name);
    if (f.size() <= ext.size() || f.compare(f.size() - ext.size(), ext.size(), ext) != 0)
        return 0;
    const std::string digits = f.substr(0, f.size() - ext.size());
    // Refusing a leading zero leaves each number one spelling, and at most ten digits keep stoull
    // from overflowing.
    if (digits[0] == '0' || digits.size() > 10
        || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const unsigned long long n = std::stoull(digits);
    // Ten digits can still exceed 32 signed bits: 2147483647 is accepted, 2147483648 gives 0.
    return n > 0x7FFFFFFFull ? 0 : static_cast<std::int32_t>(n);
}

TMediaNumbers::TMediaNumbers(const TDictionary &dictionary, bool journaled)
    : dictionary_(dictionary)
    , journaled_(journaled)
{
}

TMediaNumbers::~TMediaNumbers()
{
    if (journalFd_ >= 0)
        ::close(journalFd_);
}

// Reads the folder and the terms again only when the dictionary's folder has changed. A listing
// that fails throws before the old state is touched.
void TMediaNumbers::Learn()
{
    const std::string folder = dictionary_.Folder();
    if (known_ && folder == folder_)
        return;
    std::vector<std::string> names;
    // Without the folder's names any number may be taken; a folder that is not there has none.
    if (const int error = ListFolderNames(folder, names); error && error != ENOENT)
        throw TIOError("Cannot read \"" + folder + "\": " + std::strerror(error));
    for (auto &taken : taken_)
        taken.clear();
    for (const std::string &name : names)
        for (TMediaKind kind : { TMediaKind::Recording, TMediaKind::Picture })
            if (const std::int32_t n = MediaNumberOf(name, kind))
                taken_[Index(kind)].insert(n);
    // A term may name a file that is not in the folder; its number counts as taken, or a new file
    // would turn up under that old term.
    dictionary_.TermList.ForEachTerm([this](const TTermEntry &entry, std::int32_t) {
        if (const std::int32_t n = MediaNumberOf(entry.WavFile.Str(), TMediaKind::Recording))
            taken_[0].insert(n);
        if (const std::int32_t n = MediaNumberOf(entry.BmpFile.Str(), TMediaKind::Picture))
            taken_[1].insert(n);
    });
    lowest_[0] = lowest_[1] = 1;
    folder_ = folder;
    known_ = true;
}

// Every number below lowest_ is taken, so the search resumes there: with 1, 2 and 4 taken it gives
// 3. Nothing is reserved here; the number stays free until Create marks it.
std::int32_t TMediaNumbers::Next(TMediaKind kind)
{
    Learn();
    const int i = Index(kind);
    while (taken_[i].count(lowest_[i]))
        ++lowest_[i];
    return lowest_[i];
}

void TMediaNumbers::Note(const std::string &name)
{
    if (!journaled_)
        return;
    // Opened at the first name, so a batch that makes no file leaves no journal. folder_ must
    // already be set, which Next does through Learn.
    if (journalFd_ < 0) {
        journalPath_ = JoinPath(folder_, JournalName);
        // O_APPEND keeps the lines of an earlier journal, O_NOFOLLOW refuses a symbolic link, and
        // O_CLOEXEC keeps a started program from inheriting the descriptor and its lock.
        journalFd_ = ::open(
            journalPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (journalFd_ < 0)
            throw TIOError("Cannot write \"" + journalPath_ + "\": " + std::strerror(errno));
        // Held while this process may still add to it: a sweep leaves it alone.
        ::flock(journalFd_, LOCK_EX | LOCK_NB);
    }
    const std::string line = name + "\n";
    if (::write(journalFd_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        throw TIOError("Cannot write \"" + journalPath_ + "\": " + std::strerror(errno));
}

// `create` returns 0 or an errno value and must report EEXIST for a file that is there. That
// number is then marked as taken and the next one tried; any other error gives "".
std::string TMediaNumbers::Create(TMediaKind kind, const TCreate &create)
{
    for (;;) {
        const std::int32_t n = Next(kind);
        std::string name = std::to_string(n) + Extension(kind);
        // Written before the file exists: if the process ends in between, the journal names a
        // missing file, which a sweep passes over, whereas the other order could leave a file
        // nobody lists.
        Note(name);
        const int result = create(JoinPath(folder_, name));
        // Taken by what came after the listing, or made now: either way not free.
        if (result == 0 || result == EEXIST)
            taken_[Index(kind)].insert(n);
        if (result == 0) {
            made_.push_back(name);
            return name;
        }
        if (result != EEXIST)
            return "";
    }
}

std::string TMediaNumbers::Reserve(TMediaKind kind)
{
    int error = 0;
    std::string name = Create(kind, [&error](const std::string &path) {
        const int fd = CreateNewFile(path);
        // Kept in `error` as well, since Create reduces a failure to an empty name.
        if (fd < 0)
            return error = errno;
        ::close(fd);
        return 0;
    });
    if (name.empty())
        throw TIOError("Cannot create a new file in \"" + folder_ + "\": " + std::strerror(error));
    return name;
}

// Makes the number free again and leaves the file itself alone; with the name gone from made_,
// Abandon will not delete it either.
void TMediaNumbers::Release(const std::string &name)
{
    for (TMediaKind kind : { TMediaKind::Recording, TMediaKind::Picture }) {
        const std::int32_t n = MediaNumberOf(name, kind);
        if (!n || !known_)
            continue;
        taken_[Index(kind)].erase(n);
        lowest_[Index(kind)] = std::min(lowest_[Index(kind)], n);
    }
    made_.erase(std::remove(made_.begin(), made_.end(), name), made_.end());
}

// The name is removed before the descriptor closes, so the lock holds until no sweep can find the
// journal.
void TMediaNumbers::DropJournal()
{
    if (journalFd_ < 0)
        return;
    ::unlink(journalPath_.c_str());
    ::close(journalFd_);
    journalFd_ = -1;
}

void TMediaNumbers::Settle()
{
    made_.clear();
    DropJournal();
}

// The journal goes last, so an interrupted run still leaves the list for a sweep.
void TMediaNumbers::Abandon()
{
    for (const std::string &name : made_) {
        DeleteFileQuietly(JoinPath(folder_, name));
        for (TMediaKind kind : { TMediaKind::Recording, TMediaKind::Picture })
            if (const std::int32_t n = MediaNumberOf(name, kind)) {
                taken_[Index(kind)].erase(n);
                lowest_[Index(kind)] = std::min(lowest_[Index(kind)], n);
            }
    }
    made_.clear();
    DropJournal();
}

void SweepMediaJournals(const TTermList &list, const std::string &folder)
{
    const std::string path = JoinPath(folder, JournalName);
    const int fd = OpenPlainFileToRead(path);
    if (fd < 0)
        return;
    // A batch that still holds the journal may still name the files.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    // Lowered on both sides, so a term that names "5.WAV" keeps "5.wav".
    std::unordered_set<std::string> named;
    list.ForEachTerm([&named](const TTermEntry &entry, std::int32_t) {
        named.insert(Lower(entry.WavFile.Str()));
        named.insert(Lower(entry.BmpFile.Str()));
    });
    std::string text;
    char block[4096];
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;)
        text.append(block, static_cast<std::size_t>(got));
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        // A last line without its newline runs to the end of the text.
        if (end == std::string::npos)
            end = text.size();
        const std::string name = text.substr(at, end - at);
        at = end + 1;
        // Also keeps deletion inside the folder: "../5.wav" has more than digits before its
        // extension and is skipped.
        const bool media = MediaNumberOf(name, TMediaKind::Recording)
            || MediaNumberOf(name, TMediaKind::Picture);
        if (!media || named.count(Lower(name)))
            continue;
        // Only the plain file the batch made; a link or folder of that name is not its.
        struct stat st;
        const std::string file = JoinPath(folder, name);
        if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(file.c_str());
    }
    ::unlink(path.c_str());
    ::close(fd);
}
