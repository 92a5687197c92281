#pragma once
#include "core/ExportText.h"
#include <cstdint>
#include <string_view>
#include <vector>

// XML written straight into a text buffer, laid out as Qt's stream writer lays out a document
// with auto-formatting (a line and four spaces a level for each element that holds elements),
// so that a list written by either reads the same to every program. Texts are UTF-8.
class TXmlWriter {
public:
    explicit TXmlWriter(TTextBuffer &out)
        : out_(out)
    {
    }

    // The XML declaration (UTF-8).
    void StartDocument();
    // A document type declaration, written as given.
    void Dtd(std::string_view dtd);
    void StartElement(std::string_view name);
    // An attribute of the element just started.
    void Attribute(std::string_view name, std::string_view value);
    void Attribute(std::string_view name, std::int64_t value);
    void Characters(std::string_view text);
    void TextElement(std::string_view name, std::string_view text);
    void EndElement();
    // Ends every open element.
    void EndDocument();

    // True once a text held a character that XML cannot hold (a control character other
    // than tab, line feed and carriage return, U+FFFE or U+FFFF); it is left out.
    bool HasError() const { return error_; }

private:
    void CloseStartTag();
    void Indent(std::size_t level);
    void Escaped(std::string_view text, bool inAttribute);

    TTextBuffer &out_;
    std::vector<std::string_view> open_;
    bool inStartTag_ = false;
    bool afterText_ = false;
    bool error_ = false;
};
