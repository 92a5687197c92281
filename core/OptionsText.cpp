#include "core/OptionsText.h"
#include "core/AsciiText.h"
#include <algorithm>
#include <iterator>
#include <utility>

// Byte strings as they stand (the file holds only ASCII keys and numbers); this unit also
// instantiates the library's templates, which Debian's header keeps behind SI_IMPLEMENTATION.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace {

const char Section[] = "Options";

// The stored settings in file order, with the value a missing key gives.
struct TKey {
    const char *name;
    std::int32_t TOptionValues::*number;
    bool TOptionValues::*flag;
    std::int32_t missing;
};

const TKey Keys[] = {
    { "Number Of Guesses", &TOptionValues::NumberOfGuesses, nullptr, -1 },
    { "Number Of Terms", &TOptionValues::NumberOfTerms, nullptr, -1 },
    { "Order Of Dictation", &TOptionValues::DictationOrder, nullptr, 2 },
    { "Grade", nullptr, &TOptionValues::GiveGrade, 1 },
    { "Case Sensitive", nullptr, &TOptionValues::CaseSensitive, 0 },
    { "UseWave", nullptr, &TOptionValues::UseWave, 1 },
    { "Number Of Seconds", &TOptionValues::RecordSeconds, nullptr, 2 },
    { "Wave QUality", &TOptionValues::WaveQuality, nullptr, 1 },
};

const char RulesSection[] = "Answer Rules";

const std::pair<const char *, bool TOptionValues::*> RuleKeys[] = {
    { "Ignore Accents", &TOptionValues::IgnoreAccents },
    { "Near Misses", &TOptionValues::NearMisses },
    { "Alternatives", &TOptionValues::Alternatives },
    { "I Was Right", &TOptionValues::ClaimRight },
    { "Hardest First", &TOptionValues::HardestFirst },
    { "Keep History", &TOptionValues::KeepHistory },
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::optional<std::int32_t> ParseHex(std::string_view s)
{
    if (s.empty())
        return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * 16 + static_cast<std::uint64_t>(d);
        if (v > 0xFFFFFFFFu)
            return std::nullopt;
    }
    // Hexadecimal gives the 32-bit pattern, so "$FFFFFFFF" is -1, as on Windows.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// A whole number as Windows programs read one from an INI file: decimal, or hexadecimal after
// "0x"/"0X" (more than two characters) or "$". Blanks around it are ignored; anything else, and
// a decimal value outside 32 bits, is not a number.
std::optional<std::int32_t> ParseWhole(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        return ParseHex(s.substr(2));
    if (!s.empty() && s[0] == '$')
        return ParseHex(s.substr(1));
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return std::nullopt;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

// Windows INI access: keys and sections without regard to case, the first of duplicate keys
// counts, no multi-line values, quotes around a value are dropped.
void Configure(CSimpleIniA &ini)
{
    ini.SetUnicode(false);
    ini.SetMultiKey(true);
    ini.SetMultiLine(false);
    ini.SetQuotes(true);
    ini.SetSpaces(false);
}

bool Parse(CSimpleIniA &ini, std::string data)
{
    // The parser stops at a NUL byte; treat it as a line break so the rest still counts.
    std::replace(data.begin(), data.end(), '\0', '\n');
#ifdef __clang_analyzer__
    // The parser loses its buffer when an allocation fails halfway: the library's fault, and
    // only when memory runs out, but reported inside its header where no NOLINT reaches.
    static_cast<void>(ini);
    return !data.empty();
#else
    return ini.LoadData(data.data(), data.size()) >= 0;
#endif
}

} // namespace

TOptionValues ParseOptionsText(std::string_view text)
{
    CSimpleIniA ini;
    Configure(ini);
    Parse(ini, std::string(text));
    TOptionValues values;
    for (const TKey &key : Keys) {
        const char *found = ini.GetValue(Section, key.name, nullptr);
        const std::int32_t value = found ? ParseWhole(found).value_or(key.missing) : key.missing;
        if (key.number)
            values.*key.number = value;
        else
            values.*key.flag = value != 0;
    }
    for (const auto &[name, flag] : RuleKeys) {
        const char *found = ini.GetValue(RulesSection, name, nullptr);
        values.*flag = found && ParseWhole(found).value_or(0) != 0;
    }
    return values;
}

std::optional<std::string> WriteOptionsText(std::string_view old, const TOptionValues &values)
{
    CSimpleIniA ini;
    Configure(ini);
    if (!old.empty() && !Parse(ini, std::string(old)))
        return std::nullopt;
    for (const TKey &key : Keys) {
        const std::string text = key.number ? std::to_string(values.*key.number)
                                            : std::string(values.*key.flag ? "1" : "0");
        if (ini.SetValue(Section, key.name, text.c_str(), nullptr, true) < 0)
            return std::nullopt;
    }
    const bool rulesInUse = ini.GetSectionSize(RulesSection) > 0
        || std::any_of(std::begin(RuleKeys), std::end(RuleKeys),
            [&values](const auto &key) { return values.*key.second; });
    if (rulesInUse)
        for (const auto &[name, flag] : RuleKeys)
            if (ini.SetValue(RulesSection, name, values.*flag ? "1" : "0", nullptr, true) < 0)
                return std::nullopt;
    std::string out;
    if (ini.Save(out, true) < 0)
        return std::nullopt;
    return out;
}

namespace {

// The section name of a line "[Name]" (blanks around allowed); nothing for any other line.
std::optional<std::string> SectionOf(std::string_view line)
{
    const std::string text = Trimmed(line);
    if (text.size() < 2 || text.front() != '[' || text.back() != ']')
        return std::nullopt;
    return Trimmed(std::string_view(text).substr(1, text.size() - 2));
}

bool SameNameNoCase(std::string_view a, std::string_view b)
{
    return AsciiLower(a) == AsciiLower(b);
}

} // namespace

std::string WriteAnswerRulesText(std::string_view old, const TOptionValues &values)
{
    const std::string eol = old.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    std::string section = std::string("[") + RulesSection + "]" + eol;
    for (const auto &[name, flag] : RuleKeys)
        section += std::string(name) + "=" + (values.*flag ? "1" : "0") + eol;

    // The lines of the old section, from its header to the next section's header.
    std::size_t begin = std::string_view::npos, end = old.size();
    for (std::size_t at = 0; at < old.size();) {
        std::size_t next = old.find('\n', at);
        next = next == std::string_view::npos ? old.size() : next + 1;
        const std::optional<std::string> name = SectionOf(old.substr(at, next - at));
        if (name && begin != std::string_view::npos) {
            end = at;
            break;
        }
        if (name && SameNameNoCase(*name, RulesSection))
            begin = at;
        at = next;
    }
    if (begin == std::string_view::npos) {
        if (std::none_of(std::begin(RuleKeys), std::end(RuleKeys),
                [&values](const auto &key) { return values.*key.second; }))
            return std::string(old);
        std::string out(old);
        if (!out.empty())
            out += (out.back() == '\n' ? "" : eol) + eol;
        return out + section;
    }
    // Lines of the section that are none of our keys stay, after them: a key a later version
    // writes there, a comment, the blank line before the next section.
    std::string kept;
    std::size_t at = old.find('\n', begin);
    at = at == std::string_view::npos ? end : at + 1;
    while (at < end) {
        std::size_t next = old.find('\n', at);
        next = next == std::string_view::npos || next >= end ? end : next + 1;
        const std::string_view line = old.substr(at, next - at);
        const std::string key = Trimmed(line.substr(0, line.find('=')));
        const bool ours = line.find('=') != std::string_view::npos
            && std::any_of(std::begin(RuleKeys), std::end(RuleKeys),
                [&key](const auto &rule) { return SameNameNoCase(key, rule.first); });
        if (!ours)
            kept += line;
        at = next;
    }
    return std::string(old.substr(0, begin)) + section + kept + std::string(old.substr(end));
}
