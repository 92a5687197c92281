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

std::string OptionsFilePath(const std::string &base)
{
    // A file made on Windows may be there as "dict.ini" or "DICT.INI"; whatever has the name
    // counts, a link too.
    return FindFileNoCase(base, OptionsFileName, [](const std::string &) {
        return true;
    }).value_or(JoinPath(base, OptionsFileName));
}

void SetStartupDefaults(TOptionValues &options, const TWaveProbe &probe)
{
    options.NumberOfGuesses = 1;
    options.NumberOfTerms = -1;
    options.DictationOrder = OrderNumber(TDictationOrder::Random);
    options.GiveGrade = true;
    options.CaseSensitive = false;
    options.RecordSeconds = 2;
    options.WaveQuality = 1;
    options.WaveDeviceOK = false;
    options.UseWave = false;
    bool canPlay = false;
    if (probe)
        canPlay = probe(); // a device that cannot be opened throws, leaving both false
    options.WaveDeviceOK = canPlay;
    options.UseWave = canPlay;
}

void LoadOptions(TOptionValues &options, const std::string &base)
{
    RemoveDeadLeftovers(base);
    std::string data;
    const std::string path = OptionsFilePath(base);
    // An unreadable file counts as a missing one: every key gets its default.
    const TRead read = ReadFile(path, data);
    if (read != TRead::Read)
        data.clear();
    const bool deviceOk = options.WaveDeviceOK;
    options = ParseOptionsText(data);
    options.WaveDeviceOK = deviceOk;
    if (read == TRead::TooLarge)
        throw TIOError("The options file \"" + path
            + "\" is larger than 1 MiB, so it was not read; the options are the defaults");
}

namespace {

// The reason goes with the path, as the record file's errors give it.
TIOError WriteFailure(const std::string &path, const std::string &why)
{
    return TIOError("Unable to write to " + path + ": " + why);
}

// Reads the options file for a change of it. Other sections and keys of the file stay; refuse
// rather than drop what we cannot read.
std::string ReadForChange(const std::string &base, const std::string &path)
{
    RemoveDeadLeftovers(base);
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

void SaveOptions(const TOptionValues &options, const std::string &base)
{
    const std::string path = OptionsFilePath(base);
    const std::string data = ReadForChange(base, path);
    const std::optional<std::string> text = WriteOptionsText(data, options);
    if (!text)
        throw WriteFailure(path, "what it holds cannot be read as options, so it is kept as it is");
    if (const int error = ReplaceFile(path, *text))
        throw WriteFailure(path, std::strerror(error));
}

void SaveAnswerRules(const TOptionValues &options, const std::string &base)
{
    const std::string path = OptionsFilePath(base);
    const std::string data = ReadForChange(base, path);
    const std::string text = WriteAnswerRulesText(data, options);
    if (text == data)
        return;
    if (const int error = ReplaceFile(path, text))
        throw WriteFailure(path, std::strerror(error));
}
