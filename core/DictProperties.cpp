/*
 * Keeps a dictionary's own settings in an INI file in its folder and moves an open dictionary from
 * the code page to UTF-8. Reading parses the file into an INI document and picks out known keys.
 * Writing loads the existing document first, changes those keys and replaces the file, so foreign
 * sections survive. The copy in the open dictionary is changed after the write has succeeded,
 * except during the switch to UTF-8, which changes memory first and puts it back on failure.
 * Language tags are checked and named through ICU, with the desktop's locale as the fallback.
 */
#include "core/DictProperties.h"
#include "core/DictFiles.h"
#include "core/Dictionary.h"
#include "core/Errors.h"
#include "core/History.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/ReplaceFile.h"
// Text passes through as the UTF-8 it is, as the options file does; this file instantiates the
// templates it uses (Debian's header keeps them behind SI_IMPLEMENTATION).
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>
#include <utility>
#include <vector>

const char DictPropertiesFileName[] = "Properties.ini";
const char DictPropertiesSection[] = "Dictionary";
const char ReviewPropertiesSection[] = "Spaced review";
const char SwitchToUtf8Question[]
    = "Switch this dictionary to UTF-8, so that it can hold text of every language?";

namespace {

const char LanguageKey[] = "Language";
const char VoiceKey[] = "Voice";
const char MeaningLanguageKey[] = "Meaning Language";
const char EncodingKey[] = "Encoding";
const char Utf8Value[] = "UTF-8";
const char CodePageValue[] = "CodePage";
const char RetentionKey[] = "Desired retention";
const char IntervalKey[] = "Maximum interval";
const char NewPerDayKey[] = "New terms per day";

// A value out of range or no number reads as the default.
template <typename T>
T ReadNumber(const TPropertiesFile &file, const char *key, T fallback, T low, T high)
{
    const std::string text = file.Get(ReviewPropertiesSection, key);
    T value {};
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12x" stops the parser before its end and gives the
    // fallback, as does an empty or missing value. The bounds are tested in negated form so that a
    // NaN, for which both comparisons are false, is refused too.
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || !(value >= low)
        || !(value <= high))
        return fallback;
    return value;
}

// Each field is checked alone, so one bad value falls back without losing the others. The limits
// here are inclusive: zero new terms per day is valid, a maximum interval of zero is not.
TReviewSettings ReadReviewSettings(const TPropertiesFile &file)
{
    const TReviewSettings d;
    TReviewSettings r;
    r.DesiredRetention = ReadNumber(file, RetentionKey, d.DesiredRetention,
        TReviewSettings::MinRetention, TReviewSettings::MaxRetention);
    r.MaximumInterval = ReadNumber<std::int32_t>(file, IntervalKey, d.MaximumInterval, 1, 36500);
    r.NewTermsPerDay = ReadNumber<std::int32_t>(file, NewPerDayKey, d.NewTermsPerDay, 0, 1000000);
    return r;
}

void WriteReviewSettings(TPropertiesFile &file, const TReviewSettings &r)
{
    const TReviewSettings d;
    // A value equal to the default has its key removed rather than written, so the file follows
    // the program's default, and a key left from an earlier setting does not linger.
    const auto put = [&file](const char *key, bool isDefault, const std::string &value) {
        if (isDefault)
            file.Remove(ReviewPropertiesSection, key);
        else
            file.Set(ReviewPropertiesSection, key, value);
    };
    char retention[32];
    // Two decimals are kept, so 0.912 is stored as 0.91 and reads back as that.
    std::snprintf(retention, sizeof retention, "%.2f", r.DesiredRetention);
    put(RetentionKey, r.DesiredRetention == d.DesiredRetention, retention);
    put(IntervalKey, r.MaximumInterval == d.MaximumInterval, std::to_string(r.MaximumInterval));
    put(NewPerDayKey, r.NewTermsPerDay == d.NewTermsPerDay, std::to_string(r.NewTermsPerDay));
}

} // namespace

struct TPropertiesFile::TImpl {
    CSimpleIniA ini;
    TImpl()
    {
        // The document's bytes are taken as UTF-8. With multiple keys off, a key repeated in a
        // section keeps one value; with multiple lines off, a value ends with its line; with
        // spaces off, keys are written as key=value.
        ini.SetUnicode(true);
        ini.SetMultiKey(false);
        ini.SetMultiLine(false);
        ini.SetSpaces(false);
    }
};

TPropertiesFile::TPropertiesFile()
    : impl_(std::make_unique<TImpl>())
{
}

// Defined here because the unique_ptr needs the complete TImpl to delete it, and the header only
// declares that type.
TPropertiesFile::~TPropertiesFile() = default;

bool TPropertiesFile::Read(const std::string &path)
{
    // Emptied before the file is opened, so that each early return leaves an empty document and
    // not the one read before.
    impl_->ini.Reset();
    // Only a plain file is read: a folder, a pipe or a link of that name is no properties file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from waiting for a writer
    // when the name is a pipe.
    if (fd < 0)
        return false;
    struct stat st { };
    std::string text;
    // The type is taken from the open descriptor, not from the path, so the check holds for the
    // very file that is then read.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[4096];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal has transferred nothing and is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Zero is the end of the file and a success; a negative count is an error, and then
            // the part already read is dropped unparsed.
            ok = n == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok && Parse(text);
}

bool TPropertiesFile::Parse(const std::string &text)
{
    // LoadData merges into what the document holds, so without this reset old keys would mix with
    // the new text.
    impl_->ini.Reset();
    // SimpleIni reports errors as negative codes.
    return impl_->ini.LoadData(text.data(), text.size()) >= 0;
}

std::string TPropertiesFile::Get(
    const std::string &section, const std::string &key, const std::string &missing) const
{
    // The null default tells an absent key from an empty one: "Voice=" gives an empty string, and
    // `missing` is returned only when there is no such key.
    const char *value = impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
    return value ? std::string(value) : missing;
}

void TPropertiesFile::Set(
    const std::string &section, const std::string &key, const std::string &value)
{
    // The last argument forces replacement of the key's existing value; the null before it means
    // no comment is attached.
    impl_->ini.SetValue(section.c_str(), key.c_str(), value.c_str(), nullptr, true);
}

void TPropertiesFile::Remove(const std::string &section, const std::string &key)
{
    // The last argument also drops the section once its last key is gone, so review settings that
    // are all at their defaults leave no empty heading.
    impl_->ini.Delete(section.c_str(), key.c_str(), true);
}

std::string TPropertiesFile::Text() const
{
    std::string out;
    // False leaves out the UTF-8 byte order mark.
    impl_->ini.Save(out, false);
    return out;
}

void TPropertiesFile::Write(const std::string &path) const
{
    const std::string text = Text();
    // The callback's result is an error number that ReplaceFile passes on; zero means success and
    // anything else becomes the text of the exception.
    if (int error = ReplaceFile(
            path, [&text](int fd) { return WriteAllBytes(fd, text.data(), text.size()); }))
        throw TIOError("Cannot write \"" + path + "\": " + std::strerror(error));
}

std::string DictPropertiesPath(const std::string &folder)
{
    return JoinPath(folder, DictPropertiesFileName);
}

bool HasDictProperties(const std::string &folder) { return FileExists(DictPropertiesPath(folder)); }

TDictProperties ReadDictProperties(const std::string &folder)
{
    TDictProperties properties;
    TPropertiesFile file;
    // A failed read is not reported here: the caller gets defaults, code page encoding included.
    // WriteDictProperties treats the same failure as an error, because going on would lose the
    // file's other content.
    if (!file.Read(DictPropertiesPath(folder)))
        return properties;
    properties.Language = file.Get(DictPropertiesSection, LanguageKey);
    properties.Voice = file.Get(DictPropertiesSection, VoiceKey);
    properties.MeaningLanguage = file.Get(DictPropertiesSection, MeaningLanguageKey);
    // Anything but UTF-8 is the code page, the encoding every older program wrote.
    const std::string encoding = file.Get(DictPropertiesSection, EncodingKey);
    // The comparison is exact, so "utf-8" in small letters also reads as the code page.
    properties.Encoding = encoding == Utf8Value ? TTextEncoding::Utf8 : TTextEncoding::CodePage;
    properties.Review = ReadReviewSettings(file);
    return properties;
}

void WriteDictProperties(const std::string &folder, const TDictProperties &properties)
{
    const std::string path = DictPropertiesPath(folder);
    TPropertiesFile file;
    // Other sections stay; a file we cannot parse is not replaced by a half of it.
    if (FileExists(path) && !file.Read(path))
        throw TIOError("Cannot read \"" + path + "\"");
    // Language and voice are written even when empty, unlike the meaning language below.
    file.Set(DictPropertiesSection, LanguageKey, properties.Language);
    file.Set(DictPropertiesSection, VoiceKey, properties.Voice);
    // Only once set, so that a file of a program without it keeps its keys.
    if (!properties.MeaningLanguage.empty())
        file.Set(DictPropertiesSection, MeaningLanguageKey, properties.MeaningLanguage);
    else
        file.Remove(DictPropertiesSection, MeaningLanguageKey);
    file.Set(DictPropertiesSection, EncodingKey,
        properties.Encoding == TTextEncoding::Utf8 ? Utf8Value : CodePageValue);
    WriteReviewSettings(file, properties.Review);
    file.Write(path);
}

void CopyDictProperties(const std::string &fromFolder, const std::string &toFolder)
{
    // When the source has no file, one already in the target folder stays as it is.
    if (HasDictProperties(fromFolder))
        CopyFileReplacing(DictPropertiesPath(fromFolder), DictPropertiesPath(toFolder));
}

void LoadDictProperties(TDictionary &dictionary)
{
    dictionary.Properties = ReadDictProperties(dictionary.Folder());
}

void ResetDictProperties(TDictionary &dictionary) { dictionary.Properties = TDictProperties(); }

void SetDictProperties(TDictionary &dictionary, const TDictProperties &properties)
{
    TDictProperties next = properties;
    // The caller's encoding is ignored. Taking it over would relabel the stored text without
    // converting its bytes.
    next.Encoding = dictionary.Properties.Encoding;
    // Written before the assignment below: if this throws, the dictionary in memory still matches
    // the file.
    WriteDictProperties(dictionary.Folder(), next);
    dictionary.Properties = next;
}

bool IsLanguageTag(const std::string &tag)
{
    if (tag.empty())
        return true;
    // ASCII ranges are spelled out so that the C locale has no say. This also refuses an embedded
    // zero byte, at which the c_str() below would end early.
    for (char c : tag)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '-'))
            return false;
    char buffer[ULOC_FULLNAME_CAPACITY];
    std::int32_t parsed = 0;
    UErrorCode status = U_ZERO_ERROR;
    uloc_forLanguageTag(tag.c_str(), buffer, sizeof buffer, &parsed, &status);
    // ICU can succeed after parsing just the well-formed front of a tag, so the parsed length must
    // cover it all: "de-abcdefghij" has a subtag over eight characters, 2 of its 13 characters are
    // parsed, and it is refused.
    return U_SUCCESS(status) && parsed == static_cast<std::int32_t>(tag.size());
}

std::string LanguageName(const std::string &tag, const std::string &displayLocale)
{
    if (tag.empty() || !IsLanguageTag(tag))
        return std::string();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    // A tag may be well formed and still name no language, as "und" does; its language code is
    // then empty.
    if (U_FAILURE(status) || locale.isBogus() || !*locale.getLanguage())
        return std::string();
    const icu::Locale display
        = displayLocale.empty() ? icu::Locale::getDefault() : icu::Locale(displayLocale.c_str());
    // ICU gives the code back for a language it has no name for.
    icu::UnicodeString language;
    locale.getDisplayLanguage(display, language);
    if (language.isEmpty() || language == icu::UnicodeString::fromUTF8(locale.getLanguage()))
        return std::string();
    icu::UnicodeString name;
    // The full display name keeps what the tag adds to the language: "pt-BR" gives "Portuguese
    // (Brazil)" in English.
    locale.getDisplayName(display, name);
    const UChar32 first = name.char32At(0);
    // U16_LENGTH is 1 or 2 units, so a first letter stored as a surrogate pair is replaced whole.
    name.replace(0, U16_LENGTH(first), icu::UnicodeString(u_totitle(first)));
    std::string out;
    name.toUTF8String(out);
    return out;
}

std::string LanguageOwnName(const std::string &tag)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    // The tag's own locale serves as the display locale. LanguageName refuses a tag without a
    // language before it looks at that name, so an empty one does not turn into the desktop's
    // language.
    return U_FAILURE(status) ? std::string() : LanguageName(tag, locale.getName());
}

std::string MeaningLanguageOf(const TDictProperties &properties)
{
    if (!properties.MeaningLanguage.empty())
        return properties.MeaningLanguage;
    const std::string desktop = DesktopLanguage();
    // "de-AT" becomes "de"; without a hyphen, find gives npos and substr keeps the whole string.
    return desktop.substr(0, desktop.find('-'));
}

std::string DesktopLanguage()
{
    const icu::Locale &desktop = icu::Locale::getDefault();
    const std::string language = desktop.getLanguage(), region = desktop.getCountry();
    if (language.empty())
        return "en";
    // Language and region are joined; a script in the locale is left out.
    return region.empty() ? language : language + "-" + region;
}

namespace {

// The field in UTF-8; TTextError when it would not fit a short string whole.
TShortString Reencoded(const TShortString &field)
{
    const std::string utf8 = FromCodePage(field.View(), TTextEncoding::CodePage);
    // Checked before the length is narrowed to one byte, where a larger size would wrap. 200
    // letters of one byte each in the code page need 400 bytes if each takes two in UTF-8.
    if (utf8.size() > sizeof(field.Chars))
        throw TTextError("The text \"" + utf8 + "\" needs more than 255 bytes in UTF-8");
    TShortString out;
    out.Length = static_cast<std::uint8_t>(utf8.size());
    std::copy(utf8.begin(), utf8.end(), out.Chars);
    return out;
}

// A throw on a later field leaves the earlier ones converted, so callers pass copies and not the
// live entries.
void ReencodeEntry(TTermEntry &entry)
{
    for (TShortString *field : { &entry.Term, &entry.Meaning, &entry.WavFile, &entry.BmpFile })
        *field = Reencoded(*field);
}

void ReplaceTerms(TTermList &list, const std::vector<std::pair<TTermEntry, std::int32_t>> &entries)
{
    list.FreeAllTerms();
    std::size_t next = 0;
    // The list pulls entries through the callback until it returns false. Each keeps its entry
    // number, so the order of entrance survives the rebuild.
    list.InsertTermsFrom([&](TTermEntry &entry, std::int32_t &entryNo) {
        if (next == entries.size())
            return false;
        entry = entries[next].first;
        entryNo = entries[next].second;
        ++next;
        return true;
    });
}

} // namespace

// Works in three stages: convert copies of everything, change the list and the files, then commit
// the properties and the held entries. An error in the first stage needs no undoing; one while
// saving is undone from `before`, `old` and `historyBefore`.
void SwitchOpenDictionaryToUtf8(
    TDictionary &dictionary, std::initializer_list<TTermEntry *> alsoHeld)
{
    if (dictionary.Properties.Encoding == TTextEncoding::Utf8)
        return;
    TTermList &list = dictionary.TermList;
    std::vector<std::pair<TTermEntry, std::int32_t>> before;
    before.reserve(static_cast<std::size_t>(std::max(list.CountTerms(), 0)));
    list.ForEachTerm([&](const TTermEntry &entry, std::int32_t entryNo) {
        before.emplace_back(entry, entryNo);
    });
    // Everything is converted before anything changes, so a text too long leaves all as it was.
    std::vector<std::pair<TTermEntry, std::int32_t>> after = before;
    for (auto &item : after)
        ReencodeEntry(item.first);
    // Converted copies of the callers' entries, in the order of `alsoHeld`; the originals are
    // overwritten once all files are saved.
    std::vector<TTermEntry> held;
    for (TTermEntry *entry : alsoHeld) {
        held.push_back(*entry);
        ReencodeEntry(held.back());
    }

    // The history knows the entries by their bytes. Its log holds them in UTF-8 and stays as it
    // is; a file of the older form is re-keyed alike.
    const std::string folder = dictionary.Folder();
    const bool hasHistory = HasOlderHistoryFile(folder);
    const TDictHistory historyBefore
        = hasHistory ? LoadHistory(folder, TTextEncoding::CodePage) : TDictHistory();
    TDictHistory historyAfter = historyBefore;
    // The copy keeps the history's other data; just the map is rebuilt, since its keys are the
    // terms' bytes.
    historyAfter.Entries.clear();
    for (const auto &[term, counts] : historyBefore.Entries)
        historyAfter.Entries[FromCodePage(term, TTextEncoding::CodePage)] = counts;

    const TDictProperties old = dictionary.Properties;
    TDictProperties next = dictionary.Properties;
    next.Encoding = TTextEncoding::Utf8;
    // The order of the list is that of the bytes, which the new encoding may change.
    dictionary.Properties.Encoding = TTextEncoding::Utf8;
    ReplaceTerms(list, after);
    // These flags record which files already hold UTF-8, so that the undo rewrites those and no
    // others.
    bool recordsWritten = false;
    bool historyWritten = false;
    try {
        SaveDataFile(dictionary);
        recordsWritten = true;
        if (hasHistory) {
            SaveHistory(folder, historyAfter, TTextEncoding::Utf8);
            historyWritten = true;
        }
        // The properties go last: until then the file on disk still names the code page, which is
        // what a failure before this point returns to.
        WriteDictProperties(folder, next);
    } catch (...) {
        // The encoding is restored before the terms, because the list's order depends on it, and
        // both before SaveDataFile writes the old records again.
        dictionary.Properties.Encoding = old.Encoding;
        ReplaceTerms(list, before);
        // The files must not stay in UTF-8 while the properties say otherwise.
        try {
            if (recordsWritten)
                SaveDataFile(dictionary);
            if (historyWritten)
                SaveHistory(folder, historyBefore, TTextEncoding::CodePage);
        } catch (...) {
        }
        // Rethrows the error that began the undo; one raised during the undo was swallowed above
        // so as not to hide it.
        throw;
    }
    dictionary.Properties = next;
    std::size_t i = 0;
    for (TTermEntry *entry : alsoHeld)
        *entry = held[i++];
}

bool RefuseText(IMessages &messages, TDictionary &dictionary, const TTextError &error,
    std::initializer_list<TTermEntry *> alsoHeld)
{
    const std::string message = Sentence(error);
    // Switching helps only when a character is missing from the code page. Other text errors, a
    // closed dictionary or one already in UTF-8 get the plain message.
    const bool canSwitch = dynamic_cast<const TCodePageError *>(&error) != nullptr
        && dictionary.IsOpen() && dictionary.Properties.Encoding == TTextEncoding::CodePage;
    if (!canSwitch) {
        messages.ShowMessage(message);
        return false;
    }
    // Declining returns false with no second message, as the question already contained the error.
    if (!messages.Confirm(message + "\n\n" + SwitchToUtf8Question))
        return false;
    try {
        // A text too long for UTF-8 is shown and counts as not switched; exceptions of other
        // kinds, such as a failed write, pass on to the caller.
        SwitchOpenDictionaryToUtf8(dictionary, alsoHeld);
    } catch (const TTextError &tooLong) {
        messages.ShowMessage(Sentence(tooLong));
        return false;
    }
    return true;
}
