#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

class TDictionary;
class TTermList;

enum class TMediaKind { Recording, Picture };

// New media numbers of the open dictionary. A number is free only when nothing in the folder
// has its name in any case ("3.WAV" takes 3) and no entry names it (an entry whose file is
// missing keeps its number, so that it never plays another entry's sound). The folder is
// listed and the entries walked once, at the first number asked for; from then on the numbers
// are counted, and each new file is created with O_CREAT|O_EXCL, so that a name taken
// meanwhile only moves on to the next number. The owner keeps it for as long as the numbers it
// knows stay true: a batch (an import, Speak missing recordings) or while a dictionary is open.
//
// Journaled, it also notes every name in "vocabrix-media.journal" in the folder before the
// file is made: should the process die before the entries that name them are saved, the next load
// or import of the dictionary removes the files no entry names (see SweepMediaJournals).
class TMediaNumbers final {
public:
    // Numbers in the folder of `dictionary`, which outlives them.
    explicit TMediaNumbers(const TDictionary &dictionary, bool journaled = false);
    ~TMediaNumbers();
    TMediaNumbers(const TMediaNumbers &) = delete;
    TMediaNumbers &operator=(const TMediaNumbers &) = delete;

    // The number a new file would get now (NextFreeWavNumber, NextFreeBmpNumber). Throws
    // TIOError when the folder cannot be listed.
    std::int32_t Next(TMediaKind kind);
    // Makes the new file through `create` (given the full path; 0 when it made the file, EEXIST
    // when the name was taken, anything else when it could not) at the smallest free number and
    // gives its bare name ("3.wav"); "" when `create` failed.
    using TCreate = std::function<int(const std::string &path)>;
    std::string Create(TMediaKind kind, const TCreate &create);
    // An empty new file, for a writer that replaces it whole (speech, a recording).
    std::string Reserve(TMediaKind kind);
    // The file of `name`, made here, is gone again: its number is free once more.
    void Release(const std::string &name);
    // The files made here are named by saved entries: the journal goes, the files stay.
    void Settle();
    // Deletes every file made here since the last Settle, and the journal.
    void Abandon();
    // Names (bare) of the files made here since the last Settle, in order.
    const std::vector<std::string> &Made() const { return made_; }

private:
    void Learn();
    void Note(const std::string &name);
    void DropJournal();

    const TDictionary &dictionary_;
    std::string folder_;
    bool known_ = false;
    bool journaled_;
    int journalFd_ = -1;
    std::string journalPath_;
    std::set<std::int32_t> taken_[2];
    std::int32_t lowest_[2] = { 1, 1 };
    std::vector<std::string> made_;
};

// The number of a media name ("3.wav", "3.WAV" -> 3 for a recording), 0 when it is none.
std::int32_t MediaNumberOf(const std::string &name, TMediaKind kind);

// Removes what a batch that died before settling left in `folder`: each file its journal lists
// that no entry of `list` names, then the journal. The list must hold the folder's dictionary.
// A journal a running batch holds is left alone. Without a journal, one look.
void SweepMediaJournals(const TTermList &list, const std::string &folder);
