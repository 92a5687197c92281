/*
 * Reads kvtml word lists as a stream of rows and writes a dictionary out as kvtml 2. A reader's
 * constructor runs Start, which tells the version and finds the languages, so these are known
 * before the first row is asked for; Next then yields an entry per call. Blocks travel from the
 * device through Feed into the XML reader, and Read, NextChild and Walk draw tokens from it. An
 * XML error ends these loops quietly, and the callers turn it into an exception through Fail. The
 * import source picks two columns of each row, while the export works apart from the reader.
 */
#include "exchange/Kvtml.h"
#include "core/Dictionary.h"
#include "core/AsciiText.h"
#include "core/DictProperties.h"
#include "core/Errors.h"
#include "core/ImportText.h"
#include "core/Paths.h"
#include "core/Utf8Text.h"
#include "exchange/XmlWriter.h"
#include <QUrl>
#include <algorithm>
#include <unistd.h>

namespace {

std::string Std(const QString &s) { return s.toStdString(); }

} // namespace

// A kvtml 1 list whose first entry says l="en" has no name for that language, so its caption is
// "en"; one without the attribute was named "Original" or "Translation" by Start.
std::string TKvtmlLanguage::Caption() const
{
    if (!Name.empty())
        return Name;
    return Locale.empty() ? Id : Locale;
}

// `file_` stays null here, as the device belongs to the caller. Start may throw, so a reader that
// exists has passed the checks of its root element and version.
TKvtmlReader::TKvtmlReader(QIODevice &device, std::string name)
    : device_(&device)
    , name_(std::move(name))
{
    Start();
}

// `device_` takes its pointer from `file_`, which works because `file_` is declared first in the
// class and so is built first.
TKvtmlReader::TKvtmlReader(const std::string &path)
    : file_(std::make_unique<QFile>())
    , device_(file_.get())
    , name_("\"" + path + "\"")
{
    // A pipe or a device is refused before anything waits on it.
    const int fd = OpenListFile(path);
    // After a successful open the QFile closes the descriptor itself; after a failed one it has
    // not taken it over, so it is closed by hand.
    if (!file_->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw TIOError("Cannot open \"" + path + "\": " + Std(file_->errorString()));
    }
    Start();
}

void TKvtmlReader::Start()
{
    // Only a device with random access has a size that means the whole file; an empty sequential
    // one is found out by the XML reader instead.
    if (!device_->isSequential() && device_->size() == 0)
        throw TAppError("The file is empty");
    // Passes over the XML declaration, the document type and comments up to the root element.
    while (Read() != QXmlStreamReader::StartElement)
        if (xml_.atEnd() || xml_.hasError())
            Fail(xml_.hasError() ? xml_.errorString() : QStringLiteral("no document element"));
    if (xml_.name() != QLatin1String("kvtml"))
        throw TAppError("The file is not a kvtml file");
    const QString version = xml_.attributes().value(QLatin1String("version")).toString();
    // A missing version counts as kvtml 1.
    if (version.isEmpty() || version.startsWith(QLatin1Char('1'))) {
        // kvtml 1 names its languages only in its entries: the first one is read ahead.
        old_ = true;
        TKvtmlRow first;
        // `pending_` is still null, so NextOld reads from the file here; the entry is kept so that
        // the first Next hands it out rather than losing it.
        if (NextOld(first))
            pending_ = std::make_unique<TKvtmlRow>(std::move(first));
        // A list without entries, or whose first entry has no translation, still gets two
        // languages to choose from.
        if (languages_.size() < 2)
            languages_.resize(2);
        // The ids run "o", "t", "t2", "t3". Without locales, two languages are named "Original"
        // and "Translation", three "Original", "Translation 1" and "Translation 2".
        for (std::size_t i = 0; i < languages_.size(); ++i) {
            languages_[i].Id = i == 0 ? "o" : "t" + (i == 1 ? std::string() : std::to_string(i));
            if (languages_[i].Locale.empty())
                languages_[i].Name = i == 0  ? "Original"
                    : languages_.size() == 2 ? "Translation"
                                             : "Translation " + std::to_string(i);
        }
        // Rows are indexed by language number without a check, so the row read ahead must be as
        // wide as the final list of languages.
        if (pending_) {
            pending_->Text.resize(languages_.size());
            pending_->Sound.resize(languages_.size());
            pending_->Image.resize(languages_.size());
        }
        return;
    }
    if (!version.startsWith(QLatin1Char('2')))
        throw TAppError(
            "The file is kvtml " + Std(version) + "; only kvtml 1 and 2 can be imported");
    // Everything up to the entries: the languages come first.
    while (NextChild()) {
        // On "entries" the reader is left just inside that element, where Next takes up its
        // children. Lessons that stand before the entries are counted here, those after them in
        // Next.
        if (xml_.name() == QLatin1String("identifiers"))
            ReadIdentifiers();
        else if (xml_.name() == QLatin1String("entries"))
            return;
        else if (xml_.name() == QLatin1String("lessons"))
            CountLessons();
        else
            Skip();
    }
    // NextChild returns false for a broken document as well as for a finished one, so only this
    // check tells a damaged file from one without entries.
    if (xml_.hasError())
        Fail(xml_.errorString());
}

// Never returns. It may move the device back to its start, which spoils the position for further
// parsing, so nothing can be read after it.
void TKvtmlReader::Fail(const QString &why)
{
    // The XML reader decodes ahead of where it parses, so its line may lie far before a byte
    // that is not UTF-8: such a byte is looked for first, and its own line named.
    // A device that cannot go back to its start is not searched.
    const QString declared = xml_.documentEncoding().toString();
    // The search makes sense only for a file that is UTF-8 by declaration or by default; in
    // another encoding such bytes may be right.
    if ((declared.isEmpty() || declared.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
        && !device_->isSequential() && device_->seek(0)) {
        // A block at a time, so that a large file is not read into memory whole; a sequence cut
        // at a block's end goes on into the next.
        std::string text;
        std::size_t lines = 1;
        // The loop ends with an empty read, and that last round judges the bytes still held over
        // from the block before.
        for (bool end = false; !end;) {
            const QByteArray block = device_->read(1 << 20);
            end = block.isEmpty();
            text.append(block.constData(), static_cast<std::size_t>(block.size()));
            const std::size_t bad = FirstInvalidUtf8(text);
            const std::size_t counted = bad != std::string_view::npos ? bad : text.size();
            const auto breaks
                = static_cast<std::size_t>(std::count(text.data(), text.data() + counted, '\n'));
            // A UTF-8 sequence has at most four bytes, so a bad place with fewer than four bytes
            // after and including it may just be cut by the block's end. If a block ends in C3,
            // the first byte of "ä", that byte is kept and the next block's A4 completes it; at
            // the end of the file it is an error.
            if (bad != std::string_view::npos && (end || bad + 4 <= text.size()))
                throw TAppError(
                    "The file is not a kvtml file: it holds a byte that is not UTF-8 (line "
                    + std::to_string(lines + breaks) + ")");
            // Only the breaks in the part now erased are added. The one to three bytes that may
            // stay are counted with the next block, so no line counts twice.
            lines += breaks;
            text.erase(0, counted);
        }
    }
    // Reached when the search was not made or found nothing: the XML reader's own message and line
    // are then the best there is.
    throw TAppError("The file is not a kvtml file: " + Std(why) + " (line "
        + std::to_string(xml_.lineNumber()) + ")");
}

// Hands the XML reader one more block; false means the device has no more. `run_`, `runLine_` and
// `line_` carry over between calls, so text that spans blocks is measured as one run.
bool TKvtmlReader::Feed()
{
    char block[64 * 1024];
    const qint64 got = device_->read(block, sizeof block);
    if (got < 0)
        throw TIOError("Cannot read " + name_ + ": " + Std(device_->errorString()));
    if (got == 0)
        return false;
    for (qint64 i = 0; i < got; ++i) {
        // The run goes from one '<' to the next, so it takes in the tag itself: an overlong
        // attribute is stopped as well as overlong text.
        if (block[i] == '<') {
            run_ = 0;
        } else {
            // Remembers where the run began, since by the time it is too long `line_` may be far
            // below.
            if (run_++ == 0)
                runLine_ = line_;
            if (run_ > ListFieldLimit)
                throw TAppError("Line " + std::to_string(runLine_)
                    + " of the kvtml file holds text of more than "
                    + std::to_string(ListFieldLimit / 1024 / 1024)
                    + " MB without a tag: no field of a word list is that long");
        }
        // Counted after the test above, so a line break belongs to the line it ends.
        if (block[i] == '\n')
            ++line_;
    }
    // The byte array copies the block, so the buffer on the stack may go when Feed returns.
    xml_.addData(QByteArray(block, static_cast<int>(got)));
    return true;
}

// Running out of data shows as a premature end, from which QXmlStreamReader recovers once more
// data is added; the first call starts this way too. When Feed has nothing left, the error stands,
// and a file cut short is reported as broken.
QXmlStreamReader::TokenType TKvtmlReader::Read()
{
    for (;;) {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        if (xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError || !Feed())
            return token;
    }
}

// The caller must have read the previous child to its end, by Skip, Text or a loop of its own.
// Otherwise that child's end tag would pass for the parent's, and the rest of the parent would be
// lost. Text and comments between children are ignored.
bool TKvtmlReader::NextChild()
{
    for (;;) {
        switch (Read()) {
        case QXmlStreamReader::StartElement:
            return true;
        case QXmlStreamReader::EndElement:
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid:
            return false;
        default:
            break;
        }
    }
}

void TKvtmlReader::Skip() { Walk(nullptr); }

// Markup inside the field falls away: "a<b>c</b>" gives "ac".
QString TKvtmlReader::Text()
{
    QString text;
    Walk(&text);
    return text;
}

// Expects the element's start tag to be the token just read, hence a depth of 1, and stops after
// its end tag, as NextChild needs. A counter stands in for recursion, so deep nesting costs no
// stack. On an XML error it returns with the text so far, and the caller has to look at hasError.
void TKvtmlReader::Walk(QString *text)
{
    for (int depth = 1; depth > 0;) {
        switch (Read()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            if (!text)
                break;
            *text += xml_.text();
            // Feed's limit starts anew at each '<', so a field pieced together from many short
            // runs between tags has to be measured here.
            if (static_cast<std::size_t>(text->size()) > ListFieldLimit)
                throw TAppError("Line " + std::to_string(xml_.lineNumber())
                    + " of the kvtml file is inside a field of more than "
                    + std::to_string(ListFieldLimit / 1024 / 1024) + " MB");
            break;
        case QXmlStreamReader::StartElement:
            // What is skipped may nest as it likes; a field's text may not.
            if (++depth > MaxNesting && text)
                throw TAppError("Line " + std::to_string(xml_.lineNumber())
                    + " of the kvtml file nests its elements more than "
                    + std::to_string(MaxNesting) + " deep");
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid:
            return;
        default:
            break;
        }
    }
}

// The order of the identifiers fixes the language numbers, and with them the columns of every row.
void TKvtmlReader::ReadIdentifiers()
{
    while (NextChild()) {
        if (xml_.name() != QLatin1String("identifier")) {
            Skip();
            continue;
        }
        TKvtmlLanguage language;
        language.Id = Std(xml_.attributes().value(QLatin1String("id")).toString());
        while (NextChild()) {
            if (xml_.name() == QLatin1String("name"))
                language.Name = Std(Text().trimmed());
            else if (xml_.name() == QLatin1String("locale"))
                language.Locale = Std(Text().trimmed());
            else
                Skip();
        }
        languages_.push_back(std::move(language));
    }
    if (languages_.size() == 1 && !xml_.hasError()) {
        // Word lists for guessing games hold one language and a hint per word: the hints are
        // what a dictation shows.
        TKvtmlLanguage comments;
        comments.Name = "Comment";
        comments.Locale = languages_.front().Locale;
        languages_.push_back(std::move(comments));
        commentsAsLanguage_ = true;
    }
    // A file that breaks off here is left to Start, which reports the XML error instead of a lack
    // of languages.
    if (languages_.size() < 2 && !xml_.hasError())
        throw TAppError("The kvtml file has fewer than two languages");
}

// The lesson containers at any depth (a lesson may hold lessons).
void TKvtmlReader::CountLessons()
{
    // Starts inside the lessons element and consumes its end tag. A container holding another
    // container counts as two lessons.
    int depth = 1;
    while (depth > 0 && !xml_.atEnd() && !xml_.hasError()) {
        const QXmlStreamReader::TokenType token = Read();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml_.name() == QLatin1String("container"))
                ++lessons_;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
}

// Fills a row as wide as the language list; what the entry lacks stays empty.
void TKvtmlReader::ReadEntry(TKvtmlRow &row)
{
    const std::size_t count = languages_.size();
    // The languages a translation's id can name: not the stand-in for the comments.
    const std::size_t named = commentsAsLanguage_ ? 1 : count;
    // Callers may pass the same row again and again, so nothing of the last entry may remain.
    row = TKvtmlRow();
    row.Text.resize(count);
    row.Sound.resize(count);
    row.Image.resize(count);
    row.Line = static_cast<int>(xml_.lineNumber());
    while (NextChild()) {
        if (xml_.name() == QLatin1String("inactive")) {
            row.Inactive = Text().trimmed() == QLatin1String("true");
            continue;
        }
        if (xml_.name() != QLatin1String("translation")) {
            Skip();
            continue;
        }
        const std::string id = Std(xml_.attributes().value(QLatin1String("id")).toString());
        std::size_t which = 0;
        while (which < named && languages_[which].Id != id)
            ++which;
        const bool known = which < named;
        while (NextChild()) {
            // The name points into the XML reader's buffer and holds only until the next token, so
            // it is compared before Text or Skip moves on.
            const auto name = xml_.name();
            if (known && name == QLatin1String("text"))
                row.Text[which] = Std(Text());
            else if (known && commentsAsLanguage_ && name == QLatin1String("comment")) {
                row.Text[1] = Std(Text());
                // Counts only comments with text, so that Remarks can tell a list that has none.
                comments_ += row.Text[1].empty() ? 0 : 1;
            } else if (known && name == QLatin1String("sound"))
                row.Sound[which] = Std(Text().trimmed());
            else if (known && name == QLatin1String("image"))
                row.Image[which] = Std(Text().trimmed());
            else
                Skip();
        }
    }
}

// <e><o l="en">cat</o><t l="de">Katze</t><t l="fr">chat</t></e>: the original, then one
// translation for each further language. The first entry's "l" attributes name the languages.
void TKvtmlReader::ReadOldEntry(TKvtmlRow &row)
{
    row = TKvtmlRow();
    row.Line = static_cast<int>(xml_.lineNumber());
    std::size_t translations = 0;
    // Settled before the loop, as `languages_` grows within it.
    const bool first = languages_.empty();
    while (NextChild()) {
        const bool original = xml_.name() == QLatin1String("o");
        if (!original && xml_.name() != QLatin1String("t")) {
            Skip();
            continue;
        }
        // Translations are matched by place, not by their "l": the original is 0, the first "t" 1,
        // the second 2.
        const std::size_t which = original ? 0 : ++translations;
        // Taken before Text, which reads past the start tag and its attributes.
        const std::string locale = Std(xml_.attributes().value(QLatin1String("l")).toString());
        const std::string text = Std(Text());
        if (first) {
            if (languages_.size() <= which)
                languages_.resize(which + 1);
            languages_[which].Locale = locale;
        }
        if (row.Text.size() <= which)
            row.Text.resize(which + 1);
        row.Text[which] = text;
    }
    // Later entries are brought to the width the first one set: with two languages, a second "t"
    // is dropped and a missing one becomes an empty text.
    const std::size_t count = std::max<std::size_t>(languages_.size(), 2);
    row.Text.resize(count);
    row.Sound.resize(count);
    row.Image.resize(count);
}

// Also called by Start, before the languages are known, to read the first entry.
bool TKvtmlReader::NextOld(TKvtmlRow &row)
{
    if (pending_) {
        row = std::move(*pending_);
        pending_.reset();
        return true;
    }
    while (NextChild()) {
        if (xml_.name() == QLatin1String("e")) {
            ReadOldEntry(row);
            // ReadOldEntry returns normally even when the document broke off inside the entry;
            // without this check half an entry would be handed out.
            if (xml_.hasError())
                Fail(xml_.errorString());
            return true;
        }
        // Unlike kvtml 2, lessons are counted by their "desc" elements and stand among the
        // entries, so the count grows as rows are read.
        if (xml_.name() == QLatin1String("lesson")) {
            // <lesson><desc no="1">Animals</desc>…</lesson>
            while (NextChild()) {
                if (xml_.name() == QLatin1String("desc"))
                    ++lessons_;
                Skip();
            }
            continue;
        }
        Skip();
    }
    if (xml_.hasError())
        Fail(xml_.errorString());
    return false;
}

// False means the whole document has been read, not just its entries; every XML error on the way
// becomes an exception.
bool TKvtmlReader::Next(TKvtmlRow &row)
{
    if (old_)
        return NextOld(row);
    while (NextChild()) {
        if (xml_.name() == QLatin1String("entry")) {
            ReadEntry(row);
            if (xml_.hasError())
                Fail(xml_.errorString());
            return true;
        }
        Skip();
    }
    // After the entries: the lessons they were kept in.
    while (!xml_.hasError() && NextChild()) {
        if (xml_.name() == QLatin1String("lessons"))
            CountLessons();
        else
            Skip();
    }
    if (xml_.hasError())
        Fail(xml_.errorString());
    return false;
}

// Measures the bytes taken from the device, which run ahead of the rows by up to a block: a short
// list may show 1.0 from the start. It serves for progress, not for telling the end. A sequential
// device has no known size and gives just 0 or 1.
double TKvtmlReader::Done() const
{
    const qint64 size = device_->size();
    if (device_->isSequential() || size <= 0)
        return device_->atEnd() ? 1.0 : 0.0;
    return std::min(1.0, static_cast<double>(device_->pos()) / static_cast<double>(size));
}

// Goes through all names, then all locales, then all ids, so a name match wins over a locale match
// in an earlier language. Case, outer blanks and the kind of dash do not count: "EN_us" finds the
// locale "en-US". Empty fields are passed over, so a missing name never matches an empty `wanted`.
int FindKvtmlLanguage(const std::vector<TKvtmlLanguage> &languages, const std::string &wanted)
{
    const auto plain = [](std::string s) {
        s = AsciiLower(Trimmed(s));
        std::replace(s.begin(), s.end(), '_', '-');
        return s;
    };
    const std::string key = plain(wanted);
    for (const auto field : { &TKvtmlLanguage::Name, &TKvtmlLanguage::Locale, &TKvtmlLanguage::Id })
        for (std::size_t i = 0; i < languages.size(); ++i)
            if (!(languages[i].*field).empty() && plain(languages[i].*field) == key)
                return static_cast<int>(i);
    return -1;
}

std::vector<TKvtmlLanguage> KvtmlLanguages(const std::string &path)
{
    // The list is copied into the result before the temporary reader goes.
    return TKvtmlReader(path).Languages();
}

TKvtmlImportSource::TKvtmlImportSource(const std::string &path, int term, int meaning)
    : reader_(path)
    , folder_(FolderOfPath(path))
    , term_(term)
    , meaning_(meaning)
{
    const int count = static_cast<int>(reader_.Languages().size());
    // Next uses both numbers as indexes without a check; this test, with rows always as wide as
    // the language list, keeps them in range.
    if (term < 0 || meaning < 0 || term >= count || meaning >= count || term == meaning)
        throw TAppError("The kvtml file has no such pair of languages");
}

bool TKvtmlImportSource::Next(TImportItem &item)
{
    TKvtmlRow row;
    if (!reader_.Next(row))
        return false;
    const auto term = static_cast<std::size_t>(term_);
    const auto meaning = static_cast<std::size_t>(meaning_);
    if (row.Inactive)
        ++inactive_;
    item = TImportItem();
    item.Line = row.Line;
    item.Term = row.Text[term];
    item.Meaning = row.Text[meaning];
    // The term's own sound first (it is the word said); a picture from either side.
    const std::string &sound = row.Sound[term].empty() ? row.Sound[meaning] : row.Sound[term];
    // The picture is looked for on the meaning's side first, which is where ExportKvtml puts it.
    const std::string &image = row.Image[meaning].empty() ? row.Image[term] : row.Image[meaning];
    TakeMedia(folder_, sound, image, item);
    return true;
}

// To be called once Next has returned false, as lessons and inactive entries are counted while
// reading.
std::vector<std::string> TKvtmlImportSource::Remarks() const
{
    std::vector<std::string> remarks;
    std::string left;
    const std::vector<TKvtmlLanguage> &languages = reader_.Languages();
    for (int i = 0; i < static_cast<int>(languages.size()); ++i)
        if (i != term_ && i != meaning_)
            left += (left.empty() ? "" : ", ") + languages[static_cast<std::size_t>(i)].Caption();
    if (!left.empty())
        remarks.push_back("Languages left out: " + left + ".");
    if (reader_.CommentsAsLanguage())
        remarks.push_back(reader_.Comments() == 0
                ? std::string("The list has one language, and none of its entries has a comment "
                              "to take as the other side.")
                : "The list has one language; its entries' comments came in as "
                    + std::string(term_ == 1 ? "the terms." : "the meanings."));
    if (reader_.Lessons() > 1)
        remarks.push_back(
            "The list's " + std::to_string(reader_.Lessons()) + " lessons were merged into one.");
    if (inactive_ > 0)
        remarks.push_back(std::to_string(inactive_) + (inactive_ == 1 ? " entry" : " entries")
            + " the list marks inactive came in like the others.");
    return remarks;
}

// Reads no further than the rows asked for. The captions come from the constructor's work, so they
// are there even for a list without entries or for zero rows.
std::vector<std::vector<std::string>> SampleKvtml(
    const std::string &path, std::size_t rows, std::vector<std::string> &languages, int &version)
{
    TKvtmlReader reader(path);
    languages.clear();
    for (const TKvtmlLanguage &language : reader.Languages())
        languages.push_back(language.Caption());
    version = reader.Version();
    std::vector<std::vector<std::string>> out;
    TKvtmlRow row;
    while (out.size() < rows && reader.Next(row))
        out.push_back(row.Text);
    return out;
}

namespace {

// The document's information and its two languages.
void WriteKvtmlHeader(TXmlWriter &xml, const std::string &title, const TDictProperties &properties)
{
    xml.StartElement("information");
    xml.TextElement("generator", "Vocabrix");
    xml.TextElement("title", title);
    xml.EndElement();
    xml.StartElement("identifiers");
    // KWordQuiz and Parley show the identifiers' names and take keyboard and spelling from their
    // locales: the dictionary's two languages, each named in its own words. A dictionary whose
    // terms have no language says nothing of them.
    const std::string locales[] = { properties.Language, MeaningLanguageOf(properties) };
    const char *unnamed[] = { "Term", "Meaning" };
    for (int i = 0; i < 2; ++i) {
        const std::string name = LanguageOwnName(locales[i]);
        xml.StartElement("identifier");
        // The ids 0 and 1 are what the translations in ExportKvtml refer to: 0 the term, 1 the
        // meaning.
        xml.Attribute("id", i);
        xml.TextElement("name", name.empty() ? std::string_view(unnamed[i]) : name);
        if (!locales[i].empty())
            xml.TextElement("locale", locales[i]);
        xml.EndElement();
    }
    xml.EndElement();
}

// How an entry refers to a copied recording or picture, given its path relative to the list.
// KDE's readers take a media reference as a URL and resolve only "file:" ones against the
// document's folder: "file:words_media/1.wav".
std::string MediaReference(std::string_view relative)
{
    const QString text
        = QString::fromUtf8(relative.data(), static_cast<qsizetype>(relative.size()));
    // Slashes stay as they are so that the path keeps its folders; the rest is percent-encoded as
    // UTF-8: "words_media/a b.wav" becomes "file:words_media/a%20b.wav".
    return "file:" + QUrl::toPercentEncoding(text, "/").toStdString();
}

} // namespace

// Writes the header, the entries and one lesson in a single pass. An exception from the lambda
// leaves through WriteExportedList.
TExportResult ExportKvtml(
    const TDictionary &dictionary, const std::string &path, const std::string &title)
{
    TExportResult result;
    WriteExportedList(path, result, [&](TTextBuffer &out) {
        TXmlWriter xml(out);
        xml.StartDocument();
        xml.Dtd("<!DOCTYPE kvtml PUBLIC \"kvtml2.dtd\" \"http://edu.kde.org/kvtml/kvtml2.dtd\">");
        xml.StartElement("kvtml");
        xml.Attribute("version", "2.0");
        WriteKvtmlHeader(xml, title, dictionary.Properties);
        xml.StartElement("entries");
        ForEachExported(dictionary, path, result,
            [&](std::string_view term, std::string_view meaning, std::string_view recording,
                std::string_view picture) {
                xml.StartElement("entry");
                // The id is the number of entries counted so far. The lesson below lists 0 up to
                // the final count less one, so the two agree only while the count rises by one
                // after each entry written.
                xml.Attribute("id", result.Entries);
                xml.StartElement("translation");
                xml.Attribute("id", "0");
                xml.TextElement("text", term);
                // The recording goes with the term and the picture with the meaning, the sides on
                // which the import looks for them first.
                if (!recording.empty())
                    xml.TextElement("sound", MediaReference(recording));
                xml.EndElement();
                xml.StartElement("translation");
                xml.Attribute("id", "1");
                xml.TextElement("text", meaning);
                if (!picture.empty())
                    xml.TextElement("image", MediaReference(picture));
                xml.EndElement();
                xml.EndElement();
            });
        xml.EndElement(); // entries
        // One lesson holding every entry: KWordQuiz shows the entries of lessons.
        xml.StartElement("lessons");
        xml.StartElement("container");
        xml.TextElement("name", title);
        xml.TextElement("inpractice", "true");
        // The lesson holds references by id, not the texts; it can be written only after the
        // entries, when their number is known.
        for (std::int32_t i = 0; i < result.Entries; ++i) {
            xml.StartElement("entry");
            xml.Attribute("id", i);
            xml.EndElement();
        }
        xml.EndElement();
        xml.EndElement();
        xml.EndElement(); // kvtml
        xml.EndDocument();
        // The one check for the whole document, made inside the lambda so that a failed list ends
        // in an exception rather than a normal return.
        if (xml.HasError())
            throw TIOError("Cannot write \"" + path + "\": the list could not be put into XML");
    });
    return result;
}
