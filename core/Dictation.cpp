#include "core/Dictation.h"
#include "core/Settings.h"
#include "core/TextCodec.h"
#include <algorithm>

TDictationRules TDictationRules::FromSettings()
{
    TDictationRules r;
    if (NumberOfGuesses == -1 || (NumberOfGuesses >= 1 && NumberOfGuesses <= 3))
        r.Guesses = NumberOfGuesses;
    if (NumberOfTerms == -1 || NumberOfTerms >= 1)
        r.Terms = NumberOfTerms;
    if (DictationOrder >= 1 && DictationOrder <= 3)
        r.Order = DictationOrder;
    r.CaseSensitive = ::CaseSensitive;
    return r;
}

std::string ApplyCaseRule(std::string_view text, bool caseSensitive)
{
    return caseSensitive ? std::string(text) : LowerCodePage(text);
}

bool SameAnswer(const TShortString &answer, const TShortString &term, bool caseSensitive)
{
    return ApplyCaseRule(answer.View(), caseSensitive) == ApplyCaseRule(term.View(), caseSensitive);
}

void TDictation::Start(const TDictationRules &rules, std::int32_t count)
{
    rules_ = rules;
    state_.AskedCount = 0;
    state_.TermsToAsk = rules_.Terms == -1 ? count : rules_.Terms;
    if (count < state_.TermsToAsk)
        state_.TermsToAsk = count;
    state_.RightCount = 0;
    state_.TryCount = 0;
    entranceOrder_ = EntranceOrderWhenNumbersStray();
}

// List positions in ascending entrance number (equal numbers in list order), when the numbers
// are not 1 to n as a record file from elsewhere may have them; empty when they are, and the
// entry of each number is asked by its number.
std::vector<std::int32_t> TDictation::EntranceOrderWhenNumbersStray()
{
    std::vector<std::int32_t> numbers;
    ForEachTerm([&numbers](const TTermEntry &, std::int32_t entryNo) { numbers.push_back(entryNo); });
    const auto n = static_cast<std::int64_t>(numbers.size());
    std::vector<bool> seen(numbers.size() + 1, false);
    bool oneToN = true;
    for (std::int32_t no : numbers) {
        if (no < 1 || no > n || seen[static_cast<std::size_t>(no)]) {
            oneToN = false;
            break;
        }
        seen[static_cast<std::size_t>(no)] = true;
    }
    if (oneToN)
        return {};
    std::vector<std::int32_t> positions(numbers.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = static_cast<std::int32_t>(i + 1);
    std::stable_sort(positions.begin(), positions.end(), [&numbers](std::int32_t a, std::int32_t b) {
        return numbers[static_cast<std::size_t>(a - 1)] < numbers[static_cast<std::size_t>(b - 1)];
    });
    return positions;
}

void TDictation::AskNext()
{
    ++state_.AskedCount;
    TTermEntry picked = state_.CurrentTerm;
    switch (rules_.Order) {
    case 1:
        PickRandomTerm(picked);
        break;
    case 3:
        if (entranceOrder_.empty())
            GetTermByEntryNo(state_.AskedCount, picked);
        else if (state_.AskedCount <= static_cast<std::int32_t>(entranceOrder_.size()))
            GetTermAt(entranceOrder_[static_cast<std::size_t>(state_.AskedCount - 1)], picked);
        break;
    default:
        GetTermAt(state_.AskedCount, picked);
        break;
    }
    state_.CurrentTerm = picked;
    state_.TryCount = 0;
}

bool TDictation::IsComplete() const
{
    return state_.AskedCount >= state_.TermsToAsk && (rules_.Terms == -1 || rules_.Terms > 0);
}

TVerdict TDictation::Reveal() const
{
    TVerdict v;
    v.Kind = TVerdict::TKind::Revealed;
    v.Status = ShortMessageText("Oops...The correct term was ", state_.CurrentTerm.Term);
    v.Box = ShortMessageText("The correct term was ", state_.CurrentTerm.Term);
    v.After = IsComplete() ? TVerdict::TAfter::EndTest : TVerdict::TAfter::NextQuestion;
    return v;
}

TVerdict TDictation::Judge(TShortString answer)
{
    TrimTrailingBlanks(answer);
    if (SameAnswer(answer, state_.CurrentTerm.Term, rules_.CaseSensitive)) {
        ++state_.RightCount;
        TVerdict v;
        v.Kind = TVerdict::TKind::Right;
        v.Answer = answer;
        v.Status = "Hey! that was true! whaddye know?";
        v.After = IsComplete() ? TVerdict::TAfter::EndTest : TVerdict::TAfter::NextQuestion;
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
        return v;
    }
    TVerdict v = Reveal();
    v.Answer = answer;
    return v;
}

TVerdict TDictation::GiveUp() { return Reveal(); }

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
