// The dictation without a window: the comparison, the tries and their texts, the score, the
// number of questions and the order of the entries asked.
#include "core/Dictation.h"
#include "core/Random.h"
#include "core/Settings.h"
#include "core/TermList.h"
#include "core/TextCodec.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include <gtest/gtest.h>
#include <climits>
#include <set>
#include <string>
#include <vector>

namespace {

class DictationCore : public TTempBaseTest {
protected:
    void SetUp() override { SetCodePage(1252); }
    void TearDown() override { ResetCodePage(); }

    // Entered as zebra, apple, moon; list (Meaning) order is apple, moon, zebra.
    void ThreeEntries()
    {
        InsertTerm(Entry("zebra", "c striped horse"), 1);
        InsertTerm(Entry("apple", "a fruit"), 2);
        InsertTerm(Entry("moon", "b night light"), 3);
    }
    TDictationRules Rules(std::int32_t guesses, std::int32_t terms = -1, std::int32_t order = 2)
    {
        TDictationRules r;
        r.Guesses = guesses;
        r.Terms = terms;
        r.Order = order;
        return r;
    }
    std::string Asked() const { return state.CurrentTerm.Meaning.Str(); }

    TDictationState state;
    TDictation dictation { state };
};

struct TCompareRow {
    bool caseSensitive;
    const char *term, *answer; // code page 1252
    bool right;
};

TEST_F(DictationCore, ComparisonTable)
{
    const TCompareRow rows[] = {
        { false, "cat", "CAT", true },
        { true, "cat", "CAT", false },
        { false, "CAT", "cat", true },
        { true, "cat", "cat", true },
        { true, "cat", "cat   ", true }, // trailing blanks go before the comparison
        { false, "cat", " cat", false }, // leading ones stay
        { false, "cat", "cat\t", false }, // only blanks are trimmed
        { false, "cat", "", false },
        { false, "", "", true },
        { false, "\xe9t\xe9", "\xc9T\xc9", true }, // accented letters are lower-cased too
        { true, "\xe9t\xe9", "\xc9T\xc9", false },
        { false, "\xe9t\xe9", "ete", false }, // but accents count
        { false,
            "Stra\xdf"
            "e",
            "STRASSE", false },
    };
    for (const TCompareRow &row : rows) {
        SCOPED_TRACE(std::string(row.term) + " / '" + row.answer + "'"
            + (row.caseSensitive ? " exact" : ""));
        FreeAllTerms();
        InsertTerm(Entry(row.term, "the word"), 1);
        TDictationRules rules = Rules(1);
        rules.CaseSensitive = row.caseSensitive;
        dictation.Start(rules, CountTerms());
        dictation.AskNext();
        const TVerdict v = dictation.Judge(TShortString(row.answer));
        EXPECT_EQ(v.Kind == TVerdict::TKind::Right, row.right);
        EXPECT_EQ(state.RightCount, row.right ? 1 : 0);
    }
}

// One answer of a scoring run: what is typed ("" included) or nullptr to give up, and what
// follows.
struct TStep {
    const char *answer;
    TVerdict::TKind kind;
    const char *status;
    const char *box;
    TVerdict::TAfter after;
};

struct TScoreRow {
    const char *name;
    std::int32_t guesses, terms;
    std::vector<TStep> steps;
    std::int32_t right, asked;
};

TEST_F(DictationCore, TriesVerdictsAndScoreTable)
{
    using K = TVerdict::TKind;
    using A = TVerdict::TAfter;
    const char *hey = "Hey! that was true! whaddye know?";
    const TScoreRow rows[] = {
        { "one try, all right", 1, -1,
            { { "apple", K::Right, hey, "", A::NextQuestion },
                { "moon", K::Right, hey, "", A::NextQuestion },
                { "zebra", K::Right, hey, "", A::EndTest } },
            3, 3 },
        { "one try reveals at once", 1, 2,
            { { "pear", K::Revealed, "Oops...The correct term was apple",
                  "The correct term was apple", A::NextQuestion },
                { "", K::Revealed, "Oops...The correct term was moon", "The correct term was moon",
                    A::EndTest } },
            0, 2 },
        { "two tries", 2, 1,
            { { "pear", K::TryAgain, "Oops.Try again (1)", "", A::Stay },
                { "apple", K::Right, hey, "", A::EndTest } },
            1, 1 },
        { "three tries, then the reveal", 3, 1,
            { { "a", K::TryAgain, "Oops.Try again (2)", "", A::Stay },
                { "b", K::TryAgain, "Oops.Try again (1)", "", A::Stay },
                { "c", K::Revealed, "Oops...The correct term was apple",
                    "The correct term was apple", A::EndTest } },
            0, 1 },
        { "unlimited tries until given up", -1, 2,
            { { "a", K::TryAgain, "That wasn't right...try number 1", "", A::Stay },
                { "b", K::TryAgain, "That wasn't right...try number 2", "", A::Stay },
                { "c", K::TryAgain, "That wasn't right...try number 3", "", A::Stay },
                { nullptr, K::Revealed, "Oops...The correct term was apple",
                    "The correct term was apple", A::NextQuestion },
                { "moon   ", K::Right, hey, "", A::EndTest } },
            1, 2 },
        { "more questions than entries", 1, 10,
            { { "apple", K::Right, hey, "", A::NextQuestion },
                { "moon", K::Right, hey, "", A::NextQuestion },
                { nullptr, K::Revealed, "Oops...The correct term was zebra",
                    "The correct term was zebra", A::EndTest } },
            2, 3 },
    };
    for (const TScoreRow &row : rows) {
        SCOPED_TRACE(row.name);
        FreeAllTerms();
        ThreeEntries();
        dictation.Start(Rules(row.guesses, row.terms), CountTerms());
        dictation.AskNext();
        std::int32_t tries = 0;
        for (const TStep &step : row.steps) {
            SCOPED_TRACE(step.answer ? step.answer : "(gives up)");
            const TVerdict v
                = step.answer ? dictation.Judge(TShortString(step.answer)) : dictation.GiveUp();
            EXPECT_EQ(v.Kind, step.kind);
            EXPECT_EQ(v.Status, step.status);
            EXPECT_EQ(v.Box, step.box);
            EXPECT_EQ(v.After, step.after);
            if (v.Kind == K::TryAgain)
                ++tries;
            if (v.After == A::NextQuestion) {
                dictation.AskNext();
                tries = 0;
            }
            EXPECT_EQ(state.TryCount, tries) << "a question starts without tries";
        }
        EXPECT_EQ(state.RightCount, row.right);
        EXPECT_EQ(state.AskedCount, row.asked);
        EXPECT_TRUE(dictation.IsComplete());
        const std::string r = std::to_string(row.right), a = std::to_string(row.asked);
        EXPECT_EQ(dictation.ScoreMessage(), "Okay! you got right " + r + " out of " + a);
        EXPECT_EQ(dictation.ScoreStatus(), "You got " + r + "/" + a);
    }
}

TEST_F(DictationCore, TheJudgedAnswerLosesItsTrailingBlanks)
{
    ThreeEntries();
    dictation.Start(Rules(2), CountTerms());
    dictation.AskNext();
    EXPECT_EQ(dictation.Judge(TShortString(" pear  ")).Answer.Str(), " pear");
    EXPECT_EQ(dictation.Judge(TShortString("apple   ")).Answer.Str(), "apple");
}

TEST_F(DictationCore, RevealTextsAreCutAfter255Characters)
{
    const std::string term(250, 'q');
    InsertTerm(Entry(term, "a long word"), 1);
    dictation.Start(Rules(1), CountTerms());
    dictation.AskNext();
    const TVerdict v = dictation.Judge(TShortString("x"));
    EXPECT_EQ(v.Status, ("Oops...The correct term was " + term).substr(0, 255));
    EXPECT_EQ(v.Box, ("The correct term was " + term).substr(0, 255));
}

struct TCountRow {
    std::int32_t terms, toAsk;
};

TEST_F(DictationCore, NumberOfQuestionsAndProgress)
{
    ThreeEntries();
    for (const TCountRow &row : { TCountRow { -1, 3 }, TCountRow { 2, 2 }, TCountRow { 10, 3 } }) {
        SCOPED_TRACE(row.terms);
        dictation.Start(Rules(1, row.terms), CountTerms());
        EXPECT_EQ(state.TermsToAsk, row.toAsk);
        EXPECT_EQ(dictation.Progress(), "So far: 0(" + std::to_string(row.toAsk) + ")");
        dictation.AskNext();
        EXPECT_EQ(dictation.Progress(), "So far: 1(" + std::to_string(row.toAsk) + ")");
    }
}

TEST_F(DictationCore, OrdersOfTheQuestions)
{
    ThreeEntries();
    const auto run = [this](std::int32_t order) {
        std::vector<std::string> asked;
        ClearAskedFlags();
        dictation.Start(Rules(1, -1, order), CountTerms());
        for (int i = 0; i < 3; ++i) {
            dictation.AskNext();
            asked.push_back(Asked());
        }
        return asked;
    };
    EXPECT_EQ(run(2), (std::vector<std::string> { "a fruit", "b night light", "c striped horse" }));
    EXPECT_EQ(run(3), (std::vector<std::string> { "c striped horse", "a fruit", "b night light" }));
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        SeedRandom(seed);
        const std::vector<std::string> asked = run(1);
        EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()).size(), 3u) << seed;
    }
}

// Entrance numbers from a record file made elsewhere need not run 1 to n: the entrance order
// then asks by ascending number, equal numbers in list order, every entry once.
TEST_F(DictationCore, EntranceOrderAsksEveryEntryOnceWhateverTheNumbers)
{
    const struct {
        const char *name;
        std::vector<std::int32_t> numbers; // of the entries with meanings a, b, c, d
        std::vector<std::string> asked;
    } cases[] = {
        { "1 to n", { 3, 1, 4, 2 }, { "b", "d", "a", "c" } },
        { "from 2", { 2, 3, 4, 5 }, { "a", "b", "c", "d" } },
        { "duplicates", { 1, 1, 2, 2 }, { "a", "b", "c", "d" } },
        { "gap", { 7, 1, 3, 9 }, { "b", "c", "a", "d" } },
        { "extremes", { 0, -1, INT32_MAX, INT32_MIN }, { "d", "b", "a", "c" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreeAllTerms();
        const char *meanings[] = { "a", "b", "c", "d" };
        for (int i = 0; i < 4; ++i)
            InsertTerm(Entry(std::string("t") + meanings[i], meanings[i]), c.numbers[i]);
        dictation.Start(Rules(1, -1, 3), CountTerms());
        std::vector<std::string> asked;
        for (int i = 0; i < 4; ++i) {
            dictation.AskNext();
            asked.push_back(Asked());
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_TRUE(dictation.IsComplete());
    }
}

struct TRulesRow {
    std::int32_t guesses, terms, order;
    TDictationRules expected;
};

// Values the options dialog never makes run as a missing key would.
TEST_F(DictationCore, RulesFromHandEditedSettings)
{
    const TRulesRow rows[] = {
        { 3, 5, 3, { 3, 5, 3, false } },
        { -1, -1, 1, { -1, -1, 1, false } },
        { 0, 0, 0, { -1, -1, 2, false } },
        { 4, -5, 7, { -1, -1, 2, false } },
        { -7, 0, -1, { -1, -1, 2, false } },
    };
    for (const TRulesRow &row : rows) {
        NumberOfGuesses = row.guesses;
        NumberOfTerms = row.terms;
        DictationOrder = row.order;
        CaseSensitive = false;
        const TDictationRules r = TDictationRules::FromSettings();
        EXPECT_EQ(r.Guesses, row.expected.Guesses);
        EXPECT_EQ(r.Terms, row.expected.Terms);
        EXPECT_EQ(r.Order, row.expected.Order);
    }
    ResetSettings();
}

} // namespace
