/*
 * Checks, repairs, cuts, folds and encodes UTF-8, leaning on ICU for decoding and case data. One
 * decoding scan decides what is well formed, and both the yes-or-no check and the repair rest on
 * it. Folding repairs its input first, then decodes, folds and re-encodes one code point at a
 * time. The functions share no state.
 */
#include "core/Utf8Text.h"
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

std::size_t FirstInvalidUtf8(std::string_view bytes)
{
    const auto *s = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());
    for (std::int32_t i = 0; i < length;) {
        // U8_NEXT moves i past the bad bytes before c turns negative, so the start is kept
        // beforehand.
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            return static_cast<std::size_t>(start);
    }
    return std::string_view::npos;
}

bool IsValidUtf8(std::string_view bytes)
{
    return FirstInvalidUtf8(bytes) == std::string_view::npos;
}

std::string RepairUtf8(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    // The round trip through UTF-16 puts U+FFFD in place of what cannot be decoded.
    icu::UnicodeString::fromUTF8(
        icu::StringPiece(bytes.data(), static_cast<std::int32_t>(bytes.size())))
        .toUTF8String(out);
    return out;
}

std::size_t Utf8CutPoint(std::string_view bytes, std::size_t limit)
{
    if (bytes.size() <= limit)
        return bytes.size();
    // bytes[limit] exists here and is the first byte left out: "aé" (61 C3 A9) with limit 2 sees
    // A9, steps back and gives 1.
    std::size_t cut = limit;
    // Back over continuation bytes to the start of the character that does not fit.
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

char32_t FoldCase(char32_t cp)
{
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT));
}

std::string FoldCaseUtf8(std::string_view utf8)
{
    // Simple folding, one letter for one: full folding would turn "ß" into "ss" and so accept
    // another spelling.
    const std::string repaired = RepairUtf8(utf8);
    const auto *s = reinterpret_cast<const std::uint8_t *>(repaired.data());
    const auto length = static_cast<std::int32_t>(repaired.size());
    std::string out;
    out.reserve(repaired.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // The repair keeps c from being negative, which the cast would turn into a huge code
        // point.
        AppendUtf8(out, FoldCase(static_cast<char32_t>(c)));
    }
    return out;
}

void AppendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+00E9 gives C3 (C0 | 03), then A9 (80 | 29).
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
