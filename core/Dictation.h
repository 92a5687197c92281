#pragma once
#include "core/DictationOrder.h"
#include "core/History.h"
#include "core/OptionsText.h"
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

// How an answer is compared beyond the case rule; all off gives the plain comparison.
struct TAnswerRules {
    bool IgnoreAccents = false;
    bool NearMisses = false;
    bool Alternatives = false;
    bool ClaimRight = false;
};

// The settings as a test runs them. A hand-edited options file can hold values the options
// dialog never makes; those run as a missing key would, so that a test always asks something,
// always ends, and the settings themselves stay as the user wrote them.
struct TDictationRules {
    std::int32_t Guesses = -1; // 1 to 3, or -1 for unlimited
    std::int32_t Terms = -1; // questions per test, or -1 for all
    TDictationOrder Order = TDictationOrder::ListOrder;
    bool CaseSensitive = false;
    TAnswerRules Answer;

    static TDictationRules FromSettings(const TOptionValues &options);
};

// The case rule of the comparison: code-page text as it is compared. With case ignored both
// texts are lower-cased letter by letter, accented letters included.
std::string ApplyCaseRule(std::string_view text, bool caseSensitive);
// Code-page text without its accents: decomposed (NFD), the marks dropped, "ß" as "ss".
std::string RemoveAccents(std::string_view text);
// The spellings a term allows: split at ";" and at " / " (a slash with a blank on each side,
// since "and/or" or "km/h" are single terms), each without the blanks around it; empty parts
// are dropped. A term without separators is its one spelling.
std::vector<std::string> TermAlternatives(std::string_view term);
// Damerau-Levenshtein distance (insertions, deletions, substitutions, adjacent swaps) of two
// UTF-8 texts, counted in characters.
std::size_t EditDistance(std::string_view a, std::string_view b);

enum class TMatch { Wrong, Near, Right };
// The answer (already trimmed) against the term. Near only with near misses on: one edit away
// from a spelling of 4 characters or more.
TMatch CompareAnswer(const TShortString &answer, const TShortString &term, bool caseSensitive,
    const TAnswerRules &rules);
// True when the answer counts as the term under the plain comparison.
bool SameAnswer(const TShortString &answer, const TShortString &term, bool caseSensitive);

// What an answer or giving up leads to, and the texts the window shows for it (UTF-8).
struct TVerdict {
    enum class TKind { Right, TryAgain, Revealed, Almost, Claimed } Kind = TKind::Right;
    enum class TAfter { Stay, NextQuestion, EndTest } After = TAfter::Stay;
    TShortString Answer; // the answer as judged: trailing blanks removed
    std::string Status; // status panel 0
    std::string Box; // a message box to show; empty when none
};

// One question as it ended.
struct TOutcome {
    std::string Term; // as the dictionary holds it; kept small, a test may ask 100,000 terms
    bool Right = false;
    bool RightFirst = false;
    // For spaced review: right at the first try Good, right after a wrong try or a near miss
    // Hard, revealed or given up Again, "I was right" Good. Tries: the answers typed.
    TGrade Grade = TGrade::Again;
    std::int32_t Tries = 0;
};

// The dictation itself: the number of questions, the choice of the next entry, the judging of
// answers with their tries, the score, and every text these give. Works on a state it does not
// own (the window's test state) and on a dictionary's term list; both outlive it.
class TDictation final {
public:
    TDictation(TTermList &list, TDictationState &state)
        : list_(list)
        , state_(state)
    {
    }

    // A new test over the `count` entries of the list: the counters start and the number of
    // questions is fixed. `history` orders the hardest first.
    void Start(const TDictationRules &rules, std::int32_t count, const TDictHistory &history = {});
    // A test of just the given terms (those still in the list), in the order rule.
    void StartWith(const TDictationRules &rules, const std::vector<TShortString> &terms,
        const TDictHistory &history = {});
    // A test of the given terms in the order given (a review test): only the tries and the
    // answer rules of `rules` apply.
    void StartInOrder(const TDictationRules &rules, const std::vector<TShortString> &terms);
    const TDictationRules &Rules() const { return rules_; }

    // Picks the next entry by the order rule into CurrentTerm and counts the question. When
    // no entry is left to pick, the previous one stays.
    void AskNext();
    // The question just finished was the last one. Never with a number of questions the rules
    // do not know; such a test goes on until stopped.
    bool IsComplete() const;

    TVerdict Judge(TShortString answer);
    TVerdict GiveUp();
    // "I was right": there is a wrong verdict on the question on screen to take back.
    bool CanClaim() const;
    // Counts the question on screen as right and moves on.
    TVerdict Claim();
    // The same for a question just revealed (the reveal's "I was right").
    void ClaimRevealed();

    std::string Progress() const; // "So far: 2(5)"
    std::string ScoreMessage() const; // "Okay! you got right 3 out of 5"
    std::string ScoreStatus() const; // "You got 3/5"

    // The questions of this test that ended, in the order asked; the misses among them.
    const std::vector<TOutcome> &Outcomes() const { return outcomes_; }
    std::vector<TShortString> Missed() const;

    // The terms in the order rule: list order, entrance order, random or hardest first.
    static std::vector<TShortString> OrderTerms(const TTermList &list,
        std::vector<TShortString> terms, TDictationOrder order, const TDictHistory &history);

    // Entries of the list to ask, in the order they are asked: their terms, and the list
    // position of the entry a lookup by each term finds, true while the list keeps its entries.
    struct TQueue {
        // By the entries' list order:
        std::string Bytes; // the terms one after the other
        std::vector<std::uint32_t> Ends; // where each term's bytes end
        std::vector<std::int32_t> FoundAt; // from 1
        // The asking order, as indexes of the above.
        std::vector<std::int32_t> Order;
        std::uint64_t Version = 0; // TermSetVersion() when the positions were taken

        std::size_t Size() const { return Order.size(); }
        std::string_view ListedTerm(std::size_t i) const
        {
            const std::uint32_t start = i == 0 ? 0 : Ends[i - 1];
            return std::string_view(Bytes).substr(start, Ends[i] - start);
        }
        // The i-th entry to ask.
        std::string_view Term(std::size_t i) const
        {
            return ListedTerm(static_cast<std::size_t>(Order[i]));
        }
        std::int32_t Position(std::size_t i) const
        {
            return FoundAt[static_cast<std::size_t>(Order[i])];
        }
        // Empties it, keeping its room.
        void Clear();
    };
    // What the ordering works in, kept from one test to the next: made anew at each start, a
    // large list's buffers would be new memory, each page of it a fault.
    struct TOrderRoom {
        std::vector<std::uint64_t> table; // a term's index and a part of its hash
        std::vector<std::int32_t> entryNos;
        std::vector<std::pair<std::size_t, std::size_t>> repeats;
        // An entry's hardest-first keys: the share of right first answers (0 when never
        // asked) and how often it was asked.
        struct TKey {
            double Share = 0.0;
            std::int32_t Asked = 0;
        };
        std::vector<TKey> keys;
        std::vector<std::int32_t> keyOf; // each entry's distinct key
        std::vector<std::uint64_t> hashes; // of each entry's term
        // A term the history knows: its hash and its counts.
        struct TCounted {
            std::uint64_t Hash = 0;
            std::string_view Term;
            std::int32_t Asked = 0;
            std::int32_t Right = 0;
        };
        std::vector<TCounted> counted;
    };
    // The entries of the list in the order rule into `queue`; with `only`, just those bearing
    // one of its terms.
    static void OrderEntries(const TTermList &list, const std::vector<TShortString> *only,
        TDictationOrder order, const TDictHistory &history, TQueue &queue, TOrderRoom &room);

private:
    void StartCounting(const TDictationRules &rules, std::int32_t count);
    TVerdict Reveal();
    TVerdict Right(const TShortString &answer, TVerdict::TKind kind);
    std::vector<std::int32_t> EntranceOrderWhenNumbersStray() const;

    TTermList &list_;
    TDictationState &state_;
    TDictationRules rules_;
    std::vector<std::int32_t> entranceOrder_;
    TQueue queue_; // when not empty: the entries to ask, in order
    TOrderRoom orderRoom_;
    std::vector<TOutcome> outcomes_;
    bool nearMissUsed_ = false;
    bool wrongOnScreen_ = false;
    bool lastWasNearMiss_ = false; // the verdict "I was right" would take back
    std::int32_t answersTyped_ = 0;
};
