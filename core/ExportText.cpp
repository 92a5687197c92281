#include "core/ExportText.h"
#include "core/AsciiText.h"
#include "core/DictFiles.h"
#include "core/Errors.h"
#include "core/Paths.h"
#include "core/ReplaceFile.h"
#include "core/TextCodec.h"
#include <algorithm>
#include <cerrno>
#include <csv.h>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <exception>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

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
    return text;
}

void ForEachExported(const std::string &path, TExportResult &result,
    const std::function<void(
        std::string_view, std::string_view, std::string_view, std::string_view)> &visit)
{
    const std::string folder = DictFolder();
    // The folder is listed once: names are matched without regard to case.
    std::map<std::string, std::string> files;
    for (const std::string &name : ListPlainFiles(folder, "*"))
        files.emplace(AsciiLower(name), name);
    const std::string mediaFolder = ExportMediaFolder(path);
    const std::string mediaName = BaseNameOf(mediaFolder);
    auto copy = [&](const TShortString &stored) -> std::string {
        if (stored.Empty())
            return "";
        const std::string name = FromCodePage(stored.View());
        auto found = files.find(AsciiLower(name));
        if (found == files.end() || name.find('/') != std::string::npos)
            return "";
        if (result.MediaFolder.empty()) {
            if (::mkdir(mediaFolder.c_str(), 0777) != 0 && errno != EEXIST)
                throw TIOError(
                    "Cannot create the folder \"" + mediaFolder + "\": " + std::strerror(errno));
            result.MediaFolder = mediaFolder;
        }
        // Plain copies, flushed together at the end: one flush per file is slow for many files.
        // What an earlier export left at the name goes first; a link goes as a link.
        const std::string target = JoinPath(mediaFolder, found->second);
        DeleteFileQuietly(target);
        if (!CopyToNewFile(JoinPath(folder, found->second), target))
            return "";
        ++result.MediaCopied;
        return mediaName + "/" + found->second;
    };
    // Texts that need converting go through the same two strings, which keep their room.
    std::string term, meaning, recording, picture;
    ForEachTerm([&](const TTermEntry &entry, std::int32_t) {
        // The fields in the order they lie: the processor fetches ahead what a walk reads so.
        const std::string_view termText = FromCodePage(entry.Term.View(), term);
        const std::string_view meaningText = FromCodePage(entry.Meaning.View(), meaning);
        recording.clear();
        if (!entry.WavFile.Empty())
            recording = copy(entry.WavFile);
        picture.clear();
        if (!entry.BmpFile.Empty())
            picture = copy(entry.BmpFile);
        visit(termText, meaningText, recording, picture);
        ++result.Entries;
    });
    if (result.MediaCopied)
        FlushFileSystemOf(mediaFolder);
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

} // namespace

std::string DelimitedField(const std::string &text, char delimiter)
{
    TTextBuffer out;
    AppendDelimitedField(out, text, delimiter);
    return std::string(out.Text());
}

TTextBuffer::TTextBuffer(std::function<void(std::string_view)> spill)
    : spill_(std::move(spill))
    , room_(spill_ ? BlockSize : 0)
{
}

void TTextBuffer::Spill()
{
    if (spill_ && used_ > 0)
        spill_(Text());
    if (spill_)
        used_ = 0;
}

void TTextBuffer::MakeRoom(std::size_t size)
{
    Spill();
    if (size > room_.size() - used_)
        room_.resize(std::max(used_ + size, 2 * room_.size()));
}

void WriteExportedList(const std::string &path, const std::function<void(TTextBuffer &)> &make)
{
    // What `make` throws is carried past the replacement, which then leaves no file behind.
    std::exception_ptr thrown;
    const int error = ReplaceFile(path, [&](int fd) {
        int written = 0;
        try {
            TTextBuffer out([fd, &written](std::string_view text) {
                if (!written)
                    written = WriteAllBytes(fd, text.data(), text.size());
            });
            make(out);
            out.Spill();
        } catch (...) {
            thrown = std::current_exception();
            return ECANCELED;
        }
        return written;
    });
    if (thrown)
        std::rethrow_exception(thrown);
    if (error)
        throw TIOError("Cannot write \"" + path + "\": " + std::strerror(error));
}

TExportResult ExportDelimited(const std::string &path, char delimiter)
{
    TExportResult result;
    WriteExportedList(path, [&](TTextBuffer &out) {
        const std::string d(1, delimiter);
        out.Append("term" + d + "meaning" + d + "recording" + d + "picture" + "\r\n");
        ForEachExported(path, result,
            [&](std::string_view term, std::string_view meaning, std::string_view recording,
                std::string_view picture) {
                AppendDelimitedField(out, term, delimiter);
                out.Append(delimiter);
                AppendDelimitedField(out, meaning, delimiter);
                out.Append(delimiter);
                AppendDelimitedField(out, recording, delimiter);
                out.Append(delimiter);
                AppendDelimitedField(out, picture, delimiter);
                out.Append("\r\n");
            });
    });
    return result;
}
