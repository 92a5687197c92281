#include "exchange/Kvtml.h"
#include "core/DictProperties.h"
#include "core/Errors.h"
#include "core/Paths.h"
#include "exchange/XmlWriter.h"

namespace {

std::string Std(const QString &s) { return s.toStdString(); }

} // namespace

TKvtmlReader::TKvtmlReader(const std::string &path)
    : file_(QFile::decodeName(QByteArray::fromStdString(path)))
    , folder_(FolderOfPath(path))
{
    if (!file_.open(QIODevice::ReadOnly))
        throw TIOError("Cannot open \"" + path + "\": " + Std(file_.errorString()));
    if (file_.size() == 0)
        throw TAppError("The file is empty");
    xml_.setDevice(&file_);
    if (!xml_.readNextStartElement())
        Fail(xml_.hasError() ? xml_.errorString() : QStringLiteral("no document element"));
    if (xml_.name() != QLatin1String("kvtml"))
        throw TAppError("The file is not a kvtml file");
    const QString version = xml_.attributes().value(QLatin1String("version")).toString();
    if (!version.startsWith(QLatin1Char('2')))
        throw TAppError("The file is kvtml "
            + Std(version.isEmpty() ? QStringLiteral("1") : version)
            + "; only kvtml 2 can be imported");
    // Everything up to the entries: the languages come first.
    while (xml_.readNextStartElement()) {
        if (xml_.name() == QLatin1String("identifiers"))
            ReadIdentifiers();
        else if (xml_.name() == QLatin1String("entries"))
            return;
        else
            xml_.skipCurrentElement();
    }
    if (xml_.hasError())
        Fail(xml_.errorString());
}

void TKvtmlReader::Fail(const QString &why)
{
    throw TAppError("The file is not a kvtml file: " + Std(why) + " (line "
        + std::to_string(xml_.lineNumber()) + ")");
}

void TKvtmlReader::ReadIdentifiers()
{
    int found = 0;
    while (xml_.readNextStartElement()) {
        if (xml_.name() != QLatin1String("identifier") || found == 2) {
            xml_.skipCurrentElement();
            continue;
        }
        ids_[found] = xml_.attributes().value(QLatin1String("id")).toString();
        QString name;
        while (xml_.readNextStartElement()) {
            if (xml_.name() == QLatin1String("name"))
                name = xml_.readElementText(QXmlStreamReader::IncludeChildElements);
            else
                xml_.skipCurrentElement();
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
    while (xml_.readNextStartElement()) {
        if (xml_.name() != QLatin1String("translation")) {
            xml_.skipCurrentElement();
            continue;
        }
        const QString id = xml_.attributes().value(QLatin1String("id")).toString();
        const int which = id == ids_[0] ? 0 : id == ids_[1] ? 1 : -1;
        while (xml_.readNextStartElement()) {
            const auto name = xml_.name();
            if (which >= 0 && name == QLatin1String("text"))
                row.Text[which] = Std(xml_.readElementText(QXmlStreamReader::IncludeChildElements));
            else if (which >= 0 && name == QLatin1String("sound"))
                row.Sound[which] = Std(xml_.readElementText().trimmed());
            else if (which >= 0 && name == QLatin1String("image"))
                row.Image[which] = Std(xml_.readElementText().trimmed());
            else
                xml_.skipCurrentElement();
        }
    }
}

bool TKvtmlReader::Next(TKvtmlRow &row)
{
    while (xml_.readNextStartElement()) {
        if (xml_.name() == QLatin1String("entry")) {
            ReadEntry(row);
            if (xml_.hasError())
                Fail(xml_.errorString());
            return true;
        }
        xml_.skipCurrentElement();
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
    item.RecordingPath = ResolveMediaPath(folder_, sound);
    item.PicturePath = ResolveMediaPath(folder_, image);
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

namespace {

// The document's information and its two languages.
void WriteKvtmlHeader(TXmlWriter &xml, const std::string &title)
{
    xml.StartElement("information");
    xml.TextElement("generator", "Vocabrix");
    xml.TextElement("title", title);
    xml.EndElement();
    xml.StartElement("identifiers");
    const char *names[] = { "Term", "Meaning" };
    // Parley takes its keyboard and spelling from the locale: the terms' is the dictionary's
    // language when it has one; nothing says what the meanings are in.
    const std::string &language = OpenDictProperties().Language;
    const std::string locales[] = { language.empty() ? "en" : language, "en" };
    for (int i = 0; i < 2; ++i) {
        xml.StartElement("identifier");
        xml.Attribute("id", i);
        xml.TextElement("name", names[i]);
        xml.TextElement("locale", locales[i]);
        xml.EndElement();
    }
    xml.EndElement();
}

// How an entry refers to a copied recording or picture, given its path relative to the list.
std::string_view MediaReference(std::string_view relative) { return relative; }

} // namespace

TExportResult ExportKvtml(const std::string &path, const std::string &title)
{
    TExportResult result;
    WriteExportedList(path, [&](TTextBuffer &out) {
        TXmlWriter xml(out);
        xml.StartDocument();
        xml.Dtd("<!DOCTYPE kvtml PUBLIC \"kvtml2.dtd\" \"http://edu.kde.org/kvtml/kvtml2.dtd\">");
        xml.StartElement("kvtml");
        xml.Attribute("version", "2.0");
        WriteKvtmlHeader(xml, title);
        xml.StartElement("entries");
        ForEachExported(path, result,
            [&](std::string_view term, std::string_view meaning, std::string_view recording,
                std::string_view picture) {
                xml.StartElement("entry");
                xml.Attribute("id", result.Entries);
                xml.StartElement("translation");
                xml.Attribute("id", "0");
                xml.TextElement("text", term);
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
        for (std::int32_t i = 0; i < result.Entries; ++i) {
            xml.StartElement("entry");
            xml.Attribute("id", i);
            xml.EndElement();
        }
        xml.EndElement();
        xml.EndElement();
        xml.EndElement(); // kvtml
        xml.EndDocument();
        if (xml.HasError())
            throw TIOError("Cannot write \"" + path + "\": the list could not be put into XML");
    });
    return result;
}
