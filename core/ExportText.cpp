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
    // The texts go through the same four strings, which keep their room from entry to entry.
    std::string term, meaning, recording, picture;
    ForEachTerm([&](const TTermEntry &entry, std::int32_t) {
        FromCodePage(entry.Term.View(), term);
        FromCodePage(entry.Meaning.View(), meaning);
        recording.clear();
        picture.clear();
        if (!entry.WavFile.Empty())
            recording = copy(entry.WavFile);
        if (!entry.BmpFile.Empty())
            picture = copy(entry.BmpFile);
        visit(term, meaning, recording, picture);
        ++result.Entries;
    });
    if (result.MediaCopied)
        FlushFileSystemOf(mediaFolder);
}

namespace {

// An export writes its text in blocks of this size.
const std::size_t BlockSize = 256 * 1024;

// Appends one field to `out`, quoted when it has to be.
void AppendDelimitedField(std::string &out, const std::string &text, char delimiter)
{
    const auto plain
        = [delimiter](char c) { return c != delimiter && c != '"' && c != '\r' && c != '\n'; };
    if (std::all_of(text.begin(), text.end(), plain)) {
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

TListOutput::TListOutput(int fd)
    : fd_(fd)
{
    Text.reserve(BlockSize + BlockSize / 4);
}

void TListOutput::Spill()
{
    if (Text.size() < BlockSize)
        return;
    if (!error_)
        error_ = WriteAllBytes(fd_, Text.data(), Text.size());
    Text.clear();
}

int TListOutput::Finish()
{
    if (!error_)
        error_ = WriteAllBytes(fd_, Text.data(), Text.size());
    Text.clear();
    return error_;
}

void WriteExportedList(const std::string &path, const std::function<void(TListOutput &)> &make)
{
    // What `make` throws is carried past the replacement, which then leaves no file behind.
    std::exception_ptr thrown;
    const int error = ReplaceFile(path, [&](int fd) {
        try {
            TListOutput out(fd);
            make(out);
            return out.Finish();
        } catch (...) {
            thrown = std::current_exception();
            return ECANCELED;
        }
    });
    if (thrown)
        std::rethrow_exception(thrown);
    if (error)
        throw TIOError("Cannot write \"" + path + "\": " + std::strerror(error));
}

TExportResult ExportDelimited(const std::string &path, char delimiter)
{
    TExportResult result;
    WriteExportedList(path, [&](TListOutput &out) {
        const std::string d(1, delimiter);
        out.Text += "term" + d + "meaning" + d + "recording" + d + "picture" + "\r\n";
        ForEachExported(path, result,
            [&](const std::string &term, const std::string &meaning, const std::string &recording,
                const std::string &picture) {
                AppendDelimitedField(out.Text, term, delimiter);
                out.Text += delimiter;
                AppendDelimitedField(out.Text, meaning, delimiter);
                out.Text += delimiter;
                AppendDelimitedField(out.Text, recording, delimiter);
                out.Text += delimiter;
                AppendDelimitedField(out.Text, picture, delimiter);
                out.Text += "\r\n";
                out.Spill();
            });
    });
    return result;
}
