#include "core/TermList.h"
#include "core/Random.h"
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {
// A place in the list, with its entry.
struct TTermNode {
    TTermEntry Entry;
    std::int32_t EntryNo = 0;
    // Asked in this test when it equals AskedRound.
    std::uint32_t AskedIn = 0;
    TTermNode *Next = nullptr;
    // Bookkeeping: lets a node found through an index leave the list without a walk.
    TTermNode *Prev = nullptr;
};

TTermNode *NewNode() { return new TTermNode; }

void DeleteNode(TTermNode *node) { delete node; }

using TNodePtr = std::unique_ptr<TTermNode>;

bool SortsAfter(const TTermNode *node, const TShortString &meaning)
{
    return CompareOrdinal(node->Entry.Meaning, meaning) > 0;
}

int Inverted(const TTermNode *a, const TTermNode *b)
{
    return a && b && SortsAfter(a, b->Entry.Meaning) ? 1 : 0;
}

const std::int32_t LongWalk = 64;

// Nodes per Term. With one node the slot names it; with more (a damaged file), the walk
// decides which comes first. Keys view the Term bytes of the node in `Owner`.
struct TTermSlot {
    TTermNode *Owner = nullptr;
    std::int32_t Count = 0;
};
} // namespace

struct TTermList::TImpl {
    TTermNode *TermHead = nullptr;
    // Bookkeeping that keeps saving, loading and the editor's sequential reads linear;
    // it never changes which node an operation picks.
    TTermNode *TermTail = nullptr;
    // Neighbours out of Meaning order (UpdateTerm can make them); while there are any, insertion
    // walks from the head, stopping at the first node whose Meaning sorts after the new one.
    std::int64_t Inversions = 0;
    // Last position handed out by GetTermAt (CursorPos below), so reading 1..n in turn does not
    // walk from the head.
    TTermNode *CursorNode = nullptr;
    std::uint64_t Version = 0;

    // Indexes that answer the per-question and per-selection lookups without a walk. Each gives
    // exactly the node the walk from the head would reach. The ones that a change of the list's
    // shape would spoil are built when first needed and dropped by that change (their flags
    // below); the others are kept true as nodes come and go.

    // Nodes in list order, and for each position the first position at or after it whose node is
    // not Asked (found with path halving; Ordered.size() when there is none): a question in
    // random or list order, and the editor's rows, without a walk.
    std::vector<TTermNode *> Ordered;
    std::vector<std::int32_t> NextFree;
    // The first node in list order bearing each entrance number from 1 to the count: a test in
    // entrance order.
    std::vector<TTermNode *> ByEntryNo;
    // The node of each Term: each answer's lookup and the editor's selection.
    std::unordered_map<std::string_view, TTermSlot> ByTerm;
    // Nodes per Meaning: the duplicate check of every entry added.
    std::unordered_map<std::string, std::int32_t> ByMeaning;

    // Clearing the asked flags starts a new round instead of touching every entry.
    std::uint32_t AskedRound = 1;
    std::int32_t TermCount = 0;
    std::int32_t CursorPos = 0;
    bool OrderedValid = false;
    bool ByEntryNoValid = false;
    // Every number from 1 to the count borne by exactly one node.
    bool ByEntryNoOneToN = false;
    bool ByTermValid = false;
    bool ByMeaningValid = false;

    bool IsAsked(const TTermNode *node) const { return node->AskedIn == AskedRound; }

    void ForgetCursor()
    {
        CursorPos = 0;
        CursorNode = nullptr;
    }

    // The list's shape changed: positions and first-bearer-of-a-number are no longer true.
    void ForgetPositions()
    {
        ++Version;
        ForgetCursor();
        OrderedValid = false;
        ByEntryNoValid = false;
    }

    void DropIndexes()
    {
        ForgetPositions();
        Ordered.clear();
        Ordered.shrink_to_fit();
        NextFree.clear();
        NextFree.shrink_to_fit();
        ByEntryNo.clear();
        ByEntryNo.shrink_to_fit();
        ByTerm.clear();
        ByTermValid = false;
        ByMeaning.clear();
        ByMeaningValid = false;
    }

    void BuildOrdered()
    {
        if (OrderedValid)
            return;
        Ordered.clear();
        Ordered.reserve(static_cast<std::size_t>(TermCount));
        for (TTermNode *n = TermHead; n; n = n->Next)
            Ordered.push_back(n);
        const auto count = static_cast<std::int32_t>(Ordered.size());
        NextFree.resize(Ordered.size() + 1);
        for (std::int32_t i = 0; i < count; ++i)
            NextFree[static_cast<std::size_t>(i)]
                = IsAsked(Ordered[static_cast<std::size_t>(i)]) ? i + 1 : i;
        NextFree[Ordered.size()] = count;
        OrderedValid = true;
    }

    // The first position at or after `from` whose node is not Asked.
    std::int32_t FirstFreeFrom(std::int32_t from)
    {
        std::int32_t i = from;
        while (NextFree[static_cast<std::size_t>(i)] != i) {
            std::int32_t &link = NextFree[static_cast<std::size_t>(i)];
            link = NextFree[static_cast<std::size_t>(link)];
            i = link;
        }
        return i;
    }

    // The pick's rule: the node at `from` when it is free, else the first free one after it, else
    // the first free one from the head (Ordered.size() when every node is Asked).
    std::int32_t FirstFreeWrapping(std::int32_t from)
    {
        const std::int32_t found = FirstFreeFrom(from);
        return found == TermCount ? FirstFreeFrom(0) : found;
    }

    void BuildByEntryNo()
    {
        if (ByEntryNoValid)
            return;
        ByEntryNo.assign(static_cast<std::size_t>(TermCount) + 1, nullptr);
        std::int32_t placed = 0;
        for (TTermNode *n = TermHead; n; n = n->Next)
            if (n->EntryNo >= 1 && n->EntryNo <= TermCount
                && !ByEntryNo[static_cast<std::size_t>(n->EntryNo)]) {
                ByEntryNo[static_cast<std::size_t>(n->EntryNo)] = n;
                ++placed;
            }
        // As many numbers placed as there are nodes: no node was left out by a repeat or a number
        // out of range.
        ByEntryNoOneToN = placed == TermCount;
        ByEntryNoValid = true;
    }

    void CountTerm(TTermNode *node)
    {
        TTermSlot &slot = ByTerm[node->Entry.Term.View()];
        if (slot.Count++ == 0)
            slot.Owner = node;
    }

    void CountMeaning(const TShortString &meaning, std::int32_t delta)
    {
        auto it = ByMeaning.try_emplace(meaning.Str(), 0).first;
        it->second += delta;
        if (it->second == 0)
            ByMeaning.erase(it);
    }

    void BuildByTerm()
    {
        if (ByTermValid)
            return;
        ByTerm.clear();
        ByTerm.reserve(static_cast<std::size_t>(TermCount));
        for (TTermNode *n = TermHead; n; n = n->Next)
            CountTerm(n);
        ByTermValid = true;
    }

    void BuildByMeaning()
    {
        if (ByMeaningValid)
            return;
        ByMeaning.clear();
        ByMeaning.reserve(static_cast<std::size_t>(TermCount));
        for (TTermNode *n = TermHead; n; n = n->Next)
            CountMeaning(n->Entry.Meaning, 1);
        ByMeaningValid = true;
    }

    // Keeps the kept-true indexes true for a node that joined (+1) or is about to leave (-1).
    void Track(TTermNode *node, int change)
    {
        if (ByMeaningValid)
            CountMeaning(node->Entry.Meaning, change);
        if (!ByTermValid)
            return;
        if (change > 0) {
            CountTerm(node);
            return;
        }
        auto it = ByTerm.find(node->Entry.Term.View());
        if (it == ByTerm.end())
            return;
        const std::int32_t left = it->second.Count - 1;
        if (left == 0) {
            ByTerm.erase(it);
        } else if (it->second.Owner == node) {
            // Its key views this node's bytes: hand the slot to another node of the same Term.
            ByTerm.erase(it);
            for (TTermNode *n = TermHead; n; n = n->Next)
                if (n != node && n->Entry.Term == node->Entry.Term) {
                    ByTerm.emplace(n->Entry.Term.View(), TTermSlot { n, left });
                    break;
                }
        } else {
            it->second.Count = left;
        }
    }

    bool InMeaningOrder() { return Inversions == 0; }

    // Puts `node` between `prev` and `next` (either may be null).
    void LinkBetween(TTermNode *node, TTermNode *prev, TTermNode *next)
    {
        node->Prev = prev;
        node->Next = next;
        (prev ? prev->Next : TermHead) = node;
        (next ? next->Prev : TermTail) = node;
    }

    // The node goes before the first node from the head whose Meaning sorts strictly after its own.
    // Its predecessor never sorts after it and its successor does, so Inversions stays as it was.
    void Link(TTermNode *node)
    {
        const TShortString &meaning = node->Entry.Meaning;
        if (!TermHead) {
            LinkBetween(node, nullptr, nullptr);
        } else if (InMeaningOrder() && !SortsAfter(TermTail, meaning)) {
            // In an ordered list no node sorts after a Meaning that the last one does not.
            LinkBetween(node, TermTail, nullptr);
        } else if (SortsAfter(TermHead, meaning)) {
            LinkBetween(node, nullptr, TermHead);
        } else {
            TTermNode *prev = TermHead;
            while (prev->Next && !SortsAfter(prev->Next, meaning))
                prev = prev->Next;
            LinkBetween(node, prev, prev->Next);
        }
        ++TermCount;
        ForgetPositions();
        Track(node, +1);
    }

    // The first node in list order whose term equals `term`.
    TTermNode *FindByTerm(const TShortString &term)
    {
        BuildByTerm();
        auto it = ByTerm.find(term.View());
        if (it == ByTerm.end())
            return nullptr;
        if (it->second.Count == 1)
            return it->second.Owner;
        for (TTermNode *n = TermHead; n; n = n->Next)
            if (n->Entry.Term == term)
                return n;
        return nullptr;
    }

    TTermNode *NodeAt(std::int32_t position)
    {
        if (!TermHead)
            return nullptr;
        position = std::clamp(position, 1, TermCount);
        if (OrderedValid)
            return Ordered[static_cast<std::size_t>(position - 1)];
        TTermNode *node = TermHead;
        std::int32_t at = 1;
        if (CursorNode && CursorPos <= position) {
            node = CursorNode;
            at = CursorPos;
        }
        // A long walk, or one that would start again from the head: index the positions once.
        if (position - at > LongWalk) {
            BuildOrdered();
            return Ordered[static_cast<std::size_t>(position - 1)];
        }
        while (at < position && node->Next) {
            node = node->Next;
            ++at;
        }
        CursorPos = at;
        CursorNode = node;
        return node;
    }

    // New nodes on their way into the list, chained in the order they came.
    class TPendingNodes {
    public:
        void Add(TTermNode *node)
        {
            node->Prev = last_;
            node->Next = nullptr;
            if (last_) {
                // While the node's bytes are still in the cache.
                sorted_ = sorted_ && !SortsAfter(last_, node->Entry.Meaning);
                last_->Next = node;
            } else {
                first_ = node;
            }
            last_ = node;
            ++count_;
        }
        // Links them in where InsertTerm would have put each, one after the other.
        void Commit(TImpl &list);

    private:
        TTermNode *first_ = nullptr;
        TTermNode *last_ = nullptr;
        std::int32_t count_ = 0;
        bool sorted_ = true;
    };

    void ClearAskedFlags()
    {
        if (++AskedRound == 0) {
            // After four billion tests, once: no entry may still bear the new round.
            for (TTermNode *n = TermHead; n; n = n->Next)
                n->AskedIn = 0;
            AskedRound = 1;
        }
        if (OrderedValid)
            for (std::size_t i = 0; i < NextFree.size(); ++i)
                NextFree[i] = static_cast<std::int32_t>(i);
    }

    void FreeAllTerms()
    {
        TTermNode *n = TermTail;
        while (n) {
            TTermNode *prev = n->Prev;
            DeleteNode(n);
            n = prev;
        }
        TermHead = TermTail = nullptr;
        TermCount = 0;
        Inversions = 0;
        DropIndexes();
    }

    void DeleteTerm(const TTermEntry &entry)
    {
        TTermNode *n = FindByTerm(entry.Term);
        if (!n)
            return;
        TTermNode *prev = n->Prev;
        Inversions += Inverted(prev, n->Next) - Inverted(prev, n) - Inverted(n, n->Next);
        Track(n, -1);
        (prev ? prev->Next : TermHead) = n->Next;
        (n->Next ? n->Next->Prev : TermTail) = prev;
        DeleteNode(n);
        --TermCount;
        ForgetPositions();
    }

    bool TermExists(const TTermEntry &entry) { return FindByTerm(entry.Term) != nullptr; }

    void FindTerm(const TShortString &term, TTermEntry &dest)
    {
        if (TTermNode *n = FindByTerm(term))
            dest = n->Entry;
    }

    std::int32_t GetEntryNo(const TShortString &term)
    {
        TTermNode *n = FindByTerm(term);
        return n ? n->EntryNo : 0;
    }

    void UpdateTerm(const TTermEntry &entry)
    {
        TTermNode *n = FindByTerm(entry.Term);
        if (!n)
            return;
        TTermNode *prev = n->Prev;
        Inversions -= Inverted(prev, n) + Inverted(n, n->Next);
        if (ByMeaningValid && n->Entry.Meaning != entry.Meaning) {
            CountMeaning(n->Entry.Meaning, -1);
            CountMeaning(entry.Meaning, +1);
        }
        // The Term is the same, so the node keeps its place in the Term index.
        n->Entry = entry;
        Inversions += Inverted(prev, n) + Inverted(n, n->Next);
    }

    void CloseEntryNoGap(std::int32_t number)
    {
        for (TTermNode *n = TermHead; n; n = n->Next)
            if (n->EntryNo > number)
                --n->EntryNo;
        ByEntryNoValid = false;
    }

    bool MeaningExists(const TTermEntry &entry)
    {
        BuildByMeaning();
        return ByMeaning.count(entry.Meaning.Str()) != 0;
    }

    bool MeaningUsedElsewhere(const TTermEntry &entry)
    {
        BuildByMeaning();
        auto it = ByMeaning.find(entry.Meaning.Str());
        if (it == ByMeaning.end())
            return false;
        BuildByTerm();
        auto own = ByTerm.find(entry.Term.View());
        if (own == ByTerm.end())
            return true;
        if (own->second.Count == 1)
            return it->second > (own->second.Owner->Entry.Meaning == entry.Meaning ? 1 : 0);
        // The same Term more than once: count what the others hold.
        for (TTermNode *n = TermHead; n; n = n->Next)
            if (n->Entry.Meaning == entry.Meaning && !(n->Entry.Term == entry.Term))
                return true;
        return false;
    }

    void InsertTerm(const TTermEntry &entry, std::int32_t entryNo)
    {
        TNodePtr node(NewNode());
        node->Entry = entry;
        node->EntryNo = entryNo;
        Link(node.release());
    }

    void InsertTermsFrom(const std::function<bool(TTermEntry &entry, std::int32_t &entryNo)> &next)
    {
        TPendingNodes pending;
        // Whatever was read stays, also when reading fails part way.
        try {
            for (;;) {
                TNodePtr node(NewNode());
                // As a new entry always was: every byte 0 until `next` writes it.
                node->Entry = TTermEntry();
                node->EntryNo = 0;
                if (!next(node->Entry, node->EntryNo))
                    break;
                pending.Add(node.release());
            }
        } catch (...) {
            pending.Commit(*this);
            throw;
        }
        pending.Commit(*this);
    }

    void InsertTermsInPlace(std::size_t count,
        const std::function<std::size_t(const TTermRoom *rooms, std::size_t count)> &fill)
    {
        TPendingNodes pending;
        count = std::max<std::size_t>(count, 1);
        // Nodes a batch leaves unfilled serve the next one; the last batch's go back at the end.
        std::vector<TNodePtr> nodes(count);
        std::vector<TTermRoom> rooms(count);
        try {
            for (;;) {
                for (std::size_t i = 0; i < count; ++i) {
                    if (!nodes[i])
                        nodes[i].reset(NewNode());
                    rooms[i] = { &nodes[i]->Entry, &nodes[i]->EntryNo };
                }
                const std::size_t filled = std::min(fill(rooms.data(), count), count);
                for (std::size_t i = 0; i < filled; ++i)
                    pending.Add(nodes[i].release());
                if (filled == 0)
                    break;
            }
        } catch (...) {
            pending.Commit(*this);
            throw;
        }
        pending.Commit(*this);
    }

    std::int32_t CountTerms() { return TermCount; }

    void GetTermAt(std::int32_t position, TTermEntry &dest)
    {
        if (TTermNode *n = NodeAt(position))
            dest = n->Entry;
    }

    void GetTermByEntryNo(std::int32_t entryNo, TTermEntry &dest)
    {
        entryNo = std::min(entryNo, TermCount);
        if (entryNo < 1)
            return;
        BuildByEntryNo();
        if (TTermNode *n = ByEntryNo[static_cast<std::size_t>(entryNo)])
            dest = n->Entry;
    }

    bool EntryNumbersAreOneToN()
    {
        BuildByEntryNo();
        return ByEntryNoOneToN;
    }

    void PickRandomTerm(TTermEntry &dest)
    {
        if (!TermHead)
            return;
        // The draw comes first, as in the walk: the same draws give the same questions.
        const std::int32_t start = RandomInt(TermCount);
        BuildOrdered();
        const std::int32_t taken = FirstFreeWrapping(start);
        if (taken == TermCount)
            return;
        TTermNode *node = Ordered[static_cast<std::size_t>(taken)];
        node->AskedIn = AskedRound;
        NextFree[static_cast<std::size_t>(taken)] = taken + 1;
        dest = node->Entry;
    }

    std::uint64_t TermSetVersion() { return Version; }

    void ForEachTerm(const std::function<void(const TTermEntry &, std::int32_t entryNo)> &visit)
    {
        for (TTermNode *n = TermHead; n; n = n->Next)
            visit(n->Entry, n->EntryNo);
    }
};

void TTermList::TImpl::TPendingNodes::Commit(TImpl &list)
{
    list.ForgetPositions();
    TTermNode *const first = first_;
    TTermNode *const last = last_;
    const std::int32_t count = count_;
    const bool sorted = sorted_;
    *this = TPendingNodes();
    if (!first)
        return;
    if (!list.InMeaningOrder()) {
        // Out of order after an update: one insertion after the other.
        for (TTermNode *n = first; n;) {
            TTermNode *following = n->Next;
            list.Link(n);
            n = following;
        }
        return;
    }
    if (sorted && !(list.TermTail && SortsAfter(list.TermTail, first->Entry.Meaning))) {
        // Each new one goes after every node that does not sort after it: all of them, as a
        // load into an empty list has it.
        first->Prev = list.TermTail;
        (list.TermTail ? list.TermTail->Next : list.TermHead) = first;
        list.TermTail = last;
        list.TermCount += count;
        if (list.ByMeaningValid || list.ByTermValid)
            for (TTermNode *n = first; n; n = n->Next)
                list.Track(n, +1);
        return;
    }
    std::vector<TTermNode *> pending;
    pending.reserve(static_cast<std::size_t>(count));
    for (TTermNode *n = first; n; n = n->Next)
        pending.push_back(n);
    // Inserting each after all equal Meanings into an ordered list is a stable sort of the old
    // list followed by the new entries: sort the new ones, then merge, old first on ties.
    if (!sorted)
        std::stable_sort(
            pending.begin(), pending.end(), [](const TTermNode *a, const TTermNode *b) {
                return CompareOrdinal(a->Entry.Meaning, b->Entry.Meaning) < 0;
            });
    TTermNode head;
    TTermNode *tail = &head;
    TTermNode *old = list.TermHead;
    auto append = [&tail](TTermNode *n) {
        tail->Next = n;
        n->Prev = tail;
        tail = n;
    };
    for (TTermNode *n : pending) {
        while (old && !SortsAfter(old, n->Entry.Meaning)) {
            TTermNode *following = old->Next;
            append(old);
            old = following;
        }
        append(n);
        n->Next = nullptr;
        list.Track(n, +1);
    }
    tail->Next = old;
    if (old) {
        old->Prev = tail;
    } else {
        list.TermTail = tail;
    }
    list.TermHead = head.Next;
    list.TermHead->Prev = nullptr;
    while (list.TermTail->Next)
        list.TermTail = list.TermTail->Next;
    list.TermCount += count;
}

TTermList::TTermList()
    : impl_(std::make_unique<TImpl>())
{
}

TTermList::~TTermList() { impl_->FreeAllTerms(); }

void TTermList::ClearAskedFlags() { impl_->ClearAskedFlags(); }

void TTermList::FreeAllTerms() { impl_->FreeAllTerms(); }

void TTermList::DeleteTerm(const TTermEntry &entry) { impl_->DeleteTerm(entry); }

bool TTermList::TermExists(const TTermEntry &entry) const { return impl_->TermExists(entry); }

void TTermList::FindTerm(const TShortString &term, TTermEntry &dest) const
{
    impl_->FindTerm(term, dest);
}

std::int32_t TTermList::GetEntryNo(const TShortString &term) const
{
    return impl_->GetEntryNo(term);
}

void TTermList::UpdateTerm(const TTermEntry &entry) { impl_->UpdateTerm(entry); }

void TTermList::CloseEntryNoGap(std::int32_t number) { impl_->CloseEntryNoGap(number); }

bool TTermList::MeaningExists(const TTermEntry &entry) const { return impl_->MeaningExists(entry); }

bool TTermList::MeaningUsedElsewhere(const TTermEntry &entry) const
{
    return impl_->MeaningUsedElsewhere(entry);
}

void TTermList::InsertTerm(const TTermEntry &entry, std::int32_t entryNo)
{
    impl_->InsertTerm(entry, entryNo);
}

void TTermList::InsertTermsFrom(
    const std::function<bool(TTermEntry &entry, std::int32_t &entryNo)> &next)
{
    impl_->InsertTermsFrom(next);
}

void TTermList::InsertTermsInPlace(std::size_t count,
    const std::function<std::size_t(const TTermRoom *rooms, std::size_t count)> &fill)
{
    impl_->InsertTermsInPlace(count, fill);
}

std::int32_t TTermList::CountTerms() const { return impl_->CountTerms(); }

void TTermList::GetTermAt(std::int32_t position, TTermEntry &dest) const
{
    impl_->GetTermAt(position, dest);
}

void TTermList::GetTermByEntryNo(std::int32_t entryNo, TTermEntry &dest) const
{
    impl_->GetTermByEntryNo(entryNo, dest);
}

void TTermList::PickRandomTerm(TTermEntry &dest) { impl_->PickRandomTerm(dest); }

bool TTermList::EntryNumbersAreOneToN() const { return impl_->EntryNumbersAreOneToN(); }

std::uint64_t TTermList::TermSetVersion() const { return impl_->TermSetVersion(); }

void TTermList::ForEachTerm(
    const std::function<void(const TTermEntry &, std::int32_t entryNo)> &visit) const
{
    impl_->ForEachTerm(visit);
}

void TTermList::ForEachTerm(
    const std::function<void(const TTermEntry &, std::int32_t entryNo)> &visit,
    unsigned fetchedFields) const
{
    // Each node is fetched as the walk comes to it and visited a few nodes later.
    constexpr std::size_t ahead = 8;
    const TTermNode *waiting[ahead];
    std::size_t walked = 0;
    for (const TTermNode *n = impl_->TermHead; n; n = n->Next) {
        // Written out here: the compiler drops a function that only fetches, as it changes
        // nothing the compiler can see. A text's first 64 bytes, wherever the lines of memory
        // cut them.
        const auto *bytes = reinterpret_cast<const char *>(&n->Entry);
        if (fetchedFields & FetchTerm) {
            __builtin_prefetch(bytes + offsetof(TTermEntry, Term));
            __builtin_prefetch(bytes + offsetof(TTermEntry, Term) + 63);
        }
        if (fetchedFields & FetchMeaning) {
            __builtin_prefetch(bytes + offsetof(TTermEntry, Meaning));
            __builtin_prefetch(bytes + offsetof(TTermEntry, Meaning) + 63);
        }
        if (fetchedFields & FetchMediaNames) {
            __builtin_prefetch(bytes + offsetof(TTermEntry, WavFile));
            __builtin_prefetch(bytes + offsetof(TTermEntry, BmpFile));
        }
        const TTermNode *&slot = waiting[walked++ % ahead];
        if (walked > ahead)
            visit(slot->Entry, slot->EntryNo);
        slot = n;
    }
    for (std::size_t i = walked > ahead ? walked - ahead : 0; i < walked; ++i)
        visit(waiting[i % ahead]->Entry, waiting[i % ahead]->EntryNo);
}
