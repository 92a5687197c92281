#pragma once
#include "core/ShortString.h"
#include "core/TextEncoding.h"
#include <string>
#include <string_view>

// The program's text is UTF-8; short strings hold the Windows ANSI code page of the user's
// language so that record files made on Windows read back right.

// 1252 by default; chosen from the locale's language at first use.
int CurrentCodePage();
void SetCodePage(int codePage);

// The conversions take the encoding of the dictionary whose text they convert; in UTF-8 they
// keep the text as it is.
// UTF-8 to the code page. Throws TTextError when a character has no place in the code page.
std::string ToCodePage(std::string_view utf8, TTextEncoding encoding);
bool CanEncode(std::string_view utf8, TTextEncoding encoding);
// Code page to UTF-8; never fails.
std::string FromCodePage(std::string_view bytes, TTextEncoding encoding);
// The same as a view: of `bytes` when they read the same in UTF-8, else of `buffer`, which keeps
// its room, so that a walk over many texts allocates once.
std::string_view FromCodePage(std::string_view bytes, std::string &buffer, TTextEncoding encoding);
// Each byte of a code page as UTF-8: at most four bytes, the rest zeros.
struct TUtf8Chars {
    char Bytes[256][4];
    unsigned char Length[256];
};
// The same for many texts in a row (a walk of the list): the code page is looked up once, when
// it is made. Good while neither it nor the encoding changes.
class TFromCodePage {
public:
    explicit TFromCodePage(TTextEncoding encoding);
    std::string_view operator()(std::string_view bytes, std::string &buffer) const;
    // True in a code page, where each byte converts on its own and Write may be used.
    bool ByteByByte() const { return chars_ != nullptr; }
    // Writes the UTF-8 of `bytes` at `out`, which has room for four bytes each; gives the end.
    char *Write(std::string_view bytes, char *out) const;

private:
    const TUtf8Chars *chars_ = nullptr; // null in a UTF-8 dictionary
};
// Folds the case of code-page text letter by letter, accented letters included ("ÉTÉ" -> "été"),
// by simple case folding as in a UTF-8 dictionary ("ПРИВЕТ" and "привет" alike, "ς" as "σ"; "ß"
// stays "ß"). Two texts are equal without regard to case when their results are equal.
std::string LowerCodePage(std::string_view bytes, TTextEncoding encoding);

// The code page for a locale name such as "ru_RU.UTF-8", "sr_RS@latin" or "C"; 1252 when the
// language has no code page of its own.
int CodePageForLocale(std::string_view localeName);
// Forgets the chosen code page, so the next use chooses it from the environment again (tests).
void ResetCodePage();

// A message built as a short string, so cut after its 255th character: the UTF-8 prefix, then
// the tail in the dictionary's encoding. Given back as UTF-8.
std::string ShortMessageText(
    const std::string &prefixUtf8, const TShortString &tail, TTextEncoding encoding);
