#include "core/RecordCodec.h"
#include "core/Session.h"
#include "core/TermList.h"
#include "tests/support/TestFiles.h"
#include <climits>
#include <string_view>
#include <stdexcept>
#include <cstring>
#include <cstdio>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
std::string Fixture(const std::string &name)
{
    return ReadFile(std::string(VOCABRIX_SOURCE_DIR) + "/tests/core/fixtures/" + name);
}

struct TExpected {
    std::string term, meaning, wav, bmp;
    std::int32_t entryNo;
};

std::string Long255()
{
    std::string s;
    for (int i = 0; i < 255; ++i)
        s += static_cast<char>((i * 37 + 11) % 256);
    return s;
}

class RecordCodec : public ::testing::Test {
protected:
    TSession session;
    TDictionary &dict = session.Dictionary;
};
}

// Each committed record file decodes to its records, in file order, and encodes back to the
// same bytes (the bytes after each text included), a part record at the end left out.
TEST_F(RecordCodec, FixturesDecodeAndEncodeBack)
{
    const struct {
        const char *file;
        std::size_t wholeBytes;
        std::vector<TExpected> records;
    } cases[] = {
        { "empty.dat", 0, {} },
        { "three-records.dat", 3 * RecordBytes,
            { { "uno", "one", "1.wav", "", 3 }, { "caf\xe9", "coffee", "", "", 1 },
                { "tres", "three", "", "9.bmp", 2 } } },
        { "part-record-at-end.dat", 2 * RecordBytes,
            { { "a", "first", "", "", 1 }, { "b", "second", "", "", 2 } } },
        { "extreme-records.dat", 3 * RecordBytes,
            { { Long255(), Long255(), Long255(), Long255(), INT_MIN }, { "", "", "", "", -1 },
                { "max", "m", "", "", INT_MAX } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = Fixture(c.file);
        ASSERT_GE(bytes.size(), c.wholeBytes);
        const std::vector<TRecord> records = DecodeRecords(bytes);
        ASSERT_EQ(records.size(), c.records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            const TExpected &want = c.records[i];
            EXPECT_EQ(records[i].Entry.Term.Str(), want.term);
            EXPECT_EQ(records[i].Entry.Meaning.Str(), want.meaning);
            EXPECT_EQ(records[i].Entry.WavFile.Str(), want.wav);
            EXPECT_EQ(records[i].Entry.BmpFile.Str(), want.bmp);
            EXPECT_EQ(records[i].EntryNo, want.entryNo);
        }
        EXPECT_EQ(EncodeRecords(records), bytes.substr(0, c.wholeBytes));
    }
}

TEST_F(RecordCodec, EntranceNumberIsFourBytesLeastSignificantFirst)
{
    TRecord r;
    r.Entry = Entry("t", "m");
    r.EntryNo = 0x01020304;
    const std::string bytes = EncodeRecords({ r });
    ASSERT_EQ(bytes.size(), 1028u);
    EXPECT_EQ(bytes.substr(1024), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[256], 1);
}

// Into the list the records go in Meaning order, and the list encodes in that order.
TEST_F(RecordCodec, RecordsGoIntoTheListAndComeOutInListOrder)
{
    const std::string bytes = Fixture("three-records.dat");
    dict.TermList.InsertTerm(Entry("old", "one"), 9);
    InsertRecords(dict.TermList, bytes);
    std::vector<std::string> listing;
    dict.TermList.ForEachTerm([&](const TTermEntry &e, std::int32_t no) {
        listing.push_back(e.Meaning.Str() + ":" + std::to_string(no));
    });
    EXPECT_EQ(listing, (std::vector<std::string> { "coffee:1", "one:9", "one:3", "three:2" }));
    const std::vector<TRecord> out = DecodeRecords(EncodeTermList(dict.TermList));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[2].Entry.WavFile.Str(), "1.wav");
    EXPECT_EQ(EncodeRecords({ out[0] }), bytes.substr(RecordBytes, RecordBytes));
}

namespace {
// `count` records with rising Meanings and falling entrance numbers, as bytes of a file.
std::string Records(std::size_t count)
{
    std::vector<TRecord> records(count);
    char meaning[32];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(meaning, sizeof meaning, "m%06zu", i);
        records[i].Entry = Entry("t" + std::to_string(i), meaning, std::to_string(i) + ".wav");
        records[i].EntryNo = static_cast<std::int32_t>(count - i);
    }
    return EncodeRecords(records);
}

// Reads `bytes` into the spans as a file read would, at most `limit` bytes in all.
std::size_t ReadInto(std::string_view &bytes, iovec *spans, int count, std::size_t limit)
{
    std::size_t got = 0;
    for (int i = 0; i < count && got < limit; ++i) {
        const std::size_t n = std::min({ spans[i].iov_len, bytes.size(), limit - got });
        std::memcpy(spans[i].iov_base, bytes.data(), n);
        bytes.remove_prefix(n);
        got += n;
    }
    return got;
}
}

// Records read straight into the list, in pieces, give the list and the bytes that the records
// decoded one by one give; no piece holds more than PieceRecords records.
TEST_F(RecordCodec, RecordsReadInPiecesGoIntoTheListAsOneByOne)
{
    const std::size_t piece = PieceRecords;
    const std::size_t counts[] = { 0, 1, piece - 1, piece, piece + 1, 2 * piece + 1 };
    for (std::size_t count : counts) {
        SCOPED_TRACE(std::to_string(count) + " records");
        const std::string bytes = Records(count);
        dict.TermList.InsertTerm(Entry("old", "m000002"), 9);
        for (const TRecord &r : DecodeRecords(bytes))
            dict.TermList.InsertTerm(r.Entry, r.EntryNo);
        const std::string oneByOne = EncodeTermList(dict.TermList);
        dict.TermList.FreeAllTerms();
        dict.TermList.InsertTerm(Entry("old", "m000002"), 9);
        std::string_view left = bytes;
        std::size_t pieces = 0;
        ReadRecordsInto(dict.TermList, count, [&](iovec *spans, int n) {
            std::size_t room = 0;
            for (int i = 0; i < n; ++i)
                room += spans[i].iov_len;
            EXPECT_LE(room, piece * RecordBytes);
            EXPECT_LE(static_cast<std::size_t>(n), 2 * piece);
            ++pieces;
            return ReadInto(left, spans, n, room);
        });
        EXPECT_EQ(pieces, (count + piece - 1) / piece);
        EXPECT_EQ(EncodeTermList(dict.TermList), oneByOne);
        dict.TermList.FreeAllTerms();
    }
}

// A read that stops short ends the records after the whole ones it gave; one that fails keeps
// the pieces read before it, and nothing of its own.
TEST_F(RecordCodec, ReadingThatEndsOrFailsPartWayKeepsTheWholePiecesBefore)
{
    const std::size_t piece = PieceRecords;
    const std::string bytes = Records(3 * piece);
    struct TCase {
        const char *name;
        std::size_t stopAfter; // bytes the reads give in all
        bool fails; // the read that reaches that point throws
        std::int32_t kept;
    } cases[] = {
        { "ends in the first piece's last record", piece * RecordBytes - 1, false,
            static_cast<std::int32_t>(piece - 1) },
        { "ends in the second piece", (piece + 7) * RecordBytes + 3, false,
            static_cast<std::int32_t>(piece + 7) },
        { "fails in the second piece", (piece + 7) * RecordBytes + 3, true,
            static_cast<std::int32_t>(piece) },
        { "fails on the first piece", 0, true, 0 },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        dict.TermList.FreeAllTerms();
        std::string_view left = bytes;
        std::size_t given = 0;
        int calls = 0;
        auto read = [&](iovec *spans, int n) {
            ++calls;
            const std::size_t got = ReadInto(left, spans, n, c.stopAfter - given);
            given += got;
            if (c.fails && given == c.stopAfter)
                throw std::runtime_error("read failed");
            return got;
        };
        if (c.fails) {
            EXPECT_THROW(ReadRecordsInto(dict.TermList, 3 * piece, read), std::runtime_error);
        } else {
            ReadRecordsInto(dict.TermList, 3 * piece, read);
        }
        EXPECT_EQ(dict.TermList.CountTerms(), c.kept);
        // A short read is the end: nothing is asked after it.
        EXPECT_EQ(calls, static_cast<int>(c.stopAfter / (piece * RecordBytes)) + 1);
        EXPECT_EQ(EncodeTermList(dict.TermList),
            bytes.substr(0, static_cast<std::size_t>(c.kept) * RecordBytes));
    }
}

// A new entry's bytes are its own: none of an entry deleted before is left in them.
TEST_F(RecordCodec, NewEntriesCarryNoBytesOfDeletedOnes)
{
    TTermEntry full;
    for (TShortString *s : { &full.Term, &full.Meaning, &full.WavFile, &full.BmpFile })
        *s = std::string(255, 'x');
    for (int i = 0; i < 4; ++i) {
        full.Term = "gone" + std::to_string(i);
        dict.TermList.InsertTerm(full, i + 1);
    }
    for (int i = 0; i < 4; ++i)
        dict.TermList.DeleteTerm(Entry("gone" + std::to_string(i), ""));
    int yielded = 0;
    dict.TermList.InsertTermsFrom([&](TTermEntry &e, std::int32_t &no) {
        if (yielded == 2)
            return false;
        // Only the texts it names; the bytes after them stay as a new entry has them.
        e.Term = "n" + std::to_string(yielded);
        e.Meaning = "m";
        no = ++yielded;
        return true;
    });
    dict.TermList.InsertTerm(Entry("n2", "m"), 3);
    std::vector<TRecord> want(3);
    for (int i = 0; i < 3; ++i) {
        want[static_cast<std::size_t>(i)].Entry = Entry("n" + std::to_string(i), "m");
        want[static_cast<std::size_t>(i)].EntryNo = i + 1;
    }
    EXPECT_EQ(EncodeTermList(dict.TermList), EncodeRecords(want));
}
