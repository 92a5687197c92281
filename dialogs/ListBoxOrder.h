#pragma once
#include <QString>
#include <cstddef>
#include <vector>

// The order of the editor's sorted list box, as the platform's sorted list box keeps it: the
// user's locale (in a UTF-8 dictionary with a language, that language) with letter case ignored
// ("apple", "Banana", "cherry"). Texts that this leaves equal are ordered by their exact UTF-16
// text, so the order is total and never varies. < 0, 0, > 0.
int CompareListItems(const QString &a, const QString &b);

// The indices of `texts` in that order. Sorts once on precomputed keys, so a large
// dictionary costs little more per entry than a small one.
std::vector<std::size_t> ListOrder(const std::vector<QString> &texts);
