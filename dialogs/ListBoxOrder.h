#pragma once
#include "core/DictProperties.h"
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
int CompareListItems(const QString &a, const QString &b, const TDictProperties &properties);

// The rows of the editor's sorted list box: terms as the record file holds them (code page or
// UTF-8), in the order above. Each row keeps its text and sort key from one filling to the next,
// so filling after a few terms came or went converts and keys only those and leaves the others
// where they were; filling costs a walk of cheap byte comparisons, not a sort.
class TListRows {
public:
    // The rows of a dictionary with these properties, which outlive them.
    explicit TListRows(const TDictProperties &properties)
        : properties_(properties)
    {
    }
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
    std::string_view Bytes(std::size_t row) const { return rows_[sorted_[row]].bytes; }
    // The text shown.
    QString Text(std::size_t row) const { return TextOf(rows_[sorted_[row]]); }
    // The first row holding exactly these bytes.
    std::optional<std::size_t> Find(std::string_view bytes) const;
    void Erase(std::size_t row);
    // Adds a row at its place in the order; `placed` hears of that row just before it is
    // added. Returns the row.
    std::size_t Insert(
        std::string_view bytes, const std::function<void(std::size_t row)> &placed = {});

private:
    struct TRow {
        std::string bytes;
        // Compares bytewise as the texts collate; its first eight bytes stand beside it, where
        // most comparisons end.
        std::string key;
        std::uint64_t prefix = 0;
        // Made with the key when the bytes are not plain ASCII, whose text is the bytes.
        QString text;
        // Erased from the list box since the last filling.
        bool erased = false;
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
    TContext CurrentContext() const;
    static QString TextOf(const TRow &row);
    bool Before(std::uint32_t a, std::uint32_t b) const;
    void MakeKeys(const std::vector<std::uint32_t> &which);

    // The rows in the term list's order of the last filling, walked beside the next list to
    // find the rows that stay; rows added since are at the end.
    std::vector<TRow> rows_;
    // The list box's order.
    std::vector<std::uint32_t> sorted_;
    TContext context_;
    const TDictProperties &properties_;
};
