#include "dialogs/ListBoxOrder.h"
#include "core/DictProperties.h"
#include <QLocale>
#include <algorithm>
#include <functional>
#include <thread>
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

const UChar *Units(const QString &s) { return reinterpret_cast<const UChar *>(s.utf16()); }

// Appends the sort key of `text` to `arena`; keys compare bytewise as the texts collate.
void AppendSortKey(UCollator *c, const QString &text, std::string &arena)
{
    const QString folded = text.toCaseFolded();
    if (c) {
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
    // The texts of the last call with their keys: a key depends on nothing but its text and
    // the collator, so the next list, mostly the same texts in the same order, keys only what
    // is new.
    struct TKnown {
        UCollator *collator = nullptr;
        std::vector<QString> texts;
        std::string arena;
        std::vector<std::pair<std::size_t, std::size_t>> keys; // offset, length
    };
    // Two of them, used in turn, so that their memory serves again rather than afresh.
    static TKnown known, spare;
    UCollator *const shared = ListCollator();
    if (known.collator != shared)
        known = {};
    const std::size_t count = texts.size();
    // Walks both lists side by side; a text removed or added shifts them apart, and a short
    // look ahead brings them together again.
    const std::size_t none = SIZE_MAX;
    std::vector<std::size_t> from(count, none);
    std::vector<std::size_t> fresh;
    {
        const std::size_t ahead = 16;
        std::size_t j = 0;
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t d = 0; d <= ahead && j + d < known.texts.size(); ++d) {
                if (known.texts[j + d] == texts[i]) {
                    j += d;
                    from[i] = j++;
                    break;
                }
            }
            if (from[i] == none)
                fresh.push_back(i);
        }
    }

    // Many new keys are made in parts at once, each part with a collator of its own.
    std::size_t parts = fresh.size() < 20000
        ? 1
        : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    std::vector<UCollator *> clones;
    for (std::size_t p = 1; shared && p < parts; ++p) {
        UErrorCode status = U_ZERO_ERROR;
        UCollator *clone = ucol_clone(shared, &status);
        if (U_FAILURE(status)) {
            ucol_close(clone);
            break;
        }
        clones.push_back(clone);
    }
    if (shared)
        parts = clones.size() + 1;
    auto inParallel = [](std::size_t n, const std::function<void(std::size_t)> &work) {
        std::vector<std::thread> helpers;
        for (std::size_t p = 1; p < n; ++p)
            helpers.emplace_back(work, p);
        work(0);
        for (std::thread &t : helpers)
            t.join();
    };
    struct TPart {
        std::string arena;
        std::vector<std::pair<std::size_t, std::size_t>> keys;
    };
    std::vector<TPart> part(parts);
    inParallel(parts, [&](std::size_t p) {
        UCollator *c = p == 0 ? shared : clones[p - 1];
        TPart &t = part[p];
        const std::size_t begin = fresh.size() * p / parts;
        const std::size_t end = fresh.size() * (p + 1) / parts;
        t.keys.reserve(end - begin);
        for (std::size_t k = begin; k < end; ++k) {
            const std::size_t offset = t.arena.size();
            AppendSortKey(c, texts[fresh[k]], t.arena);
            t.keys.emplace_back(offset, t.arena.size() - offset);
        }
    });
    for (UCollator *clone : clones)
        ucol_close(clone);

    TKnown &next = spare;
    next.collator = shared;
    next.texts.assign(texts.begin(), texts.end());
    next.arena.clear();
    next.keys.clear();
    next.arena.reserve(known.arena.size() + [&part] {
        std::size_t n = 0;
        for (const TPart &t : part)
            n += t.arena.size();
        return n;
    }());
    next.keys.reserve(count);
    std::vector<TKey> keys;
    keys.reserve(count);
    // The new keys in the order of `fresh`, part after part.
    std::size_t made = 0;
    std::size_t within = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::string_view key;
        if (from[i] != none) {
            const auto [offset, length] = known.keys[from[i]];
            key = std::string_view(known.arena).substr(offset, length);
        } else {
            while (within == part[made].keys.size()) {
                ++made;
                within = 0;
            }
            const auto [offset, length] = part[made].keys[within++];
            key = std::string_view(part[made].arena).substr(offset, length);
        }
        const std::size_t offset = next.arena.size();
        next.arena.append(key);
        next.keys.emplace_back(offset, key.size());
        keys.push_back({ Prefix(key), offset, key.size(), i });
    }
    std::swap(known, spare);
    spare.texts.clear();
    const std::string_view all(known.arena);

    auto before = [&](const TKey &a, const TKey &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const int byKey = all.substr(a.offset, a.length).compare(all.substr(b.offset, b.length));
        if (byKey != 0)
            return byKey < 0;
        return texts[a.index].compare(texts[b.index]) < 0;
    };
    // Large lists are sorted in parts at once, then merged: the order is the same.
    const std::size_t sortParts
        = count < 20000 ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    std::vector<std::size_t> bounds;
    for (std::size_t p = 0; p <= sortParts; ++p)
        bounds.push_back(count * p / sortParts);
    inParallel(sortParts, [&](std::size_t p) {
        std::sort(keys.begin() + static_cast<std::ptrdiff_t>(bounds[p]),
            keys.begin() + static_cast<std::ptrdiff_t>(bounds[p + 1]), before);
    });
    for (std::size_t width = 1; width < sortParts; width *= 2)
        for (std::size_t p = 0; p + width < sortParts; p += 2 * width)
            std::inplace_merge(keys.begin() + static_cast<std::ptrdiff_t>(bounds[p]),
                keys.begin() + static_cast<std::ptrdiff_t>(bounds[p + width]),
                keys.begin()
                    + static_cast<std::ptrdiff_t>(bounds[std::min(p + 2 * width, sortParts)]),
                before);

    std::vector<std::size_t> order;
    order.reserve(keys.size());
    for (const TKey &k : keys)
        order.push_back(k.index);
    return order;
}
