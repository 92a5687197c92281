#include "core/Settings.h"
#include "core/Errors.h"
#include "core/OptionsText.h"
#include "core/Paths.h"
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

std::int32_t NumberOfGuesses = 0;
std::int32_t NumberOfTerms = 0;
std::int32_t DictationOrder = 0;
bool GiveGrade = false;
bool CaseSensitive = false;
bool WaveDeviceOK = false;
bool UseWave = false;
std::int32_t RecordSeconds = 0;
std::int32_t WaveQuality = 0;

namespace {

const char OptionsFileName[] = "Dict.INI";

bool SameNameNoCase(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        const auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        return low(x) == low(y);
    });
}

enum class TRead { Missing, Read, Failed };

// Reads the whole file at `path`; a path that is not there is Missing, one that is there but
// is no readable regular file is Failed.
TRead ReadFile(const std::string &path, std::string &data)
{
    std::error_code ec;
    const fs::file_status link = fs::symlink_status(path, ec);
    if (ec || link.type() == fs::file_type::not_found)
        return TRead::Missing;
    if (!fs::is_regular_file(fs::status(path, ec)) || ec)
        return TRead::Failed;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return TRead::Failed;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return TRead::Failed;
    return TRead::Read;
}

bool WriteAll(int fd, const std::string &data)
{
    const char *p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces `path` by a file holding `data`: a temporary file in the same folder, written,
// flushed to disk and renamed over the old one, so a failure leaves the old file whole.
bool ReplaceFile(const std::string &path, const std::string &data)
{
    std::error_code ec;
    std::string target = path;
    // Keep a link the user made: write where it points.
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        target = fs::weakly_canonical(path, ec).string();
        if (ec)
            return false;
    }
    const fs::path folder = fs::path(target).parent_path();
    struct stat old { };
    const bool hadOld = ::stat(target.c_str(), &old) == 0;
    if (hadOld && !S_ISREG(old.st_mode))
        return false;
    const mode_t mode = hadOld ? (old.st_mode & 07777) : 0666;

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = (folder
            / ("." + fs::path(target).filename().string() + "." + std::to_string(::getpid()) + "."
                + std::to_string(attempt) + ".tmp"))
                   .string();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    bool ok = WriteAll(fd, data);
    if (ok && hadOld) {
        ok = ::fchmod(fd, mode) == 0;
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Not everyone may hand a file to its old owner; the content is what matters.
        }
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    const int dir
        = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace

std::string OptionsFilePath()
{
    const std::string exact = JoinPath(AppDir, OptionsFileName);
    std::error_code ec;
    if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec)
        return exact;
    // A file made on Windows may be there as "dict.ini" or "DICT.INI".
    std::vector<std::string> names;
    for (fs::directory_iterator it(AppDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (SameNameNoCase(name, OptionsFileName))
            names.push_back(std::move(name));
    }
    if (names.empty())
        return exact;
    return JoinPath(AppDir, *std::min_element(names.begin(), names.end()));
}

void SetStartupDefaults(const TWaveProbe &probe)
{
    NumberOfGuesses = 1;
    NumberOfTerms = -1;
    DictationOrder = 1;
    GiveGrade = true;
    CaseSensitive = false;
    RecordSeconds = 2;
    WaveQuality = 1;
    WaveDeviceOK = false;
    UseWave = false;
    bool canPlay = false;
    if (probe)
        canPlay = probe(); // a device that cannot be opened throws, leaving both false
    WaveDeviceOK = canPlay;
    UseWave = canPlay;
}

void LoadOptions()
{
    std::string data;
    // An unreadable file counts as a missing one: every key gets its default.
    if (ReadFile(OptionsFilePath(), data) != TRead::Read)
        data.clear();
    const TOptionValues values = ParseOptionsText(data);
    NumberOfGuesses = values.NumberOfGuesses;
    NumberOfTerms = values.NumberOfTerms;
    DictationOrder = values.DictationOrder;
    GiveGrade = values.GiveGrade;
    CaseSensitive = values.CaseSensitive;
    UseWave = values.UseWave;
    RecordSeconds = values.RecordSeconds;
    WaveQuality = values.WaveQuality;
}

void SaveOptions()
{
    const std::string path = OptionsFilePath();
    const TIOError failure("Unable to write to " + path);
    std::string data;
    // Other sections and keys of the file stay; refuse rather than drop what we cannot read.
    if (ReadFile(path, data) == TRead::Failed)
        throw failure;
    TOptionValues values;
    values.NumberOfGuesses = NumberOfGuesses;
    values.NumberOfTerms = NumberOfTerms;
    values.DictationOrder = DictationOrder;
    values.GiveGrade = GiveGrade;
    values.CaseSensitive = CaseSensitive;
    values.UseWave = UseWave;
    values.RecordSeconds = RecordSeconds;
    values.WaveQuality = WaveQuality;
    const std::optional<std::string> text = WriteOptionsText(data, values);
    if (!text || !ReplaceFile(path, *text))
        throw failure;
}

void ResetSettings()
{
    NumberOfGuesses = 0;
    NumberOfTerms = 0;
    DictationOrder = 0;
    GiveGrade = false;
    CaseSensitive = false;
    WaveDeviceOK = false;
    UseWave = false;
    RecordSeconds = 0;
    WaveQuality = 0;
}
