#pragma once
#include "core/Fsrs.h"
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

class TTermList;

// What the tests taught about a dictionary: for each entry how often it was asked, how often it
// was answered right at the first try and when it was last asked; the scores of the last tests;
// and, once the dictionary is under spaced review, each entry's memory and due day. Kept in a
// file of its own in the dictionary's folder, beside the record file, which stays as it is; a
// folder without the file simply has no history yet.
//
// The file is a log: each test appends its answers, so that what a test writes grows with the
// answers, not with the dictionary. Everything here is computed from the lines in turn.

// An entry's spaced-review state; Reps 0 is an entry never reviewed.
struct TReviewState {
    std::int32_t Reps = 0;
    std::int32_t Lapses = 0;
    TMemoryState Memory;
    std::int64_t FirstDay = 0; // local calendar days (core/Clock.h)
    std::int64_t LastDay = 0;
    std::int64_t DueDay = 0;
    TGrade LastGrade = TGrade::Good;

    bool IsNew() const { return Reps == 0; }
    // Forgotten at its last review after it had been learnt.
    bool IsRelearning() const { return Reps > 1 && LastGrade == TGrade::Again; }
};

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

// One answered question as the log keeps it. Term: the bytes the record file holds.
struct TAnswerRecord {
    std::string Term;
    std::int64_t When = 0;
    TGrade Grade = TGrade::Good;
    std::int32_t Tries = 0; // answers typed for it
    bool RightFirst = false;
    // A review another program kept (an Anki card's): a review even from before this
    // dictionary went under spaced review.
    bool Imported = false;
};

struct TDictHistory {
    // By the entry's term, its bytes as the record file holds them. Looked up per entry of
    // the list (Hardest first, Statistics, a review test): hashed, not ordered.
    std::unordered_map<std::string, TEntryHistory> Entries;
    // The entries reviewed since the dictionary is under spaced review, by term alike.
    std::unordered_map<std::string, TReviewState> Reviews;
    // Oldest first; at most the last KeptTestCount.
    std::vector<TTestScore> Tests;
    // Since when every answer is also a review (0: never).
    std::int64_t ReviewSince = 0;
    // Reviews of entries that were due (first reviews not counted), and those of them not
    // forgotten: the measured retention.
    std::int32_t DueReviews = 0;
    std::int32_t DueReviewsRecalled = 0;

    static constexpr std::size_t KeptTestCount = 100;

    bool UnderReview() const { return ReviewSince != 0; }
    const TEntryHistory *Find(const std::string &term) const;
    const TReviewState *FindReview(const std::string &term) const;
    // The share of right first answers; an entry never asked counts as 0.
    double ShareRight(const std::string &term) const;
    // Counts an answer to the history alone (no review).
    void RecordAnswer(const std::string &term, bool rightFirst, std::int64_t when);
    // Counts an answer, and under spaced review schedules the entry by it.
    void Record(const TAnswerRecord &answer, const TFsrs &fsrs, const TReviewSettings &settings);
    // The same with the answer's local day already worked out.
    void RecordOn(std::int64_t day, const TAnswerRecord &answer, const TFsrs &fsrs,
        const TReviewSettings &settings);
    void RecordTest(const TTestScore &score);
    void Rename(const std::string &from, const std::string &to);
    void Forget(const std::string &term);
};

// The next review of an entry: its due day from its memory, fuzzed by the term and the day so
// that entries learnt together spread out.
std::int64_t DueDayAfter(const std::string &term, std::int64_t day, const TMemoryState &memory,
    const TFsrs &fsrs, const TReviewSettings &settings);

// What Dict|Statistics shows.
struct TDictStatistics {
    std::int32_t Entries = 0; // in the list
    std::int32_t EntriesAsked = 0; // of those, asked at least once
    std::int32_t RecentTests = 0; // the last tests counted below (at most RecentTestCount)
    std::int32_t RecentRight = 0;
    std::int32_t RecentAsked = 0;
    std::vector<double> Scores; // percent right of the last PlottedTestCount tests, oldest first

    // Under spaced review.
    bool UnderReview = false;
    std::int32_t NewEntries = 0;
    std::int32_t InReview = 0;
    std::int32_t Lapsed = 0;
    std::vector<std::int32_t> DuePerDay; // today (overdue included), then the next DueDays days
    double MeasuredRetention = -1; // -1 while no due review was answered
    double DesiredRetention = 0;

    static constexpr std::size_t RecentTestCount = 10;
    static constexpr std::size_t PlottedTestCount = 30;
    static constexpr std::size_t DueDays = 30;
};
// The figures for a list of `entryCount` entries, `inList` telling which terms it holds;
// `today` a local calendar day.
TDictStatistics ComputeStatistics(const TDictHistory &history, std::int32_t entryCount,
    const std::function<bool(const std::string &term)> &inList, std::int64_t today,
    const TReviewSettings &settings);
TDictStatistics ComputeStatistics(
    const TDictHistory &history, const std::vector<std::string> &terms);
// Each entry of the open dictionary's list with its history, by list position (0 the first
// entry): what Statistics and a review test walk, without a lookup per entry.
struct TListHistory {
    std::vector<const TEntryHistory *> Entries; // null: never asked
    std::vector<const TReviewState *> Reviews; // null: never reviewed
};
// Walks the list once; the pointers stay good while `history` keeps those entries.
TListHistory MapHistoryToList(const TTermList &terms, const TDictHistory &history);

// The same for the open dictionary's list.
TDictStatistics ComputeListStatistics(const TDictHistory &history, const TListHistory &list,
    std::int64_t today, const TReviewSettings &settings);
TDictStatistics ComputeListStatistics(const TTermList &terms, const TDictHistory &history,
    std::int64_t today, const TReviewSettings &settings);

extern const char HistoryFileName[]; // "History.txt"
// A copy of what the log of a dictionary under spaced review gives, up to some line of it, so
// that opening it does not read every review again. Checked against the log at each reading and
// rebuilt from it when it does not fit; never the only place of anything.
extern const char HistoryStateFileName[]; // "History.state"

// Text form. Version 1 (written whole by older versions): a header line, then one line per
// entry and one per test. Version 2: a header line, then events appended one per line (see the
// help page). Unknown or broken lines are skipped, so a damaged file loses only what it lost; a
// last line without its line break was cut off by a crash and counts as not written.
std::string EncodeHistory(const TDictHistory &history);
TDictHistory DecodeHistory(std::string_view text, const TReviewSettings &settings = {});
bool IsHistoryLog(std::string_view text);

// The lines of the log's events.
std::string HistoryLogHeader();
std::string AnswerLine(const TAnswerRecord &answer);
std::string TestLine(const TTestScore &score);
std::string ReviewStartLine(std::int64_t when);
std::string RenameLine(const std::string &from, const std::string &to);
std::string ForgetLine(const std::string &term);
// An entry that arrives with a memory made elsewhere (another program's schedule): reviewed once
// at `when` with that memory. Applies to an entry under spaced review not reviewed yet.
std::string SeedLine(const std::string &term, std::int64_t when, const TMemoryState &memory);

// The history in the folder `folder`; empty when it has none or it cannot be read.
TDictHistory LoadHistory(const std::string &folder, const TReviewSettings &settings = {});
// Replaces the folder's history file with the log of `history`; throws TIOError when it cannot.
void SaveHistory(const std::string &folder, const TDictHistory &history);
// True when the folder's history file is of the older form, which knows the terms by the
// record file's bytes (a log knows them in UTF-8).
bool HasOlderHistoryFile(const std::string &folder);
// Copies the history of one folder into another (Save As); nothing when there is none.
void CopyHistory(const std::string &fromFolder, const std::string &toFolder);

// The history of the open dictionary's folder, held while it stays open, and the one way it
// changes: each change is appended to the file, synced, and applied here. Owned by whoever
// holds the open dictionary and handed to those that change it; a folder that never had a
// history gets a file only from a test that keeps one or from the start of spaced review.
class THistoryLog final {
public:
    // The history of the dictionary whose list is `terms`, which outlives the log.
    // `writeState` false: the state file is read but never written (a read-only command).
    explicit THistoryLog(const TTermList &terms, bool writeState = true)
        : terms_(terms)
        , writeState_(writeState)
    {
    }

    // The folder's history, read again only when the folder, its file or the settings changed
    // since the last call.
    const TDictHistory &Get(const std::string &folder, const TReviewSettings &settings);
    bool HasFile(const std::string &folder) const;
    // The same by the open dictionary's list positions; kept true across tests, walked again
    // when the list's entries changed.
    const TListHistory &List(const std::string &folder, const TReviewSettings &settings);

    // Appends a test's answers and its score. TIOError when the file cannot be written.
    void AppendTest(const std::string &folder, const TReviewSettings &settings,
        const std::vector<TAnswerRecord> &answers, const TTestScore &score);
    // Puts the dictionary under spaced review from `when` on.
    void StartReview(const std::string &folder, const TReviewSettings &settings, std::int64_t when);
    // Reviews made elsewhere (answer and seed lines, in time order per entry), appended with one
    // sync; the dictionary is put under spaced review from just before `first`, the earliest of
    // them, unless it is already. Nothing when `lines` is empty.
    void AppendReviews(const std::string &folder, const TReviewSettings &settings,
        std::int64_t first, const std::string &lines);
    // The editor's changes; nothing when the folder has no history.
    void AppendRename(const std::string &folder, const std::string &from, const std::string &to);
    void AppendForget(const std::string &folder, const std::string &term);

private:
    struct TStamp {
        std::int64_t Device = -1, Inode = -1, Size = -1, ModifiedNs = -1, ChangedNs = -1;
        bool operator==(const TStamp &o) const
        {
            return Device == o.Device && Inode == o.Inode && Size == o.Size
                && ModifiedNs == o.ModifiedNs && ChangedNs == o.ChangedNs;
        }
    };
    static TStamp StampOf(const std::string &path);
    // Reads the state file and the log after it; false when the state does not fit the log.
    // `readAt`: the real time before the log was looked at.
    bool LoadWithState(const std::string &folder, const std::string &path,
        const TReviewSettings &settings, const TStamp &stamp, std::int64_t readAt);
    // Writes what is held as the state of the log's first `covered` bytes, whose hashes are
    // `check` (all of them) and `tailCheck` (the last few KiB), read from the log at `stamp`
    // after `readAt`.
    void SaveState(const std::string &folder, const TReviewSettings &settings, const TStamp &stamp,
        std::int64_t readAt, std::uint64_t covered, std::uint64_t check, std::uint64_t tailCheck);
    void Append(
        const std::string &folder, const TReviewSettings &settings, const std::string &lines);

    const TTermList &terms_;
    std::string folder_;
    TReviewSettings settings_;
    TStamp stamp_;
    bool writeState_;
    bool loaded_ = false;
    std::pair<int, int> encoding_ { -1, -1 };
    TDictHistory history_;
    bool listValid_ = false;
    std::uint64_t listVersion_ = 0;
    TListHistory list_;
    // The list as the state file knew it, good for the list whose terms hash to stateListHash_.
    bool stateListReady_ = false;
    std::uint64_t stateListHash_ = 0;
    TListHistory stateList_;
    std::unordered_map<std::string, std::int32_t> positions_; // of the terms of the list
};
