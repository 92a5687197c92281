#pragma once
#include "core/TermList.h"
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
    const std::function<void(std::string_view term, std::string_view meaning,
        std::string_view recording, std::string_view picture)> &visit);

// Text gathered piece by piece in one buffer. With a `spill`, what has gathered is handed to it
// whenever the next piece would not fit in the block, so a large list never lies in memory
// whole; without, the buffer grows and holds all.
class TTextBuffer {
public:
    explicit TTextBuffer(std::function<void(std::string_view)> spill = {});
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

    std::function<void(std::string_view)> spill_;
    std::vector<char> room_;
    std::size_t used_ = 0;
};

// Puts the list that `make` writes in place at `path`, as every file the program keeps: a full
// disk or a failed rename leaves an older list whole. Throws TIOError when the file cannot be
// written; what `make` throws comes through.
void WriteExportedList(const std::string &path, const std::function<void(TTextBuffer &)> &make);

// CSV (UTF-8, RFC 4180, CRLF, the header "term,meaning,recording,picture") or, with a tab as
// the delimiter, TSV. Throws TIOError when the file cannot be written.
TExportResult ExportDelimited(const std::string &path, char delimiter);
// One field, quoted when it has to be.
std::string DelimitedField(const std::string &text, char delimiter);
