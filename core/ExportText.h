#pragma once
#include "core/TermList.h"
#include <cstdint>
#include <functional>
#include <string>

// Writing the open dictionary out as a word list that other programs read.

struct TExportResult {
    std::int32_t Entries = 0;
    std::int32_t MediaCopied = 0;
    // Where the media went (full path); empty when there was none to copy.
    std::string MediaFolder;
    // What the user reads afterwards.
    std::string Text(const std::string &path) const;
};

// The folder beside an exported list that takes its media: "words.csv" -> "words_media".
std::string ExportMediaFolder(const std::string &path);

// Walks the open dictionary in list order with each entry's texts in UTF-8 and its media as
// references relative to the exported file ("words_media/1.wav"), copying the media files
// into the folder beside it. Used by every export format.
void ForEachExported(const std::string &path, TExportResult &result,
    const std::function<void(const std::string &term, const std::string &meaning,
        const std::string &recording, const std::string &picture)> &visit);

// Where an export writes its text: `Text` gathers it and `Spill` writes out what has gathered
// once it fills a block, so a large list never lies in memory whole.
class TListOutput {
public:
    explicit TListOutput(int fd);
    std::string Text;
    void Spill();
    // Writes out the rest; 0 or the errno of the first write that failed.
    int Finish();

private:
    int fd_;
    int error_ = 0;
};

// Puts the list that `make` writes in place at `path`, as every file the program keeps: a full
// disk or a failed rename leaves an older list whole. Throws TIOError when the file cannot be
// written; what `make` throws comes through.
void WriteExportedList(const std::string &path, const std::function<void(TListOutput &)> &make);

// CSV (UTF-8, RFC 4180, CRLF, the header "term,meaning,recording,picture") or, with a tab as
// the delimiter, TSV. Throws TIOError when the file cannot be written.
TExportResult ExportDelimited(const std::string &path, char delimiter);
// One field, quoted when it has to be.
std::string DelimitedField(const std::string &text, char delimiter);
