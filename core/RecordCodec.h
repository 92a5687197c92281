#pragma once
#include "core/TermList.h"
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/uio.h>
#include <vector>

// The record file's bytes: records one after another, no header and no count. A record is the
// entry's 1024 bytes as they stand (the bytes after each text included) followed by its
// entrance number, 4 bytes, least significant first. Nothing here touches the file system.
constexpr std::size_t RecordBytes = sizeof(TTermEntry) + 4;
// Records per piece when the list is read piece by piece: a piece stays in the cache between
// the read and the list.
constexpr std::size_t PieceRecords = 256;
// Records per piece when it is written (2 MB): the system then keeps the file's pages in large
// blocks, which the next load of the file copies faster than small ones.
constexpr std::size_t WritePieceRecords = 2048;

struct TRecord {
    TTermEntry Entry;
    std::int32_t EntryNo = 0;
};

std::string EncodeRecords(const std::vector<TRecord> &records);
// Whole records only: the bytes of a part record at the end are no record.
std::vector<TRecord> DecodeRecords(std::string_view bytes);

// The list as record bytes, in list order.
std::string EncodeTermList(const TTermList &list);
// The same bytes handed to `write` piece by piece (whole records, at most WritePieceRecords each);
// stops at the first piece `write` fails with and gives its error, else 0.
int WriteTermList(const TTermList &list, const std::function<int(std::string_view piece)> &write);
// Adds the records of `bytes` to the list as InsertTerm would, one after the other.
void InsertRecords(TTermList &list, std::string_view bytes);
// The same for up to `records` records read straight into the list's new entries, at most
// PieceRecords at a time: `read` fills the spans it is given in order, as readv does (at most
// 2 * PieceRecords of them, which it may use up), and gives the bytes it read. Fewer than the
// spans hold end the reading after the whole records among them. When `read` throws, what was
// added before stays, nothing of that piece, and the error goes on.
void ReadRecordsInto(TTermList &list, std::uint64_t records,
    const std::function<std::size_t(iovec *spans, int count)> &read);
