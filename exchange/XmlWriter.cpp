#include "exchange/XmlWriter.h"
#include <charconv>

void TXmlWriter::StartDocument() { out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"; }

void TXmlWriter::Dtd(std::string_view dtd)
{
    CloseStartTag();
    out_ += '\n';
    out_ += dtd;
    afterText_ = false;
}

void TXmlWriter::CloseStartTag()
{
    if (inStartTag_)
        out_ += '>';
    inStartTag_ = false;
}

void TXmlWriter::Indent(std::size_t level)
{
    out_ += '\n';
    out_.append(level * 4, ' ');
}

void TXmlWriter::StartElement(const char *name)
{
    CloseStartTag();
    if (!afterText_)
        Indent(open_.size());
    afterText_ = false;
    out_ += '<';
    out_ += name;
    open_.push_back(name);
    inStartTag_ = true;
}

void TXmlWriter::Attribute(const char *name, std::string_view value)
{
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    Escaped(value, true);
    out_ += '"';
}

void TXmlWriter::Attribute(const char *name, std::int64_t value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Attribute(name, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void TXmlWriter::Characters(std::string_view text)
{
    CloseStartTag();
    Escaped(text, false);
    afterText_ = true;
}

void TXmlWriter::TextElement(const char *name, std::string_view text)
{
    StartElement(name);
    Characters(text);
    EndElement();
}

void TXmlWriter::EndElement()
{
    if (open_.empty())
        return;
    const char *name = open_.back();
    open_.pop_back();
    if (inStartTag_) {
        out_ += "/>";
        inStartTag_ = false;
    } else {
        if (!afterText_)
            Indent(open_.size());
        out_ += "</";
        out_ += name;
        out_ += '>';
    }
    afterText_ = false;
}

void TXmlWriter::EndDocument()
{
    while (!open_.empty())
        EndElement();
    out_ += '\n';
}

void TXmlWriter::Escaped(std::string_view text, bool inAttribute)
{
    // Bytes that are written as they stand are copied a run at a time.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const char *entity = nullptr;
        bool drop = false;
        switch (c) {
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '&':
            entity = "&amp;";
            break;
        case '"':
            entity = "&quot;";
            break;
        case '\t':
            entity = inAttribute ? "&#9;" : nullptr;
            break;
        case '\n':
            entity = inAttribute ? "&#10;" : nullptr;
            break;
        case '\r':
            entity = inAttribute ? "&#13;" : nullptr;
            break;
        case 0xEF:
            // U+FFFE and U+FFFF are no characters of XML.
            drop = i + 2 < text.size() && text[i + 1] == '\xBF'
                && (text[i + 2] == '\xBE' || text[i + 2] == '\xBF');
            break;
        default:
            drop = c < 0x20;
            break;
        }
        if (!entity && !drop)
            continue;
        out_.append(text.data() + run, i - run);
        if (drop) {
            error_ = true;
            if (c == 0xEF)
                i += 2;
        } else {
            out_ += entity;
        }
        run = i + 1;
    }
    out_.append(text.data() + run, text.size() - run);
}
