#include "core/History.h"
#include "core/DictFiles.h"
#include "core/Errors.h"
#include "core/Paths.h"
#include "core/ReplaceFile.h"
#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>

const char HistoryFileName[] = "History.txt";

namespace {

const char HeaderLine[] = "Vocabrix history 1";

// Terms may hold any byte; the line breaks, tabs and the escape itself are written escaped.
std::string Escape(std::string_view bytes)
{
    std::string out;
    for (char c : bytes) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Unescape(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
    }
    return out;
}

// Takes the next blank-ended number off the front of `line`.
template <typename T> bool TakeNumber(std::string_view &line, T &value)
{
    const std::size_t end = line.find(' ');
    const std::string_view field = line.substr(0, end);
    const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (ec != std::errc() || ptr != field.data() + field.size() || field.empty())
        return false;
    line.remove_prefix(end == std::string_view::npos ? line.size() : end + 1);
    return true;
}

std::string FilePath(const std::string &folder)
{
    const std::optional<std::string> found = FindFileNoCase(folder, HistoryFileName);
    return found ? *found : JoinPath(folder, HistoryFileName);
}

} // namespace

double TDictHistory::ShareRight(const std::string &term) const
{
    const auto it = Entries.find(term);
    if (it == Entries.end() || it->second.Asked <= 0)
        return 0.0;
    return static_cast<double>(it->second.RightFirst) / it->second.Asked;
}

void TDictHistory::RecordAnswer(const std::string &term, bool rightFirst, std::int64_t when)
{
    TEntryHistory &h = Entries[term];
    ++h.Asked;
    if (rightFirst)
        ++h.RightFirst;
    h.LastAsked = when;
}

void TDictHistory::RecordTest(const TTestScore &score)
{
    Tests.push_back(score);
    if (Tests.size() > KeptTestCount)
        Tests.erase(Tests.begin(), Tests.end() - KeptTestCount);
}

std::string EncodeHistory(const TDictHistory &history)
{
    std::string out = std::string(HeaderLine) + "\n";
    for (const auto &[term, h] : history.Entries)
        out += "E " + std::to_string(h.Asked) + " " + std::to_string(h.RightFirst) + " "
            + std::to_string(h.LastAsked) + " " + Escape(term) + "\n";
    for (const TTestScore &t : history.Tests)
        out += "T " + std::to_string(t.When) + " " + std::to_string(t.Right) + " "
            + std::to_string(t.Asked) + "\n";
    return out;
}

TDictHistory DecodeHistory(std::string_view text)
{
    TDictHistory history;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() < 2 || line[1] != ' ')
            continue;
        const char kind = line[0];
        line.remove_prefix(2);
        if (kind == 'E') {
            TEntryHistory h;
            if (TakeNumber(line, h.Asked) && TakeNumber(line, h.RightFirst)
                && TakeNumber(line, h.LastAsked) && h.Asked >= 0 && h.RightFirst >= 0)
                history.Entries[Unescape(line)] = h;
        } else if (kind == 'T') {
            TTestScore t;
            if (TakeNumber(line, t.When) && TakeNumber(line, t.Right) && TakeNumber(line, t.Asked)
                && line.empty())
                history.RecordTest(t);
        }
    }
    return history;
}

TDictHistory LoadHistory(const std::string &folder)
{
    std::ifstream in(FilePath(folder), std::ios::binary);
    if (!in)
        return {};
    const std::string text(std::istreambuf_iterator<char>(in), {});
    return DecodeHistory(text);
}

void SaveHistory(const std::string &folder, const TDictHistory &history)
{
    const std::string path = FilePath(folder);
    const std::string text = EncodeHistory(history);
    if (const int error = ReplaceFile(
            path, [&text](int fd) { return WriteAllBytes(fd, text.data(), text.size()); }))
        throw TIOError("Unable to write to " + path + ": " + std::strerror(error));
}

void CopyHistory(const std::string &fromFolder, const std::string &toFolder)
{
    const std::optional<std::string> found = FindFileNoCase(fromFolder, HistoryFileName);
    if (found)
        CopyFileReplacing(*found, FilePath(toFolder));
}

TDictStatistics ComputeStatistics(
    const TDictHistory &history, const std::vector<std::string> &terms)
{
    TDictStatistics stats;
    stats.Entries = static_cast<std::int32_t>(terms.size());
    for (const std::string &term : terms) {
        const auto it = history.Entries.find(term);
        if (it != history.Entries.end() && it->second.Asked > 0)
            ++stats.EntriesAsked;
    }
    const std::size_t n = history.Tests.size();
    for (std::size_t i = n - std::min(n, TDictStatistics::RecentTestCount); i < n; ++i) {
        ++stats.RecentTests;
        stats.RecentRight += history.Tests[i].Right;
        stats.RecentAsked += history.Tests[i].Asked;
    }
    for (std::size_t i = n - std::min(n, TDictStatistics::PlottedTestCount); i < n; ++i) {
        const TTestScore &t = history.Tests[i];
        stats.Scores.push_back(t.Asked > 0 ? 100.0 * t.Right / t.Asked : 0.0);
    }
    return stats;
}
