#include "core/TermList.h"
#include "core/Random.h"
#include <algorithm>
#include <memory>
#include <vector>

namespace {
struct TTermNode {
    TTermEntry Entry;
    bool Asked = false;
    TTermNode *Next = nullptr;
    std::int32_t EntryNo = 0;
};

TTermNode *TermHead = nullptr;
// Bookkeeping that keeps saving, loading and the editor's sequential reads linear;
// it never changes which node an operation picks.
TTermNode *TermTail = nullptr;
std::int32_t TermCount = 0;
// Neighbours out of Meaning order (UpdateTerm can make them); while there are any, insertion
// walks from the head as the rule says.
std::int64_t Inversions = 0;
// Last position handed out by GetTermAt, so reading 1..n in turn does not walk from the head.
std::int32_t CursorPos = 0;
TTermNode *CursorNode = nullptr;

void ForgetCursor()
{
    CursorPos = 0;
    CursorNode = nullptr;
}

bool SortsAfter(const TTermNode *node, const TShortString &meaning)
{
    return CompareOrdinal(node->Entry.Meaning, meaning) > 0;
}

bool InMeaningOrder()
{
    return Inversions == 0;
}

int Inverted(const TTermNode *a, const TTermNode *b)
{
    return a && b && SortsAfter(a, b->Entry.Meaning) ? 1 : 0;
}

// The node goes before the first node from the head whose Meaning sorts strictly after its own.
// Its predecessor never sorts after it and its successor does, so Inversions stays as it was.
void Link(TTermNode *node)
{
    const TShortString &meaning = node->Entry.Meaning;
    if (!TermHead) {
        TermHead = TermTail = node;
    } else if (InMeaningOrder() && !SortsAfter(TermTail, meaning)) {
        // In an ordered list no node sorts after a Meaning that the last one does not.
        TermTail->Next = node;
        TermTail = node;
    } else if (SortsAfter(TermHead, meaning)) {
        node->Next = TermHead;
        TermHead = node;
    } else {
        TTermNode *prev = TermHead;
        while (prev->Next && !SortsAfter(prev->Next, meaning))
            prev = prev->Next;
        node->Next = prev->Next;
        prev->Next = node;
        if (!node->Next)
            TermTail = node;
    }
    ++TermCount;
}

// The first node whose term equals `term`, with the node before it (null at the head).
TTermNode *FindByTerm(const TShortString &term, TTermNode **before = nullptr)
{
    TTermNode *prev = nullptr;
    for (TTermNode *n = TermHead; n; prev = n, n = n->Next)
        if (n->Entry.Term == term) {
            if (before)
                *before = prev;
            return n;
        }
    return nullptr;
}

TTermNode *NodeAt(std::int32_t position)
{
    if (!TermHead)
        return nullptr;
    position = std::clamp(position, 1, TermCount);
    TTermNode *node = TermHead;
    std::int32_t at = 1;
    if (CursorNode && CursorPos <= position) {
        node = CursorNode;
        at = CursorPos;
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
    for (TTermNode *n = TermHead; n; n = n->Next)
        n->Asked = false;
}

void FreeAllTerms()
{
    TTermNode *n = TermHead;
    while (n) {
        TTermNode *next = n->Next;
        delete n;
        n = next;
    }
    TermHead = TermTail = nullptr;
    TermCount = 0;
    Inversions = 0;
    ForgetCursor();
}

void DeleteTerm(const TTermEntry &entry)
{
    TTermNode *prev = nullptr;
    TTermNode *n = FindByTerm(entry.Term, &prev);
    if (!n)
        return;
    Inversions += Inverted(prev, n->Next) - Inverted(prev, n) - Inverted(n, n->Next);
    (prev ? prev->Next : TermHead) = n->Next;
    if (TermTail == n)
        TermTail = prev;
    delete n;
    --TermCount;
    ForgetCursor();
}

bool TermExists(const TTermEntry &entry)
{
    return FindByTerm(entry.Term) != nullptr;
}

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
    TTermNode *prev = nullptr;
    TTermNode *n = FindByTerm(entry.Term, &prev);
    if (!n)
        return;
    Inversions -= Inverted(prev, n) + Inverted(n, n->Next);
    n->Entry = entry;
    Inversions += Inverted(prev, n) + Inverted(n, n->Next);
}

void CloseEntryNoGap(std::int32_t number)
{
    for (TTermNode *n = TermHead; n; n = n->Next)
        if (n->EntryNo > number)
            --n->EntryNo;
}

bool MeaningExists(const TTermEntry &entry)
{
    for (TTermNode *n = TermHead; n; n = n->Next)
        if (n->Entry.Meaning == entry.Meaning)
            return true;
    return false;
}

bool MeaningUsedElsewhere(const TTermEntry &entry)
{
    for (TTermNode *n = TermHead; n; n = n->Next)
        if (n->Entry.Meaning == entry.Meaning && !(n->Entry.Term == entry.Term))
            return true;
    return false;
}

void InsertTerm(const TTermEntry &entry, std::int32_t entryNo)
{
    auto node = std::make_unique<TTermNode>();
    node->Entry = entry;
    node->EntryNo = entryNo;
    Link(node.release());
    ForgetCursor();
}

void InsertTermsFrom(const std::function<bool(TTermEntry &entry, std::int32_t &entryNo)> &next)
{
    std::vector<TTermNode *> pending;
    // Whatever was read stays, also when reading fails part way.
    auto commit = [&pending]() {
        ForgetCursor();
        if (pending.empty())
            return;
        auto before = [](const TTermNode *a, const TTermNode *b) {
            return CompareOrdinal(a->Entry.Meaning, b->Entry.Meaning) < 0;
        };
        if (!InMeaningOrder()) {
            // Out of order after an update: one insertion after the other, as the rule says.
            for (TTermNode *n : pending)
                Link(n);
            pending.clear();
            return;
        }
        // Inserting each after all equal Meanings into an ordered list is a stable sort of the
        // old list followed by the new entries: sort the new ones, then merge, old first on ties.
        if (!std::is_sorted(pending.begin(), pending.end(), before))
            std::stable_sort(pending.begin(), pending.end(), before);
        TTermNode head;
        TTermNode *tail = &head;
        TTermNode *old = TermHead;
        for (TTermNode *n : pending) {
            while (old && !SortsAfter(old, n->Entry.Meaning)) {
                tail->Next = old;
                tail = old;
                old = old->Next;
            }
            tail->Next = n;
            tail = n;
            n->Next = nullptr;
        }
        tail->Next = old;
        while (tail->Next)
            tail = tail->Next;
        TermHead = head.Next;
        TermTail = tail;
        TermCount += static_cast<std::int32_t>(pending.size());
        pending.clear();
    };
    try {
        for (;;) {
            auto node = std::make_unique<TTermNode>();
            if (!next(node->Entry, node->EntryNo))
                break;
            pending.push_back(node.get());
            node.release();
        }
    } catch (...) {
        commit();
        throw;
    }
    commit();
}

std::int32_t CountTerms()
{
    return TermCount;
}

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
    for (TTermNode *n = TermHead; n; n = n->Next)
        if (n->EntryNo == entryNo) {
            dest = n->Entry;
            return;
        }
}

void PickRandomTerm(TTermEntry &dest)
{
    if (!TermHead)
        return;
    std::int32_t steps = RandomInt(TermCount);
    TTermNode *start = TermHead;
    for (std::int32_t i = 0; i < steps && start->Next; ++i)
        start = start->Next;
    TTermNode *taken = start;
    while (taken && taken->Asked)
        taken = taken->Next;
    for (TTermNode *n = TermHead; !taken && n != start; n = n->Next)
        if (!n->Asked)
            taken = n;
    if (!taken)
        return;
    taken->Asked = true;
    dest = taken->Entry;
}

void ForEachTerm(const std::function<void(const TTermEntry &, std::int32_t entryNo)> &visit)
{
    for (TTermNode *n = TermHead; n; n = n->Next)
        visit(n->Entry, n->EntryNo);
}
