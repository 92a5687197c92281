/*
 * Writes indented XML into a text buffer as the calls come in, without building a tree. A start
 * tag stays unclosed until content or the end arrives, so attributes must follow StartElement
 * directly. The stack of open elements gives the depth and the closing names, and a flag for text
 * just written keeps indentation from slipping into mixed content. Attribute values and character
 * data pass through Escaped, which looks up each byte in a table made at compile time.
 */
#include "exchange/XmlWriter.h"
#include <algorithm>
#include <array>
#include <charconv>

namespace {

// What a byte of UTF-8 text becomes: itself (Plain), an entity, left out (Refused), or, for
// the lead byte of U+FFFE and U+FFFF, a look at the bytes after it (Check). Line breaks and tabs
// are entities only in attributes.
enum TByteKind : unsigned char { Plain, Lt, Gt, Amp, Quot, Tab, Lf, Cr, Refused, Check };

constexpr std::array<TByteKind, 256> ByteKinds()
{
    std::array<TByteKind, 256> kinds {};
    for (int c = 0; c < 0x20; ++c)
        kinds[static_cast<std::size_t>(c)] = Refused;
    // These three overwrite the Refused set by the loop, so they must come after it.
    kinds['\t'] = Tab;
    kinds['\n'] = Lf;
    kinds['\r'] = Cr;
    kinds['<'] = Lt;
    kinds['>'] = Gt;
    kinds['&'] = Amp;
    kinds['"'] = Quot;
    kinds[0xEF] = Check;
    return kinds;
}

constexpr std::array<TByteKind, 256> Kinds = ByteKinds();

// Indexed by TByteKind from Plain to Cr, so the order here must follow the enum.
constexpr std::string_view Entities[]
    = { "", "&lt;", "&gt;", "&amp;", "&quot;", "&#9;", "&#10;", "&#13;" };

// A line break and the spaces of the deepest indentation a word list needs.
constexpr std::string_view Indentation = "\n                                                ";

} // namespace

// No line break is written here: the Dtd or the first element begins with its own.
void TXmlWriter::StartDocument() { out_.Append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"); }

void TXmlWriter::Dtd(std::string_view dtd)
{
    CloseStartTag();
    out_.Append('\n');
    out_.Append(dtd);
    afterText_ = false;
}

void TXmlWriter::CloseStartTag()
{
    if (inStartTag_)
        out_.Append('>');
    inStartTag_ = false;
}

void TXmlWriter::Indent(std::size_t level)
{
    std::size_t spaces = level * 4;
    // The line break and the spaces go out in one piece, as 1 + 8 characters at level 2; only
    // deeper levels than the constant holds add single spaces.
    const std::size_t first = std::min(spaces, Indentation.size() - 1);
    out_.Append(Indentation.substr(0, first + 1));
    for (spaces -= first; spaces > 0; --spaces)
        out_.Append(' ');
}

void TXmlWriter::StartElement(std::string_view name)
{
    CloseStartTag();
    if (!afterText_)
        Indent(open_.size());
    afterText_ = false;
    out_.Append('<');
    out_.Append(name);
    // Only a view is kept, so the name's characters must stay alive until the element ends.
    open_.push_back(name);
    inStartTag_ = true;
}

void TXmlWriter::Attribute(std::string_view name, std::string_view value)
{
    out_.Append(' ');
    out_.Append(name);
    out_.Append("=\"");
    Escaped(value, true);
    out_.Append('"');
}

void TXmlWriter::Attribute(std::string_view name, std::int64_t value)
{
    // The longest value, the smallest 64-bit integer, takes 20 characters with its sign.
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

// Characters closes the start tag even for an empty text, which gives <a></a> and not <a/>.
void TXmlWriter::TextElement(std::string_view name, std::string_view text)
{
    StartElement(name);
    Characters(text);
    EndElement();
}

void TXmlWriter::EndElement()
{
    // An EndElement too many does nothing.
    if (open_.empty())
        return;
    const std::string_view name = open_.back();
    open_.pop_back();
    if (inStartTag_) {
        out_.Append("/>");
        inStartTag_ = false;
    } else {
        if (!afterText_)
            Indent(open_.size());
        out_.Append("</");
        out_.Append(name);
        out_.Append('>');
    }
    // What follows in the parent goes on a line of its own again.
    afterText_ = false;
}

void TXmlWriter::EndDocument()
{
    while (!open_.empty())
        EndElement();
    out_.Append('\n');
}

void TXmlWriter::Escaped(std::string_view text, bool inAttribute)
{
    // The longest entity is six bytes: room for the worst case at once.
    char *at = out_.Room(text.size() * 6);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const TByteKind kind = Kinds[c];
        if (kind == Plain || (kind >= Tab && kind <= Cr && !inAttribute)) {
            *at++ = static_cast<char>(c);
        } else if (kind == Check) {
            // U+FFFE and U+FFFF are no characters of XML.
            if (i + 2 < text.size() && text[i + 1] == '\xBF'
                && (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
                // Skips the two bytes after the lead byte, and the loop's own step skips the lead
                // byte: all three are left out.
                error_ = true;
                i += 2;
            } else {
                *at++ = static_cast<char>(c);
            }
        } else if (kind == Refused) {
            error_ = true;
        } else {
            const std::string_view entity = Entities[kind];
            std::memcpy(at, entity.data(), entity.size());
            at += entity.size();
        }
    }
    // Tells the buffer where the text really ended, as Room took six bytes for each one: "a<b"
    // asks for 18 and uses 6.
    out_.Used(at);
}
