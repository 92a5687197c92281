#include "core/Settings.h"
#include "core/DictFiles.h"
#include "core/Errors.h"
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

// Byte strings as they stand (the file holds only ASCII keys and numbers); this unit also
// instantiates the library's templates, which Debian's header keeps behind SI_IMPLEMENTATION.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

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

const char kFileName[] = "Dict.INI";
const char kSection[] = "Options";

// The stored settings in file order, with the value a missing key gives.
struct TKey {
    const char *name;
    std::int32_t *number;
    bool *flag;
    std::int32_t missing;
};

const TKey kKeys[] = {
    { "Number Of Guesses", &NumberOfGuesses, nullptr, -1 },
    { "Number Of Terms", &NumberOfTerms, nullptr, -1 },
    { "Order Of Dictation", &DictationOrder, nullptr, 2 },
    { "Grade", nullptr, &GiveGrade, 1 },
    { "Case Sensitive", nullptr, &CaseSensitive, 0 },
    { "UseWave", nullptr, &UseWave, 1 },
    { "Number Of Seconds", &RecordSeconds, nullptr, 2 },
    { "Wave QUality", &WaveQuality, nullptr, 1 },
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::optional<std::int32_t> ParseHex(std::string_view s)
{
    if (s.empty())
        return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * 16 + static_cast<std::uint64_t>(d);
        if (v > 0xFFFFFFFFu)
            return std::nullopt;
    }
    // Hexadecimal gives the 32-bit pattern, so "$FFFFFFFF" is -1, as on Windows.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// A whole number as Windows programs read one from an INI file: decimal, or hexadecimal after
// "0x"/"0X" (more than two characters) or "$". Blanks around it are ignored; anything else, and
// a decimal value outside 32 bits, is not a number.
std::optional<std::int32_t> ParseWhole(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        return ParseHex(s.substr(2));
    if (!s.empty() && s[0] == '$')
        return ParseHex(s.substr(1));
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return std::nullopt;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

// Windows INI access: keys and sections without regard to case, the first of duplicate keys
// counts, no multi-line values, quotes around a value are dropped.
void Configure(CSimpleIniA &ini)
{
    ini.SetUnicode(false);
    ini.SetMultiKey(true);
    ini.SetMultiLine(false);
    ini.SetQuotes(true);
    ini.SetSpaces(false);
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

bool Parse(CSimpleIniA &ini, std::string data)
{
    // The parser stops at a NUL byte; treat it as a line break so the rest still counts.
    std::replace(data.begin(), data.end(), '\0', '\n');
    return ini.LoadData(data.data(), data.size()) >= 0;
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
    // A file made on Windows may be there as "dict.ini" or "DICT.INI"; whatever has the name
    // counts, a link too.
    return FindFileNoCase(AppDir, kFileName, [](const std::string &) { return true; })
        .value_or(JoinPath(AppDir, kFileName));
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
    CSimpleIniA ini;
    Configure(ini);
    std::string data;
    // An unreadable file counts as a missing one: every key gets its default.
    if (ReadFile(OptionsFilePath(), data) == TRead::Read)
        Parse(ini, std::move(data));
    for (const TKey &key : kKeys) {
        const char *text = ini.GetValue(kSection, key.name, nullptr);
        const std::int32_t value = text ? ParseWhole(text).value_or(key.missing) : key.missing;
        if (key.number)
            *key.number = value;
        else
            *key.flag = value != 0;
    }
}

void SaveOptions()
{
    const std::string path = OptionsFilePath();
    const TIOError failure("Unable to write to " + path);
    CSimpleIniA ini;
    Configure(ini);
    std::string data;
    switch (ReadFile(path, data)) {
    case TRead::Missing:
        break;
    case TRead::Read:
        // Other sections and keys of the file stay; refuse rather than drop what we cannot read.
        if (!Parse(ini, std::move(data)))
            throw failure;
        break;
    case TRead::Failed:
        throw failure;
    }
    for (const TKey &key : kKeys) {
        const std::string text
            = key.number ? std::to_string(*key.number) : std::string(*key.flag ? "1" : "0");
        if (ini.SetValue(kSection, key.name, text.c_str(), nullptr, true) < 0)
            throw failure;
    }
    std::string out;
    if (ini.Save(out, true) < 0 || !ReplaceFile(path, out))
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
