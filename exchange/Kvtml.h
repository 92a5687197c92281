#pragma once
#include "core/ExportText.h"
#include "core/ImportPlan.h"
#include <QFile>
#include <QIODevice>
#include <QXmlStreamReader>
#include <memory>
#include <string>
#include <vector>

// kvtml, the XML word lists of KWordQuiz and Parley (version 2) and of KVocTrain (version 1,
// <e><o>…</o><t>…</t></e>): an entry holds one translation per language; any two of the
// languages are the term and the meaning, the first two unless chosen otherwise.

// One language of a list: its id, name and locale as the file gives them (kvtml 1 has the
// locale alone, in the first entry's "l" attributes).
class TDictionary;

struct TKvtmlLanguage {
    std::string Id;
    std::string Name;
    std::string Locale;
    // How a list shows it: its name, else its locale, else its id.
    std::string Caption() const;
};

// NOLINTNEXTLINE(bugprone-reserved-identifier): it names the copy loop the compiler writes
struct TKvtmlRow {
    int Line = 0;
    // Text, sound and image of each language, in the order of the reader's Languages().
    std::vector<std::string> Text;
    std::vector<std::string> Sound;
    std::vector<std::string> Image;
    bool Inactive = false; // kvtml 2's <inactive>true</inactive>
};

// Streams the entries of a kvtml list. Throws TAppError when the list is not kvtml (with the
// XML reader's own words and the line), TIOError when it cannot be read. The list is fed to the
// XML reader a block at a time, and a block holding more than a field's worth of text without a
// tag is refused before the reader takes it, so memory stays within a few fields; a field
// nested deeper than MaxNesting is refused, and no step recurses per level.
class TKvtmlReader final {
public:
    // Reads `device`, open for reading and at its start, which must outlive the reader; `name`
    // stands for it in an error ("the file", or a quoted path).
    explicit TKvtmlReader(QIODevice &device, std::string name = "the file");
    // Opens the file with OpenListFile: a pipe or a device is refused, never waited for.
    explicit TKvtmlReader(const std::string &path);
    bool Next(TKvtmlRow &row);
    // The list's languages; a list of one language has its comments as the second.
    const std::vector<TKvtmlLanguage> &Languages() const { return languages_; }
    bool CommentsAsLanguage() const { return commentsAsLanguage_; }
    // The entries read so far that had a comment, in such a list.
    int Comments() const { return comments_; }
    int Version() const { return old_ ? 1 : 2; }
    // The lessons the file has; known once Next has returned false.
    int Lessons() const { return lessons_; }
    double Done() const;

    static constexpr int MaxNesting = 32;

private:
    void Start();
    [[noreturn]] void Fail(const QString &why);
    // The reader's next token, fed more of the file while it runs short.
    QXmlStreamReader::TokenType Read();
    bool Feed();
    // The next child element of the current one (true), or its end (false).
    bool NextChild();
    void Skip();
    // The text of the current element and of the elements inside it.
    QString Text();
    // Reads to the end of the current element, gathering its text into `text` unless null.
    void Walk(QString *text);
    void ReadIdentifiers();
    void ReadEntry(TKvtmlRow &row);
    void ReadOldEntry(TKvtmlRow &row);
    bool NextOld(TKvtmlRow &row);
    void CountLessons();

    // The file the reader opened itself, when given a path.
    std::unique_ptr<QFile> file_;
    QIODevice *device_;
    std::string name_;
    QXmlStreamReader xml_;
    std::vector<TKvtmlLanguage> languages_;
    // Bytes fed since the last '<', and the line they began on (counted in the bytes fed).
    std::size_t run_ = 0;
    int runLine_ = 1;
    int line_ = 1;
    bool old_ = false;
    // kvtml 1: the first entry, read ahead for the languages it names.
    std::unique_ptr<TKvtmlRow> pending_;
    int lessons_ = 0;
    // A list of one language (KHangMan's word lists): its comments stand as a second one.
    bool commentsAsLanguage_ = false;
    int comments_ = 0;
};

// The language of `languages` that `wanted` names by its name, its locale or its id (any case);
// -1 when none does.
int FindKvtmlLanguage(const std::vector<TKvtmlLanguage> &languages, const std::string &wanted);
// The languages of a kvtml file.
std::vector<TKvtmlLanguage> KvtmlLanguages(const std::string &path);

// Import items from a kvtml file: the term and the meaning from the languages at those places.
class TKvtmlImportSource final : public IImportSource {
public:
    TKvtmlImportSource(const std::string &path, int term, int meaning);
    bool Next(TImportItem &item) override;
    double Done() const override { return reader_.Done(); }
    // What the dictionary does not keep of the list, for the summary: the languages left out,
    // the lessons merged into one list, the entries the list marks inactive.
    std::vector<std::string> Remarks() const;

private:
    TKvtmlReader reader_;
    std::string folder_;
    int term_;
    int meaning_;
    int inactive_ = 0;
};

// The first rows, for the preview: a column for each language, named by its caption. `version`
// is the file's kvtml version.
std::vector<std::vector<std::string>> SampleKvtml(
    const std::string &path, std::size_t rows, std::vector<std::string> &languages, int &version);

// Writes the dictionary as kvtml 2 with its media copied beside the file.
TExportResult ExportKvtml(
    const TDictionary &dictionary, const std::string &path, const std::string &title);
