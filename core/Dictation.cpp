#include "core/Dictation.h"
#include "core/Random.h"
#include "core/Settings.h"
#include "core/TextCodec.h"
#include <algorithm>
#include <numeric>
#include <set>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

TDictationRules TDictationRules::FromSettings()
{
    TDictationRules r;
    if (NumberOfGuesses == -1 || (NumberOfGuesses >= 1 && NumberOfGuesses <= 3))
        r.Guesses = NumberOfGuesses;
    if (NumberOfTerms == -1 || NumberOfTerms >= 1)
        r.Terms = NumberOfTerms;
    if (DictationOrder >= 1 && DictationOrder <= 3)
        r.Order = DictationOrder;
    if (HardestFirst)
        r.Order = HardestFirstOrder;
    r.CaseSensitive = ::CaseSensitive;
    r.Answer.IgnoreAccents = IgnoreAccents;
    r.Answer.NearMisses = NearMisses;
    r.Answer.Alternatives = ::Alternatives;
    r.Answer.ClaimRight = ClaimRight;
    return r;
}

std::string ApplyCaseRule(std::string_view text, bool caseSensitive)
{
    return caseSensitive ? std::string(text) : LowerCodePage(text);
}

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
        i += U16_LENGTH(c);
        if (u_charType(c) == U_NON_SPACING_MARK)
            continue;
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
            i += 2;
        }
    }
    add(term.substr(start));
    return parts;
}

namespace {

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

std::size_t EditDistance(std::string_view a, std::string_view b)
{
    const std::u32string s = CodePoints(a), t = CodePoints(b);
    const std::size_t n = s.size(), m = t.size();
    // Rows i-2, i-1 and i of the optimal string alignment table.
    std::vector<std::size_t> twoBack(m + 1), back(m + 1), row(m + 1);
    std::iota(back.begin(), back.end(), std::size_t { 0 });
    for (std::size_t i = 1; i <= n; ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = s[i - 1] == t[j - 1] ? 0 : 1;
            row[j] = std::min({ back[j] + 1, row[j - 1] + 1, back[j - 1] + cost });
            if (i > 1 && j > 1 && s[i - 1] == t[j - 2] && s[i - 2] == t[j - 1])
                row[j] = std::min(row[j], twoBack[j - 2] + 1);
        }
        twoBack.swap(back);
        back.swap(row);
    }
    return back[m];
}

TMatch CompareAnswer(const TShortString &answer, const TShortString &term, bool caseSensitive,
    const TAnswerRules &rules)
{
    const std::string given = Compared(answer.View(), caseSensitive, rules);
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

std::vector<TShortString> TDictation::OrderTerms(
    std::vector<TShortString> terms, std::int32_t order, const TDictHistory &history)
{
    std::set<std::string> wanted;
    for (const TShortString &t : terms)
        wanted.insert(t.Str());
    struct TItem {
        TShortString term;
        std::int32_t entryNo;
    };
    std::vector<TItem> items;
    ForEachTerm([&](const TTermEntry &e, std::int32_t entryNo) {
        if (wanted.count(e.Term.Str()))
            items.push_back({ e.Term, entryNo });
    });
    switch (order) {
    case 1:
        for (std::size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1],
                items[static_cast<std::size_t>(RandomInt(static_cast<std::int32_t>(i)))]);
        break;
    case 3:
        std::stable_sort(items.begin(), items.end(),
            [](const TItem &a, const TItem &b) { return a.entryNo < b.entryNo; });
        break;
    case TDictationRules::HardestFirstOrder: {
        // The lowest share first; among equal shares the most often asked, so that a word
        // always missed comes before one never asked; then list order.
        const auto asked = [&history](const TItem &item) {
            const auto it = history.Entries.find(item.term.Str());
            return it == history.Entries.end() ? 0 : it->second.Asked;
        };
        std::stable_sort(items.begin(), items.end(), [&](const TItem &a, const TItem &b) {
            const double sa = history.ShareRight(a.term.Str()),
                         sb = history.ShareRight(b.term.Str());
            if (sa != sb)
                return sa < sb;
            return asked(a) > asked(b);
        });
        break;
    }
    default:
        break;
    }
    terms.clear();
    for (const TItem &item : items)
        terms.push_back(item.term);
    return terms;
}

void TDictation::Start(
    const TDictationRules &rules, std::int32_t count, const TDictHistory &history)
{
    rules_ = rules;
    queue_.clear();
    outcomes_.clear();
    if (rules_.Order == TDictationRules::HardestFirstOrder) {
        std::vector<TShortString> all;
        ForEachTerm([&all](const TTermEntry &e, std::int32_t) { all.push_back(e.Term); });
        queue_ = OrderTerms(std::move(all), rules_.Order, history);
    }
    state_.AskedCount = 0;
    state_.TermsToAsk = rules_.Terms == -1 ? count : rules_.Terms;
    if (count < state_.TermsToAsk)
        state_.TermsToAsk = count;
    state_.RightCount = 0;
    state_.TryCount = 0;
    outcomes_.reserve(static_cast<std::size_t>(std::max(state_.TermsToAsk, 0)));
    entranceOrder_.clear();
    if (rules_.Order == 3 && !EntryNumbersAreOneToN())
        entranceOrder_ = EntranceOrderWhenNumbersStray();
}

// List positions in ascending entrance number (equal numbers in list order), for numbers that
// are not 1 to n, as a record file from elsewhere may have them.
std::vector<std::int32_t> TDictation::EntranceOrderWhenNumbersStray()
{
    std::vector<std::int32_t> numbers;
    ForEachTerm(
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
    std::vector<TShortString> ordered = OrderTerms(terms, rules.Order, history);
    const auto count = static_cast<std::int32_t>(ordered.size());
    TDictationRules all = rules;
    all.Terms = -1;
    Start(all, count);
    queue_ = std::move(ordered);
}

void TDictation::StartInOrder(const TDictationRules &rules, std::vector<TShortString> terms)
{
    TDictationRules all = rules;
    all.Terms = -1;
    all.Order = 2;
    Start(all, static_cast<std::int32_t>(terms.size()));
    queue_ = std::move(terms);
}

void TDictation::AskNext()
{
    ++state_.AskedCount;
    // An entry that cannot be found leaves the last one on screen.
    if (!queue_.empty()) {
        const std::size_t at = std::min(static_cast<std::size_t>(state_.AskedCount), queue_.size());
        FindTerm(queue_[at - 1], state_.CurrentTerm);
    } else {
        switch (rules_.Order) {
        case 1:
            PickRandomTerm(state_.CurrentTerm);
            break;
        case 3:
            if (entranceOrder_.empty())
                GetTermByEntryNo(state_.AskedCount, state_.CurrentTerm);
            else if (state_.AskedCount <= static_cast<std::int32_t>(entranceOrder_.size()))
                GetTermAt(entranceOrder_[static_cast<std::size_t>(state_.AskedCount - 1)],
                    state_.CurrentTerm);
            break;
        default:
            GetTermAt(state_.AskedCount, state_.CurrentTerm);
            break;
        }
    }
    state_.TryCount = 0;
    nearMissUsed_ = false;
    wrongOnScreen_ = false;
    lastWasNearMiss_ = false;
    answersTyped_ = 0;
}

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

std::string TDictation::ScoreMessage() const
{
    return "Okay! you got right " + std::to_string(state_.RightCount) + " out of "
        + std::to_string(state_.AskedCount);
}

std::string TDictation::ScoreStatus() const
{
    return "You got " + std::to_string(state_.RightCount) + "/" + std::to_string(state_.AskedCount);
}
