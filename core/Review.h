#pragma once
#include "core/Fsrs.h"
#include "core/History.h"
#include "core/ShortString.h"
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Spaced review over the open dictionary's list: which entries a review test asks, in what
// order, and what the schedule says of each entry.

// A review test: every due entry (due today or earlier), the lowest retrievability first, ties
// in list order; then never-reviewed entries in list order, as many as the day's new terms
// allow (those first reviewed today already count).
struct TReviewPlan {
    std::vector<TShortString> Terms;
    // Each term's list position (GetTermAt, from 1), true while the list keeps its entries.
    std::vector<std::int32_t> Positions;
    std::int32_t Due = 0;
    std::int32_t New = 0;
};
TReviewPlan PlanReview(const TTermList &terms, const TDictHistory &history, std::int64_t today,
    const TFsrs &fsrs, const TReviewSettings &settings);
// The same with the history already by list position (THistoryLog::List).
TReviewPlan PlanReview(const TTermList &terms, const TDictHistory &history,
    const TListHistory &list, std::int64_t today, const TFsrs &fsrs,
    const TReviewSettings &settings);

// The first day after `today` on which entries of the list fall due, and how many.
struct TNextDue {
    std::int64_t Day = 0;
    std::int32_t Count = 0;
};
std::optional<TNextDue> NextDue(const TListHistory &list, std::int64_t today);
// The message of a review test with nothing to ask: "Nothing is due today. …".
std::string NothingDueMessage(const TListHistory &list, std::int64_t today);

// Reviewed entries of the list due today or earlier.
std::int32_t CountDue(const TListHistory &list, std::int64_t today);

// The schedule as a tab-separated table: a header line, then one line per entry of the list in
// list order (terms in UTF-8).
std::string ScheduleTable(const TTermList &terms, const TDictHistory &history);
