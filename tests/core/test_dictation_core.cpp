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
#include <tuple>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Fixture for the dictation tests, with a term list in code page 1252 and one dictation working on
// it. A test fills `dict.TermList`, calls one of the Start methods, then AskNext before each
// answer; the verdict comes back as a value, while the counts and the current entry are read from
// `state`.
class DictationCore : public TTempBaseTest {
protected:
    // The byte escapes in the tables below are letters of this code page, so lower-casing and
    // removing accents give the expected results only while it is set.
    void SetUp() override { SetCodePage(1252); }
    // Some tests switch to other code pages; the reset keeps their last one from reaching the next
    // test.
    void TearDown() override { ResetCodePage(); }

    // Entered as zebra, apple, moon; list (Meaning) order is apple, moon, zebra.
    void ThreeEntries()
    {
        // The number is the entry's entrance number, and the first letter of each meaning fixes
        // its place in the list. The two orders differ on purpose, so a test can tell which one
        // was used.
        dict.TermList.InsertTerm(Entry("zebra", "c striped horse"), 1);
        dict.TermList.InsertTerm(Entry("apple", "a fruit"), 2);
        dict.TermList.InsertTerm(Entry("moon", "b night light"), 3);
    }
    // -1 for `terms` asks the whole list, and -1 for `guesses` allows tries without end.
    TDictationRules Rules(std::int32_t guesses, std::int32_t terms = -1,
        TDictationOrder order = TDictationOrder::ListOrder)
    {
        TDictationRules r;
        r.Guesses = guesses;
        r.Terms = terms;
        r.Order = order;
        return r;
    }
    // The question is known by its meaning, since that is what the user sees; the term is the
    // answer.
    std::string Asked() const { return state.CurrentTerm.Meaning.Str(); }

    // Declared before `dictation`, which is given it at construction: members are built in the
    // order they are declared.
    TDictationState state;
    TDictation dictation { dict.TermList, state };
};

struct TCompareRow {
    bool caseSensitive;
    const char *term, *answer; // code page 1252
    bool right;
};

// The comparison is tested through a whole question, so trimming, comparing and counting are
// checked together.
TEST_F(DictationCore, ComparisonTable)
{
    // The German word is split into two literals because a hex escape takes in all the hex digits
    // that follow: written in one piece, the "e" after \xdf would become part of the escape.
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
        // The one dictation and its list serve all rows, so the previous row's word has to go
        // before the next is entered.
        dict.TermList.FreeAllTerms();
        dict.TermList.InsertTerm(Entry(row.term, "the word"), 1);
        TDictationRules rules = Rules(1);
        rules.CaseSensitive = row.caseSensitive;
        // Start takes the number of entries, so it has to follow the insertion; AskNext then picks
        // the entry that Judge compares with.
        dictation.Start(rules, dict.TermList.CountTerms());
        dictation.AskNext();
        const TVerdict v = dictation.Judge(TShortString(row.answer));
        // With one try a wrong answer comes back as Revealed, so only the Right kind is compared.
        EXPECT_EQ(v.Kind == TVerdict::TKind::Right, row.right);
        // 1 and not a running total: Start sets the count back for each row.
        EXPECT_EQ(state.RightCount, row.right ? 1 : 0);
    }
}

// The case rule compares letters' cases only, in a code-page dictionary and in a UTF-8 one
// alike; "ss" for "ß" is what ignoring accents allows. Texts in UTF-8; a row whose texts the
// code page lacks ("ẞ" in 1252) runs in UTF-8 only.
TEST_F(DictationCore, CaseRuleGivesTheSameVerdictInEitherEncoding)
{
    // One verdict serves both encodings, so a row cannot say that they differ.
    struct TRow {
        int codePage;
        bool caseSensitive, ignoreAccents;
        const char *term, *answer;
        bool right;
    };
    // The two switches are independent: with accents ignored but case exact, "die Strasse" matches
    // "die Straße" and "DIE STRASSE" does not. The final sigma counts as a case form, so "σοφοσ"
    // matches "σοφος" only when case is ignored.
    const TRow rows[] = {
        { 1252, false, false, "die Straße", "die Strasse", false },
        { 1252, false, false, "die Straße", "DIE STRASSE", false },
        { 1252, false, false, "die Straße", "DIE STRAßE", true },
        { 1252, false, true, "die Straße", "die Strasse", true },
        { 1252, false, true, "die Straße", "DIE STRASSE", true },
        { 1252, true, true, "die Straße", "die Strasse", true },
        { 1252, true, true, "die Straße", "DIE STRASSE", false },
        { 1252, false, false, "STRAẞE", "straße", true },
        { 1252, false, false, "straße", "STRAẞE", true },
        { 1252, true, false, "STRAẞE", "straße", false },
        { 1252, false, false, "STRAẞE", "strasse", false },
        { 1252, false, true, "STRAẞE", "strasse", true },
        { 1253, false, false, "ΣΟΦΟΣ", "σοφος", true },
        { 1253, false, false, "σοφος", "σοφοσ", true },
        { 1253, true, false, "σοφος", "σοφοσ", false },
        { 1251, false, false, "ПРИВЕТ", "привет", true },
        { 1252, false, false, "ÉTÉ", "été", true },
        { 1252, false, false, "été", "ete", false },
    };
    for (const TRow &row : rows) {
        TAnswerRules rules;
        rules.IgnoreAccents = row.ignoreAccents;
        for (const TTextEncoding encoding : { TTextEncoding::CodePage, TTextEncoding::Utf8 }) {
            SCOPED_TRACE(std::string(row.term) + " / " + row.answer
                + (row.caseSensitive ? " exact" : "") + (row.ignoreAccents ? " accents" : "")
                + (encoding == TTextEncoding::Utf8 ? " in UTF-8" : " in the code page"));
            // Code page and encoding both have to be in place before CanEncode and ToCodePage are
            // called, since what can be written, and as which bytes, depends on them.
            SetCodePage(row.codePage);
            SetDictTextEncoding(encoding);
            // A row may be skipped in the code page alone. Without the check inside, a CanEncode
            // that wrongly said no would skip UTF-8 rows and the test would still pass.
            if (!CanEncode(row.term) || !CanEncode(row.answer)) {
                EXPECT_EQ(encoding, TTextEncoding::CodePage);
                continue;
            }
            // The answer comes first and the term second, the reverse of the row's order. Both are
            // TShortString, so a swap would compile.
            const TMatch match = CompareAnswer(TShortString(ToCodePage(row.answer)),
                TShortString(ToCodePage(row.term)), row.caseSensitive, rules);
            EXPECT_EQ(match == TMatch::Right, row.right);
        }
    }
    // TearDown resets the code page by its own call; the encoding is put back here so that later
    // tests read their texts as code page bytes again.
    SetDictTextEncoding(TTextEncoding::CodePage);
}

// One answer of a scoring run: what is typed ("" included) or nullptr to give up, and what
// follows.
struct TStep {
    // An empty answer is judged like any other, so giving up needs a value of its own, the null
    // pointer. `box` is empty for verdicts that show no box, and `after` says whether to stay on
    // the question, ask the next one or end the test.
    const char *answer;
    TVerdict::TKind kind;
    const char *status;
    const char *box;
    TVerdict::TAfter after;
};

// `right` and `asked` are the final counts; a revealed question counts as asked but not as right.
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
    // With limited tries the status counts down what is left: of three, the first wrong answer
    // leaves 2, the second 1, and the third reveals the term. With unlimited tries it counts up
    // from 1, and only giving up reveals. Asking for 10 questions of 3 entries ends after the
    // third.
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
        dict.TermList.FreeAllTerms();
        // Filled afresh for each row, after the list was emptied; otherwise the second row would
        // find six entries and its test would not end where the table says.
        ThreeEntries();
        dictation.Start(Rules(row.guesses, row.terms), dict.TermList.CountTerms());
        dictation.AskNext();
        // The test's own count of the current question's tries, kept beside the dictation's to
        // check it after each step.
        std::int32_t tries = 0;
        for (const TStep &step : row.steps) {
            SCOPED_TRACE(step.answer ? step.answer : "(gives up)");
            const TVerdict v
                = step.answer ? dictation.Judge(TShortString(step.answer)) : dictation.GiveUp();
            EXPECT_EQ(v.Kind, step.kind);
            EXPECT_EQ(v.Status, step.status);
            EXPECT_EQ(v.Box, step.box);
            EXPECT_EQ(v.After, step.after);
            // Only a wrong answer with tries left adds to the count. The one that reveals does
            // not, so the three-tries row ends with a count of 2.
            if (v.Kind == K::TryAgain)
                ++tries;
            // AskNext is called when the verdict asks for it and not after EndTest, so the last
            // question's tries are still there to be compared.
            if (v.After == A::NextQuestion) {
                dictation.AskNext();
                tries = 0;
            }
            EXPECT_EQ(state.TryCount, tries) << "a question starts without tries";
        }
        EXPECT_EQ(state.RightCount, row.right);
        EXPECT_EQ(state.AskedCount, row.asked);
        // Complete once the last planned question has ended, whether it was answered or revealed.
        EXPECT_TRUE(dictation.IsComplete());
        // The window's closing texts are checked against the same counts, so the message and the
        // status line cannot drift apart.
        const std::string r = std::to_string(row.right), a = std::to_string(row.asked);
        EXPECT_EQ(dictation.ScoreMessage(), "Okay! you got right " + r + " out of " + a);
        EXPECT_EQ(dictation.ScoreStatus(), "You got " + r + "/" + a);
    }
}

TEST_F(DictationCore, TheJudgedAnswerLosesItsTrailingBlanks)
{
    ThreeEntries();
    dictation.Start(Rules(2), dict.TermList.CountTerms());
    dictation.AskNext();
    // A leading blank is kept, as it counts in the comparison. Two tries are allowed, so this
    // wrong answer leaves the question open for the next line.
    EXPECT_EQ(dictation.Judge(TShortString(" pear  ")).Answer.Str(), " pear");
    EXPECT_EQ(dictation.Judge(TShortString("apple   ")).Answer.Str(), "apple");
}

TEST_F(DictationCore, RevealTextsAreCutAfter255Characters)
{
    // Long enough to push both texts over the limit: the status would have 28 + 250 = 278
    // characters and the box 21 + 250 = 271.
    const std::string term(250, 'q');
    dict.TermList.InsertTerm(Entry(term, "a long word"), 1);
    dictation.Start(Rules(1), dict.TermList.CountTerms());
    dictation.AskNext();
    const TVerdict v = dictation.Judge(TShortString("x"));
    // The finished text is cut, not the term: 227 of the letters remain in the status and 234 in
    // the box.
    EXPECT_EQ(v.Status, ("Oops...The correct term was " + term).substr(0, 255));
    EXPECT_EQ(v.Box, ("The correct term was " + term).substr(0, 255));
}

struct TCountRow {
    std::int32_t terms, toAsk;
};

TEST_F(DictationCore, NumberOfQuestionsAndProgress)
{
    ThreeEntries();
    // -1 means the whole list, a number below the list's size is taken as it is, and a larger one
    // is cut to the 3 entries there are.
    for (const TCountRow &row : { TCountRow { -1, 3 }, TCountRow { 2, 2 }, TCountRow { 10, 3 } }) {
        SCOPED_TRACE(row.terms);
        dictation.Start(Rules(1, row.terms), dict.TermList.CountTerms());
        EXPECT_EQ(state.TermsToAsk, row.toAsk);
        // The first number counts the questions put so far, the current one included, so it goes
        // from 0 to 1 as soon as AskNext runs and before any answer.
        EXPECT_EQ(dictation.Progress(), "So far: 0(" + std::to_string(row.toAsk) + ")");
        dictation.AskNext();
        EXPECT_EQ(dictation.Progress(), "So far: 1(" + std::to_string(row.toAsk) + ")");
    }
}

TEST_F(DictationCore, OrdersOfTheQuestions)
{
    ThreeEntries();
    const auto run = [this](TDictationOrder order) {
        std::vector<std::string> asked;
        // The asked flags live in the term list, which the runs share, so entries marked by an
        // earlier run are freed before the next one starts.
        dict.TermList.ClearAskedFlags();
        dictation.Start(Rules(1, -1, order), dict.TermList.CountTerms());
        for (int i = 0; i < 3; ++i) {
            // Nothing is judged here: AskNext moves on even when the question before was left
            // open.
            dictation.AskNext();
            asked.push_back(Asked());
        }
        return asked;
    };
    EXPECT_EQ(run(TDictationOrder::ListOrder),
        (std::vector<std::string> { "a fruit", "b night light", "c striped horse" }));
    // Zebra was entered first, then apple and moon, so the meanings come out as c, a, b.
    EXPECT_EQ(run(TDictationOrder::EntranceOrder),
        (std::vector<std::string> { "c striped horse", "a fruit", "b night light" }));
    // A random order has no fixed result to compare with, so many seeds are tried and each has to
    // meet the same rule.
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        SeedRandom(seed);
        const std::vector<std::string> asked = run(TDictationOrder::Random);
        // Three different meanings in three questions prove that none was repeated and none left
        // out.
        EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()).size(), 3u) << seed;
    }
}

// Entrance numbers from a record file made elsewhere need not run 1 to n: the entrance order
// then asks by ascending number, equal numbers in list order, every entry once.
TEST_F(DictationCore, EntranceOrderAsksEveryEntryOnceWhateverTheNumbers)
{
    // In "gap" the numbers 1, 3, 7 and 9 belong to b, c, a and d, which is the order asked. The
    // "extremes" row holds the smallest and largest values: comparing numbers by subtraction would
    // overflow there and could give a wrong order.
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
        dict.TermList.FreeAllTerms();
        const char *meanings[] = { "a", "b", "c", "d" };
        // The meanings run a to d, so the list order is the order of insertion and equal entrance
        // numbers have a known outcome.
        for (int i = 0; i < 4; ++i)
            dict.TermList.InsertTerm(
                Entry(std::string("t") + meanings[i], meanings[i]), c.numbers[i]);
        dictation.Start(Rules(1, -1, TDictationOrder::EntranceOrder), dict.TermList.CountTerms());
        std::vector<std::string> asked;
        for (int i = 0; i < 4; ++i) {
            dictation.AskNext();
            asked.push_back(Asked());
        }
        EXPECT_EQ(asked, c.asked);
        // Complete after exactly four questions, so no number made the dictation plan more or
        // fewer of them.
        EXPECT_TRUE(dictation.IsComplete());
    }
}

// The order is a plain number here, as in the settings, because the rows need values that no
// TDictationOrder has.
struct TRulesRow {
    std::int32_t guesses, terms, order;
    std::int32_t expectedGuesses, expectedTerms, expectedOrder;
};

// Values the options dialog never makes run as a missing key would.
TEST_F(DictationCore, RulesFromHandEditedSettings)
{
    // 3 guesses pass while 4, 0 and -7 become -1, no limit. A question count of 0 or -5 becomes
    // -1, the whole list. Orders 0, 7 and -1 become 2.
    const TRulesRow rows[] = {
        { 3, 5, 3, 3, 5, 3 },
        { -1, -1, 1, -1, -1, 1 },
        { 0, 0, 0, -1, -1, 2 },
        { 4, -5, 7, -1, -1, 2 },
        { -7, 0, -1, -1, -1, 2 },
    };
    TOptionValues options;
    for (const TRulesRow &row : rows) {
        // One options object serves all rows; the three fields tested are written each time, so
        // nothing is left from the row before.
        options.NumberOfGuesses = row.guesses;
        options.NumberOfTerms = row.terms;
        options.DictationOrder = row.order;
        const TDictationRules r = TDictationRules::FromSettings(options);
        EXPECT_EQ(r.Guesses, row.expectedGuesses);
        EXPECT_EQ(r.Terms, row.expectedTerms);
        EXPECT_EQ(OrderNumber(r.Order), row.expectedOrder);
    }
}

} // namespace

namespace {

// The result has three values here, unlike the tables above: Near has to be told apart from both
// Right and Wrong.
struct TRuleRow {
    const char *name;
    TAnswerRules rules;
    bool caseSensitive;
    const char *term, *answer; // code page 1252
    TMatch expected;
};

// Three bools by position, in the order accents, near misses, alternatives; the constants in the
// table below give the combinations readable names.
TAnswerRules With(bool accents, bool near, bool alternatives)
{
    TAnswerRules r;
    r.IgnoreAccents = accents;
    r.NearMisses = near;
    r.Alternatives = alternatives;
    return r;
}

// CompareAnswer is called directly, so no entry or test is needed. What a near miss then costs is
// decided by the dictation and tested further down.
TEST_F(DictationCore, AnswerRulesTable)
{
    // `off` is a default TAnswerRules, so the rows using it also check that each of these
    // leniencies has to be switched on.
    const TAnswerRules off, accents = With(true, false, false), near = With(false, true, false),
                            alts = With(false, false, true), all = With(true, true, true);
    // Octal escapes appear where a hex digit follows the letter: they end after three digits,
    // while \xf1 would take in the "a" behind it. Near allows one edit and needs a term of at
    // least 4 characters. Accents go first: "cafés" becomes "cafes", one edit from "cafe". "colr"
    // is two edits from "colour" but one from "color", so the nearest spelling decides.
    const TRuleRow rows[] = {
        // Accents
        { "strict: an accent counts", off, false, "caf\xe9", "cafe", TMatch::Wrong },
        { "ignored: e for \xe9", accents, false, "caf\xe9", "cafe", TMatch::Right },
        { "ignored, in capitals", accents, false, "caf\xe9", "CAFE", TMatch::Right },
        { "ignored: \xe9 for e", accents, false, "cafe", "caf\xe9", TMatch::Right },
        { "ignored: n for \xf1", accents, false, "ma\361ana", "manana", TMatch::Right },
        { "ignored: ss for \xdf", accents, false, "Stra\337e", "strasse", TMatch::Right },
        { "ignored, then the case rule", accents, false, "\xc9t\xc9", "ete", TMatch::Right },
        { "ignored, case still counts", accents, true, "\xc9t\xc9", "ete", TMatch::Wrong },
        { "ignored, letters still count", accents, false, "caf\xe9", "cafo", TMatch::Wrong },
        // Near misses
        { "off: one slip is wrong", off, false, "house", "hause", TMatch::Wrong },
        { "one substitution", near, false, "house", "hause", TMatch::Near },
        { "one letter more", near, false, "house", "houses", TMatch::Near },
        { "one letter less", near, false, "house", "hose", TMatch::Near },
        { "two letters swapped", near, false, "house", "huose", TMatch::Near },
        { "distance 2 is wrong", near, false, "house", "hoose!", TMatch::Wrong },
        { "two swaps are wrong", near, false, "house", "uohse", TMatch::Wrong },
        { "a term of 4 is long enough", near, false, "moon", "mood", TMatch::Near },
        { "a term of 3 is too short", near, false, "cat", "cut", TMatch::Wrong },
        { "right stays right", near, false, "house", "HOUSE", TMatch::Right },
        { "case slips count as a slip when exact", near, true, "house", "House", TMatch::Near },
        { "accents removed before the distance", all, false, "caf\xe9s", "cafe", TMatch::Near },
        // Alternatives
        { "off: a spelling alone is wrong", off, false, "colour; color", "color", TMatch::Wrong },
        { "off: the whole term is right", off, false, "colour; color", "colour; color",
            TMatch::Right },
        { "semicolon, first", alts, false, "colour; color", "colour", TMatch::Right },
        { "semicolon, second", alts, false, "colour; color", "color", TMatch::Right },
        { "semicolon without blanks", alts, false, "colour;color", "color", TMatch::Right },
        { "slash with blanks", alts, false, "colour / color", "color", TMatch::Right },
        { "blanks around the spellings", alts, false, "  colour  /   color ", "colour",
            TMatch::Right },
        { "slash without blanks is no separator", alts, false, "and/or", "or", TMatch::Wrong },
        { "three spellings, two separators", alts, false, "grey; gray / greye", "gray",
            TMatch::Right },
        { "the whole term still counts", alts, false, "colour / color", "colour / color",
            TMatch::Right },
        { "a part of a spelling is wrong", alts, false, "colour; color", "col", TMatch::Wrong },
        { "near miss of one spelling", all, false, "colour; color", "colr", TMatch::Near },
        { "accents in a spelling", all, false, "caf\xe9; coffee", "CAFE", TMatch::Right },
    };
    for (const TRuleRow &row : rows) {
        SCOPED_TRACE(row.name);
        // The answer is passed before the term. That matters with alternatives, as the term alone
        // is split into spellings.
        EXPECT_EQ(CompareAnswer(TShortString(row.answer), TShortString(row.term), row.caseSensitive,
                      row.rules),
            row.expected);
    }
}

TEST_F(DictationCore, SpellingsAndDistances)
{
    // A semicolon separates with or without blanks, a slash only with blanks around it. The blanks
    // are trimmed and the empty piece between two semicolons is dropped.
    EXPECT_EQ(TermAlternatives("a; b / c ;; d"), (std::vector<std::string> { "a", "b", "c", "d" }));
    EXPECT_EQ(TermAlternatives("km/h"), (std::vector<std::string> { "km/h" }));
    // A term of nothing but blanks has no spelling at all, so code that takes the first one has to
    // check for an empty result.
    EXPECT_EQ(TermAlternatives("  "), std::vector<std::string> {});
    EXPECT_EQ(EditDistance("", ""), 0u);
    EXPECT_EQ(EditDistance("abc", ""), 3u);
    // Two neighbouring letters swapped cost one edit, not two substitutions; this is what makes
    // "huose" a near miss of "house".
    EXPECT_EQ(EditDistance("ab", "ba"), 1u);
    // If the swapped pair could be edited again the result would be 2: "ca" to "ac", then "b" put
    // between.
    EXPECT_EQ(EditDistance("ca", "abc"), 3u); // optimal alignment: a swap is not edited again
    // The input is UTF-8 even though the code page is 1252 here. Counted in bytes, each two-byte
    // letter would cost 2 edits and the result would be 4.
    EXPECT_EQ(EditDistance("\xc3\xa9t\xc3\xa9", "ete"), 2u) << "counted in characters";
    // The sharp s becomes two letters, so the result can be longer than the text given; a buffer
    // of the same size would not do.
    EXPECT_EQ(RemoveAccents("\300 \347\340 cr\350me br\373l\351e, \337"), "A ca creme brulee, ss");
}

// For tests of near misses; the number of questions and the order keep their defaults, so the
// whole list is asked.
TDictationRules NearRules(std::int32_t guesses)
{
    TDictationRules r;
    r.Guesses = guesses;
    r.Answer.NearMisses = true;
    return r;
}

TEST_F(DictationCore, ANearMissCostsNoTryOncePerQuestion)
{
    dict.TermList.InsertTerm(Entry("house", "a home"), 1);
    dict.TermList.InsertTerm(Entry("mouse", "a small animal"), 2);
    // Two tries make the difference visible: if the first near miss cost one, the second would
    // reveal the term.
    dictation.Start(NearRules(2), dict.TermList.CountTerms());
    dictation.AskNext();
    TVerdict v = dictation.Judge(TShortString("hause"));
    EXPECT_EQ(v.Kind, TVerdict::TKind::Almost);
    EXPECT_EQ(v.Status, "Almost! Check the spelling.");
    EXPECT_EQ(v.Box, "");
    EXPECT_EQ(v.After, TVerdict::TAfter::Stay);
    EXPECT_EQ(state.TryCount, 0) << "no try";
    // The very same answer is judged differently now, because the question's one free near miss is
    // gone. It uses the first try, which leaves 1.
    v = dictation.Judge(TShortString("hause"));
    EXPECT_EQ(v.Kind, TVerdict::TKind::TryAgain) << "the second near miss is wrong";
    EXPECT_EQ(v.Status, "Oops.Try again (1)");
    v = dictation.Judge(TShortString("house"));
    EXPECT_EQ(v.Kind, TVerdict::TKind::Right);
    // A question gets one outcome when it ends, not one for each verdict. It was right in the end,
    // but after other verdicts, so it is not right at the first try.
    ASSERT_EQ(dictation.Outcomes().size(), 1u);
    EXPECT_FALSE(dictation.Outcomes()[0].RightFirst);

    dictation.AskNext();
    // One letter more than "mouse", so a near miss. AskNext has given the new question its own
    // free one.
    EXPECT_EQ(dictation.Judge(TShortString("mousse")).Kind, TVerdict::TKind::Almost)
        << "each question has its own";
    EXPECT_EQ(dictation.Judge(TShortString("mouse")).Kind, TVerdict::TKind::Right);
    // A near miss or a used try does not lower the score: both questions ended right.
    EXPECT_EQ(state.RightCount, 2);
}

// "I was right" takes back the last verdict only: the question was right at the first try only
// when no verdict came before the one taken back.
TEST_F(DictationCore, IWasRightAfterANearMissTakesBackOnlyTheLastVerdict)
{
    // In "hause, then xxxxx" the claim takes back the second verdict and the near miss still
    // stands, so the question was not right at the first try. With "hause" alone, the near miss
    // itself is taken back and nothing stands before it.
    const struct {
        std::vector<const char *> answers; // all wrong for "house", then the claim
        bool rightFirst;
    } rows[] = {
        { { "hause" }, true },
        { { "xxxxx" }, true },
        { { "hause", "xxxxx" }, false },
        { { "xxxxx", "hause" }, false },
        { { "xxxxx", "yyyyy" }, false },
    };
    dict.TermList.InsertTerm(Entry("house", "a home"), 1);
    // Three tries, so that two wrong answers leave the question open; with two, the last would
    // reveal the term and there would be nothing to claim on screen.
    TDictationRules rules = NearRules(3);
    rules.Answer.ClaimRight = true;
    for (const auto &row : rows) {
        std::string trace;
        for (const char *answer : row.answers)
            trace += std::string(trace.empty() ? "" : ", then ") + answer;
        SCOPED_TRACE(trace);
        // Start also clears the outcomes, which is why each row finds exactly one below.
        dictation.Start(rules, dict.TermList.CountTerms());
        dictation.AskNext();
        for (const char *answer : row.answers)
            EXPECT_EQ(dictation.Judge(TShortString(answer)).After, TVerdict::TAfter::Stay);
        // Claim is meant for a moment when CanClaim is true, so the row stops here if it is not.
        ASSERT_TRUE(dictation.CanClaim());
        EXPECT_EQ(dictation.Claim().Kind, TVerdict::TKind::Claimed);
        ASSERT_EQ(dictation.Outcomes().size(), 1u);
        EXPECT_TRUE(dictation.Outcomes()[0].Right);
        // `Right` and `RightFirst` are separate: a claim makes the question right in any case, but
        // first only when the verdict taken back was its first.
        EXPECT_EQ(dictation.Outcomes()[0].RightFirst, row.rightFirst);
    }
}

TEST_F(DictationCore, IWasRightCountsTheQuestion)
{
    ThreeEntries();
    TDictationRules rules = Rules(2);
    dictation.Start(rules, dict.TermList.CountTerms());
    dictation.AskNext();
    dictation.Judge(TShortString("pear"));
    // A wrong answer is there to take back, so the rule being off is what makes this false.
    EXPECT_FALSE(dictation.CanClaim()) << "off by default";

    rules.Answer.ClaimRight = true;
    // The changed rule reaches the dictation through Start, which also begins a new test at its
    // first question.
    dictation.Start(rules, dict.TermList.CountTerms());
    dictation.AskNext();
    EXPECT_FALSE(dictation.CanClaim()) << "nothing to take back yet";
    dictation.Judge(TShortString("pear"));
    ASSERT_TRUE(dictation.CanClaim());
    const TVerdict v = dictation.Claim();
    EXPECT_EQ(v.Kind, TVerdict::TKind::Claimed);
    EXPECT_EQ(v.Status, "Counted as right.");
    // A claim ends the question as a right answer would, so the caller has to ask the next one.
    EXPECT_EQ(v.After, TVerdict::TAfter::NextQuestion);
    EXPECT_EQ(state.RightCount, 1);
    EXPECT_TRUE(dictation.Outcomes().back().RightFirst) << "the first verdict was taken back";

    dictation.AskNext();
    dictation.Judge(TShortString("x"));
    // The second wrong answer uses up the two tries. The question is over, so from here on
    // ClaimRevealed applies and Claim does not.
    EXPECT_EQ(dictation.Judge(TShortString("y")).Kind, TVerdict::TKind::Revealed);
    EXPECT_FALSE(dictation.CanClaim()) << "a reveal is taken back in its box";
    dictation.ClaimRevealed();
    EXPECT_EQ(state.RightCount, 2);
    // A second call changes nothing, so a repeated click in the box cannot raise the score above
    // the questions asked.
    dictation.ClaimRevealed();
    EXPECT_EQ(state.RightCount, 2) << "once";

    dictation.AskNext();
    dictation.GiveUp();
    // Apple and moon were claimed, moon even after its reveal, so neither is among the missed
    // terms offered for another test.
    EXPECT_EQ(dictation.Missed(), std::vector<TShortString> { TShortString("zebra") });
    EXPECT_EQ(dictation.ScoreMessage(), "Okay! you got right 2 out of 3");
}

// A reveal taken back in its box: with one try the reveal was the question's first verdict.
TEST_F(DictationCore, ARevealTakenBackIsRightAtTheFirstTryOnlyWithOneTry)
{
    // Only with one try does the reveal come without a wrong answer before it; with two or three,
    // the earlier verdicts stay and the question is not right at the first try.
    const struct {
        std::int32_t guesses;
        bool rightFirst;
    } rows[] = { { 1, true }, { 2, false }, { 3, false } };
    dict.TermList.InsertTerm(Entry("house", "a home"), 1);
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.guesses) + " tries");
        // These rules leave ClaimRight off, yet ClaimRevealed counts below: it does not ask
        // whether the option is set, so the caller decides whether to offer it.
        dictation.Start(Rules(row.guesses), dict.TermList.CountTerms());
        dictation.AskNext();
        TVerdict v;
        // As many wrong answers as there are tries, so `v` ends up holding the reveal.
        for (std::int32_t i = 0; i < row.guesses; ++i)
            v = dictation.Judge(TShortString("x"));
        ASSERT_EQ(v.Kind, TVerdict::TKind::Revealed);
        dictation.ClaimRevealed();
        ASSERT_EQ(dictation.Outcomes().size(), 1u);
        EXPECT_TRUE(dictation.Outcomes()[0].Right);
        EXPECT_EQ(dictation.Outcomes()[0].RightFirst, row.rightFirst);
    }
}

// Keeps order and repeats, and gives plain strings that a failed comparison can print.
std::vector<std::string> Strings(const std::vector<TShortString> &terms)
{
    std::vector<std::string> out;
    for (const TShortString &t : terms)
        out.push_back(t.Str());
    return out;
}

// Entered as zebra, apple, moon, star; list order apple, moon, zebra, star.
TDictHistory KnownHistory()
{
    // The first two numbers are how often the term was asked and how often it was right at the
    // first try; the order is worked out from these.
    TDictHistory h;
    h.Entries["apple"] = { 4, 4, 100 }; // always right
    h.Entries["moon"] = { 4, 1, 100 }; // a quarter
    h.Entries["zebra"] = { 2, 0, 100 }; // never right
    // "star" was never asked
    return h;
}

TEST_F(DictationCore, HardestFirstOnAKnownHistory)
{
    ThreeEntries();
    dict.TermList.InsertTerm(Entry("star", "d night light"), 4);
    const TDictHistory history = KnownHistory();
    TDictationRules rules = Rules(1, -1, TDictationOrder::HardestFirst);
    // The history is handed to Start, which works out the order then; the questions follow that
    // order.
    dictation.Start(rules, dict.TermList.CountTerms(), history);
    std::vector<std::string> asked;
    for (int i = 0; i < 4; ++i) {
        dictation.AskNext();
        asked.push_back(state.CurrentTerm.Term.Str());
    }
    // Zebra and star both have a share of 0, but zebra was asked twice and star not at all, so
    // zebra goes first. Moon follows with 1 of 4 and apple with 4 of 4.
    EXPECT_EQ(asked, (std::vector<std::string> { "zebra", "star", "moon", "apple" }));

    // Without history every share is 0: the list's own order.
    dictation.Start(rules, dict.TermList.CountTerms());
    dictation.AskNext();
    EXPECT_EQ(state.CurrentTerm.Term.Str(), "apple");

    TOptionValues options;
    // Hardest first has a switch of its own in the settings, and it sets the order whatever
    // DictationOrder holds by default.
    options.HardestFirst = true;
    EXPECT_EQ(TDictationRules::FromSettings(options).Order, TDictationOrder::HardestFirst);
}

TEST_F(DictationCore, ATestOfSomeTermsKeepsTheOrderRule)
{
    ThreeEntries();
    dict.TermList.InsertTerm(Entry("star", "d night light"), 4);
    // Given in an order that matches none of the expected ones, so each result must come from the
    // order rule. "gone" is not in the list and has to drop out.
    const std::vector<TShortString> some { TShortString("star"), TShortString("zebra"),
        TShortString("apple"), TShortString("gone") };
    // Zebra, apple and star have the entrance numbers 1, 2 and 4. In the hardest order zebra leads
    // star, both with a share of 0, because it has been asked before; apple was right each time
    // and comes last.
    const std::vector<std::pair<TDictationOrder, std::vector<std::string>>> orders {
        { TDictationOrder::ListOrder, { "apple", "zebra", "star" } },
        { TDictationOrder::EntranceOrder, { "zebra", "apple", "star" } },
        { TDictationOrder::HardestFirst, { "zebra", "star", "apple" } },
    };
    for (const auto &[order, expected] : orders) {
        SCOPED_TRACE(OrderNumber(order));
        // The rules ask for 2 questions, but a test of chosen terms does not follow that number:
        // the 3 terms found in the list are all asked.
        dictation.StartWith(Rules(1, 2, order), some, KnownHistory());
        EXPECT_EQ(state.TermsToAsk, 3) << "every missed term, whatever the number of questions";
        std::vector<std::string> asked;
        for (int i = 0; i < 3; ++i) {
            dictation.AskNext();
            asked.push_back(state.CurrentTerm.Term.Str());
        }
        EXPECT_EQ(asked, expected);
        EXPECT_TRUE(dictation.IsComplete());
    }
    SeedRandom(3);
    const std::vector<std::string> shuffled = Strings(
        TDictation::OrderTerms(dict.TermList, some, TDictationOrder::Random, TDictHistory {}));
    // Compared as sets, since the shuffled order may be any; what has to hold is that the unknown
    // term is gone and the others are present.
    EXPECT_EQ(std::set<std::string>(shuffled.begin(), shuffled.end()),
        (std::set<std::string> { "apple", "star", "zebra" }));
}

// Every question of a test started in Hardest first order, by Meaning.
std::vector<std::string> AskedMeanings(TDictation &dictation, TDictationState &state, int count)
{
    // Steps through the test without judging. `state` has to be the one `dictation` was built on,
    // and `count` the number of questions of that test.
    std::vector<std::string> asked;
    for (int i = 0; i < count; ++i) {
        dictation.AskNext();
        asked.push_back(state.CurrentTerm.Meaning.Str());
    }
    return asked;
}

// The expected result is given as meanings because the term alone cannot tell two entries with the
// same term apart.
struct THardestRow {
    const char *what;
    // Term and Meaning of each entry, entered in this order; list order is by Meaning.
    std::vector<std::pair<std::string, std::string>> entries;
    // Term, asked, right at the first try.
    std::vector<std::tuple<std::string, std::int32_t, std::int32_t>> history;
    std::vector<std::string> meanings; // as asked
};

TEST_F(DictationCore, HardestFirstOnATableOfHistories)
{
    // In the row of equal shares b and c have 2 of 4 and a has 1 of 2, all a half. The larger
    // count goes first, so b and c lead in list order, then a, and d with 1 of 1 is last. For the
    // doubled term, each question is looked up by term, so meaning "2" appears twice and "4" not
    // at all.
    const THardestRow rows[] = {
        { "no history: list order", { { "b", "2" }, { "a", "1" }, { "c", "3" } }, {},
            { "1", "2", "3" } },
        { "equal shares: the most asked first, then list order",
            { { "a", "1" }, { "b", "2" }, { "c", "3" }, { "d", "4" } },
            { { "a", 2, 1 }, { "b", 4, 2 }, { "c", 4, 2 }, { "d", 1, 1 } },
            { "2", "3", "1", "4" } },
        { "always missed before never asked, both share 0",
            { { "a", "1" }, { "b", "2" }, { "c", "3" } }, { { "c", 3, 0 }, { "b", 0, 0 } },
            { "3", "1", "2" } },
        { "a share above a half after one below", { { "a", "1" }, { "b", "2" }, { "c", "3" } },
            { { "a", 3, 2 }, { "b", 3, 1 }, { "c", 1, 1 } }, { "2", "1", "3" } },
        { "history of terms no longer in the list", { { "a", "1" }, { "b", "2" } },
            { { "gone", 5, 0 }, { "b", 5, 0 } }, { "2", "1" } },
        { "a term held twice (a damaged file) is asked as a lookup finds it",
            { { "a", "1" }, { "x", "2" }, { "b", "3" }, { "x", "4" } }, { { "x", 2, 0 } },
            { "2", "2", "1", "3" } },
    };
    for (const THardestRow &row : rows) {
        SCOPED_TRACE(row.what);
        dict.TermList.FreeAllTerms();
        // Serves as the entrance number while the entries go in and, after the loop, as the number
        // of questions to read.
        std::int32_t number = 0;
        for (const auto &[term, meaning] : row.entries)
            dict.TermList.InsertTerm(Entry(term, meaning), ++number);
        TDictHistory history;
        for (const auto &[term, asked, right] : row.history)
            history.Entries[term] = { asked, right, 100 };
        dictation.Start(
            Rules(1, -1, TDictationOrder::HardestFirst), dict.TermList.CountTerms(), history);
        EXPECT_EQ(AskedMeanings(dictation, state, number), row.meanings);
    }
}

// The one dictation the main window keeps starts test after test: what a Hardest first test
// worked out is not asked by the next test, whatever its order or terms.
TEST_F(DictationCore, EachStartOrdersItsOwnTest)
{
    dict.TermList.FreeAllTerms();
    std::int32_t number = 0;
    // Terms and meanings run in opposite directions, so the list order, which goes by meaning, is
    // c, b, a and cannot be mistaken for an alphabetical order of terms.
    for (const auto &[term, meaning] : { std::pair { "c", "1" }, { "b", "2" }, { "a", "3" } })
        dict.TermList.InsertTerm(Entry(term, meaning), ++number);
    TDictHistory history;
    history.Entries["a"] = { 2, 0, 100 };
    history.Entries["c"] = { 2, 1, 100 };
    const TDictationRules hardest = Rules(1, -1, TDictationOrder::HardestFirst);
    dictation.Start(hardest, dict.TermList.CountTerms(), history);
    // Term a was missed both times and leads; b has no history, which also means a share of 0, but
    // with fewer questions; c has a half.
    EXPECT_EQ(AskedMeanings(dictation, state, 3), (std::vector<std::string> { "3", "2", "1" }));
    // The history is passed here too, but list order must not look at it, nor at the order worked
    // out just before.
    dictation.Start(Rules(1, -1, TDictationOrder::ListOrder), dict.TermList.CountTerms(), history);
    EXPECT_EQ(AskedMeanings(dictation, state, 3), (std::vector<std::string> { "1", "2", "3" }));
    // Two terms only: if anything of the three-term tests survived, "3" would turn up here.
    dictation.StartWith(hardest, { TShortString("b"), TShortString("c") }, history);
    EXPECT_EQ(AskedMeanings(dictation, state, 2), (std::vector<std::string> { "2", "1" }));
    // With 0 of 5, b now comes before a with 0 of 2. The next Start has to work from the changed
    // history, not from an order kept from the first test.
    history.Entries["b"] = { 5, 0, 100 };
    dictation.Start(hardest, dict.TermList.CountTerms(), history);
    EXPECT_EQ(AskedMeanings(dictation, state, 3), (std::vector<std::string> { "2", "3", "1" }));
}

// The order by its rule, written plainly: lowest share first, then the most asked, then list
// order; checked on many entries with few distinct counts, so that ties abound.
TEST_F(DictationCore, HardestFirstKeepsItsRuleOnManyTies)
{
    // A fixed seed makes a failure repeat with the same entries.
    SeedRandom(11);
    TDictHistory history;
    std::vector<std::string> listOrder;
    for (int i = 0; i < 3000; ++i) {
        const std::string term = "t" + std::to_string(RandomInt(100000));
        char meaning[16];
        // Padded with zeros so that the list's text order is the order of insertion; without it
        // "m10" would come before "m2".
        std::snprintf(meaning, sizeof meaning, "m%05d", i);
        dict.TermList.InsertTerm(Entry(term, meaning), i + 1);
        // About one entry in four gets no history, so terms never asked are mixed with those that
        // have counts.
        if (RandomInt(4) != 0) {
            // The right answers are drawn up to the number asked and are 0 when nothing was asked,
            // so the share stays between 0 and 1.
            const std::int32_t asked = RandomInt(5);
            history.Entries[term] = { asked, asked ? RandomInt(asked + 1) : 0, 100 };
        }
    }
    std::vector<std::pair<std::string, std::string>> expected; // term, meaning
    // Collected in list order, which the last rule needs: the sort below keeps it wherever share
    // and count are equal.
    dict.TermList.ForEachTerm([&](const TTermEntry &e, std::int32_t) {
        expected.emplace_back(e.Term.Str(), e.Meaning.Str());
    });
    const auto asked = [&history](const std::string &term) {
        // Looks up without adding. The [] operator would put an empty entry into the history that
        // the dictation is about to be given.
        const auto it = history.Entries.find(term);
        return it == history.Entries.end() ? 0 : it->second.Asked;
    };
    // It has to be the stable sort: an ordinary one may put equal entries in any order, and the
    // list order among ties would be lost.
    std::stable_sort(expected.begin(), expected.end(), [&](const auto &a, const auto &b) {
        // Equal shares have to come out as equal numbers for the second rule to apply, as 1 of 2
        // and 2 of 4 do; the term asked 4 times then goes first.
        const double sa = history.ShareRight(a.first), sb = history.ShareRight(b.first);
        return sa != sb ? sa < sb : asked(a.first) > asked(b.first);
    });
    std::vector<std::string> expectedTerms;
    for (const auto &[term, meaning] : expected)
        expectedTerms.push_back(term);

    dictation.Start(
        Rules(1, -1, TDictationOrder::HardestFirst), dict.TermList.CountTerms(), history);
    std::vector<std::string> askedTerms;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        dictation.AskNext();
        askedTerms.push_back(state.CurrentTerm.Term.Str());
    }
    // The full sequence is compared, not just neighbours, so a lost or repeated term shows as
    // well.
    EXPECT_EQ(askedTerms, expectedTerms);
}

TEST_F(DictationCore, AnOrderedTestFollowsItsTermsWhenTheListChanges)
{
    ThreeEntries();
    dict.TermList.InsertTerm(Entry("star", "d night light"), 4);
    // The order worked out here is zebra, star, moon, apple, with places 3, 4, 2 and 1 in the
    // list.
    dictation.Start(
        Rules(1, -1, TDictationOrder::HardestFirst), dict.TermList.CountTerms(), KnownHistory());
    dictation.AskNext();
    EXPECT_EQ(state.CurrentTerm.Term.Str(), "zebra");
    // An entry joins ahead of the others and one still to ask leaves: the places move.
    dict.TermList.InsertTerm(Entry("ant", "0 insect"), 5);
    // The new entry sorts before "a fruit" and the deletion closes a gap. An order kept as places
    // in the list would now point at other entries; kept as terms, it still finds star next.
    dict.TermList.DeleteTerm(Entry("moon", "b night light"));
    dictation.AskNext();
    EXPECT_EQ(state.CurrentTerm.Term.Str(), "star");
    // The deleted term still uses up its turn: this call leaves the current entry as it is, and
    // the following one goes on to apple. The new entry is not asked, as it was not there at
    // Start.
    dictation.AskNext();
    EXPECT_EQ(state.CurrentTerm.Term.Str(), "star") << "moon is gone: the last entry stays";
    dictation.AskNext();
    EXPECT_EQ(state.CurrentTerm.Term.Str(), "apple");
}

} // namespace

namespace {

// Every way a question can end, and the grade spaced review takes from it. Answers are typed
// for "house" in turn; "!" gives up, "claim" is "I was right" on screen, "reveal-claim" the
// reveal box's "I was right".
TEST_F(DictationCore, TheGradeOfEachWayAnAnswerEnds)
{
    // Good needs a right answer at once or a claim, Hard is right after some other verdict, and
    // Again is a reveal that was not claimed. `tries` counts answers judged, so a near miss adds
    // one here although it costs no try in the dictation, and giving up adds none.
    const struct {
        const char *name;
        std::int32_t guesses;
        std::vector<const char *> steps;
        TGrade grade;
        std::int32_t tries;
    } rows[] = {
        { "right at the first try", 2, { "house" }, TGrade::Good, 1 },
        { "right after a wrong try", 2, { "xxxxx", "house" }, TGrade::Hard, 2 },
        { "right after a near miss", 2, { "hause", "house" }, TGrade::Hard, 2 },
        { "tries used up", 2, { "xxxxx", "yyyyy" }, TGrade::Again, 2 },
        { "one try, wrong", 1, { "xxxxx" }, TGrade::Again, 1 },
        { "given up at once", -1, { "!" }, TGrade::Again, 0 },
        { "given up after a try", -1, { "xxxxx", "!" }, TGrade::Again, 1 },
        { "I was right after a wrong try", 3, { "xxxxx", "claim" }, TGrade::Good, 1 },
        { "I was right after two wrong tries", 3, { "xxxxx", "yyyyy", "claim" }, TGrade::Good, 2 },
        { "I was right in the reveal box", 1, { "xxxxx", "reveal-claim" }, TGrade::Good, 1 },
    };
    dict.TermList.InsertTerm(Entry("house", "a home"), 1);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Near misses are on for all rows, but only "hause" is close enough to "house" to be one;
        // the other wrong answers are far from it.
        TDictationRules rules = NearRules(row.guesses);
        rules.Answer.ClaimRight = true;
        dictation.Start(rules, dict.TermList.CountTerms());
        dictation.AskNext();
        // Copied into a string so that the comparisons below compare text; on the bare pointers,
        // == would compare addresses.
        for (const std::string step : row.steps) {
            if (step == "!")
                dictation.GiveUp();
            else if (step == "claim")
                dictation.Claim();
            else if (step == "reveal-claim")
                dictation.ClaimRevealed();
            else
                dictation.Judge(TShortString(step));
        }
        // Holds for the reveal-claim row as well: the claim changes the outcome the reveal
        // recorded and does not add a second one.
        ASSERT_EQ(dictation.Outcomes().size(), 1u);
        // A claim gives Good even after two wrong tries, when the question does not count as right
        // at the first try. The grade therefore cannot be derived from RightFirst.
        EXPECT_EQ(dictation.Outcomes()[0].Grade, row.grade);
        EXPECT_EQ(dictation.Outcomes()[0].Tries, row.tries);
    }
}

TEST_F(DictationCore, AReviewTestAsksItsTermsInTheOrderGivenAndAStopCountsTheAnswered)
{
    ThreeEntries();
    TDictationRules rules
        = Rules(2, 1, TDictationOrder::Random); // one random question: neither applies here
    // The terms are asked as listed, so whoever starts a review has to sort them beforehand, the
    // most urgent first.
    dictation.StartInOrder(rules, { TShortString("moon"), TShortString("zebra") });
    // Both terms are planned although the rules say one question.
    EXPECT_EQ(state.TermsToAsk, 2);
    dictation.AskNext();
    EXPECT_EQ(state.CurrentTerm.Term.Str(), "moon");
    dictation.Judge(TShortString("moon"));
    dictation.AskNext();
    EXPECT_EQ(state.CurrentTerm.Term.Str(), "zebra");
    // Stopped here: the question on screen was not answered and is no review.
    ASSERT_EQ(dictation.Outcomes().size(), 1u);
    // An outcome is added when a question ends, not when it is asked. Stopping early therefore
    // leaves zebra's review as it was, to come up again.
    EXPECT_EQ(dictation.Outcomes()[0].Term, "moon");
}

} // namespace
