#pragma once
#include "core/TermList.h"
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The record file's bytes: records one after another, no header and no count. A record is the
// entry's 1024 bytes as they stand (the bytes after each text included) followed by its
// entrance number, 4 bytes, least significant first. Nothing here touches the file system.
constexpr std::size_t RecordBytes = sizeof(TTermEntry) + 4;
// Records per piece when the list is written or read piece by piece.
constexpr std::size_t PieceRecords = 256;

struct TRecord {
    TTermEntry Entry;
    std::int32_t EntryNo = 0;
};

std::string EncodeRecords(const std::vector<TRecord> &records);
// Whole records only: the bytes of a part record at the end are no record.
std::vector<TRecord> DecodeRecords(std::string_view bytes);

// The open list as record bytes, in list order.
std::string EncodeTermList();
// The same bytes handed to `write` piece by piece (whole records, at most PieceRecords each);
// stops at the first piece `write` fails with and gives its error, else 0.
int WriteTermList(const std::function<int(std::string_view piece)> &write);
// Adds the records of `bytes` to the open list as InsertTerm would, one after the other.
void InsertRecords(std::string_view bytes);
// The same for bytes that come in pieces of whole records; an empty piece ends them. What was
// added stays when `nextPiece` throws.
void InsertRecordsFrom(const std::function<std::string_view()> &nextPiece);
