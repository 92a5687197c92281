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
#include <filesystem>
#include <signal.h>
#include <stdio.h>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <vector>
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

void SyncFileSystemOf(const std::string &folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::syncfs(dir);
        ::close(dir);
    }
}

} // namespace

void ForEachExported(const std::string &path, TExportResult &result,
    const std::function<void(
        const std::string &, const std::string &, const std::string &, const std::string &)> &visit)
{
    // What a killed export left beside the list goes, as a dictionary folder's leftovers go.
    RemoveDeadLeftovers(FolderOfPath(path));
    const std::string mediaFolder = ExportMediaFolder(path);
    RemoveDeadStages(mediaFolder);
    const std::string folder = DictFolder();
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
    ForEachTerm([&](const TTermEntry &entry, std::int32_t) {
        visit(FromCodePage(entry.Term.View()), FromCodePage(entry.Meaning.View()),
            copy(entry, entry.WavFile), copy(entry, entry.BmpFile));
        ++result.Entries;
    });
    if (failed)
        throw TIOError("Cannot export to \"" + path + "\": " + std::to_string(failed)
            + (failed == 1 ? " recording or picture" : " recordings and pictures")
            + " could not be copied (" + firstFailure + ")");
    if (!staged->folder.empty()) {
        SyncFileSystemOf(staged->folder);
        result.MediaFolder = mediaFolder;
        result.Staged = staged;
    }
}

void PutExportInPlace(
    const std::string &path, TExportResult &result, const std::function<int(int fd)> &writeList)
{
    const std::shared_ptr<TStagedMedia> staged = result.Staged;
    const std::string &media = result.MediaFolder;
    bool swapped = false, hadOld = false;
    if (staged && !staged->folder.empty()) {
        struct stat st;
        hadOld = ::lstat(media.c_str(), &st) == 0;
        const int error = hadOld
            ? Exchange(staged->folder, media)
            : (::rename(staged->folder.c_str(), media.c_str()) == 0 ? 0 : errno);
        if (error)
            throw TIOError("Cannot write \"" + media + "\": " + std::strerror(error));
        swapped = true;
    }
    if (const int error = ReplaceFile(path, writeList)) {
        // The list stays as it was, and so do its media.
        if (swapped) {
            if (hadOld)
                Exchange(staged->folder, media);
            else
                ::rename(media.c_str(), staged->folder.c_str());
        }
        throw TIOError("Cannot write \"" + path + "\": " + std::strerror(error));
    }
    if (staged) {
        // The old media, under the staged name now, go with it; a new folder took the name.
        if (!hadOld)
            staged->folder.clear();
        result.Staged.reset();
    }
}

std::string DelimitedField(const std::string &text, char delimiter)
{
    if (text.find_first_of(std::string("\"\r\n") + delimiter) == std::string::npos)
        return text;
    std::string out(text.size() * 2 + 2, '\0');
    out.resize(csv_write(out.data(), out.size(), text.data(), text.size()));
    return out;
}

TExportResult ExportDelimited(const std::string &path, char delimiter)
{
    const std::string d(1, delimiter);
    std::string out = "term" + d + "meaning" + d + "recording" + d + "picture" + "\r\n";
    TExportResult result;
    ForEachExported(path, result,
        [&](const std::string &term, const std::string &meaning, const std::string &recording,
            const std::string &picture) {
            out += DelimitedField(term, delimiter) + d + DelimitedField(meaning, delimiter) + d
                + DelimitedField(recording, delimiter) + d + DelimitedField(picture, delimiter)
                + "\r\n";
        });
    // A list that is there already stays whole unless the new one is written completely.
    PutExportInPlace(
        path, result, [&out](int fd) { return WriteAllBytes(fd, out.data(), out.size()); });
    return result;
}
