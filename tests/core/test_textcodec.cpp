/*
 * Checks the conversion of text between UTF-8 and the Windows code pages, the choice of a code
 * page from the locale, and the writing of UTF-8. The code page is state shared by the whole
 * process: a test first calls SetCodePage, then converts with ToCodePage, FromCodePage or
 * LowerCodePage, and ResetCodePage drops the choice afterwards. The encoding is passed on each
 * call, so the same functions also serve UTF-8 dictionaries, for which the code page does not
 * matter. Expected text is often spelled as hex bytes, to fix exactly which Unicode form is meant.
 */
#include "core/Errors.h"
#include "core/TextCodec.h"
#include "core/Utf8Text.h"
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

const int AllCodePages[] = { 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258 };

class TextCodec : public ::testing::Test {
protected:
    // Runs even when an ASSERT or FAIL leaves the test early, so a page set here cannot leak into
    // the next test.
    void TearDown() override { ResetCodePage(); }
    // The encoding of the dictionary whose text is converted.
    TTextEncoding encoding = TTextEncoding::CodePage;
};

// Every byte from 1 to 255 that the code page defines (decodes to something other than U+FFFD).
std::string DefinedBytes()
{
    // The result depends on the current code page, so SetCodePage must come first. Byte 0 is left
    // out.
    std::string bytes;
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        // A byte is tested alone, so its neighbours cannot affect how it decodes. EF BF BD is
        // U+FFFD in UTF-8.
        if (FromCodePage(one, TTextEncoding::CodePage) != "\xEF\xBF\xBD")
            bytes += one;
    }
    return bytes;
}

TEST_F(TextCodec, EveryDefinedByteRoundTripsExactly)
{
    for (int cp : AllCodePages) {
        SCOPED_TRACE(cp);
        SetCodePage(cp);
        const std::string bytes = DefinedBytes();
        // Guards against an empty pass: if every byte decoded to U+FFFD, the string would be empty
        // and the round trip below would hold trivially.
        EXPECT_GT(bytes.size(), 200u);
        EXPECT_EQ(ToCodePage(FromCodePage(bytes, encoding), encoding), bytes);
        // Also each byte after a letter, where a composing code page could merge the two.
        for (char b : bytes) {
            // In 1258, for example, byte EC is a combining acute. If "e" + EC were decoded and
            // then stored as the single letter E9, two bytes would come back as one.
            const std::string pair = std::string("e") + b;
            // ASSERT stops at the first bad pair instead of reporting hundreds. The mask in the
            // message keeps bytes above 127 from printing as negative numbers where char is
            // signed.
            ASSERT_EQ(ToCodePage(FromCodePage(pair, encoding), encoding), pair)
                << "byte " << int(b & 0xFF);
        }
    }
}

TEST_F(TextCodec, WordsOfEachLanguageConvertBothWays)
{
    struct TCase {
        int codePage;
        const char *utf8;
    };
    const TCase cases[] = {
        { 1250, "Příliš žluťoučký kůň, Łódź, Győr" },
        { 1251, "Съешь же ещё этих мягких булок, Їжак" },
        { 1252, "Grüße, déjà vu, Œuvre, 5 €" },
        { 1253, "Καλημέρα κόσμε" },
        { 1254, "Işık, ğüşöç, İstanbul" },
        { 1255, "שלום עולם" },
        { 1256, "مرحبا بالعالم" },
        { 1257, "Ąžuolas, ēķis, šaltis" },
        { 874, "ภาษาไทย" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codePage);
        SetCodePage(c.codePage);
        const std::string bytes = ToCodePage(c.utf8, encoding);
        // Shows that a conversion really took place: the Greek sample has 13 letters and a space,
        // so 27 bytes in UTF-8 but 14 in the code page.
        EXPECT_LT(bytes.size(), std::string(c.utf8).size());
        EXPECT_EQ(FromCodePage(bytes, encoding), c.utf8);
        EXPECT_TRUE(CanEncode(c.utf8, encoding));
    }
}

TEST_F(TextCodec, VietnameseIsStoredDecomposedAndReadsBackTheSame)
{
    SetCodePage(1258);
    const std::string bytes = ToCodePage("Tiếng Việt", encoding);
    // Compares bytes, not text, so the check holds whether decoding yields composed or decomposed
    // letters.
    EXPECT_EQ(ToCodePage(FromCodePage(bytes, encoding), encoding), bytes);
    EXPECT_EQ(ToCodePage("Ti\xC3\xAA\xCC\x81ng", encoding),
        ToCodePage("Tiếng", encoding)); // e-circumflex + acute
}

TEST_F(TextCodec, CharactersTheCodePageLacksAreRefusedByName)
{
    SetCodePage(1252);
    // Written as try and catch rather than EXPECT_THROW because the message itself is checked.
    try {
        ToCodePage("Der Жук", encoding);
        FAIL() << "no error";
    } catch (const TTextError &e) {
        // The first character that does not fit is the one named: "Der " passes, then Ж is
        // reported and not the у after it.
        EXPECT_STREQ(e.what(),
            "The text contains \"Ж\" (U+0416), which cannot be stored in the "
            "code page Windows-1252 (Western European)");
    }
    EXPECT_FALSE(CanEncode("Жук", encoding));
    EXPECT_TRUE(CanEncode("€", encoding));
    EXPECT_EQ(ToCodePage("€", encoding), "\x80");

    SetCodePage(1251);
    // The Cyrillic word fits in 1251, but the two Japanese characters are enough to refuse the
    // whole text.
    EXPECT_THROW(ToCodePage("кот 日本", encoding), TTextError);
    EXPECT_FALSE(CanEncode("é", encoding));
    SetCodePage(1250);
    EXPECT_FALSE(CanEncode("😀", encoding));
}

// The capital sharp s is in no Windows code page: refused by name there, never stored as "ß" or
// "SS"; a UTF-8 dictionary keeps it byte for byte.
TEST_F(TextCodec, CapitalSharpSIsKeptOrRefusedButNeverChanged)
{
    // The literal is split because E is a hex digit: joined, the escape would be read as \x9EE,
    // which does not fit in a char.
    const std::string street = "STRA\xE1\xBA\x9E"
                               "E";
    for (int cp : AllCodePages) {
        SCOPED_TRACE(cp);
        SetCodePage(cp);
        // CanEncode and ToCodePage must agree: text for which the first returns false makes the
        // second throw.
        EXPECT_FALSE(CanEncode(street, encoding));
        EXPECT_THROW(ToCodePage(street, encoding), TTextError);
    }
    SetCodePage(1252);
    try {
        ToCodePage(street, encoding);
        FAIL() << "no error";
    } catch (const TTextError &e) {
        EXPECT_STREQ(e.what(),
            "The text contains \"\xE1\xBA\x9E\" (U+1E9E), which cannot be stored in the "
            "code page Windows-1252 (Western European)");
    }
    encoding = TTextEncoding::Utf8;
    EXPECT_TRUE(CanEncode(street, encoding));
    EXPECT_EQ(ToCodePage(street, encoding), street);
    EXPECT_EQ(FromCodePage(street, encoding), street);
    encoding = TTextEncoding::CodePage;
}

// Pasted text may hold decomposed accents: they are stored as the code page's own letter.
TEST_F(TextCodec, DecomposedAccentsAreStoredAsTheComposedLetter)
{
    const struct {
        int codePage;
        const char *text, *composed;
    } cases[] = {
        { 1252, "cafe\xCC\x81", "caf\xC3\xA9" }, // e + combining acute
        { 1252, "A\xCC\x8Angstr\xC3\xB6m", "\xC3\x85ngstr\xC3\xB6m" }, // A + ring above
        { 1250,
            "c\xCC\x8C"
            "esky\xCC\x81",
            "\xC4\x8D"
            "esk\xC3\xBD" }, // c + caron, y + acute
        { 1251, "\xD0\xB8\xCC\x86", "\xD0\xB9" }, // и + breve
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        SetCodePage(c.codePage);
        // Both sides go through ToCodePage, so the stored bytes are compared: "cafe" plus the
        // combining acute must give the four bytes 63 61 66 E9, not five.
        EXPECT_EQ(ToCodePage(c.text, encoding), ToCodePage(c.composed, encoding));
    }
}

// iconv drops the tag characters without a word; they are refused like any other.
TEST_F(TextCodec, TagCharactersAreRefusedInEveryCodePage)
{
    for (int codePage : AllCodePages) {
        SCOPED_TRACE(codePage);
        SetCodePage(codePage);
        // These are U+E0000, U+E0041 and U+E007F. The letters around the tag matter: if it were
        // dropped, the remaining "ab" would encode without trouble.
        for (const char *tag : { "\xF3\xA0\x80\x80", "\xF3\xA0\x81\x81", "\xF3\xA0\x81\xBF" }) {
            EXPECT_FALSE(CanEncode(std::string("a") + tag + "b", encoding));
        }
        try {
            ToCodePage("flag\xF3\xA0\x81\xA7", encoding);
            // ADD_FAILURE, unlike FAIL, does not leave the test, so the other code pages are still
            // tried.
            ADD_FAILURE() << "no error";
        } catch (const TTextError &e) {
            // Only the code point is searched for, since the message also names the code page,
            // which changes with each pass.
            EXPECT_NE(std::string(e.what()).find("(U+E0067)"), std::string::npos) << e.what();
        }
    }
}

TEST_F(TextCodec, InvalidUtf8IsRefused)
{
    SetCodePage(1252);
    // In order: a byte that never occurs in UTF-8, a cut two-byte sequence, an overlong "/", the
    // surrogate U+D800, U+110000 just past the last code point, and a cut three-byte sequence.
    for (const char *bad :
        { "\xFF", "ab\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82" }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ToCodePage(bad, encoding), TTextError);
        EXPECT_FALSE(CanEncode(bad, encoding));
    }
    try {
        ToCodePage("ok\xFF", encoding);
        FAIL() << "no error";
    } catch (const TTextError &e) {
        // Positions count from 1: "ok" takes 1 and 2, so the bad byte is at 3.
        EXPECT_STREQ(
            e.what(), "The text contains an invalid byte sequence (byte 0xFF at position 3)");
    }
}

TEST_F(TextCodec, UndefinedBytesShowAsReplacementAndNeverFail)
{
    SetCodePage(1252);
    EXPECT_EQ(FromCodePage("a\x81z", encoding), "a\xEF\xBF\xBDz");
    // The length is given because a plain literal would end at the NUL. A NUL inside the text must
    // pass through as an ordinary character.
    EXPECT_EQ(FromCodePage(std::string("\0x", 2), encoding), std::string("\0x", 2));
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    for (int cp : AllCodePages) {
        SetCodePage(cp);
        EXPECT_NO_THROW(FromCodePage(all, encoding)) << cp;
        // Lowering must also accept undefined bytes, although U+FFFD, which they decode to, has no
        // byte in these pages.
        EXPECT_NO_THROW(LowerCodePage(all, encoding)) << cp;
    }
}

TEST_F(TextCodec, LowerCaseFoldsAccentedLettersInTheCodePage)
{
    struct TCase {
        int codePage;
        const char *upper;
        const char *lower;
    };
    // The second row rules out a fixed distance between cases: in 1252, À to à is C0 to E0, but Š
    // to š is 8A to 9A and Ÿ to ÿ is 9F to FF.
    const TCase cases[] = {
        { 1252, "ÉTÉ", "été" },
        { 1252, "ŠŒŽŸ ÀÇÑÖ", "šœžÿ àçñö" },
        { 1252, "Straße 1-2!", "straße 1-2!" },
        { 1250, "ŁÓDŹ ŘEKA", "łódź řeka" },
        { 1251, "ЖУК Ёлка Її", "жук ёлка її" },
        { 1253, "ΑΘΉΝΑ", "αθήνα" },
        { 1254, "ĞÜŞ", "ğüş" },
        { 1257, "ĄŽUOLAS ĒĶIS", "ąžuolas ēķis" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.upper);
        SetCodePage(c.codePage);
        EXPECT_EQ(FromCodePage(LowerCodePage(ToCodePage(c.upper, encoding), encoding), encoding),
            c.lower);
        // Text already in lower case must give the same bytes, so two spellings that differ only
        // in case compare equal once lowered.
        EXPECT_EQ(LowerCodePage(ToCodePage(c.upper, encoding), encoding),
            LowerCodePage(ToCodePage(c.lower, encoding), encoding));
    }
    SetCodePage(1252);
    // Letters with no lower case and everything that is not a letter stay.
    const std::string kept = ToCodePage("ß µ 0123 ;:", encoding) + "\x81";
    EXPECT_EQ(LowerCodePage(kept, encoding), kept);
}

TEST(CodePageForLocale, LanguagesMapToTheirWindowsCodePage)
{
    struct TCase {
        const char *locale;
        int codePage;
    };
    // The language decides, not the charset suffix: hu_HU.ISO-8859-2 gives 1250. Serbian also
    // depends on the script: 1251 by default, 1250 with @latin or Latn. An empty name, C and POSIX
    // fall back to 1252.
    const TCase cases[] = {
        { "", 1252 },
        { "C", 1252 },
        { "POSIX", 1252 },
        { "C.UTF-8", 1252 },
        { "en_US.UTF-8", 1252 },
        { "de_DE@euro", 1252 },
        { "fr_FR", 1252 },
        { "cs_CZ.UTF-8", 1250 },
        { "pl_PL", 1250 },
        { "hu_HU.ISO-8859-2", 1250 },
        { "sk_SK", 1250 },
        { "sl_SI", 1250 },
        { "hr_HR", 1250 },
        { "ro_RO", 1250 },
        { "sq_AL", 1250 },
        { "bs_BA", 1250 },
        { "sr_RS@latin", 1250 },
        { "sr_Latn_RS", 1250 },
        { "sr_RS.UTF-8", 1251 },
        { "ru_RU.UTF-8", 1251 },
        { "uk_UA", 1251 },
        { "be_BY", 1251 },
        { "bg_BG", 1251 },
        { "mk_MK", 1251 },
        { "el_GR.UTF-8", 1253 },
        { "tr_TR", 1254 },
        { "az_AZ", 1254 },
        { "he_IL", 1255 },
        { "ar_EG.UTF-8", 1256 },
        { "fa_IR", 1256 },
        { "ur_PK", 1256 },
        { "et_EE", 1257 },
        { "lv_LV", 1257 },
        { "lt_LT", 1257 },
        { "vi_VN", 1258 },
        { "th_TH.UTF-8", 874 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CodePageForLocale(c.locale), c.codePage) << c.locale;
}

// Sets the locale variables for one test and puts the old values back.
class TLocaleEnv {
public:
    TLocaleEnv()
    {
        for (const char *v : LocaleVars) {
            const char *old = std::getenv(v);
            // Copies the value before unsetenv, which may invalidate the pointer from getenv. An
            // unset variable is kept as nullopt, distinct from one set to an empty string.
            saved_.push_back(old ? std::optional<std::string>(old) : std::nullopt);
            unsetenv(v);
        }
    }
    ~TLocaleEnv()
    {
        // Entry i belongs to LocaleVars[i]. A variable that was unset is removed again rather than
        // left empty.
        for (std::size_t i = 0; i < saved_.size(); ++i)
            saved_[i] ? setenv(LocaleVars[i], saved_[i]->c_str(), 1) : unsetenv(LocaleVars[i]);
        // Comes after the variables are restored, so the next choice of a code page sees the old
        // environment.
        ResetCodePage();
    }
    static constexpr const char *LocaleVars[] = { "LC_ALL", "LC_CTYPE", "LANG" };

private:
    std::vector<std::optional<std::string>> saved_;
};

TEST(CodePageFromEnvironment, FirstSetOfLcAllLcCtypeLangDecides)
{
    TLocaleEnv env;
    // Drops a page chosen earlier, so that CurrentCodePage looks at the cleared variables and
    // falls back to 1252.
    ResetCodePage();
    EXPECT_EQ(CurrentCodePage(), 1252);

    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("LC_CTYPE", "ru_RU.UTF-8", 1);
    // An empty LC_ALL counts as not set, so LC_CTYPE decides and gives 1251, ahead of LANG, which
    // would give 1252.
    setenv("LC_ALL", "", 1);
    ResetCodePage();
    EXPECT_EQ(CurrentCodePage(), 1251);

    setenv("LC_ALL", "el_GR.UTF-8", 1);
    ResetCodePage();
    EXPECT_EQ(CurrentCodePage(), 1253);
    // Chosen once: later changes of the environment do not switch the code page by themselves.
    setenv("LC_ALL", "pl_PL", 1);
    EXPECT_EQ(CurrentCodePage(), 1253);

    // A refused page must leave the current one in place, as the next line checks.
    EXPECT_THROW(SetCodePage(437), std::invalid_argument);
    EXPECT_EQ(CurrentCodePage(), 1253);
}

} // namespace

TEST(Utf8Text, AppendUtf8WritesEachLengthOfSequence)
{
    // The values sit on the borders between lengths: 7F and 80, 7FF and 800, then 10000 and the
    // last code point 10FFFF. For example, E9 splits into 00011 and 101001, giving C3 A9.
    const struct {
        char32_t cp;
        const char *utf8;
    } cases[] = {
        { U'A', "A" },
        { 0x7F, "\x7f" },
        { 0x80, "\xc2\x80" },
        { U'\u00e9', "\xc3\xa9" },
        { 0x7FF, "\xdf\xbf" },
        { 0x800, "\xe0\xa0\x80" },
        { U'\u20ac', "\xe2\x82\xac" },
        { 0xFFFD, "\xef\xbf\xbd" },
        { 0x10000, "\xf0\x90\x80\x80" },
        { 0xE0067, "\xf3\xa0\x81\xa7" },
        { 0x10FFFF, "\xf4\x8f\xbf\xbf" },
    };
    for (const auto &c : cases) {
        // The leading "x" proves that the bytes are appended and existing text is kept.
        std::string out = "x";
        AppendUtf8(out, c.cp);
        EXPECT_EQ(out, std::string("x") + c.utf8) << std::hex << std::uint32_t(c.cp);
        EXPECT_TRUE(IsValidUtf8(out));
    }
}
