#include "core/RecordCodec.h"
#include "core/TermList.h"
#include "tests/support/TestFiles.h"
#include <climits>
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
    void TearDown() override { FreeAllTerms(); }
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
    InsertTerm(Entry("old", "one"), 9);
    InsertRecords(bytes);
    std::vector<std::string> listing;
    ForEachTerm([&](const TTermEntry &e, std::int32_t no) {
        listing.push_back(e.Meaning.Str() + ":" + std::to_string(no));
    });
    EXPECT_EQ(listing, (std::vector<std::string> { "coffee:1", "one:9", "one:3", "three:2" }));
    const std::vector<TRecord> out = DecodeRecords(EncodeTermList());
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[2].Entry.WavFile.Str(), "1.wav");
    EXPECT_EQ(EncodeRecords({ out[0] }), bytes.substr(RecordBytes, RecordBytes));
}
