/*
 * Checks how word lists are read from text: finding the encoding, byte order mark, delimiter and
 * header, then splitting the bytes into UTF-8 rows that know the line they start on. A test
 * usually samples a fixture or an in-memory text to get a format, then hands that format to a row
 * reader and pulls rows until it returns false or throws. The code page is shared state outside
 * the tests, so those that depend on it set it first and reset it at the end. Smaller tables cover
 * HTML stripping, sound references and delimiter guessing, and the last tests build large inputs
 * to put block ends in awkward places.
 */
#include "core/Errors.h"
#include "core/ImportText.h"
#include "core/TextCodec.h"
#include "tests/support/RecordFile.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include <gtest/gtest.h>
#include <iconv.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TRows = std::vector<std::vector<std::string>>;

struct TDetectCase {
    const char *file;
    const char *encoding;
    // Length of the byte order mark in bytes: 3 for UTF-8, 2 for UTF-16, 0 when the file has none.
    int bom;
    char delimiter;
    bool header;
    TTextKind kind;
};

// GoogleTest finds this overload through the namespace of the type, so it must stay beside the
// struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const TDetectCase &row, std::ostream *os) { *os << row.file; }
class DetectFormat : public ::testing::TestWithParam<TDetectCase> {
protected:
    // Fixes the code page so that the CP1252 case does not depend on the machine's own setting.
    // TearDown runs even after a fatal assertion, so the setting does not leak into later tests.
    void SetUp() override { SetCodePage(1252); }
    void TearDown() override { ResetCodePage(); }
};

TEST_P(DetectFormat, FixtureFormatIsFound)
{
    const TDetectCase &c = GetParam();
    TTextSample sample = SampleTextFile(Fixture(c.file));
    EXPECT_EQ(sample.Format.Encoding, c.encoding);
    EXPECT_EQ(sample.Format.BomBytes, c.bom);
    EXPECT_EQ(sample.Format.Delimiter, c.delimiter);
    EXPECT_EQ(sample.Format.Header, c.header);
    EXPECT_EQ(sample.Format.Kind, c.kind);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DetectFormat,
    ::testing::Values(TDetectCase { "quoted.csv", "UTF-8", 3, ',', true, TTextKind::Delimited },
        TDetectCase { "cp1252.csv", "CP1252", 0, ';', false, TTextKind::Delimited },
        TDetectCase { "words.tsv", "UTF-8", 0, '\t', false, TTextKind::Delimited },
        TDetectCase { "utf16.txt", "UTF-16LE", 2, '\t', true, TTextKind::Delimited },
        TDetectCase { "anki.txt", "UTF-8", 0, '\t', false, TTextKind::Anki }));

TEST(ReadText, QuotesEmbeddedNewlinesAndBomKeepTheirLines)
{
    TTextSample sample = SampleTextFile(Fixture("quoted.csv"));
    TTextRowReader reader(Fixture("quoted.csv"), sample.Format);
    std::vector<TTextRow> rows;
    for (TTextRow row; reader.Next(row);)
        rows.push_back(row);
    // Fatal on purpose: the loop below indexes rows by the size of the expected list.
    ASSERT_EQ(rows.size(), 5u);
    const std::vector<std::pair<int, std::vector<std::string>>> want = {
        { 1, { "term", "meaning" } },
        { 2, { "cat", "a small, furry animal" } },
        { 3, { "say \"hi\"", "greet someone" } },
        { 4, { "dog", "an animal\r\nthat barks" } },
        { 6, { "bird", "flies" } },
    };
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(rows[i].Line, want[i].first) << i;
        EXPECT_EQ(rows[i].Fields, want[i].second) << i;
    }
}

// Every kind of line end counts one line, inside quoted fields too.
class LineEnds : public ::testing::TestWithParam<const char *> { };
TEST_P(LineEnds, GiveTheLinesRowsStartOn)
{
    const std::string e = GetParam();
    // Laid out by line: 1 and 2 are header lines, 3 is a,b, 4 and 5 are the row with the quoted
    // break, 6 is empty, 7 is d,e. The empty line gives no row but is still counted, hence 3, 4, 7
    // below.
    const std::string text = "#separator:comma" + e + "#html:false" + e + "a,b" + e + "c,\"x" + e
        + "y\"" + e + e + "d,e" + e;
    // The name ends in .csv, yet the kind must come out as Anki: the header lines outweigh the
    // extension.
    TTextFormat format = DetectTextFormat(text, "ends.csv");
    EXPECT_EQ(format.Kind, TTextKind::Anki);
    std::istringstream in(text);
    TTextRowReader reader(in, format);
    std::vector<int> lines;
    std::vector<std::vector<std::string>> rows;
    for (TTextRow row; reader.Next(row);) {
        lines.push_back(row.Line);
        rows.push_back(row.Fields);
    }
    EXPECT_EQ(lines, (std::vector<int> { 3, 4, 7 }));
    ASSERT_EQ(rows.size(), 3u);
    // The break inside the quotes is kept as written, not turned into a plain newline.
    EXPECT_EQ(rows[1][1], "x" + e + "y");
    EXPECT_EQ(rows[2], (std::vector<std::string> { "d", "e" }));
}
INSTANTIATE_TEST_SUITE_P(Ends, LineEnds, ::testing::Values("\n", "\r\n", "\r"));

TEST(ReadText, CodePageAndUtf16AreDecodedToUtf8)
{
    SetCodePage(1252);
    TTextSample cp = SampleTextFile(Fixture("cp1252.csv"));
    ASSERT_FALSE(cp.Rows.empty());
    EXPECT_EQ(cp.Rows[0], (std::vector<std::string> { "caf\xC3\xA9", "Kaffee mit Milch" }));
    TTextSample wide = SampleTextFile(Fixture("utf16.txt"));
    ASSERT_EQ(wide.Rows.size(), 3u);
    EXPECT_EQ(wide.Rows[1][0], "\xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C");
    EXPECT_EQ(wide.Rows[2][1], "world");
    // The user may choose another code page; the rows are read again in it.
    TTextFormat other = cp.Format;
    // The same byte reads differently in each code page: E9 is é in CP1252 and й in CP1251, so the
    // last letter of the first field changes while the file does not.
    other.Encoding = "CP1251";
    EXPECT_EQ(SampleRows(Fixture("cp1252.csv"), other, 1)[0][0], "caf\xD0\xB9");
    ResetCodePage();
}

TEST(ReadText, AnkiHeaderLinesAreNotRows)
{
    TTextSample sample = SampleTextFile(Fixture("anki.txt"));
    EXPECT_TRUE(sample.Format.Html);
    EXPECT_EQ(sample.Format.MetaColumns, std::vector<int> { 2 });
    EXPECT_EQ(sample.Format.ColumnNames, (std::vector<std::string> { "Front", "Back", "Tags" }));
    ASSERT_EQ(sample.Rows.size(), 3u);
    EXPECT_EQ(sample.Rows[0][0], "hello");
    // The delimiter of this fixture is itself a tab, so a tab within a field shows that a quoted
    // one does not split the row.
    EXPECT_EQ(sample.Rows[2][0], "two\tparts");
}

struct TSeparatorCase {
    const char *header;
    char delimiter;
};
// PrintToString quotes the text and escapes special characters, which keeps a case such as a lone
// quote mark readable in the test output.
void PrintTo(const TSeparatorCase &row, std::ostream *os)
{
    *os << ::testing::PrintToString(std::string(row.header));
}
class AnkiSeparator : public ::testing::TestWithParam<TSeparatorCase> { };
TEST_P(AnkiSeparator, IsTakenFromTheHeader)
{
    // The row holds a semicolon, a comma, a bar and a tab once each, so counting characters
    // favours none of them and the answer has to come from the header line.
    std::string text = std::string("#separator:") + GetParam().header + "\na;b,c|d\te\n";
    TTextFormat format = DetectTextFormat(text, "notes.txt");
    EXPECT_EQ(format.Kind, TTextKind::Anki);
    EXPECT_EQ(format.Delimiter, GetParam().delimiter);
}
// Names are accepted with or without a capital, and a single character may stand for itself. The
// two-byte character and the quote mark give a tab instead: the delimiter is one char, and a quote
// already opens quoted fields.
INSTANTIATE_TEST_SUITE_P(Names, AnkiSeparator,
    ::testing::Values(TSeparatorCase { "tab", '\t' }, TSeparatorCase { "Comma", ',' },
        TSeparatorCase { "Semicolon", ';' }, TSeparatorCase { "Pipe", '|' },
        TSeparatorCase { "|", '|' }, TSeparatorCase { "\xC2\xA1", '\t' },
        TSeparatorCase { "\"", '\t' }));

struct TBadCase {
    const char *file;
    const char *text;
};
void PrintTo(const TBadCase &row, std::ostream *os) { *os << row.file; }
class BadText : public ::testing::TestWithParam<TBadCase> { };
TEST_P(BadText, IsRefusedWithAMessage)
{
    // A try block rather than EXPECT_THROW, because the exact message matters too. FAIL returns
    // from the test without throwing, so the handler below cannot swallow it.
    try {
        SampleTextFile(Fixture(GetParam().file));
        FAIL() << "no error";
    } catch (const TAppError &e) {
        EXPECT_STREQ(e.what(), GetParam().text);
    }
}
INSTANTIATE_TEST_SUITE_P(Files, BadText,
    ::testing::Values(TBadCase { "empty.csv", "The file is empty" },
        TBadCase { "binary.bin", "The file is not a text file" }));

TEST(ReadText, AQuoteLeftOpenStopsAtTheFieldLimit)
{
    std::string text = "a,b\nc,\"open\n";
    // Each pass adds 45 bytes, 1,800,000 in total, which is well past the 1 MB limit. No closing
    // quote ever comes, so without the limit the field would run to the end of the input.
    for (int i = 0; i < 40000; ++i)
        text += "more text that stays inside the quoted field\n";
    std::istringstream in(text);
    TTextFormat format;
    TTextRowReader reader(in, format);
    TTextRow row;
    // The row before the open quote is still delivered; the error belongs to the call that reaches
    // the bad field.
    ASSERT_TRUE(reader.Next(row));
    try {
        reader.Next(row);
        FAIL() << "no error";
    } catch (const TAppError &e) {
        // Where the quote opened, not where the field passed the limit.
        EXPECT_STREQ(e.what(),
            "The quoted field that starts on line 2 is longer than 1 MB (is a quote left open?)");
    }
}

TEST(ReadText, ALongLineWithoutQuotesIsNotAskedAboutAQuote)
{
    // The third line is 2 MB of one letter with no quote in it. The message must then name the
    // line and leave out the hint about an open quote, which would mislead the user.
    std::istringstream in("a,b\nc,d\n" + std::string(2 * 1024 * 1024, 'x') + "\n");
    TTextFormat format;
    TTextRowReader reader(in, format);
    TTextRow row;
    ASSERT_TRUE(reader.Next(row));
    ASSERT_TRUE(reader.Next(row));
    try {
        reader.Next(row);
        FAIL() << "no error";
    } catch (const TAppError &e) {
        EXPECT_STREQ(e.what(), "Line 3 is longer than 1 MB: no field of a word list is that long");
    }
}

// A pipe named as the list would hold the import until someone writes to it.
TEST(ReadText, APipeIsRefusedWithoutWaiting)
{
    TTempBase base;
    ASSERT_TRUE(MakeFifo(base / "list.csv"));
    try {
        // Lives only inside the try block, so it covers just this one call.
        TBlockingBound bound(10);
        SampleTextFile(base / "list.csv");
        FAIL() << "no error";
    } catch (const TIOError &e) {
        EXPECT_EQ(std::string(e.what()),
            "Cannot open \"" + base / "list.csv" + "\": it is not a plain file");
    }
    // The first bound ended with its block, so the second way in needs its own. Next is not called
    // here: the constructor itself has to refuse the pipe.
    TBlockingBound bound(10);
    EXPECT_THROW(TTextRowReader(base / "list.csv", TTextFormat()), TIOError);
}

TEST(ReadText, MissingFileIsAnIoError)
{
    EXPECT_THROW(SampleTextFile(Fixture("no-such-file.csv")), TIOError);
}

// The bytes of a list read as a stream give what its file gives: the format, the rows, and the
// size for the progress, counted from where the stream stands.
TEST(ReadText, AStreamIsReadAsItsFileIs)
{
    SetCodePage(1252);
    // The list mixes encodings, delimiters, files with and without a byte order mark, and an Anki
    // export, so the stream and file paths are compared on each of these.
    for (const char *name :
        { "quoted.csv", "cp1252.csv", "utf16.txt", "anki.txt", "kwordquiz.csv", "words.tsv" }) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadFile(Fixture(name));
        std::istringstream in(bytes);
        const TTextSample fromStream = SampleTextFile(in, name);
        const TTextSample fromFile = SampleTextFile(Fixture(name));
        EXPECT_EQ(fromStream.Format.Encoding, fromFile.Format.Encoding);
        EXPECT_EQ(fromStream.Format.Delimiter, fromFile.Format.Delimiter);
        EXPECT_EQ(fromStream.Format.Header, fromFile.Format.Header);
        EXPECT_EQ(fromStream.Format.PreambleRows, fromFile.Format.PreambleRows);
        EXPECT_EQ(fromStream.Rows, fromFile.Rows);

        std::istringstream shifted("skipped" + bytes);
        // "skipped" is seven bytes long, so the stream now stands on the first byte of the list. A
        // reader that went back to the start would take the word as part of the first field and
        // miss a byte order mark.
        shifted.seekg(7);
        EXPECT_EQ(SampleTextFile(shifted, name).Rows, fromFile.Rows);

        std::istringstream again("skipped" + bytes);
        again.seekg(7);
        TTextRowReader reader(again, fromFile.Format);
        // The size must leave out the seven bytes already passed; otherwise the progress could
        // never reach its end.
        EXPECT_EQ(reader.TotalBytes(), bytes.size());
        TRows rows;
        for (TTextRow row; reader.Next(row);)
            rows.push_back(row.Fields);
        // Counts source bytes, including a byte order mark, so it meets the total once the last
        // row is out.
        EXPECT_EQ(reader.BytesRead(), bytes.size());
        // The row limit has to exceed the length of each fixture, since the sampled rows are
        // compared with the complete list.
        EXPECT_EQ(SampleRows(Fixture(name), fromFile.Format, 1000), rows);
    }
    ResetCodePage();
}

// A stream whose source fails part way: the reader says it cannot read, and hands out no row
// made of what it had.
TEST(ReadText, AStreamThatFailsIsAnIoError)
{
    class TFailing final : public std::streambuf {
    protected:
        // The first call hands over the seven characters, leaving out the terminating zero, and
        // the second throws. The standard input functions of a stream catch such an exception and
        // set badbit, so the reader has to check the stream state to tell a failure from a normal
        // end.
        int_type underflow() override
        {
            if (given_)
                throw std::runtime_error("the disk went away");
            given_ = true;
            setg(text_, text_, text_ + sizeof text_ - 1);
            return traits_type::to_int_type(*gptr());
        }

    private:
        char text_[8] = "a,b\nc,d";
        bool given_ = false;
    } failing;
    std::istream in(&failing);
    TTextRowReader reader(in, TTextFormat());
    TTextRow row;
    try {
        // The first call must already throw, although "a,b" and its line end had arrived before
        // the failure.
        reader.Next(row);
        FAIL() << "no error";
    } catch (const TIOError &e) {
        EXPECT_STREQ(e.what(), "Cannot read the file");
    }
}

struct THtmlCase {
    const char *html;
    const char *text;
};
void PrintTo(const THtmlCase &row, std::ostream *os)
{
    *os << ::testing::PrintToString(std::string(row.html));
}
class Html : public ::testing::TestWithParam<THtmlCase> { };
TEST_P(Html, IsPlainText) { EXPECT_EQ(StripHtml(GetParam().html), GetParam().text); }
// Breaks and block tags turn into one space between words, and a no-break space becomes a plain
// one. An ampersand or less-than sign that starts no reference or tag stays. 1F600 in hex and
// 128512 in decimal are the same character, so both give the same four bytes. The expected text
// for 1E9E is split in two because a hex escape takes every hex digit after it and would swallow
// the final E.
INSTANTIATE_TEST_SUITE_P(Cases, Html,
    ::testing::Values(THtmlCase { "<b>bold</b> text", "bold text" },
        THtmlCase { "one<br>two<br/>three", "one two three" },
        THtmlCase { "<div>a</div><div>b</div>", "a b" },
        THtmlCase { "&lt;x&gt; &amp; &quot;y&quot;", "<x> & \"y\"" },
        THtmlCase { "caf&#233; &#x263A;", "caf\xC3\xA9 \xE2\x98\xBA" },
        THtmlCase { "a&nbsp;b", "a b" }, THtmlCase { "AT&T", "AT&T" },
        THtmlCase { "5 < 6", "5 < 6" }, THtmlCase { "it&apos;s", "it's" },
        THtmlCase { "&#x1F600; &#128512;", "\xF0\x9F\x98\x80 \xF0\x9F\x98\x80" },
        THtmlCase { "STRA&#x1E9E;E",
            "STRA\xE1\xBA\x9E"
            "E" },
        // A reference to half of a surrogate pair, or beyond Unicode, names no character: it
        // stays as written.
        THtmlCase { "&#xD83D;&#xDE00;", "&#xD83D;&#xDE00;" }, THtmlCase { "&#55296;", "&#55296;" },
        THtmlCase { "&#xDFFF;", "&#xDFFF;" }, THtmlCase { "&#x110000;", "&#x110000;" }));

TEST(ReadText, SoundReferencesAreTakenOut)
{
    std::string sound;
    EXPECT_EQ(TakeSoundReferences("thanks [sound:thanks.wav]", sound), "thanks");
    EXPECT_EQ(sound, "thanks.wav");
    // The variable already holds a name, so the second reference is removed from the text but does
    // not replace the first.
    EXPECT_EQ(TakeSoundReferences("[sound:b.mp3] more", sound), "more");
    EXPECT_EQ(sound, "thanks.wav");
}

struct TDelimiterCase {
    const char *text;
    char delimiter;
};
void PrintTo(const TDelimiterCase &row, std::ostream *os)
{
    *os << ::testing::PrintToString(std::string(row.text));
}
class Delimiter : public ::testing::TestWithParam<TDelimiterCase> { };
TEST_P(Delimiter, IsDetected)
{
    // The comma passed in does not force the result: semicolons and tabs still win where they
    // split the lines evenly, and text with a single column gives 0.
    EXPECT_EQ(DetectDelimiter(GetParam().text, ','), GetParam().delimiter);
}
// In the fourth case each line has one tab but the commas vary, one and then two, so the tab wins.
// In the fifth the semicolon inside quotes is not counted, which leaves one on each line.
INSTANTIATE_TEST_SUITE_P(Cases, Delimiter,
    ::testing::Values(TDelimiterCase { "a,b\nc,d\n", ',' }, TDelimiterCase { "a\tb\nc\td\n", '\t' },
        TDelimiterCase { "a;b\nc;d\n", ';' }, TDelimiterCase { "a\tx, y\nc\tz, w, v\n", '\t' },
        TDelimiterCase { "a;\"x;y\"\nc;z\n", ';' }, TDelimiterCase { "one\ntwo\n", 0 }));

// Blocks of the reader end inside characters and lines; every row still comes out whole.
class LargeFile : public ::testing::TestWithParam<const char *> { };
TEST_P(LargeFile, BlockBoundariesLoseNothing)
{
    TTempBase base;
    const std::string encoding = GetParam();
    std::string utf8;
    const int rows = 30000;
    // A row is 23 bytes plus the digits of its number, about 829,000 bytes in UTF-8 altogether.
    // The growing numbers shift the row length, so block ends do not keep falling at the same
    // place in a row.
    for (int i = 1; i <= rows; ++i)
        utf8 += "\xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE" + std::to_string(i)
            + "\t\"two\nlines\"\n";
    std::string bytes;
    if (encoding == "UTF-8") {
        bytes = utf8;
    } else {
        iconv_t cd = iconv_open(encoding.c_str(), "UTF-8");
        // Twice the UTF-8 size is enough for each encoding used: an ASCII byte becomes at most two
        // bytes, and a two-byte Cyrillic letter becomes two or one.
        bytes.resize(utf8.size() * 2);
        char *in = utf8.data(), *out = bytes.data();
        std::size_t inLeft = utf8.size(), outLeft = bytes.size();
        ASSERT_NE(iconv(cd, &in, &inLeft, &out, &outLeft), static_cast<std::size_t>(-1));
        // iconv lowers outLeft as it writes, so what remains is the unused tail. Left in place, it
        // would reach the file as zero bytes.
        bytes.resize(bytes.size() - outLeft);
        iconv_close(cd);
    }
    WriteFile(base / "big.txt", bytes);
    TTextFormat format;
    format.Encoding = encoding;
    format.Delimiter = '\t';
    TTextRowReader reader(base / "big.txt", format);
    int count = 0;
    for (TTextRow row; reader.Next(row);) {
        ++count;
        ASSERT_EQ(row.Line, 2 * count - 1);
        ASSERT_EQ(row.Fields.size(), 2u);
        ASSERT_EQ(
            row.Fields[0], "\xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE" + std::to_string(count));
        ASSERT_EQ(row.Fields[1], "two\nlines");
    }
    EXPECT_EQ(count, rows);
    // Both are counted in bytes of the file, not of the decoded text, so they agree in each
    // encoding.
    EXPECT_EQ(reader.BytesRead(), reader.TotalBytes());
}
INSTANTIATE_TEST_SUITE_P(
    Encodings, LargeFile, ::testing::Values("UTF-8", "UTF-16LE", "UTF-16BE", "CP1251"));

// Long runs of ASCII between other characters, a bad byte and a character cut by a block's end
// among them: UTF-8 decodes the same wherever the blocks fall.
TEST(ReadText, Utf8AfterLongAsciiRunsDecodesWhole)
{
    TTempBase base;
    // Has to equal the block size of the reader, or the character placed below would no longer lie
    // across a block's end.
    const std::size_t block = 64 * 1024;
    std::string bytes;
    std::vector<std::string> expected;
    auto add = [&](const std::string &field, const std::string &decoded) {
        bytes += field + "\tx\n";
        expected.push_back(decoded);
    };
    // Stopping within 100 bytes of the block's end leaves room for the padding row, so the
    // unsigned subtraction below cannot wrap round.
    for (int i = 0; bytes.size() < block - 100; ++i)
        add("word" + std::to_string(i), "word" + std::to_string(i));
    // The next row's first byte, the first of a two-byte character, ends the first block.
    const std::string pad = "p" + std::string(block - 1 - bytes.size() - 4, 'a');
    // The row is the p, the padding and three bytes for the tab, x and newline, which brings the
    // total to exactly block - 1.
    add(pad, pad);
    add("\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9");
    for (int i = 0; i < 5000; ++i)
        add("word" + std::to_string(i), "word" + std::to_string(i));
    add("caf\xC3\xA9", "caf\xC3\xA9");
    // A run of 5000 rows is 53,890 bytes, so the second block ends inside this one and the bad
    // byte comes in the third.
    for (int i = 0; i < 5000; ++i)
        add("word" + std::to_string(i), "word" + std::to_string(i));
    // FF can never occur in UTF-8. It becomes the replacement character, EF BF BD, and the tab
    // after it must still split the row.
    add("bad\xFF", "bad\xEF\xBF\xBD");
    add("end", "end");
    // Guards the arithmetic above: if a row changes length, this fails instead of the test quietly
    // missing the boundary.
    ASSERT_EQ(bytes[block - 1], '\xC3');
    WriteFile(base / "mixed.txt", bytes);
    TTextFormat format;
    format.Encoding = "UTF-8";
    format.Delimiter = '\t';
    TTextRowReader reader(base / "mixed.txt", format);
    std::vector<std::string> fields;
    for (TTextRow row; reader.Next(row);)
        fields.push_back(row.Fields.at(0));
    EXPECT_EQ(fields, expected);
}

} // namespace
