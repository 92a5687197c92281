#pragma once
#include "core/Fsrs.h"
#include "core/TextEncoding.h"
#include <cstdint>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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

// Records by term, in the order they were added. A dictionary's history holds one or two per
// entry, 200,000 records at 100,000 entries, read at each opening: they lie in a few large
// blocks, not a node each, and are found through one open-addressing table of record numbers.
// The blocks never move, so a record's address stays good while its term is kept (the list's
// pointers need that); a term taken out leaves its record unused. It answers to the names of the
// standard library's maps, as the callers used one.
// NOLINTBEGIN(readability-identifier-naming)
template <typename T> class TTermMap {
public:
    using key_type = std::string;
    using mapped_type = T;
    using value_type = std::pair<const std::string, T>;

    template <bool IsConst> class TIterator {
    public:
        using TMap = std::conditional_t<IsConst, const TTermMap, TTermMap>;
        using iterator_category = std::forward_iterator_tag;
        using value_type = TTermMap::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<IsConst, const value_type &, value_type &>;
        using pointer = std::conditional_t<IsConst, const value_type *, value_type *>;

        TIterator() = default;
        TIterator(TMap *map, std::size_t number)
            : map_(map)
            , number_(number)
        {
            SkipUnused();
        }
        operator TIterator<true>() const { return { map_, number_ }; }
        reference operator*() const { return map_->RecordAt(number_); }
        pointer operator->() const { return &map_->RecordAt(number_); }
        TIterator &operator++()
        {
            ++number_;
            SkipUnused();
            return *this;
        }
        TIterator operator++(int)
        {
            TIterator before = *this;
            ++*this;
            return before;
        }
        template <bool C> bool operator==(const TIterator<C> &o) const
        {
            return number_ == o.Number();
        }
        template <bool C> bool operator!=(const TIterator<C> &o) const { return !(*this == o); }
        std::size_t Number() const { return number_; }

    private:
        void SkipUnused()
        {
            while (number_ < map_->used_ && !map_->live_[number_])
                ++number_;
        }
        TMap *map_ = nullptr;
        std::size_t number_ = 0;
    };
    using iterator = TIterator<false>;
    using const_iterator = TIterator<true>;

    TTermMap() = default;
    TTermMap(const TTermMap &other);
    TTermMap(TTermMap &&other) noexcept { Swap(other); }
    TTermMap &operator=(const TTermMap &other);
    TTermMap &operator=(TTermMap &&other) noexcept;
    ~TTermMap() { clear(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear();
    // Room for `count` terms without growing the table, nor, while it is empty, the records.
    void reserve(std::size_t count);

    iterator begin() { return { this, 0 }; }
    iterator end() { return { this, used_ }; }
    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, used_ }; }

    iterator find(std::string_view term) { return { this, NumberOf(term) }; }
    const_iterator find(std::string_view term) const { return { this, NumberOf(term) }; }
    std::size_t count(std::string_view term) const { return NumberOf(term) == used_ ? 0 : 1; }
    T &at(std::string_view term);
    const T &at(std::string_view term) const;
    T &operator[](std::string_view term) { return try_emplace(term).first->second; }
    // The term's record, added with `value` when there is none; true when it was added.
    std::pair<iterator, bool> try_emplace(std::string_view term, const T &value = T());
    std::size_t erase(std::string_view term);

    // For the history's state file, which keeps the table so that a reading need not make it.
    // The hash of a term, the same in every run.
    static std::uint32_t HashOf(std::string_view term);
    // A table for records whose terms have these hashes, in record order.
    static std::vector<std::uint64_t> MakeSlots(const std::vector<std::uint32_t> &hashes);
    // Room for `count` records added as below, while it is empty.
    void ReserveUnindexed(std::size_t count);
    // Adds a record without looking for its term; the table is given after the last one.
    value_type &AddUnindexed(std::string_view term, const T &value);
    // Room for a table of `count` slots made by MakeSlots for the records as added, for the
    // caller to fill; null when it cannot be theirs. Then TakeSlots checks what was filled in:
    // false when it cannot be theirs.
    std::uint64_t *SlotsToFill(std::size_t count);
    bool TakeSlots();

private:
    struct alignas(value_type) TRoom {
        unsigned char Bytes[sizeof(value_type)];
    };
    struct TFreeBlock {
        template <typename U> void operator()(U *block) const { std::free(block); }
    };
    static constexpr std::uint64_t EmptySlot = ~std::uint64_t(0);

    TRoom &RoomAt(std::size_t number) const
    {
        const std::size_t m = (number >> firstShift_) + 1;
        const int block = 63 - __builtin_clzll(m);
        const std::size_t first = ((std::size_t(1) << block) - 1) << firstShift_;
        return blocks_[static_cast<std::size_t>(block)][number - first];
    }
    value_type &RecordAt(std::size_t number) const
    {
        return *std::launder(reinterpret_cast<value_type *>(RoomAt(number).Bytes));
    }
    // The record number of `term`; used_ when it has none.
    std::size_t NumberOf(std::string_view term) const;
    // The slot of `term`, or the empty slot where it would go. The table must not be empty.
    std::size_t SlotOf(std::string_view term, std::uint32_t hash) const;
    void Grow(std::size_t count);
    // Room for the next record.
    TRoom &NextRoom();
    static void Place(std::uint64_t *slots, std::size_t count, std::uint64_t slot);
    void Swap(TTermMap &other) noexcept;

    std::vector<std::unique_ptr<TRoom[], TFreeBlock>> blocks_;
    static constexpr unsigned FirstShift = 4;
    unsigned firstShift_ = FirstShift; // block b holds 1 << (firstShift_ + b) records
    std::vector<bool> live_; // by record number
    std::size_t used_ = 0; // records made, unused ones included
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    // Per slot: the term's hash in the upper half, its record number in the lower.
    std::unique_ptr<std::uint64_t[], TFreeBlock> slots_;
    std::size_t slotCount_ = 0;
    std::size_t mask_ = 0;
};
// NOLINTEND(readability-identifier-naming)

struct TDictHistory {
    // By the entry's term, its bytes as the record file holds them. Looked up per entry of
    // the list (Hardest first, Statistics, a review test): hashed, not ordered.
    TTermMap<TEntryHistory> Entries;
    // The entries reviewed since the dictionary is under spaced review, by term alike.
    TTermMap<TReviewState> Reviews;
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

extern template class TTermMap<TEntryHistory>;
extern template class TTermMap<TReviewState>;
extern template class TTermMap<std::int32_t>;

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
    // False when tests are not being recorded (no history kept, not under spaced review).
    bool Recording = true;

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
std::string EncodeHistory(const TDictHistory &history, TTextEncoding encoding);
TDictHistory DecodeHistory(
    std::string_view text, TTextEncoding encoding, const TReviewSettings &settings = {});
bool IsHistoryLog(std::string_view text);

// The lines of the log's events.
std::string HistoryLogHeader();
std::string AnswerLine(const TAnswerRecord &answer, TTextEncoding encoding);
std::string TestLine(const TTestScore &score);
std::string ReviewStartLine(std::int64_t when);
std::string RenameLine(const std::string &from, const std::string &to, TTextEncoding encoding);
std::string ForgetLine(const std::string &term, TTextEncoding encoding);
// An entry that arrives with a memory made elsewhere (another program's schedule): reviewed once
// at `when` with that memory. Applies to an entry under spaced review not reviewed yet.
std::string SeedLine(
    const std::string &term, std::int64_t when, const TMemoryState &memory, TTextEncoding encoding);

// The history in the folder `folder`; empty when it has none or it cannot be read.
TDictHistory LoadHistory(
    const std::string &folder, TTextEncoding encoding, const TReviewSettings &settings = {});
// Replaces the folder's history file with the log of `history`; throws TIOError when it cannot.
void SaveHistory(const std::string &folder, const TDictHistory &history, TTextEncoding encoding);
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
    // The history of the dictionary whose list is `terms` and whose text is in `encoding`,
    // which outlive the log. `writeState` false: the state file is read but never written (a
    // read-only command).
    THistoryLog(const TTermList &terms, const TTextEncoding &encoding, bool writeState = true)
        : terms_(terms)
        , dictEncoding_(encoding)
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
    const TTextEncoding &dictEncoding_;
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
};
