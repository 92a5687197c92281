#pragma once
#include <string>
#include <string_view>

// Small steps on text whose letters that matter are ASCII (file names, extensions, header keys).

// A-Z made a-z; every other byte stays, whatever the C locale.
inline char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// The text with A-Z made a-z; every other byte stays.
std::string AsciiLower(std::string_view s);
// The text without the blanks (space, tab, line breaks, form feed) at either end.
std::string Trimmed(std::string_view s);
