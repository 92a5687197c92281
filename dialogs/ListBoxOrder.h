#pragma once
#include "core/TextCodec.h"
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The order of the editor's sorted list box, as the platform's sorted list box keeps it: the
// user's locale (in a UTF-8 dictionary with a language, that language) with letter case ignored
// ("apple", "Banana", "cherry"). Texts that this leaves equal are ordered by their exact UTF-16
// text, so the order is total and never varies. < 0, 0, > 0.
int CompareListItems(const QString &a, const QString &b);

// The rows of the editor's sorted list box: terms as the record file holds them (code page or
// UTF-8), in the order above. Each row keeps its text and sort key from one filling to the next,
// so filling after a few terms came or went converts and keys only those and leaves the others
// where they were; filling costs a walk of cheap byte comparisons, not a sort.
class TListRows {
public:
    // Hands each term to `take`, in the term list's order.
    using TTermWalk = std::function<void(const std::function<void(std::string_view)> &take)>;
    // The rows become the terms that `walk` gives (about `expected` of them), sorted. False
    // when they already were exactly these rows.
    bool Fill(const TTermWalk &walk, std::size_t expected = 0);
    void Clear();
    // False when the texts or the order have changed since the last filling (another code page,
    // encoding or language): the rows must be filled again.
    bool Current() const { return context_ == CurrentContext(); }

    std::size_t Count() const { return sorted_.size(); }
    std::string_view Bytes(std::size_t row) const { return BytesOf(sorted_[row]); }
    // The text shown.
    QString Text(std::size_t row) const { return TextOf(sorted_[row]); }
    // The first row holding exactly these bytes.
    std::optional<std::size_t> Find(std::string_view bytes) const;
    void Erase(std::size_t row);
    // Adds a row at its place in the order; `placed` hears of that row just before it is
    // added. Returns the row.
    std::size_t Insert(
        std::string_view bytes, const std::function<void(std::size_t row)> &placed = {});

private:
    // A row's key lies in a block of keys made together; its bytes lie in the last filling's.
    struct TSlot {
        // Made with the key when the bytes are not plain ASCII, whose text is the bytes.
        QString text;
        std::uint64_t prefix = 0;
        std::uint32_t block = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    // What texts and keys were made with; when any of it changes, every row is made again.
    struct TContext {
        const void *collator = nullptr;
        int codePage = 0;
        TTextEncoding encoding = TTextEncoding::CodePage;
        bool operator==(const TContext &o) const
        {
            return collator == o.collator && codePage == o.codePage && encoding == o.encoding;
        }
    };
    // Keys made at once, and how many of them rows still use.
    struct TKeyBlock {
        std::string keys;
        std::size_t used = 0;
    };
    static TContext CurrentContext();
    std::string_view BytesOf(std::uint32_t slot) const { return listed_.At(listedAt_[slot]); }
    QString TextOf(std::uint32_t slot) const;
    std::string_view KeyOf(std::uint32_t slot) const
    {
        const TSlot &s = slots_[slot];
        return std::string_view(blocks_[s.block].keys).substr(s.offset, s.length);
    }
    bool Before(std::uint32_t a, std::uint32_t b) const;
    std::uint32_t NewSlot();
    void FreeSlot(std::uint32_t slot);
    void DropRows();
    std::uint32_t NewBlock();
    void MakeSlots(
        const std::vector<std::string_view> &terms, const std::vector<std::uint32_t> &into);
    void CompactKeys();

    // Rows live in slots that stay put while rows come and go around them.
    std::vector<TSlot> slots_;
    std::vector<std::uint32_t> free_;
    std::vector<TKeyBlock> blocks_;
    std::vector<std::uint32_t> freeBlocks_;
    // The bytes of live keys, and of all blocks.
    std::size_t keyBytes_ = 0;
    std::size_t blockBytes_ = 0;
    // The slots in the list box's order.
    std::vector<std::uint32_t> sorted_;
    // The terms of the last filling in the term list's order, their bytes side by side to be
    // walked beside the next list: each one's slot (none: erased since) and where it ends in
    // the bytes. Rows added since are at the end.
    struct TListed {
        std::vector<std::uint32_t> ids;
        std::vector<std::size_t> ends;
        std::string bytes;
        std::string_view At(std::size_t i) const
        {
            const std::size_t begin = i ? ends[i - 1] : 0;
            return std::string_view(bytes).substr(begin, ends[i] - begin);
        }
        void Add(std::string_view term, std::uint32_t slot)
        {
            bytes.append(term);
            ends.push_back(bytes.size());
            ids.push_back(slot);
        }
        void Clear()
        {
            ids.clear();
            ends.clear();
            bytes.clear();
        }
    };
    // Used in turn with the next filling's, so their memory serves again.
    TListed listed_, spare_;
    // Each slot's place in `listed_`.
    std::vector<std::uint32_t> listedAt_;
    TContext context_;
};
