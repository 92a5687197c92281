#pragma once
#include "core/ShortString.h"
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// One dictionary entry; also bytes 0-1023 of every record of the record file.
struct TTermEntry {
    TShortString Term;
    TShortString Meaning;
    TShortString WavFile;
    TShortString BmpFile;
};
static_assert(sizeof(TTermEntry) == 1024, "TTermEntry must keep its 1024-byte file layout");
static_assert(offsetof(TTermEntry, Meaning) == 256 && offsetof(TTermEntry, WavFile) == 512
        && offsetof(TTermEntry, BmpFile) == 768,
    "TTermEntry field offsets are part of the record file format");

// Room for one new entry, written in place before it joins the list (loading reads records
// straight into it). The pointers are good only during the `fill` call that hands them out.
struct TTermRoom {
    TTermEntry *Entry;
    std::int32_t *EntryNo;
};

// Which fields of each entry a walk reads: the start of each and the first 64 bytes of a text.
enum TFetchedFields : unsigned { FetchTerm = 1, FetchMeaning = 2, FetchMediaNames = 4 };

// A dictionary's entries in ascending Meaning order. Callers copy whole entries in and out;
// nobody holds a pointer into it.
class TTermList final {
public:
    TTermList();
    ~TTermList();
    TTermList(const TTermList &) = delete;
    TTermList &operator=(const TTermList &) = delete;

    void ClearAskedFlags();
    void FreeAllTerms();
    void DeleteTerm(const TTermEntry &entry);
    bool TermExists(const TTermEntry &entry) const;
    void FindTerm(const TShortString &term, TTermEntry &dest) const;
    std::int32_t GetEntryNo(const TShortString &term) const;
    void UpdateTerm(const TTermEntry &entry);
    void CloseEntryNoGap(std::int32_t number);
    bool MeaningExists(const TTermEntry &entry) const;
    bool MeaningUsedElsewhere(const TTermEntry &entry) const;
    void InsertTerm(const TTermEntry &entry, std::int32_t entryNo);
    // Adds the entries that `next` yields until it returns false, exactly as calling InsertTerm
    // for each in turn would, but without a walk per entry (used by loading). When `next` throws,
    // the entries yielded before it are kept and the error goes on.
    void InsertTermsFrom(const std::function<bool(TTermEntry &entry, std::int32_t &entryNo)> &next);
    // The same, batch by batch: `fill` is handed `count` rooms, fills the first n of them whole
    // and gives n; 0 ends. Nothing of a room needs to be set beforehand. When `fill` throws, the
    // batches before it are kept, none of that batch's rooms, and the error goes on.
    void InsertTermsInPlace(std::size_t count,
        const std::function<std::size_t(const TTermRoom *rooms, std::size_t count)> &fill);
    std::int32_t CountTerms() const;
    void GetTermAt(std::int32_t position, TTermEntry &dest) const;
    void GetTermByEntryNo(std::int32_t entryNo, TTermEntry &dest) const;
    void PickRandomTerm(TTermEntry &dest);
    // True when the entrance numbers are 1 to CountTerms(), each borne once, as this program
    // numbers them (a record file made elsewhere may repeat or skip numbers).
    bool EntryNumbersAreOneToN() const;

    // Changes whenever an entry is added or removed or the list is emptied, not when an entry's
    // fields are updated: a view of the terms that saw this value is still true.
    std::uint64_t TermSetVersion() const;

    // Walks the list in order, giving each entry with its entrance number (used by saving).
    void ForEachTerm(
        const std::function<void(const TTermEntry &, std::int32_t entryNo)> &visit) const;
    // The same walk with those fields fetched a few entries before `visit` reads them: the
    // entries lie a kilobyte apart, and a walk that reads a few bytes of each would else wait for
    // memory at every entry.
    void ForEachTerm(const std::function<void(const TTermEntry &, std::int32_t entryNo)> &visit,
        unsigned fetchedFields) const;

private:
    // The nodes, the cursor and the indexes that keep the lookups short.
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};
