#pragma once
#include "core/TextEncoding.h"
#include <cstdint>
#include <string>
#include <string_view>

// Length byte followed by 255 character bytes in the single-byte code page.
// Bytes after the text carry no meaning; comparisons look at the text only.
struct TShortString {
    std::uint8_t Length = 0;
    char Chars[255] = {};

    TShortString() = default;
    // Cuts after the 255th byte, as every short string assignment does.
    TShortString(std::string_view bytes) { Assign(bytes); }
    // The same for a dictionary's text: in UTF-8 before the character that would not fit whole.
    TShortString(std::string_view bytes, TTextEncoding encoding) { Assign(bytes, encoding); }
    TShortString(const std::string &bytes) { Assign(bytes); }
    TShortString(const char *bytes)
    {
        Assign(bytes ? std::string_view(bytes) : std::string_view());
    }
    void Assign(std::string_view bytes, TTextEncoding encoding = TTextEncoding::CodePage);
    std::string Str() const { return std::string(Chars, Length); }
    std::string_view View() const { return std::string_view(Chars, Length); }
    bool Empty() const { return Length == 0; }
    void Clear() { Length = 0; }
};
static_assert(sizeof(TShortString) == 256, "a short string is exactly 256 bytes");

// Exact equality: same length, same bytes.
bool operator==(const TShortString &a, const TShortString &b);
inline bool operator!=(const TShortString &a, const TShortString &b) { return !(a == b); }
// Ordinal order: bytes compared as unsigned values, a prefix sorts first. < 0, 0, > 0.
int CompareOrdinal(const TShortString &a, const TShortString &b);

// Removes trailing blanks (character 32 only) in place.
void TrimTrailingBlanks(TShortString &s);
