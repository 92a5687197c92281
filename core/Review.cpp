/*
 * Decides which entries of a dictionary's list a review test asks, and reports the schedule as
 * counts, a message or a table. Planning joins two sources by list position: the walk over the
 * terms and the review states in a TListHistory, where a null state means never reviewed. Both
 * must therefore describe the same list in the same order. The planning and counting functions
 * take the day as a parameter, and nothing here changes the history.
 */
#include "core/Review.h"
#include "core/Clock.h"
#include "core/TermList.h"
#include "core/TextCodec.h"
#include <algorithm>
#include <cstdio>

namespace {

// Each entry of the list with its review state (null when never reviewed), in list order.
template <typename TVisit>
void ForEachReview(const TTermList &terms, const TDictHistory &history, TVisit visit)
{
    std::string term;
    terms.ForEachTerm([&](const TTermEntry &e, std::int32_t) {
        term.assign(e.Term.View());
        visit(e.Term, history.FindReview(term));
    });
}

} // namespace

TReviewPlan PlanReview(const TTermList &terms, const TDictHistory &history, std::int64_t today,
    const TFsrs &fsrs, const TReviewSettings &settings)
{
    return PlanReview(terms, history, MapHistoryToList(terms, history), today, fsrs, settings);
}

TReviewPlan PlanReview(const TTermList &terms, const TDictHistory &history,
    const TListHistory &list, std::int64_t today, const TFsrs &fsrs,
    const TReviewSettings &settings)
{
    struct TDue {
        double Retrievability;
        std::int32_t Position;
    };
    std::vector<TDue> due;
    std::vector<std::int32_t> fresh;
    std::int32_t newToday = 0;
    // This runs over the whole history, not the list, so a term first reviewed today uses up the
    // allowance even when the list does not hold it.
    for (const auto &[term, r] : history.Reviews)
        if (r.FirstDay == today && !r.IsNew())
            ++newToday;
    // Clamped before the cast: with 10 allowed and 12 already done, -2 would turn into a huge
    // unsigned limit.
    const std::size_t newLeft
        = static_cast<std::size_t>(std::max(settings.NewTermsPerDay - newToday, 0));
    for (std::size_t i = 0; i < list.Reviews.size(); ++i) {
        const TReviewState *r = list.Reviews[i];
        const auto position = static_cast<std::int32_t>(i);
        if (!r || r->IsNew()) {
            // A full allowance does not end the loop, since entries further down may still be due.
            if (fresh.size() < newLeft)
                fresh.push_back(position);
        } else if (r->DueDay <= today) {
            // Elapsed days never go below 0: a last review on day 105 seen on day 100 counts as 0
            // days, not -5.
            due.push_back({ fsrs.Retrievability(
                                static_cast<double>(std::max<std::int64_t>(today - r->LastDay, 0)),
                                r->Memory.Stability),
                position });
        }
    }
    // The due entries were gathered in list order, so a stable sort is what keeps ties in that
    // order.
    std::stable_sort(due.begin(), due.end(),
        [](const TDue &a, const TDue &b) { return a.Retrievability < b.Retrievability; });
    TReviewPlan plan;
    plan.Due = static_cast<std::int32_t>(due.size());
    plan.New = static_cast<std::int32_t>(fresh.size());
    plan.Terms.resize(due.size() + fresh.size());
    plan.Positions.reserve(plan.Terms.size());
    for (const TDue &d : due)
        plan.Positions.push_back(d.Position + 1);
    for (const std::int32_t p : fresh)
        plan.Positions.push_back(p + 1);
    // The terms themselves come off the list in one walk.
    std::vector<std::int32_t> slotOf(list.Reviews.size(), -1);
    // Turns the plan around, from list position to slot in the plan. With due positions 4, 1 and
    // fresh position 0, slotOf[4] is 0, slotOf[1] is 1 and slotOf[0] is 2; entries left at -1 are
    // not asked.
    for (std::size_t k = 0; k < due.size(); ++k)
        slotOf[static_cast<std::size_t>(due[k].Position)] = static_cast<std::int32_t>(k);
    for (std::size_t k = 0; k < fresh.size(); ++k)
        slotOf[static_cast<std::size_t>(fresh[k])] = static_cast<std::int32_t>(due.size() + k);
    std::size_t position = 0;
    terms.ForEachTerm([&](const TTermEntry &e, std::int32_t) {
        if (position < slotOf.size() && slotOf[position] >= 0)
            plan.Terms[static_cast<std::size_t>(slotOf[position])] = e.Term;
        ++position;
    });
    return plan;
}

std::optional<TNextDue> NextDue(const TListHistory &list, std::int64_t today)
{
    std::optional<TNextDue> next;
    for (const TReviewState *r : list.Reviews) {
        if (!r || r->IsNew() || r->DueDay <= today)
            continue;
        // An earlier day starts again at 0 because the test below counts this entry too. With
        // today 9 and due days 12, 10, 10, the result goes from 12 with 1 to 10 with 1, then 10
        // with 2.
        if (!next || r->DueDay < next->Day)
            next = TNextDue { r->DueDay, 0 };
        if (r->DueDay == next->Day)
            ++next->Count;
    }
    return next;
}

std::string NothingDueMessage(const TListHistory &list, std::int64_t today)
{
    const std::optional<TNextDue> next = NextDue(list, today);
    if (!next)
        return "Nothing is due, and no new term is left for today.";
    return "Nothing is due today. Next: " + DayText(next->Day) + ", "
        + (next->Count == 1 ? std::string("1 entry") : std::to_string(next->Count) + " entries")
        + " due.";
}

std::int32_t CountDue(const TListHistory &list, std::int64_t today)
{
    std::int32_t count = 0;
    // The same condition as the due branch of PlanReview, so for the same list and day this equals
    // the plan's Due.
    for (const TReviewState *r : list.Reviews)
        if (r && !r->IsNew() && r->DueDay <= today)
            ++count;
    return count;
}

std::string ScheduleTable(const TTermList &terms, const TDictHistory &history)
{
    std::string out = "term\tstate\tdue\tstability\tdifficulty\treps\tlapses\tlast_review\n";
    char numbers[96];
    ForEachReview(terms, history, [&](const TShortString &term, const TReviewState *r) {
        // The table is tab-separated: a tab or a line break in a term becomes a blank.
        std::string text = FromCodePage(term.View());
        // Replacing single bytes after the conversion is sound, as no byte of a multi-byte UTF-8
        // character equals a tab or line break.
        std::replace_if(
            text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; },
            ' ');
        out += text;
        if (!r || r->IsNew()) {
            // The due and last_review fields stay empty, but their tabs are written so that the
            // row keeps the header's eight columns.
            out += "\tnew\t\t0.0000\t0.0000\t0\t0\t\n";
            return;
        }
        out += r->IsRelearning() ? "\trelearning\t" : "\treview\t";
        out += DayText(r->DueDay);
        std::snprintf(numbers, sizeof numbers, "\t%.4f\t%.4f\t%d\t%d\t", r->Memory.Stability,
            r->Memory.Difficulty, r->Reps, r->Lapses);
        out += numbers;
        out += DayText(r->LastDay);
        out += '\n';
    });
    return out;
}
