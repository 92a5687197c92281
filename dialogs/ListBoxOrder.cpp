#include "dialogs/ListBoxOrder.h"
#include "core/DictProperties.h"
#include <QLocale>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <thread>
#include <string>
#include <string_view>
#include <unicode/ucol.h>
#include <unicode/uloc.h>

namespace {

// The locale the list sorts by: the user's, or in a UTF-8 dictionary with a language the
// dictionary's own (a Russian list in Russian order on any desktop).
std::string ListLocale(const TDictProperties &properties)
{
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
UCollator *ListCollator(const TDictProperties &properties)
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
    if (haveLast && properties.Language == lastLanguage && properties.Encoding == lastEncoding)
        return last;
    const std::string locale = ListLocale(properties);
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

// The sort key of the case-folded text `units`; keys compare bytewise as the texts collate.
// `room` is scratch space, kept from one key to the next.
std::string SortKey(UCollator *c, const UChar *units, std::int32_t length, std::string &room)
{
    if (c) {
        room.resize(std::max(room.size(), 2 * static_cast<std::size_t>(length) + 16));
        for (;;) {
            const std::int32_t needed
                = ucol_getSortKey(c, units, length, reinterpret_cast<std::uint8_t *>(room.data()),
                    static_cast<std::int32_t>(room.size()));
            if (needed <= 0)
                return {};
            if (static_cast<std::size_t>(needed) <= room.size())
                return room.substr(0, static_cast<std::size_t>(needed) - 1); // without the final 0
            room.resize(static_cast<std::size_t>(needed));
        }
    }
    // Without collation data: the case-folded text in code-unit order.
    std::string key;
    key.reserve(2 * static_cast<std::size_t>(length));
    for (std::int32_t i = 0; i < length; ++i) {
        key += static_cast<char>(units[i] >> 8);
        key += static_cast<char>(units[i] & 0xff);
    }
    return key;
}

// Equal bytes; short texts, most terms, are compared in a few loads without a call, which
// keeps the walk over the term list from waiting on each entry in turn.
bool SameBytes(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size();
    if (n != b.size())
        return false;
    auto load = [](const char *p, std::size_t size) {
        std::uint64_t v = 0;
        std::memcpy(&v, p, size);
        return v;
    };
    if (n >= 8 && n <= 16)
        return load(a.data(), 8) == load(b.data(), 8)
            && load(a.data() + n - 8, 8) == load(b.data() + n - 8, 8);
    if (n >= 4 && n < 8)
        return load(a.data(), 4) == load(b.data(), 4)
            && load(a.data() + n - 4, 4) == load(b.data() + n - 4, 4);
    return a == b;
}

bool IsAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char b) { return (b & 0x80) == 0; });
}

std::uint64_t Prefix(std::string_view key)
{
    std::uint64_t p = 0;
    for (std::size_t i = 0; i < 8; ++i)
        p = (p << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return p;
}

// Large jobs run in parts at once: `work(p)` for p below `n`, on this thread and n - 1 others.
void InParallel(std::size_t n, const std::function<void(std::size_t)> &work)
{
    std::vector<std::thread> helpers;
    for (std::size_t p = 1; p < n; ++p)
        helpers.emplace_back(work, p);
    work(0);
    for (std::thread &t : helpers)
        t.join();
}

std::size_t PartsFor(std::size_t count)
{
    return count < 20000 ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

} // namespace

int CompareListItems(const QString &a, const QString &b, const TDictProperties &properties)
{
    int byLocale = 0;
    if (UCollator *c = ListCollator(properties)) {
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

TListRows::TContext TListRows::CurrentContext() const
{
    return { ListCollator(properties_), CurrentCodePage(), properties_.Encoding };
}

QString TListRows::TextOf(const TRow &row)
{
    if (!row.text.isNull())
        return row.text;
    return QString::fromLatin1(row.bytes.data(), static_cast<qsizetype>(row.bytes.size()));
}

bool TListRows::Before(std::uint32_t a, std::uint32_t b) const
{
    const TRow &x = rows_[a];
    const TRow &y = rows_[b];
    if (x.prefix != y.prefix)
        return x.prefix < y.prefix;
    const int byKey = x.key.compare(y.key);
    if (byKey != 0)
        return byKey < 0;
    // ASCII texts compare as their bytes do.
    if (x.text.isNull() && y.text.isNull())
        return x.bytes < y.bytes;
    return TextOf(x).compare(TextOf(y)) < 0;
}

void TListRows::MakeKeys(const std::vector<std::uint32_t> &which)
{
    if (which.empty())
        return;
    UCollator *const shared = ListCollator(properties_);
    // Each part has a collator of its own.
    std::vector<UCollator *> clones;
    for (std::size_t p = 1; shared && p < PartsFor(which.size()); ++p) {
        UErrorCode status = U_ZERO_ERROR;
        UCollator *clone = ucol_clone(shared, &status);
        if (U_FAILURE(status)) {
            ucol_close(clone);
            break;
        }
        clones.push_back(clone);
    }
    const std::size_t parts = shared ? clones.size() + 1 : PartsFor(which.size());
    InParallel(parts, [&](std::size_t p) {
        UCollator *c = p == 0 ? shared : clones[p - 1];
        std::string room;
        std::array<UChar, 256> ascii {};
        for (std::size_t k = which.size() * p / parts; k < which.size() * (p + 1) / parts; ++k) {
            TRow &row = rows_[which[k]];
            const std::string_view bytes = row.bytes;
            row.text = QString();
            const UChar *units = ascii.data();
            std::int32_t length = 0;
            QString folded;
            if (bytes.size() <= ascii.size() && IsAscii(bytes)) {
                // Its text is its bytes, folded letter by letter.
                for (char b : bytes)
                    ascii[static_cast<std::size_t>(length++)]
                        = static_cast<UChar>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
            } else {
                row.text = QString::fromStdString(FromCodePage(bytes, properties_.Encoding));
                if (row.text.isNull())
                    row.text = QString(""); // null stands for the bytes
                folded = row.text.toCaseFolded();
                units = Units(folded);
                length = static_cast<std::int32_t>(folded.size());
            }
            row.key = SortKey(c, units, length, room);
            row.prefix = Prefix(row.key);
        }
    });
    for (UCollator *clone : clones)
        ucol_close(clone);
}

bool TListRows::Fill(const TTermWalk &walk, std::size_t expected)
{
    const TContext now = CurrentContext();
    if (!(now == context_)) {
        Clear();
        context_ = now;
    }
    // Walks the new list beside the last one; a term removed or added shifts them apart, and a
    // short look ahead brings them together again. What is not met again is gone, what is not
    // met before is new. After a long run of new terms (another dictionary, or a block of new
    // terms that a look at the next old term ends) the look ahead is taken only now and then.
    const std::uint32_t none = UINT32_MAX;
    std::vector<TRow> next;
    next.reserve(std::max(expected, rows_.size()));
    // Where each row of the last filling went in `next`.
    std::vector<std::uint32_t> movedTo(rows_.size(), none);
    std::vector<std::uint32_t> made;
    std::size_t j = 0;
    std::size_t missed = 0;
    walk([&](std::string_view term) {
        const std::size_t ahead = missed < 64 || missed % 64 == 0 ? 16 : 0;
        bool met = false;
        for (std::size_t d = 0; d <= ahead && j + d < rows_.size(); ++d) {
            TRow &row = rows_[j + d];
            if (!row.erased && SameBytes(row.bytes, term)) {
                movedTo[j + d] = static_cast<std::uint32_t>(next.size());
                // The look ahead starts past it from now on.
                next.push_back(std::move(row));
                j += d + 1;
                met = true;
                break;
            }
        }
        missed = met ? 0 : missed + 1;
        if (!met) {
            made.push_back(static_cast<std::uint32_t>(next.size()));
            next.emplace_back().bytes = term;
        }
    });
    std::vector<std::uint32_t> kept;
    kept.reserve(sorted_.size());
    for (std::uint32_t s : sorted_)
        if (movedTo[s] != none)
            kept.push_back(movedTo[s]);
    const bool changed = kept.size() != sorted_.size() || !made.empty();
    rows_ = std::move(next);
    sorted_ = std::move(kept);
    if (!changed)
        return false;

    MakeKeys(made);
    {
        // The new rows sorted among themselves: most comparisons end in the first eight bytes
        // of the keys, held side by side so that sorting hardly touches the rows.
        std::vector<std::pair<std::uint64_t, std::uint32_t>> keys;
        keys.reserve(made.size());
        for (std::uint32_t s : made)
            keys.emplace_back(rows_[s].prefix, s);
        auto before = [this](const auto &a, const auto &b) {
            return a.first != b.first ? a.first < b.first : Before(a.second, b.second);
        };
        // Large lists are sorted in parts at once, then merged: the order is the same.
        const std::size_t parts = PartsFor(keys.size());
        std::vector<std::size_t> bounds;
        for (std::size_t p = 0; p <= parts; ++p)
            bounds.push_back(keys.size() * p / parts);
        auto at = [&keys, &bounds](std::size_t p) {
            return keys.begin() + static_cast<std::ptrdiff_t>(bounds[p]);
        };
        InParallel(parts, [&](std::size_t p) { std::sort(at(p), at(p + 1), before); });
        for (std::size_t width = 1; width < parts; width *= 2) {
            const std::size_t merges = (parts - width + 2 * width - 1) / (2 * width);
            InParallel(merges, [&](std::size_t m) {
                const std::size_t p = 2 * width * m;
                std::inplace_merge(
                    at(p), at(p + width), at(std::min(p + 2 * width, parts)), before);
            });
        }
        for (std::size_t k = 0; k < keys.size(); ++k)
            made[k] = keys[k].second;
    }

    // Then among the rows kept: a few new ones each find their place by halving, many are
    // merged in one pass.
    auto before = [this](std::uint32_t a, std::uint32_t b) { return Before(a, b); };
    if (sorted_.empty()) {
        sorted_ = std::move(made);
    } else if (made.size() * 32 < sorted_.size()) {
        std::vector<std::uint32_t> rows;
        rows.reserve(sorted_.size() + made.size());
        auto from = sorted_.begin();
        for (std::uint32_t s : made) {
            const auto to = std::upper_bound(from, sorted_.end(), s, before);
            rows.insert(rows.end(), from, to);
            rows.push_back(s);
            from = to;
        }
        rows.insert(rows.end(), from, sorted_.end());
        sorted_ = std::move(rows);
    } else {
        std::vector<std::uint32_t> rows(sorted_.size() + made.size());
        std::merge(sorted_.begin(), sorted_.end(), made.begin(), made.end(), rows.begin(), before);
        sorted_ = std::move(rows);
    }
    return true;
}

void TListRows::Clear()
{
    rows_.clear();
    sorted_.clear();
    context_ = {};
}

std::optional<std::size_t> TListRows::Find(std::string_view bytes) const
{
    for (std::size_t row = 0; row < sorted_.size(); ++row)
        if (rows_[sorted_[row]].bytes == bytes)
            return row;
    return std::nullopt;
}

void TListRows::Erase(std::size_t row)
{
    TRow &gone = rows_[sorted_[row]];
    gone = TRow {};
    gone.erased = true;
    sorted_.erase(sorted_.begin() + static_cast<std::ptrdiff_t>(row));
}

std::size_t TListRows::Insert(
    std::string_view bytes, const std::function<void(std::size_t row)> &placed)
{
    const auto s = static_cast<std::uint32_t>(rows_.size());
    rows_.emplace_back().bytes = bytes;
    MakeKeys({ s });
    const auto at = std::upper_bound(sorted_.begin(), sorted_.end(), s,
        [this](std::uint32_t a, std::uint32_t b) { return Before(a, b); });
    const auto row = static_cast<std::size_t>(at - sorted_.begin());
    if (placed)
        placed(row);
    sorted_.insert(at, s);
    return row;
}
