/*
 * Tests how a dictionary's properties, above all its text encoding, are stored and how they govern
 * the bytes of its terms, records and history. A typical dictionary test opens a folder through
 * the fixture, fills the shared `dict` or writes files by hand, and then checks what a fresh read
 * gives. The switch from the code page to UTF-8 is tested as one operation over the list, the
 * record file, the properties and the history, including the cases where it must leave things as
 * they were. Plain tests without the fixture cover the language tag, UTF-8 text and language name
 * helpers. The source literals are UTF-8, so code-page text is converted before it is compared or
 * looked up.
 */
#include "core/DictFiles.h"
#include "core/DictProperties.h"
#include "core/Errors.h"
#include "core/History.h"
#include "core/Paths.h"
#include "core/ReplaceFile.h"
#include "core/ShortString.h"
#include "core/TermList.h"
#include "core/TextCodec.h"
#include "core/Utf8Text.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unicode/uloc.h>
#include <unistd.h>
#include <vector>

namespace {

// Decodes each term with the dictionary's current encoding, so the result can be compared with
// UTF-8 literals whichever encoding the list is held in.
std::vector<std::string> TermsInListOrder(const TDictionary &dict)
{
    std::vector<std::string> terms;
    dict.TermList.ForEachTerm([&](const TTermEntry &e, std::int32_t) {
        terms.push_back(FromCodePage(e.Term.View(), dict.Properties.Encoding));
    });
    return terms;
}

// Code page of the tests: Western European, whatever the machine's locale says.
class TCodePageGuard {
public:
    TCodePageGuard() { SetCodePage(1252); }
    ~TCodePageGuard() { ResetCodePage(); }
};

// The guard is a member, so the code page is set before a test body runs and reset after it, even
// when an assertion ends the test early.
class DictPropertiesTest : public TTempBaseTest {
protected:
    TCodePageGuard codePage;
};

} // namespace

TEST_F(DictPropertiesTest, FolderWithoutFileHasTheDefaultsAndLoadingWritesNothing)
{
    const std::string folder = base.OpenDict("Plain");
    WriteFile(JoinPath(folder, "DicT.Dat"), "");
    dict.Properties.Encoding
        = TTextEncoding::Utf8; // left over from elsewhere: loading sets it back
    LoadDataFile(dict);
    EXPECT_EQ(dict.Properties, TDictProperties());
    EXPECT_EQ(dict.Properties.Encoding, TTextEncoding::CodePage);
    // Saving must not create the properties file either: a dictionary with default properties
    // stays a folder without one.
    SaveDataFile(dict);
    EXPECT_FALSE(HasDictProperties(folder));
    EXPECT_FALSE(std::filesystem::exists(JoinPath(folder, DictPropertiesFileName)));
}

TEST_F(DictPropertiesTest, ValuesRoundTripAndOtherSectionsSurvive)
{
    const std::string folder = base.OpenDict("Spanish");
    // The file starts with a foreign section and another language, so the test shows that Language
    // is replaced while [History] is kept.
    WriteFile(JoinPath(folder, DictPropertiesFileName),
        "[History]\nterm1=3 right\n\n[Dictionary]\nLanguage=en\n");
    TDictProperties p;
    p.Language = "es";
    p.Voice = "es+f3";
    SetDictProperties(dict, p);
    const TDictProperties read = ReadDictProperties(folder);
    EXPECT_EQ(read.Language, "es");
    EXPECT_EQ(read.Voice, "es+f3");
    EXPECT_EQ(read.Encoding, TTextEncoding::CodePage);
    TPropertiesFile file;
    ASSERT_TRUE(file.Read(DictPropertiesPath(folder)));
    EXPECT_EQ(file.Get("History", "term1"), "3 right");
}

TEST_F(DictPropertiesTest, UnknownEncodingCountsAsTheCodePage)
{
    const std::string folder = base.OpenDict("Odd");
    WriteFile(JoinPath(folder, DictPropertiesFileName), "[Dictionary]\nEncoding=EBCDIC\n");
    EXPECT_EQ(ReadDictProperties(folder).Encoding, TTextEncoding::CodePage);
    // The section and key are in lower case here, and the value still has to be found: names in
    // the file match whatever their case.
    WriteFile(JoinPath(folder, DictPropertiesFileName), "[dictionary]\nencoding=UTF-8\n");
    EXPECT_EQ(ReadDictProperties(folder).Encoding, TTextEncoding::Utf8);
}

// As with the record file, a link in the folder leads nowhere outside it.
TEST_F(DictPropertiesTest, ALinkedFileIsNotFollowed)
{
    const std::string folder = base.OpenDict("Linked");
    const std::string outside = base / "elsewhere.ini";
    WriteFile(outside, "[Dictionary]\nEncoding=UTF-8\nLanguage=ru\n");
    // The link target holds valid values that differ from the defaults, so following the link
    // would show up as UTF-8 and "ru" below.
    ASSERT_EQ(::symlink(outside.c_str(), DictPropertiesPath(folder).c_str()), 0);
    EXPECT_EQ(ReadDictProperties(folder), TDictProperties());
}

TEST(LanguageTag, AcceptsTagsAndRefusesOtherText)
{
    struct TCase {
        const char *tag;
        bool ok;
    };
    // An empty tag is accepted, as a dictionary may have no language set. Subtags are joined by
    // hyphens, so "en_US" is refused for its underscore, "ja-" for the empty part after the hyphen
    // and "toolonglanguage" for 15 letters in one part.
    const TCase cases[] = { { "", true }, { "es", true }, { "ru", true }, { "pt-BR", true },
        { "sr-Latn", true }, { "zh-Hans-CN", true }, { "en_US", false }, { "e s", false },
        { "toolonglanguage", false }, { "-", false }, { "ja-", false } };
    for (const TCase &c : cases)
        EXPECT_EQ(IsLanguageTag(c.tag), c.ok) << c.tag;
}

TEST(Utf8Text, CutsOnlyOnCharacterBoundaries)
{
    struct TCase {
        std::string text;
        std::size_t limit;
        std::size_t cut;
    };
    // The cut is the largest character boundary not above the limit, or the whole length when the
    // text is shorter. With limit 5, two three-byte characters give 3, since the second would end
    // at 6; with limit 6 both fit. In the last case the emoji would end at byte 5, so only "a"
    // stays.
    const TCase cases[] = {
        { "abc", 5, 3 }, { "\xD0\xBF\xD1\x80", 3, 2 }, // "пр": the second letter does not fit
        { "\xE6\x97\xA5\xE6\x9C\xAC", 5, 3 }, // "日本"
        { "\xE6\x97\xA5\xE6\x9C\xAC", 6, 6 },
        { "a\xF0\x9F\x98\x80", 4, 1 }, // an emoji of four bytes
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Utf8CutPoint(c.text, c.limit), c.cut) << c.text;
}

TEST(Utf8Text, CaseFoldingChangesCasesNotSpellings)
{
    struct TCase {
        const char *a;
        const char *b;
    };
    // The sigma pairs matter because the letter has two lower-case forms: the one at the end of a
    // word must fold to the same result as the ordinary one. The capital "ẞ" folds to "ß", not to
    // "ss".
    const TCase same[] = { { "ПРИВЕТ", "привет" }, { "ΚΑΛΗΜΈΡΑ", "καλημέρα" }, { "ΣΟΦΟΣ", "σοφος" },
        { "σοφος", "σοφοσ" }, { "STRAẞE", "straße" }, { "日本語", "日本語" } };
    for (const TCase &c : same)
        EXPECT_EQ(FoldCaseUtf8(c.a), FoldCaseUtf8(c.b)) << c.a << " / " << c.b;
    EXPECT_NE(FoldCaseUtf8("привет"), FoldCaseUtf8("превет"));
    // "ß" is a letter of its own, not "ss": that takes ignoring accents.
    EXPECT_NE(FoldCaseUtf8("STRASSE"), FoldCaseUtf8("straße"));
    // The ligature is one character and stays one: folding doesn't expand it into "f" and "i".
    EXPECT_EQ(FoldCaseUtf8("ﬁ"), "ﬁ");
}

TEST_F(DictPropertiesTest, Utf8DictionaryHoldsAnyScriptThroughSaveAndLoad)
{
    const std::string folder = base.OpenDict("Words");
    SwitchOpenDictionaryToUtf8(dict);
    ASSERT_EQ(dict.Properties.Encoding, TTextEncoding::Utf8);
    const std::vector<std::pair<std::string, std::string>> words
        = { { "привет", "hello" }, { "καλημέρα", "good morning" }, { "日本語", "Japanese" } };
    std::int32_t n = 0;
    for (const auto &w : words)
        dict.TermList.InsertTerm(TypedEntry(dict, w.first, w.second), ++n);
    SaveDataFile(dict);
    // The list and the properties are both cleared in memory, so what is checked after loading can
    // only come from the files.
    dict.TermList.FreeAllTerms();
    ResetDictProperties(dict);
    LoadDataFile(dict);
    EXPECT_EQ(dict.Properties.Encoding, TTextEncoding::Utf8);
    ASSERT_EQ(dict.TermList.CountTerms(), 3);
    // Meaning order: "Japanese", "good morning", "hello".
    EXPECT_EQ(
        TermsInListOrder(dict), (std::vector<std::string> { "日本語", "καλημέρα", "привет" }));
    // The record layout is the same: 1028 bytes a record, the text's bytes as they are.
    const std::string records = ReadFile(JoinPath(folder, "DicT.Dat"));
    ASSERT_EQ(records.size(), 3u * 1028u);
    // A record begins with the term's length byte, followed by its text. For "日本語" that byte is 9,
    // three bytes for each character. The cast keeps a length above 127 from turning negative
    // where char is signed.
    EXPECT_EQ(records.substr(1, static_cast<unsigned char>(records[0])), "日本語");
    EXPECT_EQ(
        LowerCodePage(ToCodePage("ПРИВЕТ", dict.Properties.Encoding), dict.Properties.Encoding),
        LowerCodePage(ToCodePage("привет", dict.Properties.Encoding), dict.Properties.Encoding));
}

TEST_F(DictPropertiesTest, Utf8FieldIsCutBeforeAWholeCharacter)
{
    base.OpenDict("Long");
    SwitchOpenDictionaryToUtf8(dict);
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "я"; // 200 bytes
    text += text; // 400 bytes: the 255th byte is the first half of a letter
    const TShortString s(ToCodePage(text, dict.Properties.Encoding), dict.Properties.Encoding);
    // 254 bytes are 127 whole letters of two bytes each; a 255th byte would be half of the 128th.
    EXPECT_EQ(s.Length, 254);
    EXPECT_TRUE(IsValidUtf8(s.View()));
    // Only the encoding changes, not the text, so the same 400 bytes now show the other rule: a
    // plain cut at 255 bytes, the most a length byte can count.
    dict.Properties.Encoding = TTextEncoding::CodePage;
    // the code page keeps its byte cut
    EXPECT_EQ(TShortString(text, dict.Properties.Encoding).Length, 255);
    EXPECT_EQ(TShortString(text).Length, 255);
}

TEST_F(DictPropertiesTest, SwitchingKeepsEveryEntryAndItsNumber)
{
    const std::string folder = base.OpenDict("Old");
    const std::vector<std::pair<std::string, std::string>> words = { { "été", "summer" },
        { "Straße", "street" }, { "naïve", "naive" }, { "plain", "simple" } };
    std::int32_t n = 0;
    for (const auto &w : words) {
        TTermEntry e = TypedEntry(dict, w.first, w.second);
        // The sound file name carries the running number, 1 to 4, and the entry number is ten
        // times that. Entry numbers with gaps show that the switch keeps them and doesn't count
        // afresh.
        e.WavFile = TShortString(std::to_string(++n) + ".wav");
        dict.TermList.InsertTerm(e, n * 10);
    }
    SaveDataFile(dict);
    TTermEntry held = TypedEntry(dict, "été", "summer");
    // An entry held outside the list isn't reached by converting the list, so the caller passes
    // its address and it is converted in place along with the rest.
    SwitchOpenDictionaryToUtf8(dict, { &held });
    EXPECT_EQ(held.Term.Str(), "été"); // now in UTF-8 bytes
    EXPECT_EQ(ReadDictProperties(folder).Encoding, TTextEncoding::Utf8);
    dict.TermList.FreeAllTerms();
    ResetDictProperties(dict);
    LoadDataFile(dict);
    ASSERT_EQ(dict.TermList.CountTerms(), 4);
    n = 0;
    for (const auto &w : words) {
        // The literal's bytes can be used as the key without conversion because the reloaded
        // dictionary is in UTF-8.
        const std::int32_t no = dict.TermList.GetEntryNo(TShortString(w.first));
        ++n;
        EXPECT_EQ(no, n * 10) << w.first;
        TTermEntry e;
        dict.TermList.FindTerm(TShortString(w.first), e);
        EXPECT_EQ(e.Meaning.Str(), w.second);
        EXPECT_EQ(e.WavFile.Str(), std::to_string(n) + ".wav");
    }
}

TEST_F(DictPropertiesTest, SwitchRefusesATextThatWouldNotFitAndChangesNothing)
{
    const std::string folder = base.OpenDict("Full");
    // The text fills a field exactly in the code page: 200 + 55 = 255 bytes. In UTF-8 each "é"
    // takes two bytes, giving 200 + 110 = 310, which is over the limit.
    std::string longText(200, 'e');
    for (int i = 0; i < 55; ++i)
        longText += "é"; // 255 bytes in the code page, 310 in UTF-8
    dict.TermList.InsertTerm(TypedEntry(dict, longText, "long"), 1);
    // A second entry that would fit shows that the refusal covers the dictionary as a whole:
    // neither entry is converted or lost.
    dict.TermList.InsertTerm(TypedEntry(dict, "court", "short"), 2);
    SaveDataFile(dict);
    const std::string before = ReadFile(JoinPath(folder, "DicT.Dat"));
    EXPECT_THROW(SwitchOpenDictionaryToUtf8(dict), TTextError);
    EXPECT_EQ(dict.Properties.Encoding, TTextEncoding::CodePage);
    EXPECT_EQ(ReadFile(JoinPath(folder, "DicT.Dat")), before);
    EXPECT_FALSE(HasDictProperties(folder));
    EXPECT_EQ(dict.TermList.CountTerms(), 2);
}

// The record file is saved in UTF-8 before the properties say so: when they cannot be written,
// the list and the record file go back to the code page.
TEST_F(DictPropertiesTest, SwitchThatCannotWriteThePropertiesPutsTheRecordsBack)
{
    const std::string folder = base.OpenDict("Stuck");
    dict.TermList.InsertTerm(TypedEntry(dict, "été", "summer"), 1);
    dict.TermList.InsertTerm(TypedEntry(dict, "hiver", "winter"), 2);
    SaveDataFile(dict);
    const std::string before = ReadFile(JoinPath(folder, "DicT.Dat"));
    int writes = 0;
    // The seam makes the second write step fail with EIO and lets every other step pass. `writes`
    // goes up only on write steps, because the && stops before the increment on others.
    SetReplaceSeam({ [&writes](TReplaceStep step) {
                        return step == TReplaceStep::Write && ++writes == 2 ? EIO : 0;
                    },
        nullptr });
    EXPECT_THROW(SwitchOpenDictionaryToUtf8(dict), TIOError);
    // The seam refers to the local `writes`, so it has to be removed before the test ends; later
    // file replacements would otherwise still call it.
    SetReplaceSeam({});
    EXPECT_EQ(writes, 3); // records in UTF-8, the properties refused, records back
    EXPECT_EQ(dict.Properties.Encoding, TTextEncoding::CodePage);
    EXPECT_EQ(ReadFile(JoinPath(folder, "DicT.Dat")), before);
    EXPECT_FALSE(HasDictProperties(folder));
    TTermEntry e;
    // The lookup key is in code-page bytes, so finding the meaning shows that the list in memory
    // was converted back, not just the file.
    dict.TermList.FindTerm(TShortString(ToCodePage("été", dict.Properties.Encoding)), e);
    EXPECT_EQ(e.Meaning.Str(), "summer");
}

TEST_F(DictPropertiesTest, CopiedWithTheFolderAndGoneWithIt)
{
    const std::string from = base.OpenDict("From");
    SwitchOpenDictionaryToUtf8(dict);
    // Opening the second dictionary makes `dict` stand for "To", so emptying the folder below acts
    // on the copy and not on "From".
    const std::string to = base.OpenDict("To");
    CopyDictProperties(from, to);
    EXPECT_EQ(ReadDictProperties(to).Encoding, TTextEncoding::Utf8);
    EmptyDictFolder(dict);
    EXPECT_FALSE(HasDictProperties(to));
}

TEST_F(DictPropertiesTest, SwitchingReKeysTheHistoryOfTheEntries)
{
    const std::string folder = base.OpenDict("Known");
    const TTermEntry e = TypedEntry(dict, "été", "summer");
    dict.TermList.InsertTerm(e, 1);
    SaveDataFile(dict);
    TDictHistory history;
    // The history is keyed by the term's bytes, here those of the code page. Without re-keying,
    // the UTF-8 term would no longer find its answers after the switch.
    history.RecordAnswer(e.Term.Str(), true, 1000);
    history.RecordTest({ 1000, 1, 1 });
    SaveHistory(folder, history, dict.Properties.Encoding);

    SwitchOpenDictionaryToUtf8(dict);
    const TDictHistory after = LoadHistory(folder, dict.Properties.Encoding);
    ASSERT_EQ(after.Entries.size(), 1u);
    ASSERT_EQ(after.Entries.count("été"), 1u); // the term's UTF-8 bytes
    EXPECT_EQ(after.Entries.at("été").Asked, 1);
    EXPECT_EQ(after.Entries.at("été").RightFirst, 1);
    EXPECT_EQ(after.Tests.size(), 1u);
}

// A history file of the older form holds the code-page bytes themselves: it is re-keyed too.
TEST_F(DictPropertiesTest, SwitchingReKeysAnOlderHistoryFile)
{
    const std::string folder = base.OpenDict("Known");
    const TTermEntry e = TypedEntry(dict, "été", "summer");
    dict.TermList.InsertTerm(e, 1);
    SaveDataFile(dict);
    // The term is joined in as raw code-page bytes. The first number of the E line is the times
    // asked, which the test expects back as 2.
    WriteFile(JoinPath(folder, HistoryFileName),
        "Vocabrix history 1\nE 2 1 1000 " + e.Term.Str() + "\nT 1000 1 1\n");
    ASSERT_TRUE(HasOlderHistoryFile(folder));

    SwitchOpenDictionaryToUtf8(dict);
    const TDictHistory after = LoadHistory(folder, dict.Properties.Encoding);
    ASSERT_EQ(after.Entries.count("été"), 1u);
    EXPECT_EQ(after.Entries.at("été").Asked, 2);
    EXPECT_EQ(after.Tests.size(), 1u);
}

namespace {

// The spaced-review settings: a section of their own, written only while they differ from the
// defaults, and a value out of range read as the default.
TEST_F(DictPropertiesTest, SpacedReviewSettingsHaveASectionOfTheirOwn)
{
    const std::string folder = base.OpenDict("Known");
    WriteDictProperties(folder, TDictProperties());
    EXPECT_EQ(ReadFile(DictPropertiesPath(folder)).find("Spaced review"), std::string::npos)
        << "the defaults are not written";

    // Each value is judged by itself: 1.5 is out of range and "x" is no number, so both fall back
    // to the defaults 0.90 and 20, while the valid 100 between them is kept.
    WriteFile(DictPropertiesPath(folder),
        "[Dictionary]\nLanguage=es\n\n[Spaced review]\nDesired retention=1.5\n"
        "Maximum interval=100\nNew terms per day=x\n");
    TDictProperties read = ReadDictProperties(folder);
    EXPECT_DOUBLE_EQ(read.Review.DesiredRetention, 0.90);
    EXPECT_EQ(read.Review.MaximumInterval, 100);
    EXPECT_EQ(read.Review.NewTermsPerDay, 20);

    read.Review.DesiredRetention = 0.85;
    // 36500 is the default, so writing must also remove the "Maximum interval=100" line already in
    // the file; left there, it would be read back as 100.
    read.Review.MaximumInterval = 36500;
    WriteDictProperties(folder, read);
    const std::string text = ReadFile(DictPropertiesPath(folder));
    EXPECT_NE(text.find("Desired retention=0.85"), std::string::npos) << text;
    EXPECT_EQ(text.find("Maximum interval"), std::string::npos) << "back to the default";
    EXPECT_EQ(ReadDictProperties(folder), read);
}

} // namespace

// Languages are shown by name, in the desktop's language, with a capital first letter.
TEST(LanguageNames, InTheDisplayLanguageOrNothingForAnUnknownOne)
{
    struct TCase {
        const char *tag, *display, *name;
    };
    // The first column is a tag with hyphens, the second a locale name with underscores, which is
    // why "en_US" works as a display language but gives no name as a tag. The region may be in
    // lower case, as in "en-us". A language's name, such as "German", isn't a tag and gives an
    // empty string.
    const TCase cases[] = {
        { "de", "en_US", "German" },
        { "ru", "ru_RU", "Русский" },
        { "de", "ru_RU", "Немецкий" },
        { "pt-BR", "en", "Portuguese (Brazil)" },
        { "en-us", "de_DE", "Englisch (Vereinigte Staaten)" },
        { "tlh", "en", "Klingon" },
        { "German", "en", "" },
        { "qqq", "en", "" },
        { "en_US", "en", "" },
        { "", "en", "" },
    };
    for (const TCase &c : cases)
        EXPECT_EQ(LanguageName(c.tag, c.display), c.name) << c.tag << " in " << c.display;
}

TEST(LanguageNames, TheDesktopLanguageIsTheDefaultLocalesTag)
{
    UErrorCode status = U_ZERO_ERROR;
    // Copied into a string because the ICU default is about to change; it applies to the whole
    // process and is put back at the end so that other tests aren't affected.
    const std::string before = uloc_getDefault();
    uloc_setDefault("de_AT", &status);
    EXPECT_EQ(DesktopLanguage(), "de-AT");
    // Without a display language the name comes in the desktop's, which is German at this point.
    EXPECT_EQ(LanguageName("fr"), "Französisch");
    uloc_setDefault("en_US_POSIX", &status);
    // The POSIX variant is dropped, leaving just language and region.
    EXPECT_EQ(DesktopLanguage(), "en-US");
    uloc_setDefault(before.c_str(), &status);
}
