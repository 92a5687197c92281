/*
 * Works on a copy to lower A-Z or cut blanks from both ends; empty or all-blank text trims to "".
 */
#include "core/AsciiText.h"

std::string AsciiLower(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = AsciiLower(c);
    return out;
}

std::string Trimmed(std::string_view s)
{
    const char *blanks = " \t\r\n\f\v";
    std::size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos)
        return "";
    std::size_t e = s.find_last_not_of(blanks);
    return std::string(s.substr(b, e - b + 1));
}
