#include "core/TextCodec.h"
#include "core/Errors.h"
#include "core/Utf8Text.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace {

constexpr char32_t Replacement = 0xFFFD;
constexpr int DefaultCodePage = 1252;

struct TCodePageInfo {
    int number;
    const char *iconvName;
    const char *description;
};

const TCodePageInfo CodePages[] = {
    { 874, "CP874", "Thai" },
    { 1250, "CP1250", "Central European" },
    { 1251, "CP1251", "Cyrillic" },
    { 1252, "CP1252", "Western European" },
    { 1253, "CP1253", "Greek" },
    { 1254, "CP1254", "Turkish" },
    { 1255, "CP1255", "Hebrew" },
    { 1256, "CP1256", "Arabic" },
    { 1257, "CP1257", "Baltic" },
    { 1258, "CP1258", "Vietnamese" },
};

// Returns null for a number outside the list. SetCodePage uses that to refuse it; Tables
// dereferences the result unchecked, because a chosen number comes from SetCodePage or from
// CodePageForLocale, whose results are all listed.
const TCodePageInfo *FindInfo(int codePage)
{
    for (const auto &info : CodePages)
        if (info.number == codePage)
            return &info;
    return nullptr;
}

// Decodes one well-formed UTF-8 character at `pos`; returns its length, 0 when the bytes there
// are not valid UTF-8 (overlong forms, surrogates and values above U+10FFFF included).
std::size_t DecodeUtf8(std::string_view s, std::size_t pos, char32_t &cp)
{
    // Plain char may be signed, so without the cast a byte such as 0xC3 could compare as negative.
    const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    std::size_t len;
    // Smallest value that needs the chosen length; anything lower is an overlong form. E0 80 AF,
    // for example, decodes to 0x2F, below 0x800, and is refused.
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A character cut off by the end of the text counts as invalid, and the loop below may index
    // without a further check.
    if (pos + len > s.size())
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: for C3 A9, 0x03 becomes (0x03 << 6) | 0x29 = 0xE9,
        // "é".
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

std::string Hex(unsigned value, int digits)
{
    char buf[16];
    // `digits` is a minimum width: 0xE9 with 4 gives "00E9", while 0x1F600 with 4 still gives all
    // five digits.
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    return buf;
}

// Refuses text that is not UTF-8, naming the first bad byte and its position (1-based).
void CheckUtf8(std::string_view s)
{
    for (std::size_t pos = 0; pos < s.size();) {
        char32_t cp;
        const std::size_t len = DecodeUtf8(s, pos, cp);
        // The position counts bytes, not characters: in C3 A9 FF the bad byte is reported as 0xFF
        // at position 3.
        if (len == 0)
            throw TTextError("The text contains an invalid byte sequence (byte 0x"
                + Hex(static_cast<unsigned char>(s[pos]), 2) + " at position "
                + std::to_string(pos + 1) + ")");
        pos += len;
    }
}

bool IsAscii(std::string_view s)
{
    // Eight bytes at a time, the last eight overlapping the word before: every text of a list
    // walk passes here.
    const auto high = [&s](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + at, 8);
        return (word & 0x8080808080808080u) != 0;
    };
    if (s.size() < 8)
        return std::all_of(
            s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    for (std::size_t i = 0; i + 8 < s.size(); i += 8)
        if (high(i))
            return false;
    return !high(s.size() - 8);
}

// Per code page: each byte's character, its UTF-8 form and its lower-case byte, built once with
// iconv; and the converter for the other direction.
class TCodePage final {
public:
    explicit TCodePage(const TCodePageInfo &info)
        : info_(info)
    {
        BuildByteTables();
        // Opened after the tables are built: if either step throws, the destructor does not run,
        // so it never closes a descriptor that was not opened.
        toCodePage_ = iconv_open(info.iconvName, "UTF-8");
        if (toCodePage_ == reinterpret_cast<iconv_t>(-1))
            throw TTextError(std::string("The code page ") + Name() + " is not available");
    }
    ~TCodePage() { iconv_close(toCodePage_); }
    // A copy would hold the same iconv descriptor and close it a second time.
    TCodePage(const TCodePage &) = delete;
    TCodePage &operator=(const TCodePage &) = delete;

    std::string Name() const
    {
        return std::string("Windows-") + std::to_string(info_.number) + " (" + info_.description
            + ")";
    }

    const std::string &Utf8(unsigned char b) const { return utf8_[b]; }
    // The same as four bytes each (the first Utf8Length of them the character), for a walk
    // that writes them without a call per character.
    const TUtf8Chars &Utf8Chars() const { return utf8Chars_; }
    unsigned char Lower(unsigned char b) const { return lower_[b]; }

    // Converts well-formed UTF-8; on a character the code page lacks, returns false and the
    // offset of that character.
    bool Encode(std::string_view utf8, std::string &out, std::size_t &badOffset)
    {
        // The descriptor carries conversion state and is shared by all users of this code page, so
        // one conversion must finish before the next begins.
        std::lock_guard<std::mutex> lock(mutex_);
        // Back to the initial state: an earlier call that failed midway may have left a character
        // held back.
        iconv(toCodePage_, nullptr, nullptr, nullptr, nullptr);
        out.assign(utf8.size() + 16, '\0');
        char *in = const_cast<char *>(utf8.data());
        std::size_t inLeft = utf8.size();
        char *o = out.data();
        std::size_t oLeft = out.size();
        while (inLeft > 0) {
            if (iconv(toCodePage_, &in, &inLeft, &o, &oLeft) != static_cast<std::size_t>(-1))
                break;
            if (errno == E2BIG) {
                // iconv has already moved `in` and `o` past what it converted, so the loop can
                // resume there. The offset must be taken before resize, which may move the buffer
                // and leave `o` dangling.
                const std::size_t used = static_cast<std::size_t>(o - out.data());
                out.resize(out.size() * 2);
                o = out.data() + used;
                oLeft = out.size() - used;
                continue;
            }
            // iconv stops with `in` at the character it could not convert. `out` keeps its partial
            // bytes and padding here, so callers may use it only after a true result.
            badOffset = static_cast<std::size_t>(in - utf8.data());
            return false;
        }
        // Stateful code pages (1255, 1258) may hold back a character until the end.
        while (iconv(toCodePage_, nullptr, nullptr, &o, &oLeft) == static_cast<std::size_t>(-1)
            && errno == E2BIG) {
            const std::size_t used = static_cast<std::size_t>(o - out.data());
            out.resize(out.size() * 2);
            o = out.data() + used;
            oLeft = out.size() - used;
        }
        out.resize(static_cast<std::size_t>(o - out.data()));
        return true;
    }

private:
    void BuildByteTables()
    {
        iconv_t cd = iconv_open("UTF-8", info_.iconvName);
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw TTextError(std::string("The code page ") + Name() + " is not available");
        char32_t chars[256];
        for (int b = 0; b < 256; ++b) {
            // One byte at a time, from a fresh state, so that nothing is composed and every
            // defined byte comes back as itself.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            char inByte = static_cast<char>(b);
            char *in = &inByte;
            std::size_t inLeft = 1;
            char buf[16];
            char *o = buf;
            std::size_t oLeft = sizeof buf;
            const bool ok = iconv(cd, &in, &inLeft, &o, &oLeft) != static_cast<std::size_t>(-1)
                && iconv(cd, nullptr, nullptr, &o, &oLeft) != static_cast<std::size_t>(-1);
            const std::string got(buf, static_cast<std::size_t>(o - buf));
            char32_t cp = Replacement;
            if (ok && !got.empty() && DecodeUtf8(got, 0, cp) == got.size()) {
                utf8_[b] = got;
            } else {
                cp = Replacement;
                utf8_[b].clear();
                AppendUtf8(utf8_[b], Replacement);
            }
            chars[b] = cp;
            std::memcpy(utf8Chars_.Bytes[b], utf8_[b].data(), utf8_[b].size());
            utf8Chars_.Length[b] = static_cast<unsigned char>(utf8_[b].size());
        }
        iconv_close(cd);

        for (int b = 0; b < 256; ++b) {
            lower_[b] = static_cast<unsigned char>(b);
            if (chars[b] == Replacement)
                continue;
            // The same folding as in UTF-8, so that a verdict does not hang on the encoding.
            const char32_t low = FoldCase(chars[b]);
            if (low == chars[b])
                continue;
            // A letter whose lower case the code page lacks stays as it is.
            for (int t = 0; t < 256; ++t)
                if (chars[t] == low) {
                    lower_[b] = static_cast<unsigned char>(t);
                    break;
                }
        }
    }

    TCodePageInfo info_;
    std::string utf8_[256];
    TUtf8Chars utf8Chars_ {};
    unsigned char lower_[256];
    iconv_t toCodePage_;
    // Guards toCodePage_ only; the byte tables do not change after construction, so Utf8 and Lower
    // read them without a lock.
    std::mutex mutex_;
};

std::mutex StateMutex;
int ChosenCodePage = 0; // 0: not chosen yet
// Entries are never erased and each table sits behind its own pointer, so a reference from Tables
// stays valid after the lock is released and after another code page is chosen.
std::map<int, std::unique_ptr<TCodePage>> OpenTables;

int CodePageFromEnvironment()
{
    // The first variable that is set and not empty decides, even if its language is unknown:
    // LC_ALL=C with LANG=ru_RU.UTF-8 gives 1252.
    for (const char *var : { "LC_ALL", "LC_CTYPE", "LANG" }) {
        const char *value = std::getenv(var);
        if (value && *value)
            return CodePageForLocale(value);
    }
    return DefaultCodePage;
}

// The caller must hold StateMutex. The result is remembered, so later changes to the environment
// have no effect until ResetCodePage.
int CurrentLocked()
{
    if (ChosenCodePage == 0)
        ChosenCodePage = CodePageFromEnvironment();
    return ChosenCodePage;
}

TCodePage &Tables()
{
    std::lock_guard<std::mutex> lock(StateMutex);
    const int number = CurrentLocked();
    auto &slot = OpenTables[number];
    // Built under the lock so that two threads cannot build the same tables. If the constructor
    // throws, the slot stays null and the next call tries again.
    if (!slot)
        slot = std::make_unique<TCodePage>(*FindInfo(number));
    return *slot;
}

} // namespace

int CodePageForLocale(std::string_view name)
{
    std::string lang;
    std::size_t i = 0;
    while (i < name.size() && std::isalpha(static_cast<unsigned char>(name[i])))
        lang += static_cast<char>(std::tolower(static_cast<unsigned char>(name[i++])));
    const auto has = [&name](std::string_view part) { return name.find(part) != name.npos; };
    const bool latin = has("@latin") || has("Latn");
    const bool cyrillic = has("@cyrillic") || has("Cyrl");

    struct TLang {
        const char *code;
        int codePage;
    };
    static const TLang languages[] = {
        { "cs", 1250 },
        { "pl", 1250 },
        { "hu", 1250 },
        { "sk", 1250 },
        { "sl", 1250 },
        { "hr", 1250 },
        { "ro", 1250 },
        { "sq", 1250 },
        { "bs", 1250 },
        { "sh", 1250 },
        { "tk", 1250 },
        { "ru", 1251 },
        { "uk", 1251 },
        { "be", 1251 },
        { "bg", 1251 },
        { "mk", 1251 },
        { "sr", 1251 },
        { "kk", 1251 },
        { "ky", 1251 },
        { "tt", 1251 },
        { "mn", 1251 },
        { "ba", 1251 },
        { "tg", 1251 },
        { "el", 1253 },
        { "tr", 1254 },
        { "az", 1254 },
        { "uz", 1254 },
        { "he", 1255 },
        { "iw", 1255 },
        { "yi", 1255 },
        { "ar", 1256 },
        { "fa", 1256 },
        { "ur", 1256 },
        { "ps", 1256 },
        { "ug", 1256 },
        { "ckb", 1256 },
        { "et", 1257 },
        { "lv", 1257 },
        { "lt", 1257 },
        { "vi", 1258 },
        { "th", 874 },
    };
    for (const auto &l : languages) {
        if (lang != l.code)
            continue;
        if (l.codePage == 1251 && latin)
            return 1250; // Serbian in Latin letters
        if (cyrillic && (lang == "bs" || lang == "az" || lang == "uz"))
            return 1251;
        return l.codePage;
    }
    return DefaultCodePage;
}

int CurrentCodePage()
{
    std::lock_guard<std::mutex> lock(StateMutex);
    return CurrentLocked();
}

void SetCodePage(int codePage)
{
    // Checked before anything is changed, so a refused number leaves the earlier choice in force.
    // 0 is refused too, which keeps it free to mean "not chosen".
    if (!FindInfo(codePage))
        throw std::invalid_argument("unsupported code page " + std::to_string(codePage));
    std::lock_guard<std::mutex> lock(StateMutex);
    ChosenCodePage = codePage;
}

void ResetCodePage()
{
    std::lock_guard<std::mutex> lock(StateMutex);
    ChosenCodePage = 0;
}

namespace {

// Composed letters, so that "e" + U+0301 pasted from anywhere is the code page's "é".
std::string Composed(std::string_view utf8)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return std::string(utf8);
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    // Text already composed is returned as it came. Any ICU failure in this function also falls
    // back to the unchanged input.
    if (nfc->isNormalized(text, status) && U_SUCCESS(status))
        return std::string(utf8);
    // isNormalized may have left an error here, and ICU functions do nothing when they are handed
    // a failed status.
    status = U_ZERO_ERROR;
    const icu::UnicodeString composed = nfc->normalize(text, status);
    if (U_FAILURE(status))
        return std::string(utf8);
    std::string out;
    composed.toUTF8String(out);
    return out;
}

// `where` names what cannot hold the character. Only a character that the code page lacks
// (`codePageOnly`) could be held by a UTF-8 dictionary.
[[noreturn]] void RefuseAt(
    const std::string &where, std::string_view utf8, std::size_t at, bool codePageOnly)
{
    char32_t c = Replacement;
    const std::size_t len = DecodeUtf8(utf8, at, c);
    const std::string text = "The text contains \"" + std::string(utf8.substr(at, len)) + "\" (U+"
        + Hex(static_cast<unsigned>(c), 4) + "), which cannot be stored in " + where;
    if (codePageOnly)
        throw TCodePageError(text);
    throw TTextError(text);
}

// iconv drops the tag characters without an error in every code page; UTF-8 would keep them
// invisible in a term.
void RefuseTags(const std::string &where, const std::string &utf8)
{
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t c = Replacement;
        const std::size_t len = DecodeUtf8(utf8, pos, c);
        if (len == 0)
            break; // checked before: never reached, but never a loop without end either
        // Not marked as a code-page problem, because a UTF-8 dictionary refuses these characters
        // as well.
        if (c >= 0xE0000 && c <= 0xE007F)
            RefuseAt(where, utf8, pos, false);
        pos += len;
    }
}

} // namespace

std::string ToCodePage(std::string_view text, TTextEncoding encoding)
{
    CheckUtf8(text);
    if (IsAscii(text))
        return std::string(text);
    if (encoding == TTextEncoding::Utf8) {
        std::string utf8 = Composed(text);
        RefuseTags("a dictionary", utf8);
        return utf8;
    }
    TCodePage &cp = Tables();
    const std::string where = "the code page " + cp.Name();
    // Text the code page holds as it stands is stored so, bytes of composing code pages
    // included; other text is composed first, so that "e" + U+0301 is the code page's "é".
    std::string utf8(text);
    std::string out;
    std::size_t bad = 0;
    bool encoded = cp.Encode(utf8, out, bad);
    if (!encoded) {
        std::string composed = Composed(utf8);
        if (composed != utf8) {
            utf8 = std::move(composed);
            encoded = cp.Encode(utf8, out, bad);
        }
    }
    RefuseTags(where, utf8);
    if (!encoded)
        RefuseAt(where, utf8, bad, true);
    return out;
}

bool CanEncode(std::string_view utf8, TTextEncoding encoding)
{
    try {
        ToCodePage(utf8, encoding);
        return true;
    } catch (const TTextError &) {
        return false;
    }
}

std::string FromCodePage(std::string_view bytes, TTextEncoding encoding)
{
    std::string buffer;
    const std::string_view text = FromCodePage(bytes, buffer, encoding);
    return text.data() == buffer.data() ? buffer : std::string(text);
}

std::string_view FromCodePage(std::string_view bytes, std::string &buffer, TTextEncoding encoding)
{
    if (IsAscii(bytes)) {
        buffer.clear();
        return bytes;
    }
    return TFromCodePage(encoding)(bytes, buffer);
}

TFromCodePage::TFromCodePage(TTextEncoding encoding)
{
    if (encoding != TTextEncoding::Utf8)
        chars_ = &Tables().Utf8Chars();
}

std::string_view TFromCodePage::operator()(std::string_view bytes, std::string &buffer) const
{
    buffer.clear();
    if (IsAscii(bytes))
        return bytes;
    if (!chars_) {
        buffer = RepairUtf8(bytes);
        return buffer;
    }
    buffer.resize(bytes.size() * 4);
    buffer.resize(static_cast<std::size_t>(Write(bytes, buffer.data()) - buffer.data()));
    return buffer;
}

char *TFromCodePage::Write(std::string_view bytes, char *out) const
{
    // Four bytes written for each character, of which the next one keeps those past its end;
    // eight bytes without one of the upper half go as they are.
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::uint64_t word;
        if (i + 8 <= bytes.size()) {
            std::memcpy(&word, bytes.data() + i, 8);
            if (!(word & 0x8080808080808080u)) {
                std::memcpy(out, &word, 8);
                out += 8;
                i += 8;
                continue;
            }
        }
        for (const std::size_t end = std::min(i + 8, bytes.size()); i < end; ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            std::memcpy(out, chars_->Bytes[b], 4);
            out += chars_->Length[b];
        }
    }
    return out;
}

std::string LowerCodePage(std::string_view bytes, TTextEncoding encoding)
{
    if (encoding == TTextEncoding::Utf8)
        return FoldCaseUtf8(bytes);
    const TCodePage &cp = Tables();
    std::string out(bytes);
    for (char &c : out)
        c = static_cast<char>(cp.Lower(static_cast<unsigned char>(c)));
    return out;
}

std::string ShortMessageText(
    const std::string &prefixUtf8, const TShortString &tail, TTextEncoding encoding)
{
    return FromCodePage(
        TShortString(ToCodePage(prefixUtf8, encoding) + tail.Str(), encoding).View(), encoding);
}
