#include "dialogs/ListBoxOrder.h"
#include "core/DictProperties.h"
#include <QLocale>
#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <string>
#include <string_view>
#include <unicode/ucol.h>
#include <unicode/uloc.h>

namespace {

// The locale the list sorts by: the user's, or in a UTF-8 dictionary with a language the
// dictionary's own (a Russian list in Russian order on any desktop).
std::string ListLocale()
{
    const TDictProperties &properties = OpenDictProperties();
    if (properties.Encoding == TTextEncoding::Utf8 && !properties.Language.empty()) {
        char name[ULOC_FULLNAME_CAPACITY];
        std::int32_t parsed = 0;
        UErrorCode status = U_ZERO_ERROR;
        uloc_forLanguageTag(properties.Language.c_str(), name, sizeof name, &parsed, &status);
        if (U_SUCCESS(status) && name[0])
            return name;
    }
    return QLocale().name().toStdString();
}

// One collator per locale for the program's run, at secondary strength: accents count, case
// does not.
UCollator *ListCollator()
{
    struct TCollators : std::map<std::string, UCollator *> {
        ~TCollators()
        {
            for (auto &item : *this)
                if (item.second)
                    ucol_close(item.second);
        }
    };
    static TCollators collators;
    // Asked once per comparison: the last answer stands while the dictionary's language does.
    static std::string lastLanguage;
    static TTextEncoding lastEncoding = TTextEncoding::CodePage;
    static UCollator *last = nullptr;
    static bool haveLast = false;
    const TDictProperties &properties = OpenDictProperties();
    if (haveLast && properties.Language == lastLanguage && properties.Encoding == lastEncoding)
        return last;
    const std::string locale = ListLocale();
    lastLanguage = properties.Language;
    lastEncoding = properties.Encoding;
    haveLast = true;
    const auto found = collators.find(locale);
    if (found != collators.end())
        return last = found->second;
    UErrorCode status = U_ZERO_ERROR;
    UCollator *c = ucol_open(locale.c_str(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        c = ucol_open("", &status);
    }
    if (U_FAILURE(status))
        c = nullptr;
    else
        ucol_setStrength(c, UCOL_SECONDARY);
    collators.emplace(locale, c);
    return last = c;
}

const UChar *Units(const QString &s)
{
    return reinterpret_cast<const UChar *>(s.utf16());
}

// Appends the sort key of `text` to `arena`; keys compare bytewise as the texts collate.
void AppendSortKey(const QString &text, std::string &arena)
{
    const QString folded = text.toCaseFolded();
    if (UCollator *c = ListCollator()) {
        const std::size_t at = arena.size();
        std::size_t room = 2 * static_cast<std::size_t>(folded.size()) + 16;
        for (;;) {
            arena.resize(at + room);
            const std::int32_t needed
                = ucol_getSortKey(c, Units(folded), static_cast<std::int32_t>(folded.size()),
                    reinterpret_cast<std::uint8_t *>(&arena[at]), static_cast<std::int32_t>(room));
            if (needed <= 0) {
                arena.resize(at);
                return;
            }
            if (static_cast<std::size_t>(needed) <= room) {
                arena.resize(at + static_cast<std::size_t>(needed) - 1); // without the final 0
                return;
            }
            room = static_cast<std::size_t>(needed);
        }
    }
    // Without collation data: the case-folded text in code-unit order.
    for (QChar ch : folded) {
        arena.push_back(static_cast<char>(ch.unicode() >> 8));
        arena.push_back(static_cast<char>(ch.unicode() & 0xff));
    }
}

std::uint64_t Prefix(std::string_view key)
{
    std::uint64_t p = 0;
    for (std::size_t i = 0; i < 8; ++i)
        p = (p << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return p;
}

} // namespace

int CompareListItems(const QString &a, const QString &b)
{
    int byLocale = 0;
    if (UCollator *c = ListCollator()) {
        const QString fa = a.toCaseFolded();
        const QString fb = b.toCaseFolded();
        byLocale = ucol_strcoll(c, Units(fa), static_cast<std::int32_t>(fa.size()), Units(fb),
            static_cast<std::int32_t>(fb.size()));
    } else {
        byLocale = a.toCaseFolded().compare(b.toCaseFolded());
    }
    if (byLocale != 0)
        return byLocale < 0 ? -1 : 1;
    const int exact = a.compare(b);
    return exact < 0 ? -1 : exact > 0 ? 1 : 0;
}

std::vector<std::size_t> ListOrder(const std::vector<QString> &texts)
{
    // The keys lie side by side in one block, and most comparisons end in their first eight
    // bytes, held next to the index: sorting then hardly touches memory at random.
    struct TKey {
        std::uint64_t prefix;
        std::size_t offset;
        std::size_t length;
        std::size_t index;
    };
    std::string arena;
    std::vector<TKey> keys;
    keys.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::size_t offset = arena.size();
        AppendSortKey(texts[i], arena);
        keys.push_back({ 0, offset, arena.size() - offset, i });
    }
    for (TKey &k : keys)
        k.prefix = Prefix(std::string_view(arena).substr(k.offset, k.length));

    const std::string_view all(arena);
    std::sort(keys.begin(), keys.end(), [&](const TKey &a, const TKey &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const int byKey = all.substr(a.offset, a.length).compare(all.substr(b.offset, b.length));
        if (byKey != 0)
            return byKey < 0;
        return texts[a.index].compare(texts[b.index]) < 0;
    });
    std::vector<std::size_t> order;
    order.reserve(keys.size());
    for (const TKey &k : keys)
        order.push_back(k.index);
    return order;
}
