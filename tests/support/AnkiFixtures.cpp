/*
 * Turns a description of notes, decks, note types and media into flashcard package files for
 * tests, and reads zip entries back for checking. A collection is built as a real SQLite database
 * in a temporary file, read into memory and deleted; its bytes then become one entry of a zip
 * whose layout follows the package's generation. Small helpers write the SQL, JSON and protobuf
 * pieces by hand. Failures while building throw std::runtime_error, whereas the functions that
 * read a zip return empty results.
 */
#include "tests/support/AnkiFixtures.h"
#include "core/Paths.h"
#include "tests/support/TestFiles.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <zip.h>
#include <zstd.h>

// Front text of the only note in the extra collection.anki2 that PackageEntries adds from
// generation 2 on.
const char *const UpdateAnkiNote = "Please update to the latest Anki version, then import the "
                                   ".colpkg/.apkg file again.";

namespace {

// Reads the connection's latest error, so it has to run straight after the call it judges, before
// another call on db replaces the message.
void Check(bool ok, sqlite3 *db)
{
    if (!ok)
        throw std::runtime_error(std::string("fixture: ") + sqlite3_errmsg(db));
}

// Runs all the statements in sql, separated by semicolons, and stops with a throw at the first
// that fails.
void Exec(sqlite3 *db, const std::string &sql)
{
    Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, db);
}

// Collation callback: SQLite passes lengths because the texts need not end in NUL. Only A to Z are
// folded, so "Basic" and "basic" compare equal and a unique index on a unicase column refuses the
// second, while accented capitals stay distinct from their small letters.
int Unicase(void *, int aSize, const void *a, int bSize, const void *b)
{
    std::string x(static_cast<const char *>(a), std::size_t(aSize));
    std::string y(static_cast<const char *>(b), std::size_t(bSize));
    for (std::string *s : { &x, &y })
        for (char &c : *s)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
    return x.compare(y);
}

// Makes an SQL string literal by doubling each quote: it's becomes 'it''s'. Needed wherever a name
// is spliced into a statement rather than bound.
std::string Sql(const std::string &text)
{
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

// Escapes only quotes and backslashes. Control characters are copied as they are, so the names
// passed in must have none for the result to be valid JSON.
std::string JsonString(const std::string &text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Protobuf varint: seven bits a byte, lowest first, with the high bit set while more follow. 300
// gives 0xAC 0x02: the low seven bits are 0x2C, marked with 0x80, and 2 remains. The do-while
// makes zero come out as one zero byte instead of nothing.
std::string Varint(std::uint64_t v)
{
    std::string out;
    do {
        unsigned char byte = v & 0x7F;
        v >>= 7;
        if (v)
            byte |= 0x80;
        out += char(byte);
    } while (v);
    return out;
}

// Length-delimited field: the key is the field number shifted by three, plus wire type 2, so field
// 3 has the key 0x1A. The length counts bytes, and a nested message is written by passing its
// finished bytes here.
std::string ProtoBytes(int field, const std::string &bytes)
{
    return Varint(std::uint64_t(field) << 3 | 2) + Varint(bytes.size()) + bytes;
}

// Wire type 0 leaves the low three bits of the key clear: field 1 with value 3 is 0x08 0x03.
std::string ProtoVarint(int field, std::uint64_t value)
{
    return Varint(std::uint64_t(field) << 3) + Varint(value);
}

// Puts 0x1F between fields, never at the end, so an empty last field still shows: "a" and "" give
// "a" followed by 0x1F.
std::string Joined(const std::vector<std::string> &fields)
{
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i)
        out += (i ? "\x1f" : "") + fields[i];
    return out;
}

} // namespace

// Schema 18 and above puts note types and decks in tables of their own; below that they are JSON
// in the col row. The folder must exist and be writable, and since the file name is fixed, two
// calls must not run in the same folder at once.
std::string CollectionBytes(const TFixturePackage &package, int schema, const std::string &folder)
{
    const std::string path = folder + "/fixture-collection";
    // A file left by an interrupted run would already have the tables, and CREATE TABLE would
    // fail.
    std::remove(path.c_str());
    sqlite3 *db = nullptr;
    Check(sqlite3_open(path.c_str(), &db) == SQLITE_OK, db);
    // Has to be registered before the tables and indexes below that use the unicase collation.
    sqlite3_create_collation(db, "unicase", SQLITE_UTF8, nullptr, Unicase);
    // One transaction: the benches make collections of many thousand notes.
    Exec(db, "PRAGMA synchronous = OFF; BEGIN");
    Exec(db,
        "CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null, "
        "scm integer not null, ver integer not null, dty integer not null, usn integer not null, "
        "ls integer not null, conf text not null, models text not null, decks text not null, "
        "dconf text not null, tags text not null);"
        "CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null, "
        "mod integer not null, usn integer not null, tags text not null, flds text not null, "
        "sfld integer not null, csum integer not null, flags integer not null, data text not "
        "null);"
        "CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null, "
        "ord integer not null, mod integer not null, usn integer not null, type integer not null, "
        "queue integer not null, due integer not null, ivl integer not null, factor integer not "
        "null, reps integer not null, lapses integer not null, left integer not null, odue "
        "integer not null, odid integer not null, flags integer not null, data text not null);"
        "CREATE INDEX ix_cards_nid ON cards (nid);"
        "CREATE TABLE revlog (id integer primary key, cid integer not null, usn integer not null, "
        "ease integer not null, ivl integer not null, lastIvl integer not null, factor integer "
        "not null, time integer not null, type integer not null);");
    // Both begin as an open JSON object, so a size above 1 later means that an entry is already
    // there and a comma is due.
    std::string models = "{", decks = "{";
    if (schema >= 18) {
        Exec(db,
            "CREATE TABLE notetypes (id integer not null primary key, name text not null COLLATE "
            "unicase, mtime_secs integer not null, usn integer not null, config blob not null);"
            "CREATE UNIQUE INDEX idx_notetypes_name ON notetypes (name);"
            "CREATE TABLE fields (ntid integer not null, ord integer not null, name text not null "
            "COLLATE unicase, config blob not null, PRIMARY KEY (ntid, ord)) without rowid;"
            "CREATE UNIQUE INDEX idx_fields_name_ntid ON fields (name, ntid);"
            "CREATE TABLE decks (id integer primary key not null, name text not null COLLATE "
            "unicase, mtime_secs integer not null, usn integer not null, common blob not null, "
            "kind blob not null);"
            "CREATE UNIQUE INDEX idx_decks_name ON decks (name);");
        for (const TFixtureNoteType &type : package.NoteTypes) {
            // Notetype.Config: kind = 1 (1 is cloze), css = 3.
            const std::string config
                = (type.Cloze ? ProtoVarint(1, 1) : std::string()) + ProtoBytes(3, ".card {}");
            sqlite3_stmt *st = nullptr;
            // Parameters are bound here because config is binary and could not be spliced into the
            // statement as text.
            Check(sqlite3_prepare_v2(
                      db, "INSERT INTO notetypes VALUES (?, ?, 0, 0, ?)", -1, &st, nullptr)
                    == SQLITE_OK,
                db);
            sqlite3_bind_int64(st, 1, type.Id);
            // SQLITE_TRANSIENT makes SQLite take its own copy of the value.
            sqlite3_bind_text(st, 2, type.Name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_blob(st, 3, config.data(), int(config.size()), SQLITE_TRANSIENT);
            Check(sqlite3_step(st) == SQLITE_DONE, db);
            sqlite3_finalize(st);
            for (std::size_t i = 0; i < type.Fields.size(); ++i)
                Exec(db,
                    "INSERT INTO fields VALUES (" + std::to_string(type.Id) + ", "
                        + std::to_string(i) + ", " + Sql(type.Fields[i]) + ", x'')");
        }
        for (const TFixtureDeck &deck : package.Decks) {
            std::string name = deck.Name;
            // The decks table separates the levels of a deck name with 0x1F, so "Languages::Greek"
            // is stored with that byte in place of the colons. Each replacement shortens the name
            // by one, so the loop ends.
            for (std::size_t at; (at = name.find("::")) != std::string::npos;)
                name.replace(at, 2, "\x1f");
            Exec(db,
                "INSERT INTO decks VALUES (" + std::to_string(deck.Id) + ", " + Sql(name)
                    + ", 0, 0, x'', x'')");
        }
    } else {
        for (const TFixtureNoteType &type : package.NoteTypes) {
            std::string fields;
            for (std::size_t i = 0; i < type.Fields.size(); ++i)
                fields += std::string(i ? "," : "") + "{\"name\":" + JsonString(type.Fields[i])
                    + ",\"ord\":" + std::to_string(i) + ",\"sticky\":false}";
            // Keyed by the id as a string, which is repeated inside the object: "5":{"id":5,...}.
            // Type 1 marks a cloze note type, as kind does in the schema 18 config.
            models += std::string(models.size() > 1 ? "," : "") + "\"" + std::to_string(type.Id)
                + "\":{\"id\":" + std::to_string(type.Id) + ",\"name\":" + JsonString(type.Name)
                + ",\"type\":" + (type.Cloze ? "1" : "0") + ",\"flds\":[" + fields + "]}";
        }
        // The JSON form keeps "::" in deck names, unlike the decks table.
        for (const TFixtureDeck &deck : package.Decks)
            decks += std::string(decks.size() > 1 ? "," : "") + "\"" + std::to_string(deck.Id)
                + "\":{\"id\":" + std::to_string(deck.Id) + ",\"name\":" + JsonString(deck.Name)
                + "}";
    }
    models += "}";
    decks += "}";
    // From schema 18 on, the models and decks columns stay blank, since the tables filled above
    // carry that data.
    Exec(db,
        "INSERT INTO col VALUES (1, " + std::to_string(package.Created) + ", 0, 0, "
            + std::to_string(schema) + ", 0, 0, 0, '{}', " + Sql(schema >= 18 ? "" : models) + ", "
            + Sql(schema >= 18 ? "" : decks) + ", '{}', '{}')");
    // Notes are numbered from 1001 in package order, whatever their content; the guid follows, as
    // in "g1001".
    std::int64_t id = 1000;
    for (const TFixtureNote &note : package.Notes) {
        ++id;
        sqlite3_stmt *st = nullptr;
        Check(sqlite3_prepare_v2(db,
                  "INSERT INTO notes VALUES (?1, ?2, ?3, 0, 0, '', ?4, '', 0, 0, '')", -1, &st,
                  nullptr)
                == SQLITE_OK,
            db);
        const std::string flds = Joined(note.Fields), guid = "g" + std::to_string(id);
        sqlite3_bind_int64(st, 1, id);
        sqlite3_bind_text(st, 2, guid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 3, note.NoteType);
        // The length is passed explicitly, so the whole joined string is stored even if a field
        // contains a NUL.
        sqlite3_bind_text(st, 4, flds.data(), int(flds.size()), SQLITE_TRANSIENT);
        Check(sqlite3_step(st) == SQLITE_DONE, db);
        sqlite3_finalize(st);
        // Cards run parallel to Notes: id 1001 takes the cards at index 0. A note beyond the end
        // of Cards, or with an empty list there, gets one default card.
        const std::size_t index = std::size_t(id - 1001);
        const std::vector<TFixtureCard> cards
            = index < package.Cards.size() && !package.Cards[index].empty()
            ? package.Cards[index]
            : std::vector<TFixtureCard>(1);
        for (std::size_t c = 0; c < cards.size(); ++c) {
            const TFixtureCard &card = cards[c];
            // Card ids are the note id times ten plus the position: note 1001 has 10010, 10011 and
            // so on. A note can have ten cards at most; an eleventh would get 10020, the first id
            // of note 1002, and the primary key would refuse the clash.
            const std::string cardId = std::to_string(id * 10 + std::int64_t(c));
            Exec(db,
                "INSERT INTO cards VALUES (" + cardId + ", " + std::to_string(id) + ", "
                    + std::to_string(note.Deck) + ", " + std::to_string(card.Ord) + ", 0, 0, "
                    + std::to_string(card.Type) + ", 0, " + std::to_string(card.Due) + ", "
                    + std::to_string(card.Interval) + ", " + std::to_string(card.Factor)
                    + ", 0, 0, 0, 0, 0, 0, '')");
            // The review's Ms is the primary key of revlog, so it must be unique across the whole
            // package, not just within one card.
            for (const TFixtureReview &review : card.Reviews)
                Exec(db,
                    "INSERT INTO revlog VALUES (" + std::to_string(review.Ms) + ", " + cardId
                        + ", 0, " + std::to_string(review.Ease) + ", 0, 0, 0, 0, "
                        + std::to_string(review.Type) + ")");
        }
    }
    // Commit and close come before the read, so that the file holds the complete database.
    Exec(db, "COMMIT");
    sqlite3_close(db);
    std::string bytes = ReadFile(path);
    std::remove(path.c_str());
    return bytes;
}

std::string ZstdBytes(const std::string &bytes)
{
    // The bound is the worst case for one pass, so the output always fits; the string is cut to
    // the real size afterwards.
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    const std::size_t n = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3);
    if (ZSTD_isError(n))
        throw std::runtime_error("fixture: zstd failed");
    out.resize(n);
    return out;
}

// Makes a frame that unpacks to size zero bytes without holding that many in memory: the same 1
// MiB block is fed in again and again. A size of 2.5 MiB takes two full blocks and one of half a
// MiB. For size 0 the loop doesn't run and the result is empty, not an empty frame.
std::string ZstdZeros(std::size_t size)
{
    std::unique_ptr<ZSTD_CCtx, std::size_t (*)(ZSTD_CCtx *)> cctx(ZSTD_createCCtx(), ZSTD_freeCCtx);
    // Announces the total so that the frame header can carry it; the bytes fed in must then add up
    // to exactly this size.
    ZSTD_CCtx_setPledgedSrcSize(cctx.get(), size);
    const std::string zeros(std::size_t(1) << 20, '\0');
    std::string out, buffer(ZSTD_CStreamOutSize(), '\0');
    for (std::size_t done = 0; done < size;) {
        const std::size_t n = std::min(zeros.size(), size - done);
        done += n;
        ZSTD_inBuffer in { zeros.data(), n, 0 };
        // Only the last block asks for the end of the frame; ending earlier would close it before
        // all the data is in.
        const ZSTD_EndDirective mode = done == size ? ZSTD_e_end : ZSTD_e_continue;
        for (bool finished = false; !finished;) {
            ZSTD_outBuffer to { buffer.data(), buffer.size(), 0 };
            const std::size_t left = ZSTD_compressStream2(cctx.get(), &to, &in, mode);
            if (ZSTD_isError(left))
                throw std::runtime_error("fixture: zstd failed");
            out.append(buffer.data(), to.pos);
            // One block may need several rounds because the output buffer is limited. While
            // continuing, it is enough that the input is used up; at the end, zstd must also
            // report that nothing is left to flush.
            finished = mode == ZSTD_e_end ? left == 0 : in.pos == in.size;
        }
    }
    return out;
}

std::vector<TZipEntry> PackageEntries(const TFixturePackage &package, const std::string &folder)
{
    std::vector<TZipEntry> entries;
    TFixturePackage standIn;
    if (package.Generation >= 2) {
        // Note type and deck both have id 1, which the single note refers to; its two values match
        // the fields Front and Back.
        standIn.NoteTypes = { { 1, "Basic", { "Front", "Back" }, false } };
        standIn.Decks = { { 1, "Default" } };
        standIn.Notes = { { 1, 1, { UpdateAnkiNote, "" } } };
    }
    switch (package.Generation) {
    case 1:
        entries.push_back({ "collection.anki2", CollectionBytes(package, 11, folder) });
        break;
    case 2:
        entries.push_back({ "collection.anki2", CollectionBytes(standIn, 11, folder) });
        entries.push_back({ "collection.anki21", CollectionBytes(package, 11, folder) });
        break;
    default:
        entries.push_back({ "collection.anki2", CollectionBytes(standIn, 11, folder) });
        // The false turns deflate off for this entry, as its bytes are already compressed by zstd.
        entries.push_back(
            { "collection.anki21b", ZstdBytes(CollectionBytes(package, 18, folder)), false });
        // PackageMetadata { version = 3 }
        entries.push_back({ "meta", ProtoVarint(1, 3), false });
        break;
    }
    if (package.Generation >= 3) {
        std::string list;
        // Each file is a nested message in repeated field 1, in the same order as the numbered
        // entries below. Field 2 is the size before compression.
        for (const auto &[name, bytes] : package.Media)
            list += ProtoBytes(
                1, ProtoBytes(1, name) + ProtoVarint(2, bytes.size()) + ProtoBytes(3, "sha1"));
        entries.push_back({ "media", ZstdBytes(list), false });
        for (std::size_t i = 0; i < package.Media.size(); ++i)
            entries.push_back({ std::to_string(i), ZstdBytes(package.Media[i].second), false });
    } else {
        // Maps entry names to file names: with the sample media it reads
        // {"0":"cat.wav","1":"cat.png"}.
        std::string map = "{";
        for (std::size_t i = 0; i < package.Media.size(); ++i)
            map += std::string(i ? "," : "") + "\"" + std::to_string(i)
                + "\":" + JsonString(package.Media[i].first);
        entries.push_back({ "media", map + "}" });
        for (std::size_t i = 0; i < package.Media.size(); ++i)
            entries.push_back({ std::to_string(i), package.Media[i].second });
    }
    return entries;
}

// Entries go in the order given. The archive is written only in zip_close, so failures such as a
// full disk show up there.
void WriteZip(const std::string &path, const std::vector<TZipEntry> &entries)
{
    std::remove(path.c_str());
    int error = 0;
    zip_t *zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        throw std::runtime_error("fixture: cannot make " + path);
    for (const TZipEntry &entry : entries) {
        // The final 0 means libzip neither copies nor frees the bytes, so entries must stay alive
        // and unchanged until zip_close has read them.
        zip_source_t *source = zip_source_buffer(zip, entry.Bytes.data(), entry.Bytes.size(), 0);
        // Without an overwrite flag, a second entry with the same name is refused and ends in the
        // throw below.
        const zip_int64_t index = zip_file_add(zip, entry.Name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error("fixture: " + std::string(zip_strerror(zip)));
        zip_set_file_compression(
            zip, zip_uint64_t(index), entry.Deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    if (zip_close(zip) != 0)
        throw std::runtime_error("fixture: " + std::string(zip_strerror(zip)));
}

// The temporary collection file is made in the same folder as the package.
void WritePackage(const std::string &path, const TFixturePackage &package)
{
    WriteZip(path, PackageEntries(package, FolderOfPath(path)));
}

// Returns "" when the archive can't be opened or the entry is absent, which a caller can't tell
// from an empty entry. Deflate is undone here, but an entry compressed with zstd comes back still
// compressed.
std::string ZipEntryBytes(const std::string &path, const std::string &name)
{
    int error = 0;
    zip_t *zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!zip)
        return "";
    std::string out;
    if (zip_file_t *file = zip_fopen(zip, name.c_str(), 0)) {
        char buffer[65536];
        // zip_fread gives 0 at the end and a negative value on error; both stop the loop, keeping
        // what was read so far.
        for (zip_int64_t got; (got = zip_fread(file, buffer, sizeof buffer)) > 0;)
            out.append(buffer, std::size_t(got));
        zip_fclose(file);
    }
    // Closes the archive without writing anything back, which suits a read-only use.
    zip_discard(zip);
    return out;
}

// Names come in archive order, so for a package they follow PackageEntries. An archive that can't
// be opened gives an empty list.
std::vector<std::string> ZipEntryNames(const std::string &path)
{
    int error = 0;
    zip_t *zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    std::vector<std::string> out;
    if (!zip)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
        out.emplace_back(zip_get_name(zip, zip_uint64_t(i), 0));
    zip_discard(zip);
    return out;
}

// The same content for each generation, so results can be compared across formats. Cards is not
// set, so each note gets a default card.
TFixturePackage SamplePackage(
    int generation, const std::string &wavBytes, const std::string &pngBytes)
{
    TFixturePackage p;
    p.Generation = generation;
    p.NoteTypes = { { 1700000000001, "Basic", { "Front", "Back" }, false },
        { 1700000000002, "Cloze", { "Text", "Back Extra" }, true } };
    p.Decks = { { 1, "Default" }, { 1700000000100, "Languages::Greek" } };
    // Each note names its note type and deck by the ids above and has two values for the two
    // fields. They cover entities and markup, sounds and images, a nested deck, several scripts, a
    // sound with no matching media (gone.mp3), a front that is only a sound, and a cloze with an
    // empty second field.
    p.Notes = {
        { 1700000000001, 1, { "caf\xC3\xA9", "coffee &amp; <b>cake</b>" } },
        { 1700000000001, 1, { "\xD0\xBA\xD0\xBE\xD1\x82[sound:cat.wav]", "cat<br>animal" } },
        { 1700000000001, 1700000000100, { "\xCE\xB3\xCE\xAC\xCF\x84\xCE\xB1", "<div>cat</div>" } },
        { 1700000000001, 1, { "\xE7\x8C\xAB", "<img src=\"cat.png\"> cat (Japanese)" } },
        { 1700000000001, 1, { "ghost", "not there [sound:gone.mp3]" } },
        { 1700000000001, 1, { "[sound:cat.wav]", "only a sound" } },
        { 1700000000002, 1, { "{{c1::Paris}} is in France", "" } },
    };
    // The order sets the entry names: cat.wav is stored as "0" and cat.png as "1".
    p.Media = { { "cat.wav", wavBytes }, { "cat.png", pngBytes } };
    return p;
}
