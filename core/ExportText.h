#pragma once
#include "core/TermList.h"
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Writing the open dictionary out as a word list that other programs read.

// The media of an export, copied into a folder of their own beside the list until the list is
// put in place; it goes with the last copy of the pointer unless it took the media folder's name.
class TDictionary;
struct TStagedMedia;

struct TExportResult {
    std::int32_t Entries = 0;
    std::int32_t MediaCopied = 0;
    // Named by entries but not in the dictionary's folder: the list goes without them, and the
    // export is reported as failed (the first one named for the message).
    std::int32_t MediaMissing = 0;
    std::string FirstMissing;
    // Where the media went (full path); empty when there was none to copy.
    std::string MediaFolder;
    std::shared_ptr<TStagedMedia> Staged;
    // What the user reads afterwards.
    std::string Text(const std::string &path) const;
};

// The folder beside an exported list that takes its media: "words.csv" -> "words_media".
std::string ExportMediaFolder(const std::string &path);

// Walks a dictionary in list order with each entry's texts in UTF-8 and its media as
// references relative to the exported file ("words_media/1.wav"), copying the media files into
// a new folder beside the media folder; nothing of an earlier export is touched yet. A medium
// that is there but cannot be copied (unreadable, a full disk) fails the export with TIOError,
// and the copies go; one that an entry names but the folder lacks is counted in MediaMissing.
// Used by every export format, inside WriteExportedList.
void ForEachExported(const TDictionary &dictionary, const std::string &path, TExportResult &result,
    const std::function<void(std::string_view term, std::string_view meaning,
        std::string_view recording, std::string_view picture)> &visit);

// The same walk with each entry as the list holds it, its texts in the dictionary's encoding,
// for a format that converts them as it writes them (TFromCodePage).
void ForEachExportedEntry(const TDictionary &dictionary, const std::string &path,
    TExportResult &result,
    const std::function<void(
        const TTermEntry &entry, std::string_view recording, std::string_view picture)> &visit);

// Text gathered piece by piece in one buffer. With a `spill`, what has gathered is handed to it
// whenever the next piece would not fit in the block, so a large list never lies in memory
// whole: the buffer's room and how much of it is used. It may keep the room and give another
// back in its place. Without, the buffer grows and holds all.
class TTextBuffer {
public:
    using TSpill = std::function<void(std::vector<char> &room, std::size_t used)>;
    explicit TTextBuffer(TSpill spill = {});
    TTextBuffer(const TTextBuffer &) = delete;
    TTextBuffer &operator=(const TTextBuffer &) = delete;

    // Room for `size` more bytes; write into it, then say where the writing ended.
    char *Room(std::size_t size)
    {
        if (size > room_.size() - used_)
            MakeRoom(size);
        return room_.data() + used_;
    }
    void Used(const char *end) { used_ = static_cast<std::size_t>(end - room_.data()); }
    void Append(std::string_view text)
    {
        // An empty view may have no data at all, which memcpy must not be given.
        if (text.empty())
            return;
        char *at = Room(text.size());
        std::memcpy(at, text.data(), text.size());
        used_ += text.size();
    }
    void Append(char c)
    {
        *Room(1) = c;
        ++used_;
    }
    // What has gathered and was not handed on yet.
    std::string_view Text() const { return std::string_view(room_.data(), used_); }
    // Hands on what has gathered.
    void Spill();

private:
    void MakeRoom(std::size_t size);

    TSpill spill_;
    std::vector<char> room_;
    std::size_t used_ = 0;
};

// Puts the list that `make` writes in place at `path`, as every file the program keeps: a full
// disk or a failed rename leaves an older list whole. The media that `make`'s ForEachExported
// gathered into `result` take the media folder's place once the list is written, before it is
// renamed into place, and go back should that fail; the old media go only then. Throws TIOError
// when the file cannot be written; what `make` throws comes through.
void WriteExportedList(
    const std::string &path, TExportResult &result, const std::function<void(TTextBuffer &)> &make);

// CSV (UTF-8, RFC 4180, CRLF, the header "term,meaning,recording,picture") or, with a tab as
// the delimiter, TSV. Throws TIOError when the file cannot be written.
TExportResult ExportDelimited(
    const TDictionary &dictionary, const std::string &path, char delimiter);
// One field, quoted when it has to be.
std::string DelimitedField(const std::string &text, char delimiter);
