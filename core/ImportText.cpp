/*
 * Turns the bytes of a word list into rows of UTF-8 fields, after working out from the start of
 * the file how it has to be read. Detection settles the encoding first (byte order mark, strict
 * UTF-8, then a guess), and looks for an Anki header or votes on a delimiter in the decoded text.
 * The resulting format drives the row reader: blocks go through the decoder, are cut at line ends
 * and fed to libcsv, whose callbacks queue finished rows until they are asked for. Detection and
 * reading both start where the stream stands, so a stream used for both must be wound back in
 * between. The helpers for Anki fields work on single fields afterwards and share no state with
 * the reader.
 */
#include "core/ImportText.h"
#include "core/AsciiText.h"
#include "core/DictFiles.h"
#include "core/Errors.h"
#include "core/TextCodec.h"
#include "core/Utf8Text.h"
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <csv.h>
#include <fcntl.h>
#include <iconv.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/ucsdet.h>

namespace {

// Used for the stream's own buffer and for the reader's block alike. The reader takes a block
// shorter than this as the end of the input.
const std::size_t BlockBytes = std::size_t(64) * 1024;
const std::size_t FieldLimit = ListFieldLimit;

// Given to libcsv as its allocator. A null return makes csv_parse stop early and report fewer
// bytes than it was given, which FeedLine turns into an error; without it an open quote could pull
// the whole file into memory as one field.
void *LimitedRealloc(void *block, std::size_t bytes)
{
    return bytes > FieldLimit ? nullptr : std::realloc(block, bytes);
}

// Both the code pages offered to the user and the ones a guess may yield; a guessed Windows code
// page that is not in this list is passed over.
const char *const CodePageNames[] = { "CP1252", "CP1250", "CP1251", "CP1253", "CP1254", "CP1255",
    "CP1256", "CP1257", "CP1258", "CP874" };

const char Replacement[] = "\xEF\xBF\xBD";

// libcsv's parser state once a field has begun (its states before: no row, no field yet).
const int FieldBegun = 2;

// An iconv conversion to UTF-8 that carries an incomplete sequence over to the next block.
class TDecoder final {
public:
    // The unit is how many bytes are given up when a sequence does not decode: two for UTF-16, so
    // that the bytes after it stay paired, one for the rest.
    explicit TDecoder(const std::string &encoding)
        : cd_(::iconv_open("UTF-8", encoding.c_str()))
        , unit_(encoding.rfind("UTF-16", 0) == 0 ? 2 : 1)
        , utf8_(encoding == "UTF-8")
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw TAppError("The encoding " + encoding + " is not known");
    }
    ~TDecoder() { ::iconv_close(cd_); }
    TDecoder(const TDecoder &) = delete;
    TDecoder &operator=(const TDecoder &) = delete;

    // Appends the decoded text of `bytes` (after what was left over) to `out`; bytes that do
    // not decode become U+FFFD. At the end of the input, call with `last` to flush.
    void Decode(std::string_view bytes, std::string &out, bool last)
    {
        if (utf8_ && pending_.empty()) {
            // ASCII is UTF-8 as it stands, and iconv keeps no state between characters: only
            // what follows the first other byte goes through it.
            const auto other = std::find_if(bytes.begin(), bytes.end(),
                [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
            // With the bytes of "caf\xC3\xA9", for instance, "caf" is copied straight to the
            // output and the two bytes from 0xC3 on go to iconv. The shortcut needs an empty
            // pending_, since held-back bytes must come out before the new ones.
            const auto ascii = static_cast<std::size_t>(other - bytes.begin());
            out.append(bytes.data(), ascii);
            bytes.remove_prefix(ascii);
        }
        // New bytes go behind what the last call left, so a character split between two blocks is
        // whole again before iconv sees it.
        pending_.append(bytes.data(), bytes.size());
        char *in = pending_.data();
        std::size_t inLeft = pending_.size();
        char buffer[16 * 1024];
        while (inLeft > 0) {
            char *to = buffer;
            std::size_t toLeft = sizeof buffer;
            // iconv moves `in` and `inLeft` past what it converted even when it reports an error,
            // so the output so far is appended before the result is looked at.
            std::size_t r = ::iconv(cd_, &in, &inLeft, &to, &toLeft);
            out.append(buffer, static_cast<std::size_t>(to - buffer));
            if (r != static_cast<std::size_t>(-1))
                break;
            // The output buffer is full, which is no fault of the text: go round again with an
            // empty one.
            if (errno == E2BIG)
                continue;
            // An incomplete sequence at the end of the block: it stays in pending_ for the next
            // call. With `last` set nothing can complete it, so it falls through and becomes
            // U+FFFD.
            if (errno == EINVAL && !last)
                break;
            // A byte sequence that is not text of this encoding (or cut off at the end).
            std::size_t skip = std::min(inLeft, unit_);
            in += skip;
            inLeft -= skip;
            out += Replacement;
        }
        // Drops what was converted or skipped and keeps the unread tail, which is empty unless the
        // loop stopped at an incomplete sequence.
        pending_.erase(0, pending_.size() - inLeft);
    }

private:
    iconv_t cd_;
    std::size_t unit_;
    bool utf8_;
    std::string pending_;
};

// Tells whether iconv accepts the bytes without a single substitution. With `cutAtEnd` an
// incomplete last character is forgiven, because a sample of fixed size may end in the middle of
// one. An encoding iconv does not know counts as not clean.
bool DecodesCleanly(std::string_view bytes, const std::string &encoding, bool cutAtEnd)
{
    iconv_t cd = ::iconv_open("UTF-8", encoding.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string copy(bytes);
    char *in = copy.data();
    std::size_t inLeft = copy.size();
    bool clean = true;
    while (inLeft > 0) {
        char buffer[16 * 1024];
        char *to = buffer;
        std::size_t toLeft = sizeof buffer;
        if (::iconv(cd, &in, &inLeft, &to, &toLeft) != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // EINVAL means the input ended inside a sequence; the other error left here, EILSEQ, means
        // a sequence that is invalid wherever it stands.
        clean = errno == EINVAL && cutAtEnd;
        break;
    }
    ::iconv_close(cd);
    return clean;
}

// A single zero byte settles it, so UTF-16 must be recognised before raw bytes are passed in.
// Otherwise more than one control character in a hundred is too many: in 200 bytes two still pass
// (200 > 200 is false) and three do not. Tabs, line ends, form feeds and 0x1A are not counted, and
// empty text is not binary.
bool LooksBinary(std::string_view bytes)
{
    std::size_t control = 0;
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == 0)
            return true;
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v' && c != 0x1A)
            ++control;
    }
    return control * 100 > bytes.size();
}

// The Windows code page that ICU's guess stands for, if one does.
std::string CodePageFromIcuName(const std::string &name)
{
    static const std::map<std::string, std::string> iso = { { "ISO-8859-1", "CP1252" },
        { "ISO-8859-2", "CP1250" }, { "ISO-8859-5", "CP1251" }, { "KOI8-R", "CP1251" },
        { "ISO-8859-6", "CP1256" }, { "ISO-8859-7", "CP1253" }, { "ISO-8859-8", "CP1255" },
        { "ISO-8859-8-I", "CP1255" }, { "ISO-8859-9", "CP1254" } };
    // "windows-1250" becomes "CP1250" by replacing the eight characters of the prefix. An empty
    // result tells GuessCodePage to try ICU's next match.
    if (name.rfind("windows-", 0) == 0) {
        std::string cp = "CP" + name.substr(8);
        for (const char *known : CodePageNames)
            if (cp == known)
                return cp;
        return "";
    }
    auto found = iso.find(name);
    return found == iso.end() ? "" : found->second;
}

std::string GuessCodePage(std::string_view bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector *detector = ucsdet_open(&status);
    std::string result;
    if (U_SUCCESS(status)) {
        ucsdet_setText(detector, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
        int32_t count = 0;
        const UCharsetMatch **matches = ucsdet_detectAll(detector, &count, &status);
        // ICU lists its matches with the most confident first, so the loop ends at the best one
        // that maps to a supported code page. A failing call ends it too, and the user's own code
        // page is used then.
        for (int32_t i = 0; U_SUCCESS(status) && i < count && result.empty(); ++i) {
            const char *name = ucsdet_getName(matches[i], &status);
            if (U_SUCCESS(status) && name)
                result = CodePageFromIcuName(name);
        }
        ucsdet_close(detector);
    }
    // Nothing better known: the code page of the user's language.
    return result.empty() ? "CP" + std::to_string(CurrentCodePage()) : result;
}

// Compares without regard to ASCII case in `s` only: `suffix` has to be given in lower case.
bool EndsWith(const std::string &s, const char *suffix)
{
    std::size_t n = std::strlen(suffix);
    if (s.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i])
            return false;
    return true;
}

// The leading "#key:value" lines of an Anki export; false when the text does not start so.
bool ReadAnkiHeader(std::string_view text, TTextFormat &format)
{
    bool any = false;
    bool separatorGiven = false;
    std::string columns;
    std::size_t pos = 0;
    // Each turn handles one line beginning with "#"; the first line that does not begin so ends
    // the header. Lines with unknown keys are passed over, and unless at least one known key turns
    // up the text is not taken for an Anki export, so a plain list that begins with "#" is still
    // read as delimited text.
    while (pos < text.size() && text[pos] == '#') {
        std::size_t end = text.find_first_of("\r\n", pos);
        std::string_view line
            = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            // The line begins with "#", so a colon found is at position 1 or later and the length
            // cannot wrap. In "#separator:tab" it is at 10, which gives the nine characters
            // "separator" as the key.
            std::string key = AsciiLower(Trimmed(line.substr(1, colon - 1)));
            std::string value = Trimmed(line.substr(colon + 1));
            if (key == "separator") {
                std::string v = AsciiLower(value);
                static const std::map<std::string, char> names
                    = { { "tab", '\t' }, { "comma", ',' }, { "semicolon", ';' }, { "pipe", '|' },
                          { "space", ' ' }, { "colon", ':' } };
                auto n = names.find(v);
                if (n != names.end())
                    format.Delimiter = n->second;
                else if (value.size() == 1 && value[0] > ' ' && value[0] < 0x7F && value[0] != '"')
                    format.Delimiter = value[0];
                else
                    format.Delimiter = '\t'; // what Anki writes when it names none it knows
                separatorGiven = true;
                any = true;
            } else if (key == "html") {
                format.Html = AsciiLower(value) == "true";
                any = true;
            } else if (key == "guid column" || key == "notetype column" || key == "deck column"
                || key == "tags column") {
                int column = std::atoi(value.c_str());
                // The header counts columns from 1, MetaColumns from 0. A value that is not a
                // positive number adds no column, though the line still marks the text as an Anki
                // export.
                if (column > 0)
                    format.MetaColumns.push_back(column - 1);
                any = true;
            } else if (key == "columns") {
                // Kept undivided and untrimmed until the header has been read: the separator may
                // be named on a later line, and a tab at either end stands for an empty name.
                columns = std::string(line.substr(colon + 1));
                any = true;
            } else if (key == "notetype" || key == "deck" || key == "tags" || key == "if matches") {
                any = true;
            }
        }
        if (end == std::string_view::npos)
            break;
        pos = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
    }
    if (any && !separatorGiven)
        format.Delimiter = '\t';
    // `from` may equal the size once, which gives the empty name after a trailing delimiter: "a;"
    // yields "a" and "". An absent columns line gives no names at all.
    for (std::size_t from = 0; !columns.empty() && from <= columns.size();) {
        std::size_t to = columns.find(format.Delimiter, from);
        if (to == std::string::npos)
            to = columns.size();
        format.ColumnNames.push_back(Trimmed(columns.substr(from, to - from)));
        from = to + 1;
    }
    return any;
}

// Field counts of the first rows of `text` split with `delimiter`.
struct TCounter {
    std::vector<std::size_t> counts;
    std::size_t fields = 0;
};

// Runs libcsv over the sample with one candidate delimiter, so that delimiters inside quotes are
// not counted. The whole sample is parsed and the counts are then cut to `rows`.
std::vector<std::size_t> FieldCounts(std::string_view text, char delimiter, std::size_t rows)
{
    csv_parser parser;
    csv_init(&parser, 0);
    csv_set_delim(&parser, static_cast<unsigned char>(delimiter));
    // libcsv would otherwise strip blanks and tabs around fields; with no character counted as
    // space, a tab can serve as the delimiter like any other.
    csv_set_space_func(&parser, [](unsigned char) { return 0; });
    TCounter counter;
    auto field = [](void *, std::size_t, void *data) { ++static_cast<TCounter *>(data)->fields; };
    auto row = [](int, void *data) {
        auto *c = static_cast<TCounter *>(data);
        c->counts.push_back(c->fields);
        c->fields = 0;
    };
    // Only whole lines: the last line of a sample may be cut.
    std::size_t end = text.rfind('\n');
    // A sample without any line feed is parsed whole: that is a list of one line, or one whose
    // lines end with CR alone.
    if (end != std::string_view::npos && end + 1 < text.size())
        text = text.substr(0, end + 1);
    csv_parse(&parser, text.data(), text.size(), field, row, &counter);
    // Reports the last row when no line end closed it.
    csv_fini(&parser, field, row, &counter);
    csv_free(&parser);
    if (counter.counts.size() > rows)
        counter.counts.resize(rows);
    return counter.counts;
}

} // namespace

std::vector<std::string> ImportEncodings()
{
    std::vector<std::string> out = { "UTF-8", "UTF-16LE", "UTF-16BE" };
    for (const char *cp : CodePageNames)
        out.push_back(cp);
    return out;
}

// Picks the delimiter by which the first 20 rows agree best on a number of fields. If eight of ten
// rows have two fields the score is 0.8. A candidate whose commonest count is one field does not
// split the text and is dropped; when that happens to all of them the result is 0 and the caller
// chooses.
char DetectDelimiter(std::string_view utf8, char preferred)
{
    // The preferred one first: earlier candidates win ties.
    std::vector<char> candidates = { preferred };
    for (char c : { '\t', ';', ',' })
        if (c != preferred)
            candidates.push_back(c);
    char best = 0;
    double bestScore = 0;
    for (char c : candidates) {
        std::vector<std::size_t> counts = FieldCounts(utf8, c, 20);
        if (counts.empty())
            continue;
        std::map<std::size_t, std::size_t> seen;
        for (std::size_t n : counts)
            ++seen[n];
        // When two counts are equally common, the smaller number of fields wins, since the map is
        // ordered and max_element keeps the first maximum.
        auto mode = std::max_element(seen.begin(), seen.end(),
            [](const auto &a, const auto &b) { return a.second < b.second; });
        if (mode->first < 2)
            continue;
        // Rows that agree on their number of fields.
        double score = static_cast<double>(mode->second) / static_cast<double>(counts.size());
        if (score > bestScore) {
            best = c;
            bestScore = score;
        }
    }
    return best;
}

// One known word filling a whole cell is enough, whatever the other cells hold. Case and
// surrounding blanks do not matter.
bool LooksLikeHeader(const std::vector<std::string> &fields)
{
    static const char *const names[] = { "term", "terms", "meaning", "meanings", "word", "words",
        "definition", "translation", "front", "back", "question", "answer", "recording", "picture",
        "sound", "image", "audio", "source", "target", "expression" };
    for (const std::string &f : fields) {
        std::string key = AsciiLower(Trimmed(f));
        for (const char *name : names)
            if (key == name)
                return true;
    }
    return false;
}

int PreambleRowsOf(const std::vector<std::vector<std::string>> &rows)
{
    const auto label = [](const std::vector<std::string> &row) {
        if (row.empty() || row.size() > 2)
            return false;
        // A word or two and a colon ("Title:", "Titre :").
        const std::string first = Trimmed(row[0]);
        // The length is in bytes of UTF-8, so accented letters take more than one. The only colon
        // must be the last character, which rules out times such as "10:30" and a lone ":".
        return first.size() > 1 && first.size() <= 32 && first.back() == ':'
            && first.find(':') == first.size() - 1;
    };
    // KWordQuiz writes both; a third such row says the list itself is made of them.
    if (rows.size() >= 2 && label(rows[0]) && label(rows[1])
        && (rows.size() < 3 || !label(rows[2])))
        return 2;
    return 0;
}

TTextFormat DetectTextFormat(std::string_view start, const std::string &fileName)
{
    if (start.empty())
        throw TAppError("The file is empty");
    TTextFormat format;
    auto has = [&](const char *bom, std::size_t n) {
        return start.size() >= n && std::memcmp(start.data(), bom, n) == 0;
    };
    // The marks are tested before LooksBinary, because UTF-16 text is full of zero bytes and would
    // be refused there.
    if (has("\xEF\xBB\xBF", 3)) {
        format.Encoding = "UTF-8";
        format.BomBytes = 3;
    } else if (has("\xFF\xFE", 2)) {
        format.Encoding = "UTF-16LE";
        format.BomBytes = 2;
    } else if (has("\xFE\xFF", 2)) {
        format.Encoding = "UTF-16BE";
        format.BomBytes = 2;
    } else if (LooksBinary(start)) {
        throw TAppError("The file is not a text file");
    } else if (DecodesCleanly(start, "UTF-8", true)) {
        // Plain ASCII ends up here as well. Text in a one-byte code page rarely forms valid UTF-8
        // by chance, so the guess is left for what fails this test.
        format.Encoding = "UTF-8";
    } else {
        format.Encoding = GuessCodePage(start);
    }
    TDecoder decoder(format.Encoding);
    std::string text;
    // Not flushed: a character cut off by the end of the sample is held back instead of showing up
    // as U+FFFD.
    decoder.Decode(start.substr(static_cast<std::size_t>(format.BomBytes)), text, false);
    // Looked at again after decoding, since a file with a byte order mark skipped the first test.
    if (LooksBinary(text))
        throw TAppError("The file is not a text file");
    // The header has set the delimiter, to a tab if it named none, so there is no vote on it.
    if (ReadAnkiHeader(text, format)) {
        format.Kind = TTextKind::Anki;
        return format;
    }
    const bool tsv = EndsWith(fileName, ".tsv");
    char found = DetectDelimiter(text, tsv ? '\t' : ',');
    format.Delimiter = found ? found : tsv ? '\t' : ',';
    return format;
}

int OpenListFile(const std::string &path)
{
    // The call reports EINVAL for something that is not a plain file, which gets a message of its
    // own; other failures carry the system's text.
    const int fd = OpenPlainFileToRead(path);
    if (fd < 0 && errno == EINVAL)
        throw TIOError("Cannot open \"" + path + "\": it is not a plain file");
    if (fd < 0)
        throw TIOError("Cannot open \"" + path + "\": " + std::strerror(errno));
    // Opened without waiting; reading a plain file blocks as it always does.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Reads straight from the descriptor: the stream's own buffer is one block, and a larger read
// goes past it into the caller's.
class TListFileStream::TBuffer final : public std::streambuf {
public:
    explicit TBuffer(const std::string &path)
        : fd_(OpenListFile(path))
        , path_(path)
    {
    }
    ~TBuffer() override { ::close(fd_); }
    TBuffer(const TBuffer &) = delete;
    TBuffer &operator=(const TBuffer &) = delete;

protected:
    int_type underflow() override
    {
        // Refilled only once the block is used up. An empty read leaves both pointers equal, which
        // is reported as the end of the file.
        if (gptr() == egptr())
            setg(block_, block_, block_ + ReadSome(block_, sizeof block_));
        return gptr() == egptr() ? traits_type::eof() : traits_type::to_int_type(*gptr());
    }

    std::streamsize xsgetn(char *to, std::streamsize count) override
    {
        // What the block still holds comes first, then the descriptor is read straight into the
        // caller's memory. Those bytes do not pass through the block, so it stays empty and the
        // order of the data is kept.
        std::streamsize done = std::min<std::streamsize>(count, egptr() - gptr());
        if (done > 0) {
            std::memcpy(to, gptr(), static_cast<std::size_t>(done));
            gbump(static_cast<int>(done));
        }
        while (done < count) {
            const std::size_t got = ReadSome(to + done, static_cast<std::size_t>(count - done));
            if (got == 0)
                break;
            done += static_cast<std::streamsize>(got);
        }
        return done;
    }

    // Also serves tellg, which asks for offset 0 from the current place. If the descriptor is at
    // 65536 and 60000 bytes are unread, the offset becomes -60000 and lseek goes to 5536, where
    // the reader stands.
    pos_type seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode) override
    {
        const int whence = way == std::ios_base::beg ? SEEK_SET
            : way == std::ios_base::cur              ? SEEK_CUR
                                                     : SEEK_END;
        // Where the reader stands lies before the descriptor's position by what is buffered.
        if (way == std::ios_base::cur)
            offset -= egptr() - gptr();
        const off_t at = ::lseek(fd_, offset, whence);
        if (at < 0)
            return pos_type(off_type(-1));
        // The buffered bytes belong to the old position, so the block is emptied and the next read
        // starts at the new one. After a failed seek it is left as it was.
        setg(block_, block_, block_);
        return pos_type(at);
    }

    pos_type seekpos(pos_type at, std::ios_base::openmode which) override
    {
        return seekoff(off_type(at), std::ios_base::beg, which);
    }

private:
    std::size_t ReadSome(char *to, std::size_t count)
    {
        // A negative result is the error number with its sign turned; zero is the end of the file.
        const ssize_t got = ReadUpTo(fd_, reinterpret_cast<unsigned char *>(to), count);
        if (got < 0)
            throw TIOError(
                "Cannot read \"" + path_ + "\": " + std::strerror(static_cast<int>(-got)));
        return static_cast<std::size_t>(got);
    }

    int fd_;
    std::string path_;
    char block_[BlockBytes];
};

TListFileStream::TListFileStream(const std::string &path)
    : std::istream(nullptr)
    , buffer_(std::make_unique<TBuffer>(path))
{
    // The base is built before buffer_ exists, so it starts with no buffer and with badbit set.
    // Setting the buffer clears that state; asking for exceptions before it would throw at once.
    rdbuf(buffer_.get());
    // The buffer's TIOError, with the file's name, reaches the caller as it is.
    exceptions(std::ios_base::badbit);
}

TListFileStream::~TListFileStream() = default;

// A file shorter than `bytes` sets eofbit and failbit, which is no error here: the result is cut
// to what was read. The caller has to clear the stream before using it again.
std::string ReadStart(std::istream &in, std::size_t bytes)
{
    std::string out(bytes, '\0');
    in.read(out.data(), static_cast<std::streamsize>(bytes));
    if (in.bad())
        throw TIOError("Cannot read the file");
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

std::string ReadFileStart(const std::string &path, std::size_t bytes)
{
    TListFileStream in(path);
    return ReadStart(in, bytes);
}

// Builds a reader of its own at the stream's current position. The reader takes whole blocks, so
// the stream ends up well past the rows returned.
std::vector<std::vector<std::string>> SampleRows(
    std::istream &in, const TTextFormat &format, std::size_t rows)
{
    std::vector<std::vector<std::string>> out;
    TTextRowReader reader(in, format);
    TTextRow row;
    while (out.size() < rows && reader.Next(row))
        out.push_back(row.Fields);
    return out;
}

std::vector<std::vector<std::string>> SampleRows(
    const std::string &path, const TTextFormat &format, std::size_t rows)
{
    TListFileStream in(path);
    return SampleRows(in, format, rows);
}

TTextSample SampleTextFile(std::istream &in, const std::string &fileName, std::size_t rows)
{
    TTextSample sample;
    const std::istream::pos_type start = in.tellg();
    sample.Format = DetectTextFormat(ReadStart(in), fileName);
    // A short file has left eofbit and failbit set, and seekg would fail with them.
    in.clear();
    if (start == std::istream::pos_type(-1) || !in.seekg(start))
        throw TIOError("Cannot read the file again from its start");
    // Two rows more than asked for, to make up for a preamble: for 20 rows 22 are read, two may be
    // erased, and 20 remain. PreambleRows is still 0 here, so the reader does not drop them
    // itself.
    sample.Rows = SampleRows(in, sample.Format, rows + 2);
    if (sample.Format.Kind == TTextKind::Delimited) {
        sample.Format.PreambleRows = PreambleRowsOf(sample.Rows);
        sample.Rows.erase(sample.Rows.begin(), sample.Rows.begin() + sample.Format.PreambleRows);
        // Looked for after the preamble is gone, so that the first row is the list's own. The
        // header row stays in the sample.
        if (!sample.Rows.empty())
            sample.Format.Header = LooksLikeHeader(sample.Rows.front());
    }
    if (sample.Rows.size() > rows)
        sample.Rows.resize(rows);
    return sample;
}

TTextSample SampleTextFile(const std::string &path, std::size_t rows)
{
    TListFileStream in(path);
    return SampleTextFile(in, path, rows);
}

// Works in two passes: the first drops tags and decodes entities, the second folds white space.
// Decoded characters go to the output and are not looked at again, so "&lt;b&gt;" gives the text
// "<b>" and "&amp;lt;" gives "&lt;".
std::string StripHtml(std::string_view html)
{
    std::string out;
    out.reserve(html.size());
    for (std::size_t i = 0; i < html.size();) {
        char c = html[i];
        if (c == '<') {
            std::size_t end = html.find('>', i);
            // A "<" that no ">" follows is taken as text, with all that comes after it unchanged.
            if (end == std::string_view::npos) {
                out.append(html.substr(i));
                break;
            }
            std::string tag = AsciiLower(html.substr(i + 1, end - i - 1));
            // "/div" and "br/" are reduced to "div" and "br", so opening, closing and self-closing
            // forms are treated alike. The tags listed below separate words on screen, and a blank
            // stands in for them to keep "one<br>two" from becoming "onetwo".
            if (!tag.empty() && tag[0] == '/')
                tag.erase(0, 1);
            std::size_t nameEnd = tag.find_first_of(" \t/");
            tag = tag.substr(0, nameEnd);
            if (tag == "br" || tag == "div" || tag == "p" || tag == "li" || tag == "tr"
                || tag == "td")
                out += ' ';
            i = end + 1;
        } else if (c == '&') {
            std::size_t end = html.find(';', i);
            bool decoded = false;
            // Ten is enough for the longest forms accepted: in "&#x10FFFF;" the semicolon is 9
            // places after the ampersand. A lone "&" in running text is thereby not joined to a
            // distant semicolon.
            if (end != std::string_view::npos && end - i <= 10) {
                std::string name(html.substr(i + 1, end - i - 1));
                static const std::map<std::string, char32_t> named
                    = { { "amp", '&' }, { "lt", '<' }, { "gt", '>' }, { "quot", '"' },
                          { "apos", '\'' }, { "nbsp", ' ' } };
                auto n = named.find(name);
                char32_t cp = 0;
                if (n != named.end()) {
                    cp = n->second;
                } else if (name.size() > 1 && name[0] == '#') {
                    bool hex = name[1] == 'x' || name[1] == 'X';
                    cp = static_cast<char32_t>(
                        std::strtoul(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10));
                    // Surrogates and values above U+10FFFF are not characters. Zero stands for
                    // "not decoded" and leaves the ampersand as it was written, as does a number
                    // without digits.
                    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                        cp = 0;
                }
                if (cp) {
                    AppendUtf8(out, cp);
                    i = end + 1;
                    decoded = true;
                }
            }
            if (!decoded) {
                out += c;
                ++i;
            }
        } else {
            out += c;
            ++i;
        }
    }
    // Runs of white space, line breaks included, as one blank.
    std::string collapsed;
    bool blank = false;
    for (char ch : out) {
        bool space = ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
        if (space) {
            blank = true;
            continue;
        }
        // The blank is written when the next visible character arrives, so none appears at the
        // start or the end.
        if (blank && !collapsed.empty())
            collapsed += ' ';
        blank = false;
        collapsed += ch;
    }
    return collapsed;
}

// Removes all "[sound:...]" references from the field but keeps just the first name, and that only
// if `sound` is still empty: passing the same string for several fields keeps the earliest. A
// reference without its "]" stays in the text.
std::string TakeSoundReferences(std::string_view field, std::string &sound)
{
    std::string out;
    for (std::size_t i = 0; i < field.size();) {
        std::size_t at = field.find("[sound:", i);
        if (at == std::string_view::npos) {
            out.append(field.substr(i));
            break;
        }
        std::size_t end = field.find(']', at);
        if (end == std::string_view::npos) {
            out.append(field.substr(i));
            break;
        }
        out.append(field.substr(i, at - i));
        // In "dog [sound:d.mp3]" the reference starts at 4 and ends at 16; seven characters on is
        // 11, and 16 - 4 - 7 = 5 characters give "d.mp3".
        if (sound.empty())
            sound = std::string(field.substr(at + 7, end - at - 7));
        i = end + 1;
    }
    return Trimmed(out);
}

std::string AnkiFieldText(std::string_view field, const TTextFormat &format, std::string &sound)
{
    std::string text = TakeSoundReferences(field, sound);
    return format.Html ? StripHtml(text) : text;
}

struct TTextRowReader::TState {
    // Points to the caller's stream or to `file` below. A caller's stream is not owned and must
    // outlive the reader.
    std::istream *in = nullptr;
    // The file the reader opened itself, when given a path.
    std::unique_ptr<TListFileStream> file;
    std::unique_ptr<TDecoder> decoder;
    csv_parser parser;
    bool bomSkipped = false;
};

namespace {
// libcsv takes plain C functions; the reader travels through its user pointer, passed anew with
// each parse, and gets the calls back as FieldDone and RowDone.
void OnField(void *text, std::size_t length, void *reader)
{
    static_cast<TTextRowReader *>(reader)->FieldDone(static_cast<const char *>(text), length);
}
void OnRow(int, void *reader) { static_cast<TTextRowReader *>(reader)->RowDone(); }
}

TTextRowReader::TTextRowReader(std::istream &in, const TTextFormat &format)
    : state_(std::make_unique<TState>())
    , format_(format)
{
    state_->in = &in;
    Start();
}

TTextRowReader::TTextRowReader(const std::string &path, const TTextFormat &format)
    : state_(std::make_unique<TState>())
    , format_(format)
{
    state_->file = std::make_unique<TListFileStream>(path);
    state_->in = state_->file.get();
    Start();
}

void TTextRowReader::Start()
{
    state_->decoder = std::make_unique<TDecoder>(format_.Encoding);
    // The size, for the progress, when the stream can tell it (0 when not).
    std::istream &in = *state_->in;
    const std::istream::pos_type start = in.tellg();
    // Measured from where the stream stands, not from the start of the file, so that it matches
    // the bytes counted by Fill. Clearing afterwards lets a stream that cannot seek be read all
    // the same.
    if (start != std::istream::pos_type(-1) && in.seekg(0, std::ios_base::end)) {
        const std::istream::pos_type end = in.tellg();
        if (end >= start)
            totalBytes_ = static_cast<std::uint64_t>(end - start);
        in.seekg(start);
    }
    in.clear();
    csv_init(&state_->parser, 0);
    csv_set_delim(&state_->parser, static_cast<unsigned char>(format_.Delimiter));
    // Blanks are kept as they stand; callers trim.
    csv_set_space_func(&state_->parser, [](unsigned char) { return 0; });
    csv_set_realloc_func(&state_->parser, LimitedRealloc);
    // Only an Anki file has "#" lines to skip; in a delimited list such a line is a row. The
    // delimited preamble is counted in rows instead and dropped by Next.
    inPreamble_ = format_.Kind == TTextKind::Anki;
    preambleLeft_ = format_.PreambleRows;
}

TTextRowReader::~TTextRowReader() { csv_free(&state_->parser); }

void TTextRowReader::FieldDone(const char *text, std::size_t length)
{
    // The next field begins on this line; after a line break the next piece says so.
    fieldLine_ = line_;
    if (current_.Fields.empty()) {
        // The line breaks inside the field (CR LF counted once) lie between its start and here.
        int breaks = 0;
        for (std::size_t i = 0; i < length; ++i)
            if (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')))
                ++breaks;
        current_.Line = line_ - breaks;
    }
    current_.Fields.emplace_back(text ? text : "", text ? length : 0);
}

void TTextRowReader::RowDone()
{
    const std::size_t fields = current_.Fields.size();
    ready_.push_back(std::move(current_));
    // The moved-from row must be replaced: FieldDone knows the first field of a row by Fields
    // being empty.
    current_ = TTextRow();
    // Rows mostly have as many fields as the one before: one allocation for them (a row of many
    // fields does not make every row after it large).
    current_.Fields.reserve(std::min<std::size_t>(fields, 16));
    ++rowsRead_;
}

// Takes a piece that is not empty and has at most one line end, as its last character. A piece
// without one is a line cut by the end of a block, and the flags carry its state over to the next
// piece.
void TTextRowReader::FeedLine(std::string_view piece)
{
    auto parse = [this](std::string_view bytes) {
        // No field begun yet: the next one begins on this line.
        if (state_->parser.pstate < FieldBegun)
            fieldLine_ = line_;
        // A short count means that libcsv could not enlarge its field buffer, which LimitedRealloc
        // brings about at the limit. The message names the line where the field began, since an
        // open quote is found there and not where the limit was reached.
        if (csv_parse(&state_->parser, bytes.data(), bytes.size(), OnField, OnRow, this)
            == bytes.size())
            return;
        const std::string limit = std::to_string(FieldLimit / 1024 / 1024) + " MB";
        if (state_->parser.quoted)
            throw TAppError("The quoted field that starts on line " + std::to_string(fieldLine_)
                + " is longer than " + limit + " (is a quote left open?)");
        throw TAppError("Line " + std::to_string(fieldLine_) + " is longer than " + limit
            + ": no field of a word list is that long");
    };
    // The line feed of a CR LF pair: the line was counted at its CR.
    if (afterCR_ && piece == "\n") {
        afterCR_ = false;
        // The line feed still goes to the parser, because inside a quoted field it is part of the
        // text. After a skipped header line it is dropped with the rest of that line.
        if (!skippedLine_)
            parse(piece);
        return;
    }
    if (atLineStart_ && inPreamble_) {
        if (piece[0] == '#')
            skippingHeaderLine_ = true;
        else
            inPreamble_ = false;
    }
    atLineStart_ = false;
    if (!skippingHeaderLine_)
        parse(piece);
    // Counted after the parse, so the callbacks for a row ending here still see the line it is on.
    const char last = piece.back();
    afterCR_ = last == '\r';
    if (last == '\n' || last == '\r') {
        ++line_;
        atLineStart_ = true;
        skippedLine_ = skippingHeaderLine_;
        skippingHeaderLine_ = false;
    }
}

void TTextRowReader::Feed(std::string_view utf8)
{
    // Fed a line at a time, so that a row's callbacks know its line: lines end with LF, CR LF
    // or a CR alone.
    while (!utf8.empty()) {
        // Not find_first_of, which looks each byte up in the set with a call of its own.
        const auto end
            = std::find_if(utf8.begin(), utf8.end(), [](char c) { return c == '\r' || c == '\n'; });
        const std::size_t n
            = end == utf8.end() ? utf8.size() : static_cast<std::size_t>(end - utf8.begin()) + 1;
        FeedLine(utf8.substr(0, n));
        utf8.remove_prefix(n);
    }
}

bool TTextRowReader::Fill()
{
    if (finished_)
        return false;
    std::string raw(BlockBytes, '\0');
    std::istream &in = *state_->in;
    in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
    if (in.bad())
        throw TIOError("Cannot read the file");
    const auto got = static_cast<std::size_t>(in.gcount());
    raw.resize(got);
    bytesRead_ += got;
    std::string_view bytes(raw);
    if (!state_->bomSkipped) {
        // Only the first block can begin with the mark, and it is far larger than the mark's two
        // or three bytes.
        std::size_t skip = std::min<std::size_t>(bytes.size(), format_.BomBytes);
        bytes.remove_prefix(skip);
        state_->bomSkipped = true;
    }
    // A file of exactly one block is not recognised as finished here; the next call reads nothing,
    // and that empty block flushes the decoder and the parser.
    bool last = got < BlockBytes;
    std::string text;
    state_->decoder->Decode(bytes, text, last);
    Feed(text);
    if (last) {
        // Closes a last row that has no line end; without this call its fields would be lost.
        csv_fini(&state_->parser, OnField, OnRow, this);
        finished_ = true;
    }
    // True means that input was taken, not that a row is ready: a block may lie wholly inside one
    // field, so Next keeps calling.
    return true;
}

bool TTextRowReader::Next(TTextRow &row)
{
    for (;;) {
        while (ready_.empty())
            if (!Fill())
                return false;
        row = std::move(ready_.front());
        ready_.pop_front();
        // Preamble rows are parsed like any other and dropped here, which leaves the line numbers
        // of the rows after them right.
        if (preambleLeft_ == 0)
            return true;
        --preambleLeft_;
    }
}

std::string FirstImageSource(std::string_view html)
{
    // Searched in lower case, but the value is cut from `html`: changing ASCII case keeps the
    // length, so positions in one hold for the other.
    const std::string lower = AsciiLower(html);
    for (std::size_t at = lower.find("<img"); at != std::string::npos;
         at = lower.find("<img", at + 4)) {
        const std::size_t end = lower.find('>', at);
        const std::string_view tag = std::string_view(lower).substr(
            at, end == std::string::npos ? std::string::npos : end - at);
        for (std::size_t src = tag.find("src"); src != std::string_view::npos;
             src = tag.find("src", src + 3)) {
            // An attribute of its own ("data-src" is not), then "=", then the value.
            const char before = tag[src - 1];
            if (before != ' ' && before != '\t' && before != '\n' && before != '\r')
                continue;
            std::size_t pos = src + 3;
            while (pos < tag.size() && std::isspace(static_cast<unsigned char>(tag[pos])))
                ++pos;
            if (pos >= tag.size() || tag[pos] != '=')
                continue;
            ++pos;
            while (pos < tag.size() && std::isspace(static_cast<unsigned char>(tag[pos])))
                ++pos;
            std::size_t from = pos, to;
            if (pos < tag.size() && (tag[pos] == '"' || tag[pos] == '\'')) {
                from = pos + 1;
                to = tag.find(tag[pos], from);
            } else {
                to = tag.find_first_of(" \t\r\n/", from);
            }
            if (to == std::string_view::npos)
                to = tag.size();
            // The value in its own spelling: names keep their case.
            return StripHtml(html.substr(at + from, to - from));
        }
    }
    return "";
}
