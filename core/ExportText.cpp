#include "core/ExportText.h"
#include "core/AsciiText.h"
#include "core/DictFiles.h"
#include "core/Errors.h"
#include "core/Paths.h"
#include "core/ReplaceFile.h"
#include "core/TextCodec.h"
#include <cerrno>
#include <csv.h>
#include <cstring>
#include <fcntl.h>
#include <fstream>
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
        const std::string &, const std::string &, const std::string &, const std::string &)> &visit)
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
    ForEachTerm([&](const TTermEntry &entry, std::int32_t) {
        visit(FromCodePage(entry.Term.View()), FromCodePage(entry.Meaning.View()),
            copy(entry.WavFile), copy(entry.BmpFile));
        ++result.Entries;
    });
    if (result.MediaCopied)
        FlushFileSystemOf(mediaFolder);
}

namespace {

// Appends one field to `out`, quoted when it has to be.
void AppendDelimitedField(std::string &out, const std::string &text, char delimiter)
{
    const char special[] = { '"', '\r', '\n', delimiter };
    if (text.find_first_of(special, 0, sizeof special) == std::string::npos) {
        out += text;
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + text.size() * 2 + 2);
    out.resize(at + csv_write(&out[at], out.size() - at, text.data(), text.size()));
}

} // namespace

std::string DelimitedField(const std::string &text, char delimiter)
{
    std::string out;
    AppendDelimitedField(out, text, delimiter);
    return out;
}

TExportResult ExportDelimited(const std::string &path, char delimiter)
{
    const std::string d(1, delimiter);
    std::string out = "term" + d + "meaning" + d + "recording" + d + "picture" + "\r\n";
    // Room for a list of short entries at once: growing a large text copies it each time.
    out.reserve(static_cast<std::size_t>(CountTerms()) * 48 + out.size());
    TExportResult result;
    ForEachExported(path, result,
        [&](const std::string &term, const std::string &meaning, const std::string &recording,
            const std::string &picture) {
            AppendDelimitedField(out, term, delimiter);
            out += delimiter;
            AppendDelimitedField(out, meaning, delimiter);
            out += delimiter;
            AppendDelimitedField(out, recording, delimiter);
            out += delimiter;
            AppendDelimitedField(out, picture, delimiter);
            out += "\r\n";
        });
    // A list that is there already stays whole unless the new one is written completely.
    if (int error
        = ReplaceFile(path, [&out](int fd) { return WriteAllBytes(fd, out.data(), out.size()); }))
        throw TIOError("Cannot write \"" + path + "\": " + std::strerror(error));
    return result;
}
