#pragma once
#include "core/TermList.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Writing the open dictionary out as a word list that other programs read.

// The media of an export, copied into a folder of their own beside the list until the list is
// put in place; it goes with the last copy of the pointer unless it took the media folder's name.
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

// Walks the open dictionary in list order with each entry's texts in UTF-8 and its media as
// references relative to the exported file ("words_media/1.wav"), copying the media files into
// a new folder beside the media folder; nothing of an earlier export is touched yet. A medium
// that is there but cannot be copied (unreadable, a full disk) fails the export with TIOError,
// and the copies go; one that an entry names but the folder lacks is counted in MediaMissing. Used
// by every export format, then PutExportInPlace.
void ForEachExported(const std::string &path, TExportResult &result,
    const std::function<void(const std::string &term, const std::string &meaning,
        const std::string &recording, const std::string &picture)> &visit);
// Swaps the new media folder in for the old one, then replaces the list through ReplaceFile
// with what `writeList` writes; should that fail, the old media folder is put back. The old
// media go only once both are in place. Throws TIOError.
void PutExportInPlace(
    const std::string &path, TExportResult &result, const std::function<int(int fd)> &writeList);

// CSV (UTF-8, RFC 4180, CRLF, the header "term,meaning,recording,picture") or, with a tab as
// the delimiter, TSV. Throws TIOError when the file cannot be written.
TExportResult ExportDelimited(const std::string &path, char delimiter);
// One field, quoted when it has to be.
std::string DelimitedField(const std::string &text, char delimiter);
