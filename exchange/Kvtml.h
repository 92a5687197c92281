#pragma once
#include "core/ExportText.h"
#include "core/ImportPlan.h"
#include <QFile>
#include <QXmlStreamReader>
#include <memory>
#include <string>
#include <vector>

// kvtml 2, the XML word lists of KWordQuiz and Parley: an entry holds one translation per
// language; the first two languages are the term and the meaning.

// NOLINTNEXTLINE(bugprone-reserved-identifier): it names the copy loop the compiler writes
struct TKvtmlRow {
    int Line = 0;
    // Text, sound and image of the first two languages.
    std::string Text[2];
    std::string Sound[2];
    std::string Image[2];
};

// Streams the entries of a kvtml file. Throws TAppError when the file is not kvtml 2 (with the
// XML reader's own words and the line), TIOError when it cannot be read. The file is fed to the
// XML reader a block at a time, and a block holding more than a field's worth of text without a
// tag is refused before the reader takes it, so memory stays within a few fields; a field
// nested deeper than MaxNesting is refused, and no step recurses per level.
class TKvtmlReader final {
public:
    explicit TKvtmlReader(const std::string &path);
    bool Next(TKvtmlRow &row);
    // Names of the first two languages ("English"; the id when a language has no name).
    const std::string &Language(int which) const { return language_[which]; }
    double Done() const;

    static constexpr int MaxNesting = 32;

private:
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

    QFile file_;
    QXmlStreamReader xml_;
    QString ids_[2] = { QStringLiteral("0"), QStringLiteral("1") };
    std::string language_[2];
    std::string path_;
    std::string folder_;
    // Bytes fed since the last '<', and the line they began on (counted in the bytes fed).
    std::size_t run_ = 0;
    int runLine_ = 1;
    int line_ = 1;
};

// Import items from a kvtml file; `swap` takes the second language as the term.
class TKvtmlImportSource final : public IImportSource {
public:
    TKvtmlImportSource(const std::string &path, bool swap);
    bool Next(TImportItem &item) override;
    double Done() const override { return reader_.Done(); }

private:
    TKvtmlReader reader_;
    std::string folder_;
    bool swap_;
};

// The first rows, for the preview: two columns named after the languages.
std::vector<std::vector<std::string>> SampleKvtml(
    const std::string &path, std::size_t rows, std::vector<std::string> &languages);

// Writes the open dictionary as kvtml 2 with its media copied beside the file.
TExportResult ExportKvtml(const std::string &path, const std::string &title);
