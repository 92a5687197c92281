#pragma once
#include "core/TermList.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The test's counters and the entry on screen, valid between the start and the end of a test.
struct TDictationState {
    std::int32_t AskedCount = 0;
    std::int32_t TermsToAsk = 0;
    std::int32_t RightCount = 0;
    std::int32_t TryCount = 0;
    TTermEntry CurrentTerm;
};

// The settings as a test runs them. A hand-edited options file can hold values the options
// dialog never makes; those run as a missing key would, so that a test always asks something,
// always ends, and the settings themselves stay as the user wrote them.
struct TDictationRules {
    std::int32_t Guesses = -1; // 1 to 3, or -1 for unlimited
    std::int32_t Terms = -1; // questions per test, or -1 for all
    std::int32_t Order = 2; // 1 random, 2 list order, 3 entrance order
    bool CaseSensitive = false;

    static TDictationRules FromSettings();
};

// The case rule of the comparison: code-page text as it is compared. With case ignored both
// texts are lower-cased letter by letter, accented letters included.
std::string ApplyCaseRule(std::string_view text, bool caseSensitive);
// True when the answer counts as the term.
bool SameAnswer(const TShortString &answer, const TShortString &term, bool caseSensitive);

// What an answer or giving up leads to, and the texts the window shows for it (UTF-8).
struct TVerdict {
    enum class TKind { Right, TryAgain, Revealed } Kind = TKind::Right;
    enum class TAfter { Stay, NextQuestion, EndTest } After = TAfter::Stay;
    TShortString Answer; // the answer as judged: trailing blanks removed
    std::string Status; // status panel 0
    std::string Box; // a message box to show; empty when none
};

// The dictation itself: the number of questions, the choice of the next entry, the judging of
// answers with their tries, the score, and every text these give. Works on a state it does not
// own (the window's process-wide test state) and on the term list.
class TDictation final {
public:
    explicit TDictation(TDictationState &state)
        : state_(state)
    {
    }

    // A new test over the `count` entries of the list: the counters start and the number of
    // questions is fixed.
    void Start(const TDictationRules &rules, std::int32_t count);
    const TDictationRules &Rules() const { return rules_; }

    // Picks the next entry by the order rule into CurrentTerm and counts the question. When
    // no entry is left to pick, the previous one stays.
    void AskNext();
    // The question just finished was the last one. Never with a number of questions the rules
    // do not know; such a test goes on until stopped.
    bool IsComplete() const;

    TVerdict Judge(TShortString answer);
    TVerdict GiveUp();

    std::string Progress() const; // "So far: 2(5)"
    std::string ScoreMessage() const; // "Okay! you got right 3 out of 5"
    std::string ScoreStatus() const; // "You got 3/5"

private:
    TVerdict Reveal() const;
    static std::vector<std::int32_t> EntranceOrderWhenNumbersStray();

    TDictationState &state_;
    TDictationRules rules_;
    std::vector<std::int32_t> entranceOrder_;
};
