// The direct XML writer lays a document out byte for byte as Qt's stream writer does with
// auto-formatting, and fails where that one fails.
#include "exchange/XmlWriter.h"
#include <QBuffer>
#include <QXmlStreamWriter>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Qt's writer behind the calls of ours.
class TQtXml {
public:
    TQtXml()
        : buffer_(&bytes_)
    {
        // The device has to be open for writing before the writer sends it anything.
        buffer_.open(QIODevice::WriteOnly);
        xml_.setDevice(&buffer_);
        xml_.setAutoFormatting(true);
    }
    void StartDocument() { xml_.writeStartDocument(); }
    void Dtd(const std::string &dtd) { xml_.writeDTD(Qs(dtd)); }
    void StartElement(const char *name) { xml_.writeStartElement(QLatin1String(name)); }
    void Attribute(const char *name, const std::string &value)
    {
        xml_.writeAttribute(QLatin1String(name), Qs(value));
    }
    void Attribute(const char *name, std::int64_t value)
    {
        xml_.writeAttribute(QLatin1String(name), QString::number(value));
    }
    void Characters(const std::string &text) { xml_.writeCharacters(Qs(text)); }
    void TextElement(const char *name, const std::string &text)
    {
        xml_.writeTextElement(QLatin1String(name), Qs(text));
    }
    void EndElement() { xml_.writeEndElement(); }
    void EndDocument() { xml_.writeEndDocument(); }
    bool HasError() const { return xml_.hasError(); }
    std::string Bytes() const { return bytes_.toStdString(); }

private:
    // Decodes the string as UTF-8 by its length, so a NUL inside the text reaches Qt instead of
    // ending it.
    static QString Qs(const std::string &s) { return QString::fromStdString(s); }
    // Declaration order matters: buffer_ points to bytes_ and xml_ to buffer_, so destruction in
    // reverse takes the writer first, then its device, then the array.
    QByteArray bytes_;
    QBuffer buffer_;
    QXmlStreamWriter xml_;
};

// Every kind of call a word list makes, with `text` as an attribute, as text elements (one
// among others, one alone, one after an empty element) and as characters of a nested element.
template <class TXml> void WriteSample(TXml &xml, const std::string &text)
{
    xml.StartDocument();
    xml.Dtd("<!DOCTYPE kvtml PUBLIC \"kvtml2.dtd\" \"http://edu.kde.org/kvtml/kvtml2.dtd\">");
    xml.StartElement("kvtml");
    xml.Attribute("version", std::string("2.0"));
    xml.Attribute("title", text);
    xml.StartElement("information");
    xml.TextElement("title", text);
    xml.EndElement();
    xml.StartElement("entries");
    xml.StartElement("entry");
    xml.Attribute("id", std::int64_t(-12));
    xml.StartElement("translation");
    xml.Attribute("id", std::int64_t(0));
    xml.TextElement("text", text);
    // Even an empty text goes through Qt's character writing, which finishes the start tag, so
    // separate start and end tags come out. The entry below, ended with nothing inside, becomes a
    // single self-closing tag instead.
    xml.TextElement("sound", "");
    xml.EndElement();
    xml.EndElement();
    xml.StartElement("entry");
    xml.EndElement();
    xml.StartElement("mixed");
    // The first run has to finish the open start tag; the second finds it already finished and
    // must join on directly.
    xml.Characters(text);
    xml.Characters(text);
    xml.EndElement();
    xml.EndElement();
    xml.StartElement("lessons");
    xml.StartElement("container");
    xml.StartElement("entry");
    xml.Attribute("id", std::int64_t(2147483647));
    // Four elements are still open here (kvtml, lessons, container and the inner entry), so
    // closing them is left to EndDocument.
    xml.EndDocument();
}

struct TWritten {
    std::string bytes;
    bool error;
};

TWritten Ours(const std::string &text)
{
    TTextBuffer bytes;
    TXmlWriter xml(bytes);
    WriteSample(xml, text);
    return { std::string(bytes.Text()), xml.HasError() };
}

TWritten Qts(const std::string &text)
{
    TQtXml xml;
    WriteSample(xml, text);
    return { xml.Bytes(), xml.HasError() };
}

class XmlWriterText : public ::testing::TestWithParam<std::string> { };

TEST_P(XmlWriterText, IsWrittenAsQtWritesIt)
{
    const TWritten ours = Ours(GetParam());
    const TWritten qts = Qts(GetParam());
    // The bytes are compared even when both writers report an error, so what a failing text leaves
    // behind has to match as well.
    EXPECT_EQ(ours.error, qts.error);
    EXPECT_EQ(ours.bytes, qts.bytes);
}

// The NUL text needs the count constructor, since a plain literal would stop at the NUL and become
// empty. The literal ending in "b" is split because b is a hex digit and would otherwise be read
// as part of the escape before it.
INSTANTIATE_TEST_SUITE_P(Texts, XmlWriterText,
    ::testing::Values(std::string(), "plain", "&<>\"'", "&amp; &#10; ]]>", "a\tb\nc\rd", "\r\n",
        "  lead and trail  ", std::string(1, '\0'), "\x01", "bell\x07", "\x0b", "\x0c", "\x1f",
        "\x7f", "\xc2\x80\xc2\x9f", "caf\xc3\xa9 ni\xc3\xb1o", "\xe2\x82\xac",
        "\xf0\x9f\x98\x80 \xf0\x9d\x84\x9e", "\xef\xbf\xbd", "\xef\xbf\xbc", "\xef\xbf\xbe",
        "\xef\xbf\xbf",
        "a\xef\xbf\xbe"
        "b",
        "\xf0\x9f\xbf\xbe", "\xf4\x8f\xbf\xbf",
        std::string(300, 'x') + "&" + std::string(300, 'y')));

// Each character of the first 256 alone, the way a code page's letters reach the writer.
TEST(XmlWriter, EveryLatinOneCharacterAsQtWritesIt)
{
    for (char32_t c = 0; c < 0x100; ++c) {
        // Names the character in a failure message; the EXPECT checks don't stop the loop, so one
        // run reports every character that differs.
        SCOPED_TRACE(static_cast<int>(c));
        std::string text;
        if (c < 0x80) {
            text = std::string(1, static_cast<char>(c));
        } else {
            // Two-byte UTF-8: the top bits go into the lead byte and the low six into the next.
            // For 0xE9 that is 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
            text = { static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)) };
        }
        const TWritten ours = Ours(text);
        const TWritten qts = Qts(text);
        EXPECT_EQ(ours.error, qts.error);
        EXPECT_EQ(ours.bytes, qts.bytes);
    }
}

} // namespace
