/*
 * Reads notes, media and review history out of an Anki package, a zip archive around an SQLite
 * collection, and writes a dictionary out as one. Opening a TAnkiPackage checks the entry names,
 * picks the collection, maps the media and leaves prepared statements in its TState.
 * TAnkiImportSource turns notes into import rows through Next, delivers a row's media through
 * StoreMedia before the following Next, and gives the old answers through ScheduleLines.
 * ExportAnkiPackage goes the other way: it builds a database in a temporary folder, zips it with
 * the media and copies the archive to its target.
 */
#include "exchange/AnkiPackage.h"
#include "core/Dictionary.h"
#include "core/AsciiText.h"
#include "core/DictFiles.h"
#include "core/Errors.h"
#include "core/History.h"
#include "core/ImportText.h"
#include "core/Paths.h"
#include "core/ReplaceFile.h"
#include "core/TextCodec.h"
#include "exchange/MediaConvert.h"
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sqlite3.h>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <zip.h>
#include <zstd.h>

namespace {

// The most an entry may expand to, 256 MB, unless the caller of ReadEntry gives a cap of its own,
// as ReadWhole does with MapLimit.
const std::uint64_t EntryLimit = std::uint64_t(256) * 1024 * 1024;
// An entry may also grow to no more than this many times its compressed size. ReadEntry applies
// the smaller of the two bounds.
const std::uint64_t RatioLimit = 200;
// An entry of a few pages (an almost empty collection) may shrink further than the ratio does.
const std::uint64_t SmallEntry = std::uint64_t(64) * 1024;
const std::size_t ChunkBytes = std::size_t(64) * 1024;
// A media map of a million files is some 40 MB.
const std::uint64_t MapLimit = std::uint64_t(64) * 1024 * 1024;

std::string Quote(const std::string &s) { return "\"" + s + "\""; }

// A name the package gives a file: a bare name, never a path.
bool IsBareName(const std::string &name)
{
    // The length 3 makes the zero byte one of the refused characters; without it the list would
    // end before that byte.
    return !name.empty() && name != "." && name != ".."
        && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// What a killed process left in the temporary folder: "vocabrix-anki.<pid>.XXXXXX" folders of
// this user whose process no longer runs.
void RemoveDeadTempFolders(const std::filesystem::path &temp)
{
    std::error_code ec;
    // The error_code forms keep a folder that cannot be read from throwing: the clearing up then
    // just ends, and the new folder is still made.
    for (auto it = std::filesystem::directory_iterator(temp, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("vocabrix-anki.", 0) != 0)
            continue;
        // Skips the 14 characters of the prefix: "vocabrix-anki.4242.aB3xYz" gives 4242. A name
        // without a number there gives 0 and is passed over below.
        const long pid = std::strtol(name.c_str() + 14, nullptr, 10);
        struct stat st;
        // lstat does not follow links, so a link to a folder is not taken for one. Signal 0 sends
        // nothing and only asks whether the process exists; errno is looked at only after kill has
        // failed, and ESRCH alone means that the process is gone. Folders of this very process
        // stay, so several packages can be open at once.
        if (pid <= 0 || ::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)
            || st.st_uid != ::getuid() || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        std::error_code ignored;
        std::filesystem::remove_all(it->path(), ignored);
    }
}

// A folder of its own in the system's temporary folder, removed with the object.
class TTempFolder final {
public:
    TTempFolder()
    {
        // A system that names no temporary folder gets /tmp. Leftovers of dead processes are
        // cleared before the new folder is made.
        std::error_code ec;
        std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
        if (ec)
            temp = "/tmp";
        RemoveDeadTempFolders(temp);
        std::string pattern
            = (temp / ("vocabrix-anki." + std::to_string(::getpid()) + ".XXXXXX")).string();
        // mkdtemp replaces the XXXXXX in place, so `pattern` holds the real path only after it
        // succeeds. The process number in the name is what RemoveDeadTempFolders reads back later.
        if (!::mkdtemp(pattern.data()))
            throw TIOError(
                "Cannot create a temporary folder \"" + pattern + "\": " + std::strerror(errno));
        path_ = pattern;
    }
    ~TTempFolder()
    {
        // A destructor must not throw, so a failure to remove the folder is dropped here;
        // RemoveDeadTempFolders tries again in a later run.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TTempFolder(const TTempFolder &) = delete;
    TTempFolder &operator=(const TTempFolder &) = delete;
    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

// SQLite's connection and statements, closed on every path.
class TDatabase final {
public:
    TDatabase() = default;
    ~TDatabase()
    {
        // SQLite usually hands out a connection even when opening fails, to carry the error text,
        // so it is closed in that case too.
        if (db_)
            sqlite3_close_v2(db_);
    }
    TDatabase(const TDatabase &) = delete;
    TDatabase &operator=(const TDatabase &) = delete;
    // A reference to the pointer itself, for sqlite3_open_v2 to write into.
    sqlite3 *&Handle() { return db_; }
    sqlite3 *Get() const { return db_; }

private:
    sqlite3 *db_ = nullptr;
};

class TStatement final {
public:
    // Errors go to `fail`, which is expected to throw; the callers here pass functions that do.
    // When the constructor throws, the destructor does not run, and nothing is lost because a
    // failed prepare leaves the statement null.
    TStatement(sqlite3 *db, const char *sql, const std::function<void(const std::string &)> &fail)
        : db_(db)
        , fail_(fail)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            fail_(sqlite3_errmsg(db));
    }
    ~TStatement() { sqlite3_finalize(statement_); }
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;

    // True while there is a row to read, false when the statement has finished. An INSERT gives no
    // row, so for it a single call does the work and returns false.
    bool Step()
    {
        const int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail_(sqlite3_errmsg(db_));
        return false;
    }
    // Has to come before a statement is bound again, as SQLite refuses to bind one that is in the
    // middle of a run.
    void Reset() { sqlite3_reset(statement_); }
    std::int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string Text(int column) const
    {
        // Read as a blob and by its size, so protobuf bytes with zeros inside arrive whole. NULL
        // and an empty value both give an empty string.
        const void *bytes = sqlite3_column_blob(statement_, column);
        const int size = sqlite3_column_bytes(statement_, column);
        return bytes ? std::string(static_cast<const char *>(bytes), std::size_t(size))
                     : std::string();
    }
    void Bind(int at, std::int64_t value) { sqlite3_bind_int64(statement_, at, value); }
    void Bind(int at, const std::string &text)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so a caller may pass a string that
        // lives only for the call, as the export does.
        sqlite3_bind_text(statement_, at, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }

private:
    sqlite3 *db_;
    sqlite3_stmt *statement_ = nullptr;
    // Held by value, because the statements kept in TState live on after the constructor that made
    // the function has returned.
    std::function<void(const std::string &)> fail_;
};

// Anki's "unicase" collation: Unicode case folding, as Qt knows it.
int CompareUnicase(void *, int aSize, const void *a, int bSize, const void *b)
{
    const QString left = QString::fromUtf8(static_cast<const char *>(a), aSize);
    const QString right = QString::fromUtf8(static_cast<const char *>(b), bSize);
    return left.compare(right, Qt::CaseInsensitive);
}

// The fields of a protobuf message, as far as these few messages need them.
struct TProtoField {
    std::uint32_t Number = 0;
    std::uint64_t Varint = 0;
    // A view into the buffer being parsed, valid only as long as that buffer; a visitor that wants
    // to keep it makes a copy.
    std::string_view Bytes;
};

// Takes a number from the front of `in`, seven bits a byte with the lowest first; the top bit says
// that more follows. The bytes AC 02 give 44 + (2 << 7) = 300. False when the input ends inside
// the number or it runs past ten bytes.
bool ReadVarint(std::string_view &in, std::uint64_t &value)
{
    value = 0;
    for (int shift = 0; shift < 64 && !in.empty(); shift += 7) {
        const auto byte = static_cast<unsigned char>(in.front());
        in.remove_prefix(1);
        value |= std::uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// False when the bytes are not a message.
bool ForEachProtoField(std::string_view in, const std::function<void(const TProtoField &)> &visit)
{
    // Fields are visited as they are met, so a visitor may have seen some before a later one
    // proves broken. A caller that must not act on half a message collects first and acts on the
    // result.
    while (!in.empty()) {
        std::uint64_t key = 0;
        if (!ReadVarint(in, key))
            return false;
        TProtoField field;
        // The low three bits tell how the value is stored, the rest is the field's number: key
        // 0x0A is field 1, stored as a length and bytes.
        field.Number = static_cast<std::uint32_t>(key >> 3);
        switch (key & 7) {
        case 0:
            if (!ReadVarint(in, field.Varint))
                return false;
            break;
        case 1:
        case 5: {
            // Fixed-width values are stepped over unread; the visitor gets such a field with
            // Varint 0 and no bytes.
            const std::size_t n = (key & 7) == 1 ? 8 : 4;
            if (in.size() < n)
                return false;
            in.remove_prefix(n);
            break;
        }
        case 2: {
            std::uint64_t size = 0;
            // The claimed size is checked against what is left, so neither the view nor the step
            // past it can leave the buffer.
            if (!ReadVarint(in, size) || size > in.size())
                return false;
            field.Bytes = in.substr(0, static_cast<std::size_t>(size));
            in.remove_prefix(static_cast<std::size_t>(size));
            break;
        }
        default:
            return false;
        }
        visit(field);
    }
    return true;
}

// Returns the trimmed choice and sets `number` when it consists of one to five digits: " 3 " gives
// "3" and 3. The length limit keeps atoi within an int. "0" leaves the number at 0, so callers go
// on to treat it as a name.
std::string FieldNumberOrName(const std::string &choice, int &number)
{
    number = 0;
    std::string trimmed = Trimmed(choice);
    if (!trimmed.empty() && trimmed.size() < 6
        && std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; }))
        number = std::atoi(trimmed.c_str());
    return trimmed;
}

// Anki keeps a note's fields in one string with the byte 1F between them. Empty fields count, so
// positions hold: "a", 1F, 1F, "b" gives three fields, and an empty string gives one empty field.
std::vector<std::string> SplitFields(const std::string &flds)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = flds.find('\x1f', from);
        out.push_back(flds.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return out;
        from = at + 1;
    }
}

// The extension of a media name, kept for the converters that go by it; letters and digits only.
std::string SafeExtension(const std::string &name)
{
    // "Word.MP3" gives ".mp3". An ending of more than five characters, or with anything but
    // letters and digits, gives none; Pending builds a file name from the result, so nothing else
    // of the package's name gets into a path.
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return "";
    std::string ext = AsciiLower(name.substr(dot + 1));
    if (ext.empty() || ext.size() > 5 || !std::all_of(ext.begin(), ext.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        }))
        return "";
    return "." + ext;
}

std::string PercentDecoded(const std::string &s)
{
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(s)).toStdString();
}

} // namespace

struct TAnkiPackage::TState {
    std::string path;
    zip_t *zip = nullptr;
    // Entry names and their indices, read once.
    std::unordered_map<std::string, zip_uint64_t> entries;
    // Media name as the notes give it -> its entry.
    std::unordered_map<std::string, zip_uint64_t> media;
    // Whether the media entries are to be read as zstd; ReadEntry still passes one that is stored
    // plain.
    bool zstd = false;
    std::unique_ptr<TTempFolder> temp;
    TDatabase db;
    // Runs through all notes once and keeps its place between calls of NextNote; the card and
    // review statements are reset and run anew for each note.
    std::unique_ptr<TStatement> notes;
    std::unique_ptr<TStatement> card, reviews;
    std::int64_t created = 0; // the collection's day 0, seconds
    // Note type id to its place in contents_.NoteTypes, filled only once that list is complete and
    // sorted.
    std::map<std::int64_t, std::size_t> typeIndex;

    ~TState()
    {
        // Statements go before the connection they belong to. After this body the members are
        // destroyed in reverse order, so the database is closed before the temporary folder is
        // removed.
        notes.reset();
        card.reset();
        reviews.reset();
        if (zip)
            zip_discard(zip);
    }

    [[noreturn]] void Damaged(const std::string &why) const
    {
        throw TAppError("The Anki package \"" + path + "\" is damaged: " + why);
    }

    std::function<void(const std::string &)> CollectionFail() const
    {
        // The path is copied into the function, which therefore does not depend on this object's
        // lifetime.
        const std::string file = path;
        return [file](const std::string &why) {
            throw TAppError(
                "The collection in the Anki package \"" + file + "\" cannot be read: " + why);
        };
    }

    // Streams an entry's bytes to `sink`, decompressing zstd when asked; the bound holds for
    // what comes out, whatever the headers claim.
    void ReadEntry(zip_uint64_t index, bool unzstd,
        const std::function<void(std::string_view)> &sink, std::uint64_t cap = EntryLimit)
    {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, index, 0, &st) != 0)
            Damaged(zip_strerror(zip));
        const std::string name = st.name ? st.name : "?";
        const std::uint64_t compressed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        // A 1,000,000 byte entry may expand to 200,000,000 bytes; one of 2,000,000 bytes meets the
        // 256 MB cap first. For 100 bytes the ratio would allow just 20,000, so SmallEntry lifts
        // the limit to 65,536. An entry without a known compressed size gets that floor as well.
        const std::uint64_t limit = std::min(cap, std::max(SmallEntry, compressed * RatioLimit));
        auto tooLarge = [&]() {
            throw TAppError("The Anki package \"" + path + "\" is refused: its entry " + Quote(name)
                + " expands beyond "
                + (limit == cap ? std::to_string(cap >> 20) + " MB"
                                : std::to_string(RatioLimit) + " times its compressed size"));
        };
        // Refuses early on the stated size, before anything is read. The counts kept in the loop
        // are what really hold the limit, as a header may state less.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > limit)
            tooLarge();
        zip_file_t *file = zip_fopen_index(zip, index, 0);
        if (!file)
            Damaged(zip_strerror(zip));
        // Both the entry and the decoder are released on each way out, the throws from `sink` and
        // `tooLarge` included.
        std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> closing(file, zip_fclose);
        std::unique_ptr<ZSTD_DCtx, std::size_t (*)(ZSTD_DCtx *)> dctx(
            unzstd ? ZSTD_createDCtx() : nullptr, ZSTD_freeDCtx);
        std::string in(ChunkBytes, '\0');
        std::string out(unzstd ? ZSTD_DStreamOutSize() : 0, '\0');
        std::uint64_t total = 0, raw = 0;
        std::size_t zstdLeft = 0;
        bool first = true;
        for (;;) {
            const zip_int64_t got = zip_fread(file, in.data(), in.size());
            if (got < 0)
                Damaged(zip_file_strerror(file));
            if (got == 0)
                break;
            raw += static_cast<std::uint64_t>(got);
            if (raw > limit)
                tooLarge();
            std::string_view bytes(in.data(), static_cast<std::size_t>(got));
            if (!unzstd) {
                sink(bytes);
                continue;
            }
            if (first) {
                first = false;
                // Current packages compress their media; one stored as it is passes as it is.
                if (bytes.size() < 4 || std::memcmp(bytes.data(), "\x28\xB5\x2F\xFD", 4) != 0) {
                    // Switches decompression off for the rest of the entry, which also skips the
                    // check for an unfinished frame after the loop.
                    unzstd = false;
                    sink(bytes);
                    continue;
                }
                // The frame may state its full size: one beyond the limit is refused before any of
                // it is decoded, and an unknown size is left to the running count.
                const unsigned long long claimed
                    = ZSTD_getFrameContentSize(bytes.data(), bytes.size());
                if (claimed == ZSTD_CONTENTSIZE_ERROR)
                    Damaged(Quote(name) + " is not zstd data");
                if (claimed != ZSTD_CONTENTSIZE_UNKNOWN && claimed > limit)
                    tooLarge();
            }
            ZSTD_inBuffer input { bytes.data(), bytes.size(), 0 };
            ZSTD_outBuffer output { out.data(), out.size(), 0 };
            // A full output may leave bytes inside the decoder: it is asked again.
            do {
                output.pos = 0;
                zstdLeft = ZSTD_decompressStream(dctx.get(), &output, &input);
                if (ZSTD_isError(zstdLeft))
                    Damaged(Quote(name) + ": " + ZSTD_getErrorName(zstdLeft));
                total += output.pos;
                // Checked before the bytes are handed on, so `sink` never receives more than the
                // limit.
                if (total > limit)
                    tooLarge();
                sink(std::string_view(out.data(), output.pos));
            } while (input.pos < input.size || output.pos == output.size);
        }
        // A frame the decoder has not finished is cut short.
        if (unzstd && (first || zstdLeft != 0))
            Damaged(Quote(name) + " is cut short");
    }

    // The small entries read into memory (the package's version, its media map).
    std::string ReadWhole(zip_uint64_t index, bool unzstd)
    {
        std::string out;
        ReadEntry(
            index, unzstd, [&out](std::string_view bytes) { out.append(bytes); }, MapLimit);
        return out;
    }

    // Puts an entry into a new file at `target`. If reading or writing fails, the partial file is
    // deleted and the error goes on to the caller, so a file that exists afterwards is complete.
    void WriteEntry(zip_uint64_t index, bool unzstd, const std::string &target)
    {
        const int fd = CreateNewFile(target);
        if (fd < 0)
            throw TIOError("Cannot create \"" + target + "\": " + std::strerror(errno));
        try {
            ReadEntry(index, unzstd, [fd, &target](std::string_view bytes) {
                if (int error = WriteAllBytes(fd, bytes.data(), bytes.size()))
                    throw TIOError("Cannot write \"" + target + "\": " + std::strerror(error));
            });
        } catch (...) {
            ::close(fd);
            DeleteFileQuietly(target);
            throw;
        }
        // A full disk may be reported only at closing, so this counts as a write error too. errno
        // is saved first because the deletion may change it.
        if (::close(fd) != 0) {
            const int error = errno;
            DeleteFileQuietly(target);
            throw TIOError("Cannot write \"" + target + "\": " + std::strerror(error));
        }
    }
};

TAnkiPackage::TAnkiPackage(const std::string &path)
    : state_(std::make_unique<TState>())
{
    TState &s = *state_;
    s.path = path;
    // Opened here and not by libzip, so that the check for a plain file and the reading concern
    // the same descriptor.
    const int fd = OpenPlainFileToRead(path);
    if (fd < 0)
        throw TIOError("Cannot open \"" + path + "\": " + std::strerror(errno ? errno : EINVAL));
    int error = 0;
    // libzip takes the descriptor: a pipe or a device was refused above.
    s.zip = zip_fdopen(fd, ZIP_CHECKCONS, &error);
    // On failure the descriptor still belongs to this code and has to be closed; on success libzip
    // closes it along with the archive.
    if (!s.zip) {
        ::close(fd);
        if (error == ZIP_ER_NOZIP)
            throw TAppError("The file \"" + path + "\" is not an Anki package (not a zip archive)");
        zip_error_t why;
        zip_error_init_with_code(&why, error);
        const std::string text = zip_error_strerror(&why);
        zip_error_fini(&why);
        s.Damaged(text);
    }
    const zip_int64_t count = zip_get_num_entries(s.zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(s.zip, zip_uint64_t(i), 0);
        if (!name)
            s.Damaged(zip_strerror(s.zip));
        // One bad name refuses the whole package, even if that entry would never be read.
        if (!IsBareName(name))
            throw TAppError("The Anki package \"" + path + "\" is refused: it holds a file named "
                + Quote(name) + ", which is not a plain name");
        // If two entries share a name, the first one stays.
        s.entries.emplace(name, zip_uint64_t(i));
    }
    auto entry = [&s](const char *name) {
        auto found = s.entries.find(name);
        return found == s.entries.end() ? std::optional<zip_uint64_t>() : found->second;
    };

    // The newest collection the package holds: an older one beside it is a stand-in.
    int version = 0;
    // A package without "meta" keeps version 0, and the collection's name alone decides how it is
    // read.
    if (auto meta = entry("meta")) {
        ForEachProtoField(s.ReadWhole(*meta, false), [&version](const TProtoField &f) {
            if (f.Number == 1)
                version = int(f.Varint);
        });
    }
    std::optional<zip_uint64_t> collection;
    // Tried from the newest name to the oldest; the first one present is used and also sets
    // Generation. Each condition assigns `collection` as it tests it.
    if ((collection = entry("collection.anki21b")))
        contents_.Generation = 3;
    else if ((collection = entry("collection.anki21")))
        contents_.Generation = 2;
    else if ((collection = entry("collection.anki2")))
        contents_.Generation = 1;
    else
        throw TAppError("The file \"" + path + "\" holds no Anki collection");
    // Concerns the media only: the collection itself is decompressed by Generation below. A zstd
    // media map sets the flag too.
    s.zstd = contents_.Generation == 3 || version >= 3;

    // The media map: JSON {"0": "name.mp3"} before, a zstd protobuf list now.
    if (auto map = entry("media")) {
        const std::string bytes = s.ReadWhole(*map, false);
        auto add = [&](const std::string &name, const std::string &zipName) {
            if (!IsBareName(name))
                throw TAppError("The Anki package \"" + path
                    + "\" is refused: its media map names a file " + Quote(name)
                    + ", which is not a plain name");
            // A name whose entry is not in the archive is left out, so HasMedia later says no and
            // the import reports that file as missing.
            auto at = s.entries.find(zipName);
            if (at != s.entries.end())
                s.media.emplace(name, at->second);
        };
        const bool zstdMap
            = bytes.size() >= 4 && std::memcmp(bytes.data(), "\x28\xB5\x2F\xFD", 4) == 0;
        if (zstdMap) {
            s.zstd = true;
            // The first reading only showed that the map is compressed; the same entry is now read
            // again through the decoder.
            const std::string list = s.ReadWhole(*map, true);
            std::size_t index = 0;
            std::vector<std::pair<std::string, std::string>> named;
            // Names are gathered first and added only when the whole list has parsed, so a damaged
            // list is reported as damaged.
            const bool ok = ForEachProtoField(list, [&](const TProtoField &f) {
                if (f.Number != 1)
                    return;
                // An item is stored under its position in the list ("0", "1", ...) unless its
                // field 255 gives another number.
                std::string name, zipName = std::to_string(index++);
                ForEachProtoField(f.Bytes, [&](const TProtoField &g) {
                    if (g.Number == 1)
                        name = std::string(g.Bytes);
                    else if (g.Number == 255)
                        zipName = std::to_string(g.Varint);
                });
                named.emplace_back(name, zipName);
            });
            if (!ok)
                s.Damaged("its media list cannot be read");
            for (const auto &[name, zipName] : named)
                add(name, zipName);
        } else if (!bytes.empty()) {
            QJsonParseError why {};
            const QJsonDocument json
                = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &why);
            if (!json.isObject())
                s.Damaged("its media map is not JSON: " + why.errorString().toStdString());
            const QJsonObject object = json.object();
            // The JSON has the entry as key and the media name as value; `add` wants them the
            // other way round.
            for (auto it = object.begin(); it != object.end(); ++it)
                add(it.value().toString().toStdString(), it.key().toStdString());
        }
    }

    // The collection is the one entry that goes onto the disk: SQLite reads files. It is
    // unlinked as soon as SQLite holds it open.
    s.temp = std::make_unique<TTempFolder>();
    temp_ = s.temp->Path();
    const std::string dbPath = JoinPath(temp_, "collection");
    s.WriteEntry(*collection, contents_.Generation == 3, dbPath);
    // The path is percent-encoded because "?", "#" or "%" in it would change the meaning of the
    // URI; slashes stay as they are. immutable=1 tells SQLite that nobody changes the file, so it
    // takes no locks and looks for no journal.
    const std::string uri
        = "file:" + QUrl::toPercentEncoding(QString::fromStdString(dbPath), "/").toStdString()
        + "?immutable=1";
    const auto fail = s.CollectionFail();
    if (sqlite3_open_v2(
            uri.c_str(), &s.db.Handle(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
        != SQLITE_OK)
        fail(s.db.Get() ? sqlite3_errmsg(s.db.Get()) : "out of memory");
    // Tables of newer collections name this collation, and SQLite cannot use a column or index
    // whose collation is unknown, so it is registered ahead of the first query.
    sqlite3_create_collation(s.db.Get(), "unicase", SQLITE_UTF8, nullptr, CompareUnicase);
    {
        // The scope finalises the statement before the file is deleted. A damaged database is thus
        // refused here, and not halfway through an import.
        TStatement check(s.db.Get(), "PRAGMA quick_check", fail);
        if (!check.Step() || check.Text(0) != "ok")
            fail("the database is damaged");
    }
    DeleteFileQuietly(dbPath);

    bool tables = false;
    {
        // The presence of a notetypes table decides the layout: separate tables for types, fields
        // and decks, or else JSON texts in the single row of col. The collection's name is not
        // relied on for this.
        TStatement t(s.db.Get(),
            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'notetypes'", fail);
        tables = t.Step() && t.Int(0) > 0;
    }
    std::map<std::int64_t, std::string> deckNames;
    if (tables) {
        TStatement types(s.db.Get(), "SELECT id, name, config FROM notetypes ORDER BY id", fail);
        while (types.Step()) {
            TAnkiNoteType type;
            type.Id = types.Int(0);
            type.Name = types.Text(1);
            // In the type's settings field 1 with the value 1 marks a cloze type; a missing field
            // leaves Cloze as it was.
            ForEachProtoField(types.Text(2), [&type](const TProtoField &f) {
                if (f.Number == 1)
                    type.Cloze = f.Varint == 1;
            });
            contents_.NoteTypes.push_back(type);
        }
        for (std::size_t i = 0; i < contents_.NoteTypes.size(); ++i)
            s.typeIndex[contents_.NoteTypes[i].Id] = i;
        // Ordered by ord, so a field's place in Fields matches its place in a note's flds string.
        TStatement fields(s.db.Get(), "SELECT ntid, name FROM fields ORDER BY ntid, ord", fail);
        while (fields.Step()) {
            auto at = s.typeIndex.find(fields.Int(0));
            if (at != s.typeIndex.end())
                contents_.NoteTypes[at->second].Fields.push_back(fields.Text(1));
        }
        TStatement decks(s.db.Get(), "SELECT id, name FROM decks", fail);
        while (decks.Step()) {
            // Deck levels are divided by the byte 1F in this layout; they are turned into the "::"
            // which the older layout has in its names already.
            std::string name = decks.Text(1);
            for (std::size_t at; (at = name.find('\x1f')) != std::string::npos;)
                name.replace(at, 1, "::");
            deckNames[decks.Int(0)] = name;
        }
    } else {
        TStatement col(s.db.Get(), "SELECT models, decks FROM col", fail);
        if (!col.Step())
            fail("it has no collection row");
        const QJsonObject models
            = QJsonDocument::fromJson(QByteArray::fromStdString(col.Text(0))).object();
        for (auto it = models.begin(); it != models.end(); ++it) {
            const QJsonObject model = it.value().toObject();
            TAnkiNoteType type;
            type.Id = it.key().toLongLong();
            type.Name = model.value("name").toString().toStdString();
            type.Cloze = model.value("type").toInt() == 1;
            // The place of a field comes from its "ord", not from its place in the array. The sort
            // is stable, so fields with equal or absent "ord" keep the array's order.
            std::vector<std::pair<int, std::string>> fields;
            for (const auto &f : model.value("flds").toArray())
                fields.emplace_back(f.toObject().value("ord").toInt(),
                    f.toObject().value("name").toString().toStdString());
            std::stable_sort(fields.begin(), fields.end(),
                [](const auto &a, const auto &b) { return a.first < b.first; });
            for (const auto &f : fields)
                type.Fields.push_back(f.second);
            contents_.NoteTypes.push_back(type);
        }
        // JSON keys are ordered as text, with "10" before "9"; sorting by the number gives the
        // order that the other layout gets from its query. It must precede typeIndex, which stores
        // positions.
        std::sort(contents_.NoteTypes.begin(), contents_.NoteTypes.end(),
            [](const TAnkiNoteType &a, const TAnkiNoteType &b) { return a.Id < b.Id; });
        for (std::size_t i = 0; i < contents_.NoteTypes.size(); ++i)
            s.typeIndex[contents_.NoteTypes[i].Id] = i;
        const QJsonObject decks
            = QJsonDocument::fromJson(QByteArray::fromStdString(col.Text(1))).object();
        for (auto it = decks.begin(); it != decks.end(); ++it)
            deckNames[it.key().toLongLong()]
                = it.value().toObject().value("name").toString().toStdString();
    }

    // A note's deck is the deck of its first card.
    static const char *const firstCards
        = "(SELECT nid, did, min(ord) FROM cards GROUP BY nid) c ON c.nid = n.id";
    {
        // With a lone min() in a grouped query SQLite takes the other columns from the row holding
        // the minimum, so `did` is the deck of the card with the lowest ord. The left join keeps
        // notes without cards; their deck is NULL, read as 0.
        const std::string sql = std::string("SELECT n.mid, c.did, count(*) FROM notes n LEFT JOIN ")
            + firstCards + " GROUP BY n.mid, c.did";
        TStatement counts(s.db.Get(), sql.c_str(), fail);
        std::map<std::int64_t, std::int64_t> perDeck;
        while (counts.Step()) {
            const std::int64_t n = counts.Int(2);
            contents_.Notes += n;
            perDeck[counts.Int(1)] += n;
            // A note of an unknown type still counts towards the total and its deck.
            auto at = s.typeIndex.find(counts.Int(0));
            if (at != s.typeIndex.end())
                contents_.NoteTypes[at->second].Notes += n;
        }
        // A deck that holds notes but has no name is listed by its id, so it can still be chosen.
        // Decks without notes do not appear.
        for (const auto &[id, notes] : perDeck) {
            auto name = deckNames.find(id);
            contents_.Decks.push_back({ id,
                name != deckNames.end() ? name->second
                    : id == 0           ? "(notes without cards)"
                                        : "Deck " + std::to_string(id),
                notes });
        }
        std::sort(contents_.Decks.begin(), contents_.Decks.end(),
            [](const TAnkiDeck &a, const TAnkiDeck &b) { return a.Name < b.Name; });
    }
    const std::string sql = std::string("SELECT n.id, n.mid, n.flds, c.did FROM notes n LEFT JOIN ")
        + firstCards + " ORDER BY n.id";
    // The same join as for the counts, so the decks that an import filters by are the ones listed.
    // Left unstepped for NextNote.
    s.notes = std::make_unique<TStatement>(s.db.Get(), sql.c_str(), fail);

    bool revlog = false;
    {
        TStatement crt(s.db.Get(), "SELECT crt FROM col", fail);
        if (crt.Step())
            s.created = crt.Int(0);
        TStatement t(s.db.Get(),
            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'revlog'", fail);
        revlog = t.Step() && t.Int(0) > 0;
    }
    // Type 4 is a manual rescheduling, ease 0 a row without an answer.
    static const char *const answered = "r.cid = c.id AND r.type != 4 AND r.ease BETWEEN 1 AND 4";
    // Picks one card per note: the one with the most real answers, and among equals the one with
    // the lowest ord. Without a revlog table the count is a plain 0, so the ord alone decides.
    const std::string card = std::string("SELECT c.id, c.type, c.ivl, c.factor, c.due, ")
        + (revlog ? std::string("(SELECT count(*) FROM revlog r WHERE ") + answered + ")" : "0")
        + " AS n FROM cards c WHERE c.nid = ?1 ORDER BY n DESC, c.ord LIMIT 1";
    s.card = std::make_unique<TStatement>(s.db.Get(), card.c_str(), fail);
    if (revlog) {
        // Review ids are times in milliseconds, so ordering by id gives the answers from oldest to
        // newest.
        const std::string reviews
            = std::string("SELECT r.id, r.ease FROM revlog r, cards c WHERE c.id = ?1 AND ")
            + answered + " ORDER BY r.id";
        s.reviews = std::make_unique<TStatement>(s.db.Get(), reviews.c_str(), fail);
    }
}

// Returns either the real answers or, when there are none, the state of a card in review; the two
// are never filled together. A note without cards, or with a card that is new or still being
// learned and has no answers, gives an empty schedule.
TAnkiSchedule TAnkiPackage::Schedule(std::int64_t noteId)
{
    TAnkiSchedule schedule;
    TState &s = *state_;
    s.card->Reset();
    s.card->Bind(1, noteId);
    if (!s.card->Step())
        return schedule;
    const std::int64_t cardId = s.card->Int(0);
    const bool inReview = s.card->Int(1) == 2;
    const std::int64_t interval = s.card->Int(2), factor = s.card->Int(3), due = s.card->Int(4);
    const std::int64_t answers = s.card->Int(5);
    // The columns have been copied out, so the statement can be released before the next one runs.
    s.card->Reset();
    if (answers > 0 && s.reviews) {
        s.reviews->Reset();
        s.reviews->Bind(1, cardId);
        while (s.reviews->Step())
            schedule.Reviews.emplace_back(s.reviews->Int(0) / 1000, int(s.reviews->Int(1)));
        s.reviews->Reset();
    } else if (inReview && interval > 0 && factor > 0) {
        // A review card's due is a day counted from the collection's creation.
        schedule.Interval = interval;
        schedule.Factor = factor;
        // The day of the last review is the due day less the interval: due on day 120 with an
        // interval of 20 means day 100, which is 8,640,000 seconds after the creation.
        schedule.LastReview = s.created + (due - interval) * 86400;
    }
    return schedule;
}

TAnkiPackage::~TAnkiPackage() = default;

const TAnkiNoteType *TAnkiPackage::NoteType(std::int64_t id) const
{
    // The pointer leads into contents_.NoteTypes and lives as long as the package; null for an
    // unknown id.
    auto at = state_->typeIndex.find(id);
    return at == state_->typeIndex.end() ? nullptr : &contents_.NoteTypes[at->second];
}

bool TAnkiPackage::NextNote(TAnkiNote &note)
{
    if (!state_->notes->Step())
        return false;
    note.Id = state_->notes->Int(0);
    note.NoteType = state_->notes->Int(1);
    note.Fields = SplitFields(state_->notes->Text(2));
    // 0 for a note without cards, the id under which the contents list such notes.
    note.Deck = state_->notes->Int(3);
    return true;
}

namespace {

// Names as the fields give them, or percent-encoded as some note editors write them.
template <typename TMap> auto FindMedia(TMap &media, const std::string &name)
{
    // The name is tried as written first, so a file whose real name contains a percent sign is
    // still found; only then is "my%20word.mp3" looked up as "my word.mp3".
    auto at = media.find(name);
    return at != media.end() ? at : media.find(PercentDecoded(name));
}

} // namespace

bool TAnkiPackage::HasMedia(const std::string &name) const
{
    return FindMedia(state_->media, name) != state_->media.end();
}

bool TAnkiPackage::ExtractMedia(const std::string &name, const std::string &target)
{
    auto at = FindMedia(state_->media, name);
    if (at == state_->media.end())
        return false;
    // False means that the package has no such file; failures to read or write it are thrown by
    // WriteEntry.
    state_->WriteEntry(at->second, state_->zstd, target);
    return true;
}

// Turns the user's choice into an index from 0, or -1. A number wins over a name: "2" is index 1
// even if a field is called "2". It is not compared with the type's field count; NoteField gives
// an empty text for an index beyond a note's fields.
int AnkiFieldIndex(const TAnkiNoteType &type, const std::string &choice)
{
    int number = 0;
    const std::string name = FieldNumberOrName(choice, number);
    if (number > 0)
        return number - 1;
    // An exact match is sought among all fields before letter case is ignored, so "term" finds a
    // field "term" even when "Term" comes before it.
    for (std::size_t i = 0; i < type.Fields.size(); ++i)
        if (type.Fields[i] == name)
            return int(i);
    for (std::size_t i = 0; i < type.Fields.size(); ++i)
        if (QString::fromStdString(type.Fields[i])
                .compare(QString::fromStdString(name), Qt::CaseInsensitive)
            == 0)
            return int(i);
    return -1;
}

namespace {

std::string NoteField(const TAnkiNote &note, int index)
{
    return index >= 0 && std::size_t(index) < note.Fields.size() ? note.Fields[std::size_t(index)]
                                                                 : std::string();
}

int ChosenField(const TAnkiNoteType *type, const std::string &choice)
{
    // Without a known type no names are available, so only a number can choose a field; a name
    // gives -1, and NoteField makes that an empty text.
    if (type)
        return AnkiFieldIndex(*type, choice);
    int number = 0;
    FieldNumberOrName(choice, number);
    return number - 1;
}

// A field as the text import reduces it, with its first sound and picture.
std::string ReducedField(const std::string &field, std::string &sound, std::string &picture)
{
    TTextFormat html;
    html.Kind = TTextKind::Anki;
    html.Html = true;
    // A picture found earlier is kept. Next passes the same variables for the term and then the
    // meaning, so the term's picture is preferred to the meaning's.
    if (picture.empty())
        picture = FirstImageSource(field);
    return AnkiFieldText(field, html, sound);
}

} // namespace

TAnkiImportSource::TAnkiImportSource(const std::string &path, const TAnkiChoice &choice)
    : package_(path)
    , choice_(choice)
{
    // A name no note type has would refuse every note as empty: say so instead.
    for (const std::string *field : { &choice.TermField, &choice.MeaningField }) {
        // Each of the two fields must be found in at least one type that is not cloze; it need not
        // be the same type for both. A choice given as a number passes as soon as there is such a
        // type.
        bool found = false;
        for (const TAnkiNoteType &type : package_.Contents().NoteTypes)
            found = found || (!type.Cloze && AnkiFieldIndex(type, *field) >= 0);
        if (!found && !package_.Contents().NoteTypes.empty())
            throw TAppError("No note type of the Anki package has a field " + Quote(*field));
    }
}

TAnkiImportSource::~TAnkiImportSource() { RemoveExtracted(); }

void TAnkiImportSource::RemoveExtracted()
{
    for (const std::string &file : extracted_)
        DeleteFileQuietly(file);
    extracted_.clear();
}

// Invents a path in the temporary folder for a media name without writing anything there. The
// running number keeps paths apart even when the same sound is used twice; StoreMedia extracts to
// this path when the file is really wanted.
std::string TAnkiImportSource::Pending(const std::string &name)
{
    std::string path = JoinPath(
        package_.TempFolder(), "media" + std::to_string(++mediaNo_) + SafeExtension(name));
    pending_[path] = name;
    return path;
}

TMediaOutcome TAnkiImportSource::StoreMedia(
    const std::string &source, TMediaKind kind, const std::string &target)
{
    // A path that Pending did not hand out for the current row is an ordinary file and goes
    // straight to the converter.
    auto at = pending_.find(source);
    if (at == pending_.end())
        return StoreMediaConverting(source, kind, target);
    const std::string name = at->second;
    if (!package_.HasMedia(name))
        return TMediaOutcome::Missing;
    try {
        // Most packages' media need converting; WAV and BMP files need only their bytes.
        const bool wav = kind == TMediaKind::Recording;
        // A WAV or BMP file is extracted right to its target and stays there if the contents match
        // the extension and the bounds. One beyond the bounds is refused. One that is something
        // else under that extension is deleted again and takes the longer way through the
        // converter.
        if (SafeExtension(name) == (wav ? ".wav" : ".bmp")) {
            package_.ExtractMedia(name, target);
            if (wav ? IsWavFile(target) : IsBmpFile(target)) {
                if (MediaWithinBounds(target, kind))
                    return TMediaOutcome::Stored;
                DeleteFileQuietly(target);
                return TMediaOutcome::Refused;
            }
            DeleteFileQuietly(target);
        }
        package_.ExtractMedia(name, source);
    } catch (const TIOError &) {
        // A file that cannot be written is left out, as a copy that fails is.
        return TMediaOutcome::LeftOut;
    }
    // Noted as soon as the file exists, so that RemoveExtracted deletes it at the next row or in
    // the destructor, whatever the conversion yields.
    extracted_.push_back(source);
    return StoreMediaConverting(source, kind, target);
}

bool TAnkiImportSource::Next(TImportItem &item)
{
    // The media of the row before have been stored by now.
    RemoveExtracted();
    pending_.clear();
    TAnkiNote &note = note_;
    while (package_.NextNote(note)) {
        // Counts each note read, the skipped ones too: Done compares it with the total of all
        // notes, and it serves as the row's line number below.
        ++read_;
        // An empty list of decks means all of them.
        if (!choice_.Decks.empty()
            && std::find(choice_.Decks.begin(), choice_.Decks.end(), note.Deck)
                == choice_.Decks.end())
            continue;
        const TAnkiNoteType *type = package_.NoteType(note.NoteType);
        if (type && type->Cloze) {
            ++cloze_;
            continue;
        }
        item = TImportItem();
        item.Line = int(read_);
        // Lets ScheduleLines find the note again later from the line number which the import
        // reports.
        noteOfLine_[item.Line] = note.Id;
        std::string sound, picture;
        // The term is reduced before the meaning with the same `sound` and `picture`, so a row
        // gets at most one of each, wherever in the two fields they stand.
        item.Term
            = ReducedField(NoteField(note, ChosenField(type, choice_.TermField)), sound, picture);
        item.Meaning = ReducedField(
            NoteField(note, ChosenField(type, choice_.MeaningField)), sound, picture);
        if (!sound.empty())
            item.RecordingPath = Pending(sound);
        if (!picture.empty())
            item.PicturePath = Pending(picture);
        return true;
    }
    return false;
}

std::string TAnkiImportSource::ScheduleLines(const TImportSummary &summary, std::int64_t &first)
{
    // Builds the history lines for the entries that were really imported. `first` becomes the
    // earliest time among them and stays at INT64_MAX when no line is made, so a caller checks for
    // an empty result before using it.
    static const TFsrs fsrs;
    std::string lines;
    first = INT64_MAX;
    // ImportedTerms and ImportedLines run in parallel: the same index means the same entry. The
    // shorter one ends the loop.
    for (std::size_t i = 0; i < summary.ImportedTerms.size() && i < summary.ImportedLines.size();
         ++i) {
        const auto note = noteOfLine_.find(summary.ImportedLines[i]);
        if (note == noteOfLine_.end())
            continue;
        const std::string &term = summary.ImportedTerms[i];
        const TAnkiSchedule schedule = package_.Schedule(note->second);
        for (const auto &[when, ease] : schedule.Reviews) {
            // Vocabrix has no Easy answer: it counts as Good.
            TAnswerRecord answer;
            answer.Term = term;
            answer.When = when;
            // Ease 1 is Again, 2 Hard, and 3 and 4 both Good; only the last two count as right at
            // the first try.
            answer.Grade = ease == 1 ? TGrade::Again : ease == 2 ? TGrade::Hard : TGrade::Good;
            answer.Tries = 1;
            answer.RightFirst = ease >= 3;
            answer.Imported = true;
            lines += AnswerLine(answer);
            first = std::min(first, when);
        }
        // With no answers to replay, the card's state is carried over as one starting line. Anki
        // stores the factor in thousandths, so 2500 is passed on as 2.5.
        if (schedule.Reviews.empty() && schedule.Interval > 0) {
            lines += SeedLine(term, schedule.LastReview,
                fsrs.FromSm2(double(schedule.Factor) / 1000.0, double(schedule.Interval)));
            first = std::min(first, schedule.LastReview);
        }
    }
    return lines;
}

double TAnkiImportSource::Done() const
{
    // A package without notes counts as done, which also avoids dividing by zero.
    const std::int64_t total = package_.Contents().Notes;
    return total <= 0 ? 1.0 : double(read_) / double(total);
}

std::vector<std::vector<std::string>> SampleAnkiNotes(const std::string &path, std::size_t rows,
    std::vector<std::string> &headings, TAnkiContents &contents)
{
    // Opens the package for itself and closes it on return, so a sample does not use up the notes
    // of a later import.
    TAnkiPackage package(path);
    contents = package.Contents();
    // As many columns as the widest type that is not cloze has fields, but at least two, one each
    // for a term and a meaning.
    std::size_t width = 2;
    for (const TAnkiNoteType &type : contents.NoteTypes)
        if (!type.Cloze)
            width = std::max(width, type.Fields.size());
    headings.assign(width, "");
    for (std::size_t i = 0; i < width; ++i) {
        // A column is headed by the differing names its field has among the types: types with
        // Front, Back and with Term, Meaning, Extra give "Front / Term", "Back / Meaning" and
        // "Extra". The set keeps a shared name from being repeated.
        std::set<std::string> seen;
        for (const TAnkiNoteType &type : contents.NoteTypes)
            if (!type.Cloze && i < type.Fields.size() && seen.insert(type.Fields[i]).second)
                headings[i] += (headings[i].empty() ? "" : " / ") + type.Fields[i];
        if (headings[i].empty())
            headings[i] = "Field " + std::to_string(i + 1);
    }
    std::vector<std::vector<std::string>> out;
    TAnkiNote note;
    while (out.size() < rows && package.NextNote(note)) {
        const TAnkiNoteType *type = package.NoteType(note.NoteType);
        if (type && type->Cloze)
            continue;
        std::vector<std::string> row;
        for (std::size_t i = 0; i < width; ++i) {
            // Sound and picture are found but dropped, as a sample shows only text.
            std::string sound, picture;
            row.push_back(ReducedField(NoteField(note, int(i)), sound, picture));
        }
        out.push_back(row);
    }
    return out;
}

namespace {

// "a <b> c" stays text in a field, which Anki reads as HTML.
std::string EscapeHtml(const std::string &text)
{
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

std::string Sha1Hex(const std::string &text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha1)
        .toHex()
        .toStdString();
}

// The tables of a collection in the layout which the export marks as version 11. The INSERT
// statements below give values by position, so a column added or moved here has to be matched
// there.
const char *const Schema11 = R"(
CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null,
  scm integer not null, ver integer not null, dty integer not null, usn integer not null,
  ls integer not null, conf text not null, models text not null, decks text not null,
  dconf text not null, tags text not null);
CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null,
  mod integer not null, usn integer not null, tags text not null, flds text not null,
  sfld integer not null, csum integer not null, flags integer not null, data text not null);
CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null,
  ord integer not null, mod integer not null, usn integer not null, type integer not null,
  queue integer not null, due integer not null, ivl integer not null, factor integer not null,
  reps integer not null, lapses integer not null, left integer not null, odue integer not null,
  odid integer not null, flags integer not null, data text not null);
CREATE TABLE revlog (id integer primary key, cid integer not null, usn integer not null,
  ease integer not null, ivl integer not null, lastIvl integer not null, factor integer not null,
  time integer not null, type integer not null);
CREATE TABLE graves (usn integer not null, oid integer not null, type integer not null);
CREATE INDEX ix_notes_usn ON notes (usn);
CREATE INDEX ix_cards_usn ON cards (usn);
CREATE INDEX ix_revlog_usn ON revlog (usn);
CREATE INDEX ix_cards_nid ON cards (nid);
CREATE INDEX ix_cards_sched ON cards (did, queue, due);
CREATE INDEX ix_revlog_cid ON revlog (cid);
CREATE INDEX ix_notes_csum ON notes (csum);
)";

// The "conf" of 1 names the options set that CollectionJson stores under the key "1"; the two have
// to agree.
QJsonObject DeckJson(std::int64_t id, const std::string &name, std::int64_t modSecs)
{
    return QJsonObject { { "id", qint64(id) }, { "name", QString::fromStdString(name) },
        { "mod", qint64(modSecs) }, { "usn", 0 }, { "lrnToday", QJsonArray { 0, 0 } },
        { "revToday", QJsonArray { 0, 0 } }, { "newToday", QJsonArray { 0, 0 } },
        { "timeToday", QJsonArray { 0, 0 } }, { "collapsed", false }, { "browserCollapsed", false },
        { "desc", "" }, { "dyn", 0 }, { "conf", 1 }, { "extendNew", 0 }, { "extendRev", 0 } };
}

std::string JsonText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The collection's JSON columns: the note type, the decks, the deck options, the settings.
struct TCollectionJson {
    std::string Conf, Models, Decks, Dconf;
};

TCollectionJson CollectionJson(std::int64_t modelId, std::int64_t deckId,
    const std::string &deckName, std::int64_t modSecs, std::int64_t nextPos)
{
    TCollectionJson json;
    // `nextPos` is the place for the next new card, one past those that the export has numbered.
    json.Conf = JsonText(QJsonObject { { "nextPos", qint64(nextPos) }, { "estTimes", true },
        { "activeDecks", QJsonArray { qint64(deckId) } }, { "sortType", "noteFld" },
        { "timeLim", 0 }, { "sortBackwards", false }, { "addToCur", true },
        { "curDeck", qint64(deckId) }, { "newSpread", 0 }, { "dueCounts", true },
        { "curModel", QString::number(modelId) }, { "collapseTime", 1200 } });
    // A field's `ord` must match its place in the notes' flds: the term first, then the meaning.
    auto field = [](const char *name, int ord) {
        return QJsonObject { { "name", name }, { "ord", ord }, { "sticky", false },
            { "rtl", false }, { "font", "Arial" }, { "size", 20 }, { "media", QJsonArray() } };
    };
    // The meaning asked, with its picture and recording; the term typed, as in a dictation.
    const QJsonObject card { { "name", "Dictation" }, { "ord", 0 },
        { "qfmt", "{{Meaning}}\n\n{{type:Term}}" },
        { "afmt", "{{Meaning}}\n\n<hr id=answer>\n\n{{type:Term}}" }, { "did", QJsonValue() },
        { "bqfmt", "" }, { "bafmt", "" } };
    const QJsonObject model { { "id", qint64(modelId) }, { "name", "Vocabrix" }, { "type", 0 },
        { "mod", qint64(modSecs) }, { "usn", 0 }, { "sortf", 0 }, { "did", qint64(deckId) },
        { "tmpls", QJsonArray { card } },
        { "flds", QJsonArray { field("Term", 0), field("Meaning", 1) } },
        { "css",
            ".card {\n font-family: arial;\n font-size: 20px;\n text-align: center;\n color: "
            "black;\n background-color: white;\n}\n" },
        { "latexPre",
            "\\documentclass[12pt]{article}\n\\special{papersize=3in,5in}\n\\usepackage[utf8]{"
            "inputenc}\n\\usepackage{amssymb,amsmath}\n\\pagestyle{empty}\n\\setlength{\\parindent}"
            "{0in}\n\\begin{document}\n" },
        { "latexPost", "\\end{document}" }, { "latexsvg", false },
        { "req", QJsonArray { QJsonArray { 0, "any", QJsonArray { 0, 1 } } } },
        { "tags", QJsonArray() }, { "vers", QJsonArray() } };
    // Types, decks and options are keyed by their id as text, and the same id stands again inside
    // each object.
    json.Models = JsonText(QJsonObject { { QString::number(modelId), model } });
    // The deck with id 1 is Anki's own default, which a collection is expected to have, so it is
    // written beside the exported one.
    json.Decks = JsonText(QJsonObject { { "1", DeckJson(1, "Default", modSecs) },
        { QString::number(deckId), DeckJson(deckId, deckName, modSecs) } });
    const QJsonObject options { { "id", 1 }, { "name", "Default" }, { "mod", 0 }, { "usn", 0 },
        { "maxTaken", 60 }, { "autoplay", true }, { "timer", 0 }, { "replayq", true },
        { "dyn", false },
        { "new",
            QJsonObject { { "delays", QJsonArray { 1, 10 } }, { "ints", QJsonArray { 1, 4, 0 } },
                { "initialFactor", 2500 }, { "order", 1 }, { "perDay", 20 }, { "bury", false } } },
        { "rev",
            QJsonObject { { "perDay", 200 }, { "ease4", 1.3 }, { "ivlFct", 1 }, { "maxIvl", 36500 },
                { "bury", false }, { "hardFactor", 1.2 } } },
        { "lapse",
            QJsonObject { { "delays", QJsonArray { 10 } }, { "mult", 0 }, { "minInt", 1 },
                { "leechFails", 8 }, { "leechAction", 1 } } } };
    json.Dconf = JsonText(QJsonObject { { "1", options } });
    return json;
}

} // namespace

TExportResult ExportAnkiPackage(
    const TDictionary &dictionary, const std::string &path, const std::string &deckName)
{
    TTempFolder temp;
    const std::string dbPath = JoinPath(temp.Path(), "collection.anki2");
    const auto fail = [&path](const std::string &why) {
        throw TIOError("Cannot write \"" + path + "\": " + why);
    };
    const std::int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                                   .count();
    const std::int64_t nowSecs = nowMs / 1000;
    // Ids in Anki are customarily times in milliseconds. Notes and cards count up from the same
    // moment, which cannot clash with these two as each kind has its own table or list.
    const std::int64_t modelId = nowMs, deckId = nowMs + 1;

    TExportResult result;
    // Media of the package: the dictionary's file, by the name the fields give it.
    std::vector<std::pair<std::string, std::string>> media;
    std::map<std::string, bool> mediaNamed;
    {
        TDatabase db;
        if (sqlite3_open_v2(
                dbPath.c_str(), &db.Handle(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            != SQLITE_OK)
            fail(db.Get() ? sqlite3_errmsg(db.Get()) : "out of memory");
        char *error = nullptr;
        auto exec = [&](const char *sql) {
            if (sqlite3_exec(db.Get(), sql, nullptr, nullptr, &error) != SQLITE_OK) {
                const std::string why = error ? error : "SQLite failed";
                sqlite3_free(error);
                fail(why);
            }
        };
        // The file is a temporary one that is thrown away on failure, so journal and syncing would
        // only cost time. A single transaction around all inserts spares a commit for each row.
        exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN");
        exec(Schema11);
        TStatement note(
            db.Get(), "INSERT INTO notes VALUES (?1, ?2, ?3, ?4, 0, '', ?5, ?6, ?7, 0, '')", fail);
        TStatement card(db.Get(),
            "INSERT INTO cards VALUES (?1, ?2, ?3, 0, ?4, 0, 0, 0, ?5, 0, 0, 0, 0, 0, 0, 0, 0, '')",
            fail);
        // Gives the name for a field to refer to, or an empty text when the entry has no such file
        // or it cannot be read, so that no note points at media the package lacks. A file used by
        // several entries is packed once.
        auto mediaName = [&](const TShortString &stored) -> std::string {
            if (stored.Empty())
                return "";
            const std::string file = MediaFilePath(dictionary, stored);
            if (file.empty() || !IsPlainFileToRead(file))
                return "";
            std::string name = BaseNameOf(file);
            if (mediaNamed.emplace(name, true).second)
                media.emplace_back(file, name);
            return name;
        };
        dictionary.TermList.ForEachTerm([&](const TTermEntry &entry, std::int32_t) {
            // The dictionary's texts are in a code page while Anki's are UTF-8, so they are
            // converted before anything is hashed or escaped.
            const std::string term = FromCodePage(entry.Term.View());
            const std::string wav = mediaName(entry.WavFile);
            const std::string bmp = mediaName(entry.BmpFile);
            // The question side carries the picture and plays the recording.
            std::string meaning = EscapeHtml(FromCodePage(entry.Meaning.View()));
            if (!bmp.empty())
                meaning += "<br><img src=\"" + EscapeHtml(bmp) + "\">";
            if (!wav.empty())
                meaning += "[sound:" + wav + "]";
            // Distinct for each entry, as it grows with the count; the card takes the same number,
            // in its own table.
            const std::int64_t id = nowMs + result.Entries;
            const std::string hash = Sha1Hex(term);
            note.Reset();
            note.Bind(1, id);
            // The note's lasting identity, by which Anki recognises it on a later import. It
            // depends only on deck name and term, so exporting again gives the same value, where a
            // random one would bring in duplicates.
            note.Bind(2, Sha1Hex(deckName + "\x1f" + term).substr(0, 10));
            note.Bind(3, modelId);
            note.Bind(4, nowSecs);
            note.Bind(5, EscapeHtml(term) + "\x1f" + meaning);
            note.Bind(6, term);
            // Anki's checksum for finding duplicates: the first eight hex digits of the hash as a
            // number. For the term "hello" they are aaf4c61d, or 2868168221.
            note.Bind(7, std::int64_t(std::strtoll(hash.substr(0, 8).c_str(), nullptr, 16)));
            note.Step();
            card.Reset();
            card.Bind(1, id);
            card.Bind(2, id);
            card.Bind(3, deckId);
            card.Bind(4, nowSecs);
            // For a new card `due` is its place in the queue, so cards are introduced in the
            // dictionary's order, starting from 1.
            card.Bind(5, std::int64_t(result.Entries) + 1);
            card.Step();
            ++result.Entries;
        });
        TCollectionJson json
            = CollectionJson(modelId, deckId, deckName, nowSecs, result.Entries + 1);
        TStatement col(db.Get(),
            "INSERT INTO col VALUES (1, ?1, ?2, ?2, 11, 0, 0, 0, ?3, ?4, ?5, ?6, '{}')", fail);
        // The day the collection began: today at its start, in whole seconds.
        col.Bind(1, nowSecs - nowSecs % 86400);
        col.Bind(2, nowMs);
        col.Bind(3, json.Conf);
        col.Bind(4, json.Models);
        col.Bind(5, json.Decks);
        col.Bind(6, json.Dconf);
        col.Step();
        // The end of this scope then finalises the statements and closes the database, so the file
        // is complete before the archive reads it.
        exec("COMMIT");
    }

    // The archive is put together in the temporary folder, then copied into place as every
    // file the program keeps is.
    const std::string zipPath = JoinPath(temp.Path(), "package.apkg");
    int zipError = 0;
    zip_t *zip = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_EXCL, &zipError);
    if (!zip)
        fail("the archive cannot be made");
    // Frees the archive if anything below throws, without writing it.
    std::unique_ptr<zip_t, void (*)(zip_t *)> discard(zip, zip_discard);
    auto add = [&](const std::string &name, zip_source_t *source, bool compress) {
        if (!source)
            fail(zip_strerror(zip));
        // On success the archive owns the source; on failure it is still ours and has to be freed.
        const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail(zip_strerror(zip));
        }
        // Recordings and pictures gain little from deflating; the collection does.
        zip_set_file_compression(
            zip, zip_uint64_t(index), compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    };
    // Only names the file: libzip reads it in zip_close, so the temporary folder has to outlive
    // that call.
    add("collection.anki2", zip_source_file(zip, dbPath.c_str(), 0, -1), true);
    QJsonObject map;
    // The map gives each media file its position as entry name, and the loop that adds them below
    // uses the same positions; "0" is media[0] in both.
    for (std::size_t i = 0; i < media.size(); ++i)
        map.insert(QString::number(qulonglong(i)), QString::fromStdString(media[i].second));
    // libzip keeps a pointer to this buffer and copies nothing, so the string must stay unchanged
    // until zip_close.
    const std::string mapText = JsonText(map);
    add("media", zip_source_buffer(zip, mapText.data(), mapText.size(), 0), true);
    for (std::size_t i = 0; i < media.size(); ++i)
        add(std::to_string(i), zip_source_file(zip, media[i].first.c_str(), 0, -1), false);
    // This is where the archive is really written, so a media file that can no longer be read
    // shows up here. A failed close leaves the archive open, and `discard` frees it.
    if (zip_close(zip) != 0)
        fail(zip_strerror(zip));
    // Closed: the archive is freed.
    (void)discard.release();

    // The function fills the new file and returns 0 or an errno value. EIO stands in when no errno
    // was set, as 0 would pass for success.
    if (int error = ReplaceFile(path, [&zipPath](int fd) {
            const int from = OpenPlainFileToRead(zipPath);
            if (from < 0)
                return errno ? errno : EIO;
            std::string buffer(ChunkBytes, '\0');
            int status = 0;
            for (;;) {
                const ssize_t got = ::read(from, buffer.data(), buffer.size());
                // A read broken off by a signal is simply tried again; 0 bytes is the end of the
                // file, and less than a full buffer is normal.
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0) {
                    status = got < 0 ? errno : 0;
                    break;
                }
                if ((status = WriteAllBytes(fd, buffer.data(), std::size_t(got))) != 0)
                    break;
            }
            ::close(from);
            return status;
        }))
        fail(std::strerror(error));
    // Media are counted as files, not as uses: a recording shared by two entries counts once. The
    // folder reported is the package itself, and only when it holds media.
    result.MediaCopied = std::int32_t(media.size());
    if (result.MediaCopied)
        result.MediaFolder = path;
    return result;
}
