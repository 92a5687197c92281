#include "core/ExportText.h"
#include "core/Dictionary.h"
#include "core/AsciiText.h"
#include "core/DictFiles.h"
#include "core/Errors.h"
#include "core/Paths.h"
#include "core/ReplaceFile.h"
#include "core/TextCodec.h"
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cerrno>
#include <csv.h>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <stdio.h>
#include <fstream>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Only a dot in the file name counts as the start of an extension: "/a.b/words" gives
// "/a.b/words_media", and in "/a/.words" the leading dot belongs to the name.
std::string ExportMediaFolder(const std::string &path)
{
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)
        ? path.substr(0, dot)
        : path;
    return stem + "_media";
}

std::string TExportResult::Text(const std::string &path) const
{
    std::string text = "Exported " + std::to_string(Entries)
        + (Entries == 1 ? " entry" : " entries") + " to " + path + ".";
    if (MediaCopied)
        text += "\n" + std::to_string(MediaCopied) + " recordings and pictures copied to "
            + MediaFolder + ".";
    if (MediaMissing)
        text += "\n" + std::to_string(MediaMissing)
            + (MediaMissing == 1 ? " recording or picture that an entry names is"
                                 : " recordings and pictures that entries name are")
            + " not in the dictionary's folder, so the list lacks "
            + (MediaMissing == 1 ? "it" : "them") + " (" + FirstMissing + ").";
    return text;
}

struct TStagedMedia {
    std::string folder; // the new media, until they take the media folder's name
    ~TStagedMedia()
    {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
};

namespace {

const char StagePart[] = ".vocabrix-export.";

std::string ProcessId() { return std::to_string(::getpid()); }

// A folder of earlier exports' media that a killed export left beside the list: gone, unless
// the process that made it still runs.
void RemoveDeadStages(const std::string &mediaFolder)
{
    const std::string listFolder = FolderOfPath(mediaFolder);
    const std::string stem = BaseNameOf(mediaFolder) + StagePart;
    std::vector<std::string> names;
    ListFolderNames(listFolder, names);
    for (const std::string &name : names) {
        if (name.compare(0, stem.size(), stem) != 0)
            continue;
        const std::string rest = name.substr(stem.size());
        const std::string pid = rest.substr(0, rest.find('.'));
        if (pid.empty() || pid.size() > 9
            || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const long id = std::atol(pid.c_str());
        if (id == static_cast<long>(::getpid()) || ::kill(static_cast<pid_t>(id), 0) == 0
            || errno == EPERM)
            continue;
        std::error_code ec;
        std::filesystem::remove_all(JoinPath(listFolder, name), ec);
    }
}

// Gives `a` the name `b` and `b` the name `a`, in one step where the file system can.
int Exchange(const std::string &a, const std::string &b)
{
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    const std::string aside = a + ".swap";
    if (::rename(a.c_str(), aside.c_str()) != 0)
        return errno;
    if (::rename(b.c_str(), a.c_str()) != 0) {
        const int error = errno;
        ::rename(aside.c_str(), a.c_str());
        return error;
    }
    if (::rename(aside.c_str(), b.c_str()) != 0) {
        const int error = errno;
        ::rename(a.c_str(), b.c_str());
        ::rename(aside.c_str(), a.c_str());
        return error;
    }
    return 0;
}

} // namespace

void ForEachExportedEntry(const TDictionary &dictionary, const std::string &path,
    TExportResult &result,
    const std::function<void(const TTermEntry &, std::string_view, std::string_view)> &visit)
{
    // What a killed export left beside the list goes, as a dictionary folder's leftovers go.
    RemoveDeadLeftovers(FolderOfPath(path));
    const std::string mediaFolder = ExportMediaFolder(path);
    RemoveDeadStages(mediaFolder);
    const std::string folder = dictionary.Folder();
    // The folder is listed once: names are matched without regard to case.
    std::map<std::string, std::string> files;
    for (const std::string &name : ListPlainFiles(folder, "*"))
        files.emplace(AsciiLower(name), name);
    const std::string mediaName = BaseNameOf(mediaFolder);
    auto staged = std::make_shared<TStagedMedia>();
    std::int32_t failed = 0;
    std::string firstFailure;
    std::set<std::string> copied, broken;
    auto copy = [&](const TTermEntry &entry, const TShortString &stored) -> std::string {
        if (stored.Empty())
            return "";
        const std::string name = FromCodePage(stored.View());
        auto found = files.find(AsciiLower(name));
        const auto which = [&]() {
            return "\"" + JoinPath(folder, name) + "\" of \"" + FromCodePage(entry.Term.View())
                + "\"";
        };
        if (found == files.end() || name.find('/') != std::string::npos) {
            // Not there to copy: the list is whole without it, and says so.
            if (result.MediaMissing++ == 0)
                result.FirstMissing = which();
            return "";
        }
        if (broken.count(found->second))
            return ""; // counted once, at its first entry
        if (copied.count(found->second))
            return mediaName + "/" + found->second; // a file two entries name goes once
        {
            if (staged->folder.empty()) {
                const std::string stage = mediaFolder + StagePart + ProcessId();
                std::error_code ec;
                std::filesystem::remove_all(stage, ec);
                if (::mkdir(stage.c_str(), 0777) != 0)
                    throw TIOError(
                        "Cannot create the folder \"" + stage + "\": " + std::strerror(errno));
                staged->folder = stage;
            }
            // Plain copies, flushed together at the end: one flush per file is slow for many.
            errno = 0;
            if (CopyToNewFile(
                    JoinPath(folder, found->second), JoinPath(staged->folder, found->second))) {
                ++result.MediaCopied;
                copied.insert(found->second);
                return mediaName + "/" + found->second;
            }
            const int error = errno ? errno : EIO;
            broken.insert(found->second);
            if (failed++ == 0)
                firstFailure = which() + ": " + std::strerror(error);
        }
        return "";
    };
    std::string recording, picture;
    const auto handle = [&](const TTermEntry &entry) {
        recording.clear();
        if (!entry.WavFile.Empty())
            recording = copy(entry, entry.WavFile);
        picture.clear();
        if (!entry.BmpFile.Empty())
            picture = copy(entry, entry.BmpFile);
        visit(entry, recording, picture);
        ++result.Entries;
    };
    dictionary.TermList.ForEachTerm([&](const TTermEntry &entry, std::int32_t) { handle(entry); },
        FetchTerm | FetchMeaning | FetchMediaNames);
    if (failed)
        throw TIOError("Cannot export to \"" + path + "\": " + std::to_string(failed)
            + (failed == 1 ? " recording or picture" : " recordings and pictures")
            + " could not be copied (" + firstFailure + ")");
    if (!staged->folder.empty()) {
        FlushFileSystemOf(staged->folder);
        result.MediaFolder = mediaFolder;
        result.Staged = staged;
    }
}

void ForEachExported(const TDictionary &dictionary, const std::string &path, TExportResult &result,
    const std::function<void(
        std::string_view, std::string_view, std::string_view, std::string_view)> &visit)
{
    // Texts that need converting go through the same two strings, which keep their room.
    std::string term, meaning;
    const TFromCodePage toUtf8;
    ForEachExportedEntry(dictionary, path, result,
        [&](const TTermEntry &entry, std::string_view recording, std::string_view picture) {
            // The fields in the order they lie: the processor fetches ahead what a walk reads so.
            const std::string_view termText = toUtf8(entry.Term.View(), term);
            visit(termText, toUtf8(entry.Meaning.View(), meaning), recording, picture);
        });
}

namespace {

// An export writes its text in blocks of this size.
const std::size_t BlockSize = std::size_t(256) * 1024;

// Whether `text` holds the delimiter, a quote or a line break. Eight bytes are looked at a time:
// every field of a list passes here.
bool NeedsQuotes(std::string_view text, char delimiter)
{
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    const auto holds = [](std::uint64_t word, char c) {
        const std::uint64_t x = word ^ (ones * static_cast<unsigned char>(c));
        return ((x - ones) & ~x & highs) != 0;
    };
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (holds(word, delimiter) || holds(word, '"') || holds(word, '\r') || holds(word, '\n'))
            return true;
    }
    for (; i < text.size(); ++i)
        if (text[i] == delimiter || text[i] == '"' || text[i] == '\r' || text[i] == '\n')
            return true;
    return false;
}

// Appends one field to `out`, quoted when it has to be.
void AppendDelimitedField(TTextBuffer &out, std::string_view text, char delimiter)
{
    if (!NeedsQuotes(text, delimiter)) {
        out.Append(text);
        return;
    }
    const std::size_t room = text.size() * 2 + 2;
    char *at = out.Room(room);
    out.Used(at + csv_write(at, room, text.data(), text.size()));
}

// What an entry's text holds that its field must see to: bytes of the upper half, which need
// converting, and the delimiter, a quote or a line break, which need quotes (none of them is a
// byte of the upper half, in a code page as in UTF-8).
struct TFieldBytes {
    bool upper = false;
    bool special = false;
};

TFieldBytes LookAt(const TShortString &text, char delimiter)
{
    TFieldBytes found;
    const std::size_t size = text.Length;
#if defined(__SSE2__)
    // Sixteen bytes at a time, all within the string's room; those past the text are masked.
    const __m128i d = _mm_set1_epi8(delimiter), quote = _mm_set1_epi8('"'),
                  cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    constexpr std::size_t width = 16, last = sizeof text.Chars - width;
    unsigned upper = 0, special = 0;
    const auto look = [&](std::size_t at, unsigned mask) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.Chars + at));
        const __m128i hits
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, d), _mm_cmpeq_epi8(x, quote)),
                _mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)));
        upper |= static_cast<unsigned>(_mm_movemask_epi8(x)) & mask;
        special |= static_cast<unsigned>(_mm_movemask_epi8(hits)) & mask;
    };
    std::size_t i = 0;
    for (; i + width <= size; i += width)
        look(i, 0xFFFF);
    if (i < size) {
        // The last bytes, from no further than the room allows.
        const std::size_t at = std::min(i, last);
        look(at, ((1u << (size - at)) - 1) & ~((1u << (i - at)) - 1));
    }
    found.upper = upper != 0;
    found.special = special != 0;
#else
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text.Chars[i];
        found.upper = found.upper || static_cast<unsigned char>(c) >= 0x80;
        found.special = found.special || c == delimiter || c == '"' || c == '\r' || c == '\n';
    }
#endif
    return found;
}

// The most an entry's text takes as a field: four bytes of UTF-8 for each byte, each of them
// doubled as a quote is, and the quotes around.
constexpr std::size_t MaxTextField = std::size_t(2) * 4 * sizeof(TShortString::Chars) + 2;

// Writes an entry's text as a field at `at`, which has room for MaxTextField bytes: as it stands
// when it is plain ASCII, converted byte by byte where each byte converts on its own, and quoted
// only when it has to be. Gives the end.
char *WriteTextField(char *at, const TShortString &text, char delimiter,
    const TFromCodePage &toUtf8, std::string &buffer)
{
    const TFieldBytes found = LookAt(text, delimiter);
    if (found.special) {
        const std::string_view utf8 = toUtf8(text.View(), buffer);
        return at + csv_write(at, 2 * utf8.size() + 2, utf8.data(), utf8.size());
    }
    if (found.upper && toUtf8.ByteByByte())
        return toUtf8.Write(text.View(), at);
    if (found.upper) {
        const std::string_view utf8 = toUtf8(text.View(), buffer);
        std::memcpy(at, utf8.data(), utf8.size());
        return at + utf8.size();
    }
    // Sixteen bytes at a time, all within the string's room: what goes along past the text is
    // written over by what follows it.
    const std::size_t size = text.Length;
    constexpr std::size_t chunk = 16;
    if (size > sizeof text.Chars - chunk) {
        std::memcpy(at, text.Chars, size);
        return at + size;
    }
    for (std::size_t i = 0; i < size; i += chunk)
        std::memcpy(at + i, text.Chars + i, chunk);
    return at + size;
}

} // namespace

std::string DelimitedField(const std::string &text, char delimiter)
{
    TTextBuffer out;
    AppendDelimitedField(out, text, delimiter);
    return std::string(out.Text());
}

TTextBuffer::TTextBuffer(TSpill spill)
    : spill_(std::move(spill))
    , room_(spill_ ? BlockSize : 0)
{
}

void TTextBuffer::Spill()
{
    if (!spill_)
        return;
    if (used_ > 0)
        spill_(room_, used_);
    used_ = 0;
    if (room_.size() < BlockSize)
        room_.resize(BlockSize);
}

void TTextBuffer::MakeRoom(std::size_t size)
{
    Spill();
    if (size > room_.size() - used_)
        room_.resize(std::max(used_ + size, 2 * room_.size()));
}

namespace {

// Writes the blocks of a list on a thread of its own, so that the next block is made while the
// last one goes to the file, and starts the disk on each, so that the sync at the end has little
// left to wait for. After a failed write the rest is dropped; Finish tells the error.
class TBlockWriter {
public:
    explicit TBlockWriter(int fd)
        : fd_(fd)
        , thread_([this] { Run(); })
    {
    }
    TBlockWriter(const TBlockWriter &) = delete;
    TBlockWriter &operator=(const TBlockWriter &) = delete;
    ~TBlockWriter() { Finish(); }

    // Takes the first `used` bytes of `room` to write, and gives a block written before in its
    // place (or an empty one); waits while every block is in use.
    void Write(std::vector<char> &room, std::size_t used)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return queued_.size() < Blocks; });
        queued_.push_back({ std::move(room), used });
        room.clear();
        if (!spare_.empty()) {
            room = std::move(spare_.back());
            spare_.pop_back();
        }
        changed_.notify_all();
    }
    // Waits until everything handed over is written; 0 or the errno of the first failed write.
    int Finish()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
        return error_;
    }

private:
    static constexpr std::size_t Blocks = 2;

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !queued_.empty() || finished_; });
            if (queued_.empty())
                return;
            TBlock block = std::move(queued_.front());
            lock.unlock();
            if (!error_) {
                error_ = WriteAllBytes(fd_, block.bytes.data(), block.used);
                // Only advice: the sync at the end reports what goes wrong.
                static_cast<void>(::sync_file_range(
                    fd_, offset_, static_cast<off_t>(block.used), SYNC_FILE_RANGE_WRITE));
                offset_ += static_cast<off_t>(block.used);
            }
            lock.lock();
            queued_.pop_front();
            spare_.push_back(std::move(block.bytes));
            changed_.notify_all();
        }
    }

    const int fd_;
    off_t offset_ = 0;
    int error_ = 0; // the writing thread's until it is joined
    std::mutex mutex_;
    std::condition_variable changed_;
    struct TBlock {
        std::vector<char> bytes;
        std::size_t used = 0;
    };
    std::deque<TBlock> queued_;
    std::vector<std::vector<char>> spare_;
    bool finished_ = false;
    std::thread thread_; // last: it starts once the rest is made
};

} // namespace

void WriteExportedList(
    const std::string &path, TExportResult &result, const std::function<void(TTextBuffer &)> &make)
{
    // What `make` throws is carried past the replacement, which then leaves no file behind.
    std::exception_ptr thrown;
    bool swapped = false, hadOld = false;
    const std::string &media = result.MediaFolder;
    const int error = ReplaceFile(path, [&](int fd) {
        int written = 0;
        try {
            TBlockWriter writer(fd);
            TTextBuffer out(
                [&writer](std::vector<char> &room, std::size_t used) { writer.Write(room, used); });
            make(out);
            out.Spill();
            written = writer.Finish();
        } catch (...) {
            thrown = std::current_exception();
            return ECANCELED;
        }
        if (written || !result.Staged || result.Staged->folder.empty())
            return written;
        // The list is whole: the new media take the folder's name just before the list does.
        struct stat st;
        hadOld = ::lstat(media.c_str(), &st) == 0;
        const std::string &stage = result.Staged->folder;
        const int moved = hadOld ? Exchange(stage, media)
                                 : (::rename(stage.c_str(), media.c_str()) == 0 ? 0 : errno);
        swapped = moved == 0;
        return moved;
    });
    if (thrown)
        std::rethrow_exception(thrown);
    if (error) {
        // The list stays as it was, and so do its media.
        if (swapped) {
            const std::string &stage = result.Staged->folder;
            if (hadOld)
                Exchange(stage, media);
            else
                ::rename(media.c_str(), stage.c_str());
        }
        throw TIOError("Cannot write \"" + path + "\": " + std::strerror(error));
    }
    if (swapped) {
        // The old media, under the staged name now, go with it; a new folder keeps the name.
        if (!hadOld)
            result.Staged->folder.clear();
        result.Staged.reset();
    }
}

TExportResult ExportDelimited(
    const TDictionary &dictionary, const std::string &path, char delimiter)
{
    TExportResult result;
    WriteExportedList(path, result, [&](TTextBuffer &out) {
        const std::string d(1, delimiter);
        out.Append("term" + d + "meaning" + d + "recording" + d + "picture" + "\r\n");
        const TFromCodePage toUtf8;
        std::string buffer;
        const char lineEnd[] = { delimiter, '\r', '\n' };
        ForEachExportedEntry(dictionary, path, result,
            [&](const TTermEntry &entry, std::string_view recording, std::string_view picture) {
                // One look for room for the entry's texts and what follows them when no medium
                // does.
                char *at = out.Room(2 * MaxTextField + 4);
                at = WriteTextField(at, entry.Term, delimiter, toUtf8, buffer);
                *at++ = delimiter;
                at = WriteTextField(at, entry.Meaning, delimiter, toUtf8, buffer);
                *at++ = delimiter;
                if (recording.empty() && picture.empty()) {
                    std::memcpy(at, lineEnd, 3);
                    out.Used(at + 3);
                    return;
                }
                out.Used(at);
                AppendDelimitedField(out, recording, delimiter);
                out.Append(delimiter);
                AppendDelimitedField(out, picture, delimiter);
                out.Append("\r\n");
            });
    });
    return result;
}
