#include "core/Dictation.h"
#include "core/Random.h"
#include "core/TextCodec.h"
#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <unordered_map>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

TDictationRules TDictationRules::FromSettings(const TOptionValues &options)
{
    TDictationRules r;
    if (options.NumberOfGuesses == -1
        || (options.NumberOfGuesses >= 1 && options.NumberOfGuesses <= 3))
        r.Guesses = options.NumberOfGuesses;
    if (options.NumberOfTerms == -1 || options.NumberOfTerms >= 1)
        r.Terms = options.NumberOfTerms;
    if (IsOptionsOrder(OrderOfNumber(options.DictationOrder)))
        r.Order = OrderOfNumber(options.DictationOrder);
    if (options.HardestFirst)
        r.Order = TDictationOrder::HardestFirst;
    r.CaseSensitive = options.CaseSensitive;
    r.Answer.IgnoreAccents = options.IgnoreAccents;
    r.Answer.NearMisses = options.NearMisses;
    r.Answer.Alternatives = options.Alternatives;
    r.Answer.ClaimRight = options.ClaimRight;
    return r;
}

std::string ApplyCaseRule(std::string_view text, bool caseSensitive)
{
    return caseSensitive ? std::string(text) : LowerCodePage(text);
}

// The text goes from the code page through UTF-8 to UTF-16, is decomposed, filtered and converted
// back: "é" becomes "e" plus a combining mark, and only the "e" is kept. When ICU reports an error
// the text comes back with its accents, so the comparison still runs but is stricter.
std::string RemoveAccents(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status))
        return std::string(text);
    const std::string utf8 = FromCodePage(text);
    const icu::UnicodeString decomposed
        = nfd->normalize(icu::UnicodeString::fromUTF8(
                             icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size()))),
            status);
    if (U_FAILURE(status))
        return std::string(text);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        // A character outside the basic plane takes two UTF-16 units; stepping by its length keeps
        // its second half from being read as a character of its own.
        i += U16_LENGTH(c);
        if (u_charType(c) == U_NON_SPACING_MARK)
            continue;
        // Sharp s has no decomposition, so dropping marks would leave it different from "ss". The
        // capital form gives two capitals, which leaves the case rule to decide.
        if (c == 0x00DF)
            bare.append(icu::UnicodeString(u"ss"));
        else if (c == 0x1E9E)
            bare.append(icu::UnicodeString(u"SS"));
        else
            bare.append(c);
    }
    std::string out;
    bare.toUTF8String(out);
    // A base letter the code page lacks cannot happen for its own accented letters; should it,
    // the text stays as it was.
    return CanEncode(out) ? ToCodePage(out) : std::string(text);
}

// One pass, with `start` marking where the current part begins. "car; auto / motor" gives "car" at
// the semicolon, "auto" at the spaced slash and "motor" from the call after the loop. An empty
// term, or one like ";", gives an empty list.
std::vector<std::string> TermAlternatives(std::string_view term)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    const auto add = [&parts](std::string_view part) {
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ')
            part.remove_suffix(1);
        if (!part.empty())
            parts.emplace_back(part);
    };
    for (std::size_t i = 0; i < term.size(); ++i) {
        if (term[i] == ';') {
            add(term.substr(start, i - start));
            start = i + 1;
        } else if (term.compare(i, 3, " / ") == 0) {
            add(term.substr(start, i - start));
            start = i + 3;
            // Together with the loop's own increment this lands on `start`, just past the three
            // characters of the separator.
            i += 2;
        }
    }
    add(term.substr(start));
    return parts;
}

namespace {

// One element per character, so that lengths and edits do not depend on how many UTF-8 bytes or
// UTF-16 units a letter takes.
std::u32string CodePoints(std::string_view utf8)
{
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    std::u32string out;
    for (int32_t i = 0; i < u.length();) {
        const UChar32 c = u.char32At(i);
        i += U16_LENGTH(c);
        out += static_cast<char32_t>(c);
    }
    return out;
}

// The text as the rules compare it.
std::string Compared(std::string_view text, bool caseSensitive, const TAnswerRules &rules)
{
    return rules.IgnoreAccents ? ApplyCaseRule(RemoveAccents(text), caseSensitive)
                               : ApplyCaseRule(text, caseSensitive);
}

} // namespace

// Fills the table row by row and keeps just three rows, since a cell looks back two rows at most.
// Time grows with the product of the two lengths, memory with the second one.
std::size_t EditDistance(std::string_view a, std::string_view b)
{
    const std::u32string s = CodePoints(a), t = CodePoints(b);
    const std::size_t n = s.size(), m = t.size();
    // Rows i-2, i-1 and i of the optimal string alignment table.
    std::vector<std::size_t> twoBack(m + 1), back(m + 1), row(m + 1);
    // Row 0: turning an empty text into the first j characters takes j insertions. It is also the
    // result when `a` is empty, as the loop then never runs.
    std::iota(back.begin(), back.end(), std::size_t { 0 });
    for (std::size_t i = 1; i <= n; ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = s[i - 1] == t[j - 1] ? 0 : 1;
            row[j] = std::min({ back[j] + 1, row[j - 1] + 1, back[j - 1] + cost });
            // An adjacent swap counts as one edit on top of the cell two rows and two columns
            // back. For "form" against "from", the cell at i = 3, j = 3 becomes 0 + 1, where
            // substitutions alone would give 2.
            if (i > 1 && j > 1 && s[i - 1] == t[j - 2] && s[i - 2] == t[j - 1])
                row[j] = std::min(row[j], twoBack[j - 2] + 1);
        }
        // After both swaps `back` holds the row just filled and `twoBack` the one before it; `row`
        // holds old values that the next round overwrites. This is why the result is read from
        // `back`.
        twoBack.swap(back);
        back.swap(row);
    }
    return back[m];
}

// Both sides pass through the same accent and case rules before they are compared, so a near miss
// is measured on what those rules leave and a forgotten accent is no edit when accents are
// ignored.
TMatch CompareAnswer(const TShortString &answer, const TShortString &term, bool caseSensitive,
    const TAnswerRules &rules)
{
    const std::string given = Compared(answer.View(), caseSensitive, rules);
    // The undivided term stays a valid spelling even with alternatives on, so typing "car; auto"
    // in full is right as well.
    std::vector<std::string> spellings { term.Str() };
    if (rules.Alternatives) {
        const std::vector<std::string> parts = TermAlternatives(term.View());
        spellings.insert(spellings.end(), parts.begin(), parts.end());
    }
    bool near = false;
    for (const std::string &spelling : spellings) {
        const std::string wanted = Compared(spelling, caseSensitive, rules);
        if (given == wanted)
            return TMatch::Right;
        // A near miss is only remembered, because a later spelling may still match exactly. With
        // "casa", "cas" is near; with "sol", "sal" is wrong, since one edit in three letters can
        // easily make another word.
        if (rules.NearMisses) {
            const std::string wantedUtf8 = FromCodePage(wanted);
            near = near
                || (CodePoints(wantedUtf8).size() >= 4
                    && EditDistance(FromCodePage(given), wantedUtf8) == 1);
        }
    }
    return near ? TMatch::Near : TMatch::Wrong;
}

bool SameAnswer(const TShortString &answer, const TShortString &term, bool caseSensitive)
{
    return CompareAnswer(answer, term, caseSensitive, TAnswerRules {}) == TMatch::Right;
}

namespace {

// Terms found by their bytes: open addressing over the indexes of `count` terms that `term`
// gives, each term's first index kept. A slot holds the index and a part of the term's hash,
// so that a probe reads the term's bytes, which lie elsewhere, only when that part matches: on
// a large list each such read waits for memory.
template <typename TTermOf> class TTermTable {
public:
    TTermTable(std::size_t count, TTermOf term, std::vector<std::uint64_t> &slots)
        : term_(term)
        , slots_(slots)
    {
        std::size_t size = 16;
        while (size < 2 * count)
            size *= 2;
        slots_.assign(size, EmptySlot);
        mask_ = size - 1;
    }
    static std::uint64_t Hash(std::string_view bytes)
    {
        return std::hash<std::string_view>()(bytes);
    }
    // The first index added with these bytes, after adding `index` when there is none.
    std::int32_t Add(std::string_view bytes, std::int32_t index)
    {
        return Add(bytes, Hash(bytes), index);
    }
    // The same with the bytes' Hash.
    std::int32_t Add(std::string_view bytes, std::uint64_t hash, std::int32_t index)
    {
        std::uint64_t &slot = Slot(bytes, hash);
        if (slot == EmptySlot)
            slot = ((hash >> 32) << 32) | static_cast<std::uint32_t>(index);
        return IndexIn(slot);
    }
    // The first index with these bytes; -1 when none has them.
    std::int32_t Find(std::string_view bytes) { return Find(bytes, Hash(bytes)); }
    std::int32_t Find(std::string_view bytes, std::uint64_t hash)
    {
        const std::uint64_t slot = Slot(bytes, hash);
        return slot == EmptySlot ? -1 : IndexIn(slot);
    }
    // Starts fetching the slot where a search for this hash begins.
    void Fetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }
    // The index whose bytes a search for this hash compares first; -1 when it compares none.
    // Reads the slots only, so that those bytes can be fetched before the search.
    std::int32_t FirstCandidate(std::uint64_t hash) const
    {
        const std::uint64_t tag = hash >> 32;
        for (std::size_t at = hash & mask_; slots_[at] != EmptySlot; at = (at + 1) & mask_)
            if ((slots_[at] >> 32) == tag)
                return IndexIn(slots_[at]);
        return -1;
    }

private:
    static constexpr std::uint64_t EmptySlot = ~std::uint64_t(0);
    static std::int32_t IndexIn(std::uint64_t slot)
    {
        return static_cast<std::int32_t>(slot & 0xFFFFFFFFu);
    }
    std::uint64_t &Slot(std::string_view bytes, std::uint64_t hash)
    {
        const std::uint64_t tag = hash >> 32;
        std::size_t at = hash & mask_;
        while (slots_[at] != EmptySlot
            && ((slots_[at] >> 32) != tag || term_(IndexIn(slots_[at])) != bytes))
            at = (at + 1) & mask_;
        return slots_[at];
    }

    TTermOf term_;
    std::vector<std::uint64_t> &slots_;
    std::size_t mask_ = 0;
};

template <typename TTermOf>
TTermTable<TTermOf> MakeTermTable(
    std::size_t count, TTermOf term, std::vector<std::uint64_t> &slots)
{
    return TTermTable<TTermOf>(count, term, slots);
}

// The history's counts of each entry it knows. The one place that reads the history's layout:
// the order needs no more of it than this.
template <typename TVisit> void ForEachCounted(const TDictHistory &history, TVisit visit)
{
    for (const auto &[term, h] : history.Entries)
        visit(std::string_view(term), h.Asked, h.RightFirst);
}

using THardness = TDictation::TOrderRoom::TKey;

// How many terms ahead of a lookup its slot is fetched: far enough for memory to answer.
const std::size_t FetchDistance = 16;

// The lowest share first; among equal shares the most often asked, so that a word always
// missed comes before one never asked.
bool Harder(const THardness &a, const THardness &b)
{
    if (a.Share != b.Share)
        return a.Share < b.Share;
    return a.Asked > b.Asked;
}

std::uint64_t Mixed(std::uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return x;
}

// The indexes of `keys` hardest first, equal keys in the order of their indexes. Entries share
// few distinct keys (counts are small numbers), so those are ranked once and the entries placed
// by a counting sort: no comparison per pair of entries.
void HardestFirstSequence(const std::vector<THardness> &keys, std::vector<std::int32_t> &keyOf,
    std::vector<std::int32_t> &order)
{
    std::vector<THardness> distinct;
    keyOf.resize(keys.size());
    std::vector<std::int32_t> slots;
    const auto slotOf = [&slots](const THardness &k) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &k.Share, sizeof bits);
        return Mixed(bits ^ Mixed(static_cast<std::uint32_t>(k.Asked))) & (slots.size() - 1);
    };
    const auto rehash = [&](std::size_t size) {
        slots.assign(size, -1);
        for (std::size_t d = 0; d < distinct.size(); ++d) {
            std::size_t at = slotOf(distinct[d]);
            while (slots[at] >= 0)
                at = (at + 1) & (slots.size() - 1);
            slots[at] = static_cast<std::int32_t>(d);
        }
    };
    rehash(256);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const THardness &k = keys[i];
        std::size_t at = slotOf(k);
        while (slots[at] >= 0) {
            const THardness &d = distinct[static_cast<std::size_t>(slots[at])];
            if (d.Share == k.Share && d.Asked == k.Asked)
                break;
            at = (at + 1) & (slots.size() - 1);
        }
        if (slots[at] < 0) {
            slots[at] = static_cast<std::int32_t>(distinct.size());
            distinct.push_back(k);
        }
        keyOf[i] = slots[at];
        if (2 * distinct.size() > slots.size())
            rehash(2 * slots.size());
    }
    // Each distinct key's rank, then where the entries of each rank start.
    std::vector<std::int32_t> byRank(distinct.size());
    std::iota(byRank.begin(), byRank.end(), 0);
    std::sort(byRank.begin(), byRank.end(), [&distinct](std::int32_t a, std::int32_t b) {
        return Harder(distinct[static_cast<std::size_t>(a)], distinct[static_cast<std::size_t>(b)]);
    });
    std::vector<std::size_t> startOfKey(distinct.size(), 0);
    for (const std::int32_t d : keyOf)
        ++startOfKey[static_cast<std::size_t>(d)];
    std::size_t next = 0;
    for (const std::int32_t d : byRank) {
        const std::size_t entries = startOfKey[static_cast<std::size_t>(d)];
        startOfKey[static_cast<std::size_t>(d)] = next;
        next += entries;
    }
    order.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        order[startOfKey[static_cast<std::size_t>(keyOf[i])]++] = static_cast<std::int32_t>(i);
}

} // namespace

void TDictation::TQueue::Clear()
{
    Bytes.clear();
    Ends.clear();
    FoundAt.clear();
    Order.clear();
    Version = 0;
}

void TDictation::OrderEntries(const TTermList &list, const std::vector<TShortString> *only,
    TDictationOrder order, const TDictHistory &history, TQueue &queue, TOrderRoom &room)
{
    // The entries to order, in list order, their terms copied out in one piece.
    queue.Clear();
    std::vector<std::int32_t> &entryNos = room.entryNos;
    entryNos.clear();
    {
        auto wanted = MakeTermTable(
            only ? only->size() : 0,
            [only](std::int32_t i) { return (*only)[static_cast<std::size_t>(i)].View(); },
            room.table);
        if (only)
            for (std::size_t i = 0; i < only->size(); ++i)
                wanted.Add((*only)[i].View(), static_cast<std::int32_t>(i));
        const std::size_t expected
            = only ? only->size() : static_cast<std::size_t>(list.CountTerms());
        queue.Ends.reserve(expected);
        queue.FoundAt.reserve(expected);
        // Room for short terms; a list of longer ones grows it at its first start.
        queue.Bytes.reserve(expected * 16);
        std::int32_t position = 0;
        list.ForEachTerm(
            [&](const TTermEntry &e, std::int32_t entryNo) {
                ++position;
                if (only && wanted.Find(e.Term.View()) < 0)
                    return;
                queue.Bytes.append(e.Term.View());
                queue.Ends.push_back(static_cast<std::uint32_t>(queue.Bytes.size()));
                queue.FoundAt.push_back(position);
                if (order == TDictationOrder::EntranceOrder)
                    entryNos.push_back(entryNo);
            },
            FetchTerm);
        queue.Version = list.TermSetVersion();
    }
    const std::size_t count = queue.Ends.size();
    // A lookup by term finds the first entry bearing it. Repeated terms come only from a
    // damaged file: kept apart as (entry, first entry with its term).
    auto byTerm = MakeTermTable(
        count, [&queue](std::int32_t i) { return queue.ListedTerm(static_cast<std::size_t>(i)); },
        room.table);
    std::vector<std::pair<std::size_t, std::size_t>> &repeats = room.repeats;
    repeats.clear();
    // The hashes first, in one pass over the terms' bytes: then each slot a term goes to can
    // be fetched some terms before, on a large list from memory.
    std::vector<std::uint64_t> &hashes = room.hashes;
    hashes.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        hashes[i] = byTerm.Hash(queue.ListedTerm(i));
    for (std::size_t i = 0; i < count; ++i) {
        if (i + FetchDistance < count)
            byTerm.Fetch(hashes[i + FetchDistance]);
        const auto first = static_cast<std::size_t>(
            byTerm.Add(queue.ListedTerm(i), hashes[i], static_cast<std::int32_t>(i)));
        if (first != i) {
            queue.FoundAt[i] = queue.FoundAt[first];
            repeats.emplace_back(i, first);
        }
    }

    queue.Order.resize(count);
    std::iota(queue.Order.begin(), queue.Order.end(), 0);
    switch (order) {
    case TDictationOrder::Random:
        for (std::size_t i = count; i > 1; --i)
            std::swap(queue.Order[i - 1],
                queue.Order[static_cast<std::size_t>(RandomInt(static_cast<std::int32_t>(i)))]);
        break;
    case TDictationOrder::EntranceOrder:
        std::stable_sort(
            queue.Order.begin(), queue.Order.end(), [&entryNos](std::int32_t a, std::int32_t b) {
                return entryNos[static_cast<std::size_t>(a)]
                    < entryNos[static_cast<std::size_t>(b)];
            });
        break;
    case TDictationOrder::HardestFirst: {
        std::vector<THardness> &keys = room.keys;
        keys.assign(count, THardness {});
        // What the history knows, hashed in one pass; then each term is looked up once its
        // slot, and the bytes and the key of the term the slot names, were fetched.
        std::vector<TDictation::TOrderRoom::TCounted> &counted = room.counted;
        counted.clear();
        ForEachCounted(history, [&](std::string_view term, std::int32_t asked, std::int32_t right) {
            counted.push_back({ 0, term, asked, right });
        });
        const std::size_t known = counted.size();
        for (std::size_t c = 0; c < known; ++c) {
            // A long term's bytes lie apart from its record.
            if (c + FetchDistance < known)
                __builtin_prefetch(counted[c + FetchDistance].Term.data());
            counted[c].Hash = byTerm.Hash(counted[c].Term);
        }
        for (std::size_t c = 0; c < known; ++c) {
            if (c + 2 * FetchDistance < known)
                byTerm.Fetch(counted[c + 2 * FetchDistance].Hash);
            if (c + FetchDistance < known) {
                const std::int32_t candidate
                    = byTerm.FirstCandidate(counted[c + FetchDistance].Hash);
                if (candidate >= 0) {
                    const auto i = static_cast<std::size_t>(candidate);
                    __builtin_prefetch(queue.Bytes.data() + (i == 0 ? 0 : queue.Ends[i - 1]));
                    __builtin_prefetch(&keys[i], 1);
                }
            }
            const TDictation::TOrderRoom::TCounted &entry = counted[c];
            const std::int32_t i = byTerm.Find(entry.Term, entry.Hash);
            if (i < 0)
                continue;
            THardness &k = keys[static_cast<std::size_t>(i)];
            k.Share = entry.Asked <= 0 ? 0.0 : static_cast<double>(entry.Right) / entry.Asked;
            k.Asked = entry.Asked;
        }
        for (const auto &[i, first] : repeats)
            keys[i] = keys[first];
        HardestFirstSequence(keys, room.keyOf, queue.Order);
        break;
    }
    default:
        break;
    }
}

std::vector<TShortString> TDictation::OrderTerms(const TTermList &list,
    std::vector<TShortString> terms, TDictationOrder order, const TDictHistory &history)
{
    TQueue queue;
    TOrderRoom room;
    OrderEntries(list, &terms, order, history, queue, room);
    terms.clear();
    terms.reserve(queue.Size());
    for (std::size_t i = 0; i < queue.Size(); ++i)
        terms.emplace_back(queue.Term(i));
    return terms;
}

void TDictation::StartCounting(const TDictationRules &rules, std::int32_t count)
{
    rules_ = rules;
    outcomes_.clear();
    state_.AskedCount = 0;
    state_.TermsToAsk = rules_.Terms == -1 ? count : rules_.Terms;
    if (count < state_.TermsToAsk)
        state_.TermsToAsk = count;
    state_.RightCount = 0;
    state_.TryCount = 0;
    outcomes_.reserve(static_cast<std::size_t>(std::max(state_.TermsToAsk, 0)));
    entranceOrder_.clear();
    if (rules_.Order == TDictationOrder::EntranceOrder && !list_.EntryNumbersAreOneToN())
        entranceOrder_ = EntranceOrderWhenNumbersStray();
}

void TDictation::Start(
    const TDictationRules &rules, std::int32_t count, const TDictHistory &history)
{
    StartCounting(rules, count);
    queue_.Clear();
    if (rules_.Order == TDictationOrder::HardestFirst)
        OrderEntries(list_, nullptr, rules_.Order, history, queue_, orderRoom_);
}

// List positions in ascending entrance number (equal numbers in list order), for numbers that
// are not 1 to n, as a record file from elsewhere may have them.
std::vector<std::int32_t> TDictation::EntranceOrderWhenNumbersStray() const
{
    std::vector<std::int32_t> numbers;
    list_.ForEachTerm(
        [&numbers](const TTermEntry &, std::int32_t entryNo) { numbers.push_back(entryNo); });
    std::vector<std::int32_t> positions(numbers.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = static_cast<std::int32_t>(i + 1);
    std::stable_sort(
        positions.begin(), positions.end(), [&numbers](std::int32_t a, std::int32_t b) {
            return numbers[static_cast<std::size_t>(a - 1)]
                < numbers[static_cast<std::size_t>(b - 1)];
        });
    return positions;
}

void TDictation::StartWith(const TDictationRules &rules, const std::vector<TShortString> &terms,
    const TDictHistory &history)
{
    OrderEntries(list_, &terms, rules.Order, history, queue_, orderRoom_);
    TDictationRules all = rules;
    all.Terms = -1;
    StartCounting(all, static_cast<std::int32_t>(queue_.Size()));
}

void TDictation::StartInOrder(const TDictationRules &rules, const std::vector<TShortString> &terms)
{
    TDictationRules all = rules;
    all.Terms = -1;
    all.Order = TDictationOrder::ListOrder;
    OrderEntries(list_, &terms, all.Order, TDictHistory(), queue_, orderRoom_);
    // Asked in the order given, not the list's.
    std::unordered_map<std::string_view, std::int32_t> listed;
    listed.reserve(queue_.Ends.size());
    for (std::size_t i = 0; i < queue_.Ends.size(); ++i)
        listed.emplace(queue_.ListedTerm(i), static_cast<std::int32_t>(i));
    queue_.Order.clear();
    for (const TShortString &term : terms)
        if (const auto found = listed.find(term.View()); found != listed.end())
            queue_.Order.push_back(found->second);
    StartCounting(all, static_cast<std::int32_t>(queue_.Size()));
}

void TDictation::AskNext()
{
    ++state_.AskedCount;
    // An entry that cannot be found leaves the last one on screen.
    if (queue_.Size() > 0) {
        const std::size_t at
            = std::min(static_cast<std::size_t>(state_.AskedCount), queue_.Size()) - 1;
        // While the list keeps its entries the position names the entry the term finds.
        if (list_.TermSetVersion() == queue_.Version)
            list_.GetTermAt(queue_.Position(at), state_.CurrentTerm);
        else
            list_.FindTerm(TShortString(queue_.Term(at)), state_.CurrentTerm);
    } else {
        switch (rules_.Order) {
        case TDictationOrder::Random:
            list_.PickRandomTerm(state_.CurrentTerm);
            break;
        case TDictationOrder::EntranceOrder:
            if (entranceOrder_.empty())
                list_.GetTermByEntryNo(state_.AskedCount, state_.CurrentTerm);
            else if (state_.AskedCount <= static_cast<std::int32_t>(entranceOrder_.size()))
                list_.GetTermAt(entranceOrder_[static_cast<std::size_t>(state_.AskedCount - 1)],
                    state_.CurrentTerm);
            break;
        default:
            list_.GetTermAt(state_.AskedCount, state_.CurrentTerm);
            break;
        }
    }
    state_.TryCount = 0;
    nearMissUsed_ = false;
    wrongOnScreen_ = false;
    lastWasNearMiss_ = false;
    answersTyped_ = 0;
}

// AskedCount includes the question on screen, so in a test of 5 this turns true as soon as the
// fifth is asked. It therefore tells the verdict on that question to end the test.
bool TDictation::IsComplete() const
{
    return state_.AskedCount >= state_.TermsToAsk && (rules_.Terms == -1 || rules_.Terms > 0);
}

TVerdict TDictation::Reveal()
{
    outcomes_.push_back(
        { state_.CurrentTerm.Term.Str(), false, false, TGrade::Again, answersTyped_ });
    wrongOnScreen_ = false;
    TVerdict v;
    v.Kind = TVerdict::TKind::Revealed;
    v.Status = ShortMessageText("Oops...The correct term was ", state_.CurrentTerm.Term);
    v.Box = ShortMessageText("The correct term was ", state_.CurrentTerm.Term);
    v.After = IsComplete() ? TVerdict::TAfter::EndTest : TVerdict::TAfter::NextQuestion;
    return v;
}

TVerdict TDictation::Right(const TShortString &answer, TVerdict::TKind kind)
{
    ++state_.RightCount;
    const bool first = state_.TryCount == 0 && !nearMissUsed_;
    const TGrade grade = kind == TVerdict::TKind::Claimed || first ? TGrade::Good : TGrade::Hard;
    outcomes_.push_back({ state_.CurrentTerm.Term.Str(), true, first, grade, answersTyped_ });
    wrongOnScreen_ = false;
    TVerdict v;
    v.Kind = kind;
    v.Answer = answer;
    v.Status = kind == TVerdict::TKind::Claimed ? "Counted as right."
                                                : "Hey! that was true! whaddye know?";
    v.After = IsComplete() ? TVerdict::TAfter::EndTest : TVerdict::TAfter::NextQuestion;
    return v;
}

TVerdict TDictation::Judge(TShortString answer)
{
    TrimTrailingBlanks(answer);
    ++answersTyped_;
    const TMatch match
        = CompareAnswer(answer, state_.CurrentTerm.Term, rules_.CaseSensitive, rules_.Answer);
    if (match == TMatch::Right)
        return Right(answer, TVerdict::TKind::Right);
    if (match == TMatch::Near && !nearMissUsed_) {
        nearMissUsed_ = true;
        wrongOnScreen_ = true;
        lastWasNearMiss_ = true;
        TVerdict v;
        v.Kind = TVerdict::TKind::Almost;
        v.Answer = answer;
        v.Status = "Almost! Check the spelling.";
        v.After = TVerdict::TAfter::Stay;
        return v;
    }
    if (rules_.Guesses == -1 || rules_.Guesses > state_.TryCount + 1) {
        TVerdict v;
        v.Kind = TVerdict::TKind::TryAgain;
        v.Answer = answer;
        v.Status = rules_.Guesses == -1
            ? "That wasn't right...try number " + std::to_string(state_.TryCount + 1)
            : "Oops.Try again (" + std::to_string(rules_.Guesses - state_.TryCount - 1) + ")";
        v.After = TVerdict::TAfter::Stay;
        ++state_.TryCount;
        wrongOnScreen_ = true;
        lastWasNearMiss_ = false;
        return v;
    }
    TVerdict v = Reveal();
    v.Answer = answer;
    return v;
}

TVerdict TDictation::GiveUp() { return Reveal(); }

bool TDictation::CanClaim() const { return rules_.Answer.ClaimRight && wrongOnScreen_; }

// Expects CanClaim to be true and does not check it. After a single wrong try TryCount goes from 1
// to 0 and the question counts as right first time; after a near miss and then a wrong try the
// near miss remains, so it does not.
TVerdict TDictation::Claim()
{
    // Only the last verdict is taken back, a near miss or a wrong try; the question was right at
    // the first try when no other verdict came before it.
    if (lastWasNearMiss_)
        nearMissUsed_ = false;
    else if (state_.TryCount > 0)
        --state_.TryCount;
    lastWasNearMiss_ = false;
    return Right(TShortString(), TVerdict::TKind::Claimed);
}

void TDictation::ClaimRevealed()
{
    if (outcomes_.empty() || outcomes_.back().Right)
        return;
    ++state_.RightCount;
    outcomes_.back().Right = true;
    outcomes_.back().Grade = TGrade::Good;
    // One try: the reveal was the first verdict of that question.
    outcomes_.back().RightFirst = rules_.Guesses == 1;
}

// Claimed questions are no longer among these, and a question still open is not included. The
// result can be passed to StartWith to ask the misses again.
std::vector<TShortString> TDictation::Missed() const
{
    std::vector<TShortString> missed;
    for (const TOutcome &o : outcomes_)
        if (!o.Right)
            missed.emplace_back(o.Term);
    return missed;
}

std::string TDictation::Progress() const
{
    return "So far: " + std::to_string(state_.AskedCount) + "(" + std::to_string(state_.TermsToAsk)
        + ")";
}

// The total is the questions asked, not those planned: stopping a test of 10 at the fourth gives
// "out of 4", even if the fourth was not answered.
std::string TDictation::ScoreMessage() const
{
    return "Okay! you got right " + std::to_string(state_.RightCount) + " out of "
        + std::to_string(state_.AskedCount);
}

std::string TDictation::ScoreStatus() const
{
    return "You got " + std::to_string(state_.RightCount) + "/" + std::to_string(state_.AskedCount);
}
