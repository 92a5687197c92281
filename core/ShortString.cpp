#include "core/ShortString.h"
#include "core/Utf8Text.h"
#include <algorithm>
#include <cstring>

void TShortString::Assign(std::string_view bytes, TTextEncoding encoding)
{
    std::size_t length = std::min<std::size_t>(bytes.size(), sizeof(Chars));
    // A UTF-8 dictionary holds whole characters only.
    if (bytes.size() > sizeof(Chars) && encoding == TTextEncoding::Utf8)
        length = Utf8CutPoint(bytes, sizeof(Chars));
    Length = static_cast<std::uint8_t>(length);
    if (Length > 0)
        std::memcpy(Chars, bytes.data(), Length);
}

bool operator==(const TShortString &a, const TShortString &b)
{
    return a.Length == b.Length && std::memcmp(a.Chars, b.Chars, a.Length) == 0;
}

int CompareOrdinal(const TShortString &a, const TShortString &b)
{
    // memcmp compares as unsigned char, which is the order the record files were sorted by.
    std::size_t common = std::min(a.Length, b.Length);
    int c = common > 0 ? std::memcmp(a.Chars, b.Chars, common) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    if (a.Length == b.Length)
        return 0;
    return a.Length < b.Length ? -1 : 1;
}

void TrimTrailingBlanks(TShortString &s)
{
    // Testing Length first makes a text of blanks alone stop at 0, before Chars[-1] is read.
    while (s.Length > 0 && s.Chars[s.Length - 1] == ' ')
        --s.Length;
}
