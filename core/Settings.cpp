#include "core/Settings.h"
#include "core/DictFiles.h"
#include "core/Errors.h"
#include "core/OptionsText.h"
#include "core/Paths.h"
#include "core/ReplaceFile.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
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
TDictationOrder DictationOrder {};
bool GiveGrade = false;
bool CaseSensitive = false;
bool WaveDeviceOK = false;
bool UseWave = false;
std::int32_t RecordSeconds = 0;
std::int32_t WaveQuality = 0;
bool IgnoreAccents = false;
bool NearMisses = false;
bool Alternatives = false;
bool ClaimRight = false;
bool HardestFirst = false;
bool KeepHistory = false;

namespace {

const char OptionsFileName[] = "Dict.INI";

enum class TRead { Missing, Read, Failed, TooLarge };

// An options file holds a few hundred bytes; anything near this is no options file.
const std::uintmax_t MaxOptionsBytes = 1u << 20;

// Reads the whole file at `path`; a path that is not there is Missing, one that is there but
// is no readable regular file is Failed (with the reason in `why`), one over the bound is
// TooLarge and is not read.
TRead ReadFile(const std::string &path, std::string &data, std::string *why = nullptr)
{
    auto failed = [why](const std::string &reason) {
        if (why)
            *why = reason;
        return TRead::Failed;
    };
    std::error_code ec;
    const fs::file_status link = fs::symlink_status(path, ec);
    if (ec || link.type() == fs::file_type::not_found)
        return TRead::Missing;
    const fs::file_status target = fs::status(path, ec);
    if (ec)
        return failed(ec.message());
    if (fs::is_directory(target))
        return failed(std::strerror(EISDIR));
    if (!fs::is_regular_file(target))
        return failed("it is not a plain file");
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        return failed(ec.message());
    if (size > MaxOptionsBytes)
        return TRead::TooLarge;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return failed(std::strerror(errno));
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return failed("it cannot be read");
    return TRead::Read;
}

// Replaces `path` by a file holding `data` through the one replacement routine; a link the
// user made stays and the file it points to is replaced. 0 or the errno of the failing step.
int ReplaceFile(const std::string &path, const std::string &data)
{
    TReplaceOptions options;
    options.followLink = true;
    return ::ReplaceFile(
        path, [&data](int fd) { return WriteAllBytes(fd, data.data(), data.size()); }, options);
}

} // namespace

std::string OptionsFilePath()
{
    // A file made on Windows may be there as "dict.ini" or "DICT.INI"; whatever has the name
    // counts, a link too.
    return FindFileNoCase(AppDir, OptionsFileName, [](const std::string &) {
        return true;
    }).value_or(JoinPath(AppDir, OptionsFileName));
}

void SetStartupDefaults(const TWaveProbe &probe)
{
    NumberOfGuesses = 1;
    NumberOfTerms = -1;
    DictationOrder = TDictationOrder::Random;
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
    RemoveDeadLeftovers(AppDir);
    std::string data;
    const std::string path = OptionsFilePath();
    // An unreadable file counts as a missing one: every key gets its default.
    const TRead read = ReadFile(path, data);
    if (read != TRead::Read)
        data.clear();
    const TOptionValues values = ParseOptionsText(data);
    NumberOfGuesses = values.NumberOfGuesses;
    NumberOfTerms = values.NumberOfTerms;
    DictationOrder = OrderOfNumber(values.DictationOrder);
    GiveGrade = values.GiveGrade;
    CaseSensitive = values.CaseSensitive;
    UseWave = values.UseWave;
    RecordSeconds = values.RecordSeconds;
    WaveQuality = values.WaveQuality;
    IgnoreAccents = values.IgnoreAccents;
    NearMisses = values.NearMisses;
    Alternatives = values.Alternatives;
    ClaimRight = values.ClaimRight;
    HardestFirst = values.HardestFirst;
    KeepHistory = values.KeepHistory;
    if (read == TRead::TooLarge)
        throw TIOError("The options file \"" + path
            + "\" is larger than 1 MiB, so it was not read; the options are the defaults");
}

namespace {

TOptionValues CurrentValues()
{
    TOptionValues values;
    values.NumberOfGuesses = NumberOfGuesses;
    values.NumberOfTerms = NumberOfTerms;
    values.DictationOrder = OrderNumber(DictationOrder);
    values.GiveGrade = GiveGrade;
    values.CaseSensitive = CaseSensitive;
    values.UseWave = UseWave;
    values.RecordSeconds = RecordSeconds;
    values.WaveQuality = WaveQuality;
    values.IgnoreAccents = IgnoreAccents;
    values.NearMisses = NearMisses;
    values.Alternatives = Alternatives;
    values.ClaimRight = ClaimRight;
    values.HardestFirst = HardestFirst;
    values.KeepHistory = KeepHistory;
    return values;
}

// The reason goes with the path, as the record file's errors give it.
TIOError WriteFailure(const std::string &path, const std::string &why)
{
    return TIOError("Unable to write to " + path + ": " + why);
}

// Reads the options file for a change of it. Other sections and keys of the file stay; refuse
// rather than drop what we cannot read.
std::string ReadForChange(const std::string &path)
{
    RemoveDeadLeftovers(AppDir);
    std::string data;
    std::string why;
    const TRead read = ReadFile(path, data, &why);
    if (read == TRead::Failed)
        throw WriteFailure(path, why);
    if (read == TRead::TooLarge)
        throw WriteFailure(path, "it is larger than 1 MiB, so what it holds cannot be kept");
    return data;
}

} // namespace

void SaveOptions()
{
    const std::string path = OptionsFilePath();
    const std::string data = ReadForChange(path);
    const std::optional<std::string> text = WriteOptionsText(data, CurrentValues());
    if (!text)
        throw WriteFailure(path, "what it holds cannot be read as options, so it is kept as it is");
    if (const int error = ReplaceFile(path, *text))
        throw WriteFailure(path, std::strerror(error));
}

void SaveAnswerRules()
{
    const std::string path = OptionsFilePath();
    const std::string data = ReadForChange(path);
    const std::string text = WriteAnswerRulesText(data, CurrentValues());
    if (text == data)
        return;
    if (const int error = ReplaceFile(path, text))
        throw WriteFailure(path, std::strerror(error));
}

void ResetSettings()
{
    NumberOfGuesses = 0;
    NumberOfTerms = 0;
    DictationOrder = {};
    GiveGrade = false;
    CaseSensitive = false;
    WaveDeviceOK = false;
    UseWave = false;
    RecordSeconds = 0;
    WaveQuality = 0;
    IgnoreAccents = NearMisses = Alternatives = ClaimRight = HardestFirst = KeepHistory = false;
}
