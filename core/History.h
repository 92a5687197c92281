#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// What the tests taught about a dictionary: for each entry how often it was asked, how often
// it was answered right at the first try and when it was last asked; and the scores of the
// last tests. Kept in a file of its own in the dictionary's folder, beside the record file,
// which stays as it is; a folder without the file simply has no history yet.
struct TEntryHistory {
    std::int32_t Asked = 0;
    std::int32_t RightFirst = 0;
    std::int64_t LastAsked = 0; // seconds since 1970, UTC
};

struct TTestScore {
    std::int64_t When = 0;
    std::int32_t Right = 0;
    std::int32_t Asked = 0;
};

struct TDictHistory {
    // By the entry's term, its bytes as the record file holds them.
    std::map<std::string, TEntryHistory> Entries;
    // Oldest first; at most the last KeptTestCount.
    std::vector<TTestScore> Tests;

    static constexpr std::size_t KeptTestCount = 100;

    // The share of right first answers; an entry never asked counts as 0.
    double ShareRight(const std::string &term) const;
    void RecordAnswer(const std::string &term, bool rightFirst, std::int64_t when);
    void RecordTest(const TTestScore &score);
};

// What Dict|Statistics shows.
struct TDictStatistics {
    std::int32_t Entries = 0; // in the list
    std::int32_t EntriesAsked = 0; // of those, asked at least once
    std::int32_t RecentTests = 0; // the last tests counted below (at most RecentTestCount)
    std::int32_t RecentRight = 0;
    std::int32_t RecentAsked = 0;
    std::vector<double> Scores; // percent right of the last PlottedTestCount tests, oldest first

    static constexpr std::size_t RecentTestCount = 10;
    static constexpr std::size_t PlottedTestCount = 30;
};
TDictStatistics ComputeStatistics(
    const TDictHistory &history, const std::vector<std::string> &terms);

extern const char HistoryFileName[]; // "History.txt"

// Text form: a header line, then one line per entry and one per test. Unknown or broken
// lines are skipped, so a damaged file loses only what it lost.
std::string EncodeHistory(const TDictHistory &history);
TDictHistory DecodeHistory(std::string_view text);

// The history in the folder `folder`; empty when it has none or it cannot be read.
TDictHistory LoadHistory(const std::string &folder);
// Replaces the folder's history file; throws TIOError when it cannot.
void SaveHistory(const std::string &folder, const TDictHistory &history);
// Copies the history of one folder into another (Save As); nothing when there is none.
void CopyHistory(const std::string &fromFolder, const std::string &toFolder);
