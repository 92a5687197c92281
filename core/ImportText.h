#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Reading word lists kept as text: delimited text (comma, tab, semicolon) and Anki's
// "Notes in Plain Text" export. Every text handed out is UTF-8.

enum class TTextKind { Delimited, Anki };

struct TTextFormat {
    TTextKind Kind = TTextKind::Delimited;
    // An iconv name: "UTF-8", "UTF-16LE", "UTF-16BE" or a code page such as "CP1252".
    std::string Encoding = "UTF-8";
    // Bytes of a byte order mark at the start of the file, skipped when reading.
    int BomBytes = 0;
    char Delimiter = ',';
    // Rows before the list that belong to no entry (KWordQuiz's "Title:" and "Author:" lines);
    // the reader never hands them out.
    int PreambleRows = 0;
    bool Header = false;
    // Anki: fields hold HTML, reduced to plain text.
    bool Html = false;
    // Columns (from 0) that Anki's header names as holding no text of the note.
    std::vector<int> MetaColumns;
    // Names that Anki's "#columns:" line gives the columns.
    std::vector<std::string> ColumnNames;
};

// What the start of a file looks like: its format guessed, and the fields of its first rows.
struct TTextSample {
    TTextFormat Format;
    std::vector<std::vector<std::string>> Rows;
};

// The encodings a user can choose between, iconv names ("UTF-8", "UTF-16LE", "UTF-16BE", the
// Windows code pages).
std::vector<std::string> ImportEncodings();

// Guesses the format from the first bytes of a file (a byte order mark, valid UTF-8, or else the
// code page ICU names). `fileName` only breaks ties (".tsv" prefers the tab). Throws TAppError
// for an empty file and for one that is not text.
TTextFormat DetectTextFormat(std::string_view start, const std::string &fileName);
// The delimiter and header of text already decoded to UTF-8.
// 0 when no candidate splits the rows into two fields or more.
char DetectDelimiter(std::string_view utf8, char preferred = '\t');
bool LooksLikeHeader(const std::vector<std::string> &fields);
// The rows at the start that are a KWordQuiz export's preamble: two rows, each a label ending in
// a colon ("Title:", "Author:", in any language) and at most one value; 0 for other rows.
int PreambleRowsOf(const std::vector<std::vector<std::string>> &rows);

// No field of a word list comes near this; a quote left open would otherwise take the rest of
// the file into one field, in memory. Every reader of lists bounds its fields by it.
constexpr std::size_t ListFieldLimit = std::size_t(1024) * 1024;

// Opens a word list for reading: a pipe, a device or a folder is refused, never waited for.
// Gives the descriptor; throws TIOError.
int OpenListFile(const std::string &path);

// A word list opened with OpenListFile, as a stream that can seek. A failed read throws
// TIOError naming the file, through the stream's own reads too.
class TListFileStream final : public std::istream {
public:
    explicit TListFileStream(const std::string &path);
    ~TListFileStream() override;
    TListFileStream(const TListFileStream &) = delete;
    TListFileStream &operator=(const TListFileStream &) = delete;

private:
    class TBuffer;
    std::unique_ptr<TBuffer> buffer_;
};

// The readers below read a stream from where it stands (the start of the list); a path opens
// the file as TListFileStream does.

// Reads the first bytes (at most `bytes`); throws TIOError.
std::string ReadStart(std::istream &in, std::size_t bytes = std::size_t(64) * 1024);
std::string ReadFileStart(const std::string &path, std::size_t bytes = std::size_t(64) * 1024);
// Detects the format of a list and reads its first `rows` rows; `fileName` as for
// DetectTextFormat. The stream must be able to seek back to where it stood.
TTextSample SampleTextFile(std::istream &in, const std::string &fileName, std::size_t rows = 20);
TTextSample SampleTextFile(const std::string &path, std::size_t rows = 20);
// Reads the first rows under a format the user chose.
std::vector<std::vector<std::string>> SampleRows(
    std::istream &in, const TTextFormat &format, std::size_t rows = 20);
std::vector<std::vector<std::string>> SampleRows(
    const std::string &path, const TTextFormat &format, std::size_t rows = 20);

// Anki's HTML fields as plain text: tags dropped (line breaks become blanks), entities decoded.
std::string StripHtml(std::string_view html);
// Takes the "[sound:name]" references out of a field; the first name goes into `sound`.
std::string TakeSoundReferences(std::string_view field, std::string &sound);
// An Anki field as it is imported: its sound references taken out into `sound`, then its HTML
// reduced to text when the file says it holds HTML. The preview shows the same.
std::string AnkiFieldText(std::string_view field, const TTextFormat &format, std::string &sound);

struct TTextRow {
    // Line of the file on which the row starts, from 1.
    int Line = 0;
    std::vector<std::string> Fields;
};

// Streams the rows of a text list in the given format, a block at a time, so that a large file
// never sits in memory whole. The header row, when the format has one, is handed out as well.
class TTextRowReader final {
public:
    // Reads `in` from where it stands (its start) to its end; the stream must outlive the reader.
    TTextRowReader(std::istream &in, const TTextFormat &format);
    // Opens the file as TListFileStream does.
    TTextRowReader(const std::string &path, const TTextFormat &format);
    ~TTextRowReader();
    TTextRowReader(const TTextRowReader &) = delete;
    TTextRowReader &operator=(const TTextRowReader &) = delete;

    bool Next(TTextRow &row);
    std::uint64_t BytesRead() const { return bytesRead_; }
    std::uint64_t TotalBytes() const { return totalBytes_; }
    // The rows the bytes read so far have given, those not yet handed out included.
    std::uint64_t RowsRead() const { return rowsRead_; }

    // libcsv's callbacks.
    void FieldDone(const char *text, std::size_t length);
    void RowDone();

private:
    void Start();
    bool Fill();
    void Feed(std::string_view utf8);
    void FeedLine(std::string_view line);

    struct TState;
    std::unique_ptr<TState> state_;
    TTextFormat format_;
    std::uint64_t bytesRead_ = 0;
    std::uint64_t totalBytes_ = 0;
    std::uint64_t rowsRead_ = 0;
    std::deque<TTextRow> ready_;
    TTextRow current_;
    int line_ = 1;
    // Line on which the field being read began.
    int fieldLine_ = 1;
    bool atLineStart_ = true;
    bool inPreamble_ = true;
    bool skippingHeaderLine_ = false;
    // The last piece ended with CR / belonged to a skipped header line.
    bool afterCR_ = false;
    bool skippedLine_ = false;
    bool finished_ = false;
    int preambleLeft_ = 0;
};

// The file the first "<img src=...>" of an HTML field names, its entities decoded; "" when none.
std::string FirstImageSource(std::string_view html);
