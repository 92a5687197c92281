#include "core/TermList.h"
#include "core/Random.h"
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VOCABRIX_HEAP_NODES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOCABRIX_HEAP_NODES 1
#endif
#endif

namespace {
// An entry with its entrance number, laid out as its record is in the file (on a machine that
// stores numbers least significant byte first): records read one after the other can land in
// slots one after the other.
struct TRecordSlot {
    TTermEntry Entry;
    std::int32_t EntryNo = 0;
};
static_assert(sizeof(TRecordSlot) == sizeof(TTermEntry) + 4
        && offsetof(TRecordSlot, EntryNo) == sizeof(TTermEntry),
    "a slot holds a record's bytes in a record's order");

// A place in the list. Its entry lives apart, among the other entries: the places a walk
// reads lie close together, and the entries read from a file in one piece lie in one run.
struct TTermNode {
    TTermEntry &Entry;
    std::int32_t &EntryNo;
    // Asked in this test when it equals AskedRound.
    std::uint32_t AskedIn = 0;
    TTermNode *Next = nullptr;
    // Bookkeeping: lets a node found through an index leave the list without a walk.
    TTermNode *Prev = nullptr;

    explicit TTermNode(TRecordSlot &slot)
        : Entry(slot.Entry)
        , EntryNo(slot.EntryNo)
    {
    }
};

TRecordSlot &SlotOf(const TTermNode *node)
{
    // The entry is the slot's first member.
    return *reinterpret_cast<TRecordSlot *>(&node->Entry);
}

#ifndef VOCABRIX_HEAP_NODES
// Nodes come in slabs of many: a load makes one per record, and the general heap spends more
// time finding each its place than the load spends reading the record. A freed node waits on
// a list for the next one, so the memory stays with the list for the next dictionary. A slab is
// one large page where the system gives them: a test visits entries all over a large list, and
// with small pages nearly every visit would also miss the processor's address cache.
class TNodeSlabs {
public:
    // Its entry holds whatever the slot held last.
    TTermNode *Take()
    {
        ++taken_;
        if (TFree *free = free_) {
            free_ = free->next;
            TRecordSlot &slot = *free->slot;
            return new (free) TTermNode(slot);
        }
        // Never used since the last GiveAll: handed out in memory order, so that nodes taken
        // one after the other have their slots one after the other.
        if (fresh_ == slabs_.size() * SlabNodes)
            AddSlab();
        TSlab &slab = *slabs_[fresh_ / SlabNodes];
        const std::size_t at = fresh_ % SlabNodes;
        ++fresh_;
        return new (&slab.nodes[at]) TTermNode(slab.slots[at]);
    }
    void Give(TTermNode *node)
    {
        --taken_;
        TRecordSlot *slot = &SlotOf(node);
        free_ = new (node) TFree { free_, slot };
    }
    std::size_t Taken() const { return taken_; }
    // Where a node's entry lies, found without reading the node.
    static const TRecordSlot *SlotFor(const TTermNode *node)
    {
        const auto at = reinterpret_cast<std::uintptr_t>(node);
        const auto *slab = reinterpret_cast<const TSlab *>(at & ~(SlabBytes - 1));
        const auto *room = reinterpret_cast<const TNodeRoom *>(node);
        return &slab->slots[static_cast<std::size_t>(room - slab->nodes)];
    }
    // Every node taken is free again (nodes need no destruction): nothing of them is touched.
    void GiveAll()
    {
        free_ = nullptr;
        fresh_ = 0;
        taken_ = 0;
    }

private:
    static constexpr std::size_t SlabBytes = std::size_t(2) << 20;
    // A free node's room names the next free one and its own slot.
    struct TFree {
        TFree *next;
        TRecordSlot *slot;
    };
    struct TNodeRoom {
        alignas(TTermNode) alignas(
            TFree) unsigned char bytes[std::max(sizeof(TTermNode), sizeof(TFree))];
    };
    static constexpr std::size_t SlabNodes = SlabBytes / (sizeof(TNodeRoom) + sizeof(TRecordSlot));
    // The places first, then the entries.
    struct TSlab {
        TNodeRoom nodes[SlabNodes];
        TRecordSlot slots[SlabNodes];
    };
    static_assert(sizeof(TSlab) <= SlabBytes, "a slab fills one large page");

    void AddSlab()
    {
        slabs_.reserve(slabs_.size() + 1);
        // Mapped on its own, not taken from the heap: the large-page advice holds for the
        // mapping it is given, and a heap part that took it would pass it on to the memory the
        // heap later grows by, where each new large page is a costly fault.
        void *mapped = ::mmap(
            nullptr, 2 * SlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        // The slab starts on a large page's bound; the rest of the mapping goes back.
        const auto at = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t start = (at + SlabBytes - 1) & ~(SlabBytes - 1);
        if (start > at)
            ::munmap(mapped, start - at);
        if (start + SlabBytes < at + 2 * SlabBytes)
            ::munmap(reinterpret_cast<void *>(start + SlabBytes), at + SlabBytes - start);
        void *memory = reinterpret_cast<void *>(start);
        // Only advice: without large pages the slab works the same.
        static_cast<void>(::madvise(memory, SlabBytes, MADV_HUGEPAGE));
        slabs_.push_back(new (memory) TSlab);
    }

    TFree *free_ = nullptr;
    std::size_t fresh_ = 0;
    std::size_t taken_ = 0;
    std::vector<TSlab *> slabs_;
};

// Never destroyed, so that nothing freed late at exit outlives it.
TNodeSlabs &NodeSlabs()
{
    static auto *slabs = new TNodeSlabs;
    return *slabs;
}

TTermNode *NewNode() { return NodeSlabs().Take(); }

const TRecordSlot *SlotFor(const TTermNode *node) { return TNodeSlabs::SlotFor(node); }

void DeleteNode(TTermNode *node) { NodeSlabs().Give(node); }
#else
// Under the address checker every node and slot is a heap block of its own, so that it
// watches them.
TTermNode *NewNode()
{
    auto slot = std::make_unique<TRecordSlot>();
    auto *node = new TTermNode(*slot);
    static_cast<void>(slot.release());
    return node;
}

void DeleteNode(TTermNode *node)
{
    TRecordSlot *slot = &SlotOf(node);
    delete node;
    delete slot;
}

const TRecordSlot *SlotFor(const TTermNode *node) { return &SlotOf(node); }
#endif

struct TNodeDeleter {
    void operator()(TTermNode *node) const { DeleteNode(node); }
};
using TNodePtr = std::unique_ptr<TTermNode, TNodeDeleter>;

TTermNode *TermHead = nullptr;
// Clearing the asked flags starts a new round instead of touching every entry.
std::uint32_t AskedRound = 1;
bool IsAsked(const TTermNode *node) { return node->AskedIn == AskedRound; }
// Bookkeeping that keeps saving, loading and the editor's sequential reads linear;
// it never changes which node an operation picks.
TTermNode *TermTail = nullptr;
std::int32_t TermCount = 0;
// Neighbours out of Meaning order (UpdateTerm can make them); while there are any, insertion
// walks from the head, stopping at the first node whose Meaning sorts after the new one.
std::int64_t Inversions = 0;
// Last position handed out by GetTermAt, so reading 1..n in turn does not walk from the head.
std::int32_t CursorPos = 0;
TTermNode *CursorNode = nullptr;

// Indexes that answer the per-question and per-selection lookups without a walk. Each gives
// exactly the node the walk from the head would reach. The ones that a change of the list's
// shape would spoil are built when first needed and dropped by that change; the others are
// kept true as nodes come and go.

// Nodes in list order, and for each position the first position at or after it whose node is
// not Asked (found with path halving; Ordered.size() when there is none).
std::vector<TTermNode *> Ordered;
std::vector<std::int32_t> NextFree;
bool OrderedValid = false;

// The first node in list order bearing each entrance number from 1 to the count.
std::vector<TTermNode *> ByEntryNo;
bool ByEntryNoValid = false;
// Every number from 1 to the count borne by exactly one node.
bool ByEntryNoOneToN = false;

// Nodes per Term. With one node the slot names it; with more (a damaged file), the walk
// decides which comes first. Keys view the Term bytes of the node in `Owner`.
struct TTermSlot {
    TTermNode *Owner = nullptr;
    std::int32_t Count = 0;
};
std::unordered_map<std::string_view, TTermSlot> ByTerm;
bool ByTermValid = false;

// Nodes per Meaning.
std::unordered_map<std::string, std::int32_t> ByMeaning;
bool ByMeaningValid = false;

void ForgetCursor()
{
    CursorPos = 0;
    CursorNode = nullptr;
}

std::uint64_t Version = 0;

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

bool SortsAfter(const TTermNode *node, const TShortString &meaning)
{
    return CompareOrdinal(node->Entry.Meaning, meaning) > 0;
}

bool InMeaningOrder() { return Inversions == 0; }

int Inverted(const TTermNode *a, const TTermNode *b)
{
    return a && b && SortsAfter(a, b->Entry.Meaning) ? 1 : 0;
}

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
    void Commit();

private:
    TTermNode *first_ = nullptr;
    TTermNode *last_ = nullptr;
    std::int32_t count_ = 0;
    bool sorted_ = true;
};

void TPendingNodes::Commit()
{
    ForgetPositions();
    TTermNode *const first = first_;
    TTermNode *const last = last_;
    const std::int32_t count = count_;
    const bool sorted = sorted_;
    *this = TPendingNodes();
    if (!first)
        return;
    if (!InMeaningOrder()) {
        // Out of order after an update: one insertion after the other.
        for (TTermNode *n = first; n;) {
            TTermNode *following = n->Next;
            Link(n);
            n = following;
        }
        return;
    }
    if (sorted && !(TermTail && SortsAfter(TermTail, first->Entry.Meaning))) {
        // Each new one goes after every node that does not sort after it: all of them, as a
        // load into an empty list has it.
        first->Prev = TermTail;
        (TermTail ? TermTail->Next : TermHead) = first;
        TermTail = last;
        TermCount += count;
        if (ByMeaningValid || ByTermValid)
            for (TTermNode *n = first; n; n = n->Next)
                Track(n, +1);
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
    TRecordSlot spare;
    TTermNode head(spare);
    TTermNode *tail = &head;
    TTermNode *old = TermHead;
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
        Track(n, +1);
    }
    tail->Next = old;
    if (old) {
        old->Prev = tail;
    } else {
        TermTail = tail;
    }
    TermHead = head.Next;
    TermHead->Prev = nullptr;
    while (TermTail->Next)
        TermTail = TermTail->Next;
    TermCount += count;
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

const std::int32_t LongWalk = 64;

// Starts fetching an entry the test will soon copy, so that its trip from memory overlaps the
// work on the question before it.
void FetchAhead(const TTermNode *node)
{
    if (!node)
        return;
    // The entry's place is known without waiting for the node. It need not start a cache line,
    // so its last byte may lie one line further than the steps reach.
    const auto *bytes = reinterpret_cast<const char *>(SlotFor(node));
    for (std::size_t at = 0; at < sizeof(TTermEntry); at += 64)
        __builtin_prefetch(bytes + at);
    __builtin_prefetch(bytes + sizeof(TTermEntry) - 1);
    __builtin_prefetch(&node->AskedIn, 1);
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
}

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
#ifndef VOCABRIX_HEAP_NODES
    // The list holds every node there is: the slabs take them all back at once, and hand them
    // out again from the first, so that the next list read from the head walks memory forwards.
    static_assert(std::is_trivially_destructible_v<
                      TTermNode> && std::is_trivially_destructible_v<TRecordSlot>,
        "nodes are dropped unseen");
    if (NodeSlabs().Taken() == static_cast<std::size_t>(TermCount)) {
        NodeSlabs().GiveAll();
    } else
#endif
    {
        // From the tail, for the same reason.
        TTermNode *n = TermTail;
        while (n) {
            TTermNode *prev = n->Prev;
            DeleteNode(n);
            n = prev;
        }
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
        pending.Commit();
        throw;
    }
    pending.Commit();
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
        pending.Commit();
        throw;
    }
    pending.Commit();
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
    // A test by entrance number asks the following numbers next; their nodes lie anywhere in
    // memory, so start fetching the one a few questions ahead while this one is copied.
    const std::size_t ahead = 4;
    if (static_cast<std::size_t>(entryNo) + ahead <= static_cast<std::size_t>(TermCount))
        FetchAhead(ByEntryNo[static_cast<std::size_t>(entryNo) + ahead]);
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
    // The next draws are known already (unless something else draws first). Whatever they
    // lead to lies anywhere in memory: fetch the positions of the question after next, and the
    // entry of the next one, whose positions were fetched by the question before this one.
    const auto afterNext = static_cast<std::size_t>(PeekRandomInt(TermCount, 1));
    __builtin_prefetch(&NextFree[afterNext], 1);
    __builtin_prefetch(&Ordered[afterNext]);
    const std::int32_t next = FirstFreeWrapping(PeekRandomInt(TermCount, 0));
    if (next != TermCount)
        FetchAhead(Ordered[static_cast<std::size_t>(next)]);
    dest = node->Entry;
}

std::uint64_t TermSetVersion() { return Version; }

void ForEachTerm(const std::function<void(const TTermEntry &, std::int32_t entryNo)> &visit)
{
    for (TTermNode *n = TermHead; n; n = n->Next)
        visit(n->Entry, n->EntryNo);
}

void ForEachTerm(const std::function<void(const TTermEntry &, std::int32_t entryNo)> &visit,
    unsigned fetchedFields)
{
    // Each node is fetched as the walk comes to it and visited a few nodes later.
    constexpr std::size_t ahead = 8;
    const TTermNode *waiting[ahead];
    std::size_t walked = 0;
    for (const TTermNode *n = TermHead; n; n = n->Next) {
        // The entry's place is known without waiting for the node. (Written out here: the
        // compiler drops a function that only fetches, as it changes nothing it can see.)
        const auto *bytes = reinterpret_cast<const char *>(SlotFor(n));
        // A text's first 64 bytes, wherever the lines of memory cut them.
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
        __builtin_prefetch(bytes + offsetof(TRecordSlot, EntryNo));
        const TTermNode *&slot = waiting[walked++ % ahead];
        if (walked > ahead)
            visit(slot->Entry, slot->EntryNo);
        slot = n;
    }
    for (std::size_t i = walked > ahead ? walked - ahead : 0; i < walked; ++i)
        visit(waiting[i % ahead]->Entry, waiting[i % ahead]->EntryNo);
}
