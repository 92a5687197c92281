#include "exchange/Kvtml.h"
#include "core/DictProperties.h"
#include "core/Errors.h"
#include "core/ImportText.h"
#include "core/Paths.h"
#include "core/ReplaceFile.h"
#include <QBuffer>
#include <QUrl>
#include <cstring>
#include <unistd.h>
#include <QXmlStreamWriter>

namespace {

std::string Std(const QString &s) { return s.toStdString(); }

QString Qs(const std::string &s) { return QString::fromStdString(s); }

// KDE's readers take a media reference as a URL and resolve only "file:" ones against the
// document's folder: "file:words_media/1.wav".
QString FileUrl(const std::string &relative)
{
    return QStringLiteral("file:")
        + QString::fromLatin1(QUrl::toPercentEncoding(Qs(relative), "/"));
}

} // namespace

TKvtmlReader::TKvtmlReader(const std::string &path)
    : path_(path)
    , folder_(FolderOfPath(path))
{
    // A pipe or a device is refused before anything waits on it.
    const int fd = OpenListFile(path);
    if (!file_.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw TIOError("Cannot open \"" + path + "\": " + Std(file_.errorString()));
    }
    if (file_.size() == 0)
        throw TAppError("The file is empty");
    while (Read() != QXmlStreamReader::StartElement)
        if (xml_.atEnd() || xml_.hasError())
            Fail(xml_.hasError() ? xml_.errorString() : QStringLiteral("no document element"));
    if (xml_.name() != QLatin1String("kvtml"))
        throw TAppError("The file is not a kvtml file");
    const QString version = xml_.attributes().value(QLatin1String("version")).toString();
    if (!version.startsWith(QLatin1Char('2')))
        throw TAppError("The file is kvtml "
            + Std(version.isEmpty() ? QStringLiteral("1") : version)
            + "; only kvtml 2 can be imported");
    // Everything up to the entries: the languages come first.
    while (NextChild()) {
        if (xml_.name() == QLatin1String("identifiers"))
            ReadIdentifiers();
        else if (xml_.name() == QLatin1String("entries"))
            return;
        else
            Skip();
    }
    if (xml_.hasError())
        Fail(xml_.errorString());
}

void TKvtmlReader::Fail(const QString &why)
{
    throw TAppError("The file is not a kvtml file: " + Std(why) + " (line "
        + std::to_string(xml_.lineNumber()) + ")");
}

bool TKvtmlReader::Feed()
{
    char block[64 * 1024];
    const qint64 got = file_.read(block, sizeof block);
    if (got < 0)
        throw TIOError("Cannot read \"" + path_ + "\": " + Std(file_.errorString()));
    if (got == 0)
        return false;
    for (qint64 i = 0; i < got; ++i) {
        if (block[i] == '<') {
            run_ = 0;
        } else {
            if (run_++ == 0)
                runLine_ = line_;
            if (run_ > ListFieldLimit)
                throw TAppError("Line " + std::to_string(runLine_)
                    + " of the kvtml file holds text of more than "
                    + std::to_string(ListFieldLimit / 1024 / 1024)
                    + " MB without a tag: no field of a word list is that long");
        }
        if (block[i] == '\n')
            ++line_;
    }
    xml_.addData(QByteArray(block, static_cast<int>(got)));
    return true;
}

QXmlStreamReader::TokenType TKvtmlReader::Read()
{
    for (;;) {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        if (xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError || !Feed())
            return token;
    }
}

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

QString TKvtmlReader::Text()
{
    QString text;
    Walk(&text);
    return text;
}

void TKvtmlReader::Walk(QString *text)
{
    for (int depth = 1; depth > 0;) {
        switch (Read()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            if (!text)
                break;
            *text += xml_.text();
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

void TKvtmlReader::ReadIdentifiers()
{
    int found = 0;
    while (NextChild()) {
        if (xml_.name() != QLatin1String("identifier") || found == 2) {
            Skip();
            continue;
        }
        ids_[found] = xml_.attributes().value(QLatin1String("id")).toString();
        QString name;
        while (NextChild()) {
            if (xml_.name() == QLatin1String("name"))
                name = Text();
            else
                Skip();
        }
        language_[found] = Std(name.isEmpty() ? ids_[found] : name);
        ++found;
    }
    if (found < 2 && !xml_.hasError())
        throw TAppError("The kvtml file has fewer than two languages");
}

void TKvtmlReader::ReadEntry(TKvtmlRow &row)
{
    row = TKvtmlRow();
    row.Line = static_cast<int>(xml_.lineNumber());
    while (NextChild()) {
        if (xml_.name() != QLatin1String("translation")) {
            Skip();
            continue;
        }
        const QString id = xml_.attributes().value(QLatin1String("id")).toString();
        const int which = id == ids_[0] ? 0 : id == ids_[1] ? 1 : -1;
        while (NextChild()) {
            const auto name = xml_.name();
            if (which >= 0 && name == QLatin1String("text"))
                row.Text[which] = Std(Text());
            else if (which >= 0 && name == QLatin1String("sound"))
                row.Sound[which] = Std(Text().trimmed());
            else if (which >= 0 && name == QLatin1String("image"))
                row.Image[which] = Std(Text().trimmed());
            else
                Skip();
        }
    }
}

bool TKvtmlReader::Next(TKvtmlRow &row)
{
    while (NextChild()) {
        if (xml_.name() == QLatin1String("entry")) {
            ReadEntry(row);
            if (xml_.hasError())
                Fail(xml_.errorString());
            return true;
        }
        Skip();
    }
    if (xml_.hasError())
        Fail(xml_.errorString());
    return false;
}

double TKvtmlReader::Done() const
{
    const qint64 size = file_.size();
    return size <= 0 ? 1.0 : static_cast<double>(file_.pos()) / static_cast<double>(size);
}

TKvtmlImportSource::TKvtmlImportSource(const std::string &path, bool swap)
    : reader_(path)
    , folder_(FolderOfPath(path))
    , swap_(swap)
{
}

bool TKvtmlImportSource::Next(TImportItem &item)
{
    TKvtmlRow row;
    if (!reader_.Next(row))
        return false;
    const int term = swap_ ? 1 : 0;
    const int meaning = 1 - term;
    item = TImportItem();
    item.Line = row.Line;
    item.Term = row.Text[term];
    item.Meaning = row.Text[meaning];
    // The term's own sound first (it is the word said); a picture from either side.
    const std::string &sound = row.Sound[term].empty() ? row.Sound[meaning] : row.Sound[term];
    const std::string &image = row.Image[meaning].empty() ? row.Image[term] : row.Image[meaning];
    TakeMedia(folder_, sound, image, item);
    return true;
}

std::vector<std::vector<std::string>> SampleKvtml(
    const std::string &path, std::size_t rows, std::vector<std::string> &languages)
{
    TKvtmlReader reader(path);
    languages = { reader.Language(0), reader.Language(1) };
    std::vector<std::vector<std::string>> out;
    TKvtmlRow row;
    while (out.size() < rows && reader.Next(row))
        out.push_back({ row.Text[0], row.Text[1] });
    return out;
}

TExportResult ExportKvtml(const std::string &path, const std::string &title)
{
    // Built in memory, then put in place as every file the program keeps: a full disk or a
    // failed rename leaves an older list whole.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral(
        "<!DOCTYPE kvtml PUBLIC \"kvtml2.dtd\" \"http://edu.kde.org/kvtml/kvtml2.dtd\">"));
    xml.writeStartElement(QStringLiteral("kvtml"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("information"));
    xml.writeTextElement(QStringLiteral("generator"), QStringLiteral("Vocabrix"));
    xml.writeTextElement(QStringLiteral("title"), Qs(title));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("identifiers"));
    const char *names[] = { "Term", "Meaning" };
    // Parley takes its keyboard and spelling from the locale: the terms' is the dictionary's
    // language when it has one; nothing says what the meanings are in.
    const std::string &language = OpenDictProperties().Language;
    const QString locales[]
        = { language.empty() ? QStringLiteral("en") : Qs(language), QStringLiteral("en") };
    for (int i = 0; i < 2; ++i) {
        xml.writeStartElement(QStringLiteral("identifier"));
        xml.writeAttribute(QStringLiteral("id"), QString::number(i));
        xml.writeTextElement(QStringLiteral("name"), QLatin1String(names[i]));
        xml.writeTextElement(QStringLiteral("locale"), locales[i]);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("entries"));
    TExportResult result;
    ForEachExported(path, result,
        [&](const std::string &term, const std::string &meaning, const std::string &recording,
            const std::string &picture) {
            xml.writeStartElement(QStringLiteral("entry"));
            xml.writeAttribute(QStringLiteral("id"), QString::number(result.Entries));
            xml.writeStartElement(QStringLiteral("translation"));
            xml.writeAttribute(QStringLiteral("id"), QStringLiteral("0"));
            xml.writeTextElement(QStringLiteral("text"), Qs(term));
            if (!recording.empty())
                xml.writeTextElement(QStringLiteral("sound"), FileUrl(recording));
            xml.writeEndElement();
            xml.writeStartElement(QStringLiteral("translation"));
            xml.writeAttribute(QStringLiteral("id"), QStringLiteral("1"));
            xml.writeTextElement(QStringLiteral("text"), Qs(meaning));
            if (!picture.empty())
                xml.writeTextElement(QStringLiteral("image"), FileUrl(picture));
            xml.writeEndElement();
            xml.writeEndElement();
        });
    xml.writeEndElement(); // entries
    // One lesson holding every entry: KWordQuiz shows the entries of lessons.
    xml.writeStartElement(QStringLiteral("lessons"));
    xml.writeStartElement(QStringLiteral("container"));
    xml.writeTextElement(QStringLiteral("name"), Qs(title));
    xml.writeTextElement(QStringLiteral("inpractice"), QStringLiteral("true"));
    for (std::int32_t i = 0; i < result.Entries; ++i) {
        xml.writeStartElement(QStringLiteral("entry"));
        xml.writeAttribute(QStringLiteral("id"), QString::number(i));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement(); // kvtml
    xml.writeEndDocument();
    if (xml.hasError())
        throw TIOError("Cannot write \"" + path + "\": the list could not be put into XML");
    PutExportInPlace(path, result,
        [&bytes](int fd) { return WriteAllBytes(fd, bytes.constData(), bytes.size()); });
    return result;
}
