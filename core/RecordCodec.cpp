#include "core/RecordCodec.h"
#include <cstring>

namespace {
constexpr std::size_t EntryBytes = sizeof(TTermEntry);

void AppendRecord(std::string &out, const TTermEntry &entry, std::int32_t entryNo)
{
    const std::size_t at = out.size();
    out.resize(at + RecordBytes);
    std::memcpy(out.data() + at, &entry, EntryBytes);
    const auto u = static_cast<std::uint32_t>(entryNo);
    for (std::size_t i = 0; i < 4; ++i)
        out[at + EntryBytes + i] = static_cast<char>(u >> (8 * i));
}

// Takes the first record off `bytes`; false when no whole record is left.
bool TakeRecord(std::string_view &bytes, TTermEntry &entry, std::int32_t &entryNo)
{
    if (bytes.size() < RecordBytes)
        return false;
    std::memcpy(&entry, bytes.data(), EntryBytes);
    std::uint32_t u = 0;
    for (std::size_t i = 0; i < 4; ++i)
        u |= std::uint32_t(static_cast<unsigned char>(bytes[EntryBytes + i])) << (8 * i);
    entryNo = static_cast<std::int32_t>(u);
    bytes.remove_prefix(RecordBytes);
    return true;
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
    std::vector<TRecord> out(bytes.size() / RecordBytes);
    for (TRecord &r : out)
        TakeRecord(bytes, r.Entry, r.EntryNo);
    return out;
}

std::string EncodeTermList()
{
    std::string out;
    out.reserve(static_cast<std::size_t>(CountTerms()) * RecordBytes);
    ForEachTerm([&out](const TTermEntry &entry, std::int32_t entryNo) {
        AppendRecord(out, entry, entryNo);
    });
    return out;
}

int WriteTermList(const std::function<int(std::string_view piece)> &write)
{
    // A piece small enough to stay in the cache between encoding and writing.
    std::string piece;
    piece.reserve(PieceRecords * RecordBytes);
    int error = 0;
    auto flush = [&] {
        if (!error && !piece.empty())
            error = write(piece);
        piece.clear();
    };
    ForEachTerm([&](const TTermEntry &entry, std::int32_t entryNo) {
        if (error)
            return;
        AppendRecord(piece, entry, entryNo);
        if (piece.size() >= PieceRecords * RecordBytes)
            flush();
    });
    flush();
    return error;
}

void InsertRecords(std::string_view bytes)
{
    InsertTermsFrom([&bytes](TTermEntry &entry, std::int32_t &entryNo) {
        return TakeRecord(bytes, entry, entryNo);
    });
}

void InsertRecordsFrom(const std::function<std::string_view()> &nextPiece)
{
    std::string_view piece;
    InsertTermsFrom([&](TTermEntry &entry, std::int32_t &entryNo) {
        while (piece.size() < RecordBytes) {
            piece = nextPiece();
            if (piece.empty())
                return false;
        }
        return TakeRecord(piece, entry, entryNo);
    });
}
