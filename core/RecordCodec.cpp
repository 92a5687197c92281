/*
 * Converts between term entries and the fixed-size records of the record file. Writing goes
 * through AppendRecord, either into one string or into pieces handed to a callback. Reading into a
 * list goes through ReadRecordsInto, which lets its callback fill the list's own memory and then
 * converts the entrance numbers where they lie; InsertRecords uses it with a callback that copies
 * from a string. Entries are copied byte for byte, so the layout of TTermEntry is the file format.
 */
#include "core/RecordCodec.h"
#include <algorithm>
#include <cstring>

namespace {
constexpr std::size_t EntryBytes = sizeof(TTermEntry);

void AppendRecord(std::string &out, const TTermEntry &entry, std::int32_t entryNo)
{
    const std::size_t at = out.size();
    out.resize(at + RecordBytes);
    std::memcpy(out.data() + at, &entry, EntryBytes);
    // Unsigned, so that shifting a negative number is plain bit work: -1 becomes FF FF FF FF, 258
    // becomes 02 01 00 00.
    const auto u = static_cast<std::uint32_t>(entryNo);
    for (std::size_t i = 0; i < 4; ++i)
        out[at + EntryBytes + i] = static_cast<char>(u >> (8 * i));
}

// The entrance number from its 4 bytes, least significant first.
std::int32_t EntryNoFrom(const void *bytes)
{
    const auto *b = static_cast<const unsigned char *>(bytes);
    std::uint32_t u = 0;
    for (std::size_t i = 0; i < 4; ++i)
        u |= std::uint32_t(b[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

// Takes the first record off `bytes`; false when no whole record is left.
bool TakeRecord(std::string_view &bytes, TTermEntry &entry, std::int32_t &entryNo)
{
    if (bytes.size() < RecordBytes)
        return false;
    std::memcpy(&entry, bytes.data(), EntryBytes);
    entryNo = EntryNoFrom(bytes.data() + EntryBytes);
    bytes.remove_prefix(RecordBytes);
    return true;
}

// Adds `size` bytes at `at` to the spans, as part of the last when it ends there.
void AddSpan(std::vector<iovec> &spans, void *at, std::size_t size)
{
    // Bytes that follow on from the last span lengthen it, so adjoining rooms need fewer spans;
    // order is kept, as the reader fills them in sequence.
    if (!spans.empty()
        && static_cast<char *>(spans.back().iov_base) + spans.back().iov_len
            == static_cast<char *>(at)) {
        spans.back().iov_len += size;
        return;
    }
    spans.push_back({ at, size });
}
}

std::string EncodeRecords(const std::vector<TRecord> &records)
{
    std::string out;
    out.reserve(records.size() * RecordBytes);
    for (const TRecord &r : records)
        AppendRecord(out, r.Entry, r.EntryNo);
    return out;
}

std::vector<TRecord> DecodeRecords(std::string_view bytes)
{
    // The division drops a part record: 2060 bytes give 2 records and leave 4 bytes unread.
    // TakeRecord therefore finds a whole record on every turn.
    std::vector<TRecord> out(bytes.size() / RecordBytes);
    for (TRecord &r : out)
        TakeRecord(bytes, r.Entry, r.EntryNo);
    return out;
}

std::string EncodeTermList(const TTermList &list)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(list.CountTerms()) * RecordBytes);
    list.ForEachTerm([&out](const TTermEntry &entry, std::int32_t entryNo) {
        AppendRecord(out, entry, entryNo);
    });
    return out;
}

int WriteTermList(const TTermList &list, const std::function<int(std::string_view piece)> &write)
{
    std::string piece;
    piece.reserve(WritePieceRecords * RecordBytes);
    int error = 0;
    auto flush = [&] {
        // After a failure nothing more is written, and the first error is the one returned.
        if (!error && !piece.empty())
            error = write(piece);
        piece.clear();
    };
    list.ForEachTerm([&](const TTermEntry &entry, std::int32_t entryNo) {
        // The walk over the list goes on after an error, so the remaining entries are passed over
        // here.
        if (error)
            return;
        AppendRecord(piece, entry, entryNo);
        if (piece.size() >= WritePieceRecords * RecordBytes)
            flush();
    });
    // Sends the last, shorter piece: 5000 records go out as 2048, 2048 and 904. An empty list
    // never calls `write`.
    flush();
    return error;
}

void InsertRecords(TTermList &list, std::string_view bytes)
{
    // The callback shortens `bytes` as it copies, so each piece starts where the last ended. The
    // spans never ask for more than is there, because the record count is rounded down.
    ReadRecordsInto(list, bytes.size() / RecordBytes, [&bytes](iovec *spans, int count) {
        std::size_t got = 0;
        for (int i = 0; i < count; ++i) {
            std::memcpy(spans[i].iov_base, bytes.data(), spans[i].iov_len);
            bytes.remove_prefix(spans[i].iov_len);
            got += spans[i].iov_len;
        }
        return got;
    });
}

void ReadRecordsInto(TTermList &list, std::uint64_t records,
    const std::function<std::size_t(iovec *spans, int count)> &read)
{
    std::vector<iovec> spans;
    spans.reserve(2 * PieceRecords);
    list.InsertTermsInPlace(PieceRecords, [&](const TTermRoom *rooms, std::size_t count) {
        // Compared in 64 bits before narrowing, so a large `records` is not cut short. 600 records
        // fill rooms of 256, 256 and 88.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(records, count));
        if (want == 0)
            return std::size_t(0);
        // A record's bytes: its entry, then its entrance number (one span where they adjoin).
        spans.clear();
        for (std::size_t i = 0; i < want; ++i) {
            AddSpan(spans, rooms[i].Entry, EntryBytes);
            AddSpan(spans, rooms[i].EntryNo, 4);
        }
        // Only whole records count: with 5 wanted, 2000 bytes make 1 record, and the 972 bytes
        // after it are not added.
        const std::size_t whole
            = std::min(read(spans.data(), static_cast<int>(spans.size())) / RecordBytes, want);
        // A short read ends the input: with `records` at 0, a further call would add nothing.
        records = whole < want ? 0 : records - whole;
        // The number's room still holds file bytes, least significant first; all four are read
        // before the result overwrites them in the machine's own order.
        for (std::size_t i = 0; i < whole; ++i)
            *rooms[i].EntryNo = EntryNoFrom(rooms[i].EntryNo);
        return whole;
    });
}
