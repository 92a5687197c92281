/*
 * Checks the term list, its short strings and the seeded random draws it relies on. Small tests
 * fix single rules by example: Meaning order with ties in arrival order, clamped positions,
 * destinations left unchanged on a miss, first match among duplicates. Batch tests build the same
 * list twice, through InsertTerm and through a batch call, and compare the listings. The longest
 * test runs random operations on the list and on a plain vector model side by side and compares
 * the answers. The generator is shared state, so tests reseed it wherever two sides must see the
 * same draws.
 */
#include "core/Random.h"
#include "core/TermList.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
// The list as "term:meaning:entryNo" in list order.
std::vector<std::string> Listing(TDictionary &dict)
{
    std::vector<std::string> out;
    dict.TermList.ForEachTerm([&out](const TTermEntry &e, std::int32_t no) {
        out.push_back(e.Term.Str() + ":" + e.Meaning.Str() + ":" + std::to_string(no));
    });
    return out;
}

// Drops terms and numbers for tests where only the order of the nodes matters.
std::vector<std::string> Meanings(TDictionary &dict)
{
    std::vector<std::string> out;
    dict.TermList.ForEachTerm(
        [&out](const TTermEntry &e, std::int32_t) { out.push_back(e.Meaning.Str()); });
    return out;
}

// Fills the list with terms t1..tn whose Meanings are given, entrance numbers 1..n.
void Fill(TDictionary &dict, const std::vector<std::string> &meanings)
{
    // Numbers follow the order of the argument, not that of the list: given "b", "a", the list
    // reads t2:a:2, t1:b:1.
    std::int32_t no = 0;
    for (const auto &m : meanings) {
        ++no;
        dict.TermList.InsertTerm(Entry("t" + std::to_string(no), m), no);
    }
}

using TermListTest = TTempBaseTest;
}

TEST(ShortString, AssignCutsAfter255Bytes)
{
    // Text past 255 bytes is dropped without an error.
    TShortString s(std::string(300, 'x'));
    EXPECT_EQ(s.Length, 255);
    EXPECT_EQ(s.Str(), std::string(255, 'x'));
    TShortString empty("");
    EXPECT_TRUE(empty.Empty());
}

TEST(ShortString, EqualityLooksAtTextOnly)
{
    TShortString a("cat"), b("cat");
    b.Chars[5] = 'z'; // bytes after the text carry no meaning
    EXPECT_EQ(a, b);
    EXPECT_NE(TShortString("Cat"), TShortString("cat"));
    EXPECT_NE(TShortString("cat "), TShortString("cat"));
}

TEST(ShortString, OrdinalOrder)
{
    // Bytes compare as unsigned values, so "Z" comes before "a" and 0xE9 after "z"; a text that is
    // the start of another comes first.
    struct TCase {
        const char *a, *b;
        int sign;
    } cases[] = {
        { "Zebra", "apple", -1 },
        { "abc", "abcd", -1 },
        { "abcd", "abc", 1 },
        { "", "a", -1 },
        { "same", "same", 0 },
        { "z", "\xE9", -1 }, // bytes above 127 after all of ASCII
        { "\x80", "\x7F", 1 },
    };
    for (const auto &c : cases) {
        int r = CompareOrdinal(TShortString(c.a), TShortString(c.b));
        // Reduces any positive or negative result to 1 or -1, since only the sign of the
        // comparison counts: for r = -25 this is 0 - 1 = -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(ShortString, TrimTrailingBlanksOnlyRemovesSpaces)
{
    // A tab is no blank here and ends the trimming, so "cat", tab, space keeps its tab; a text of
    // spaces alone becomes empty.
    struct TCase {
        const char *in, *out;
    } cases[] = { { "cat  ", "cat" }, { "   ", "" }, { "cat\t ", "cat\t" }, { " cat", " cat" } };
    for (const auto &c : cases) {
        TShortString s(c.in);
        TrimTrailingBlanks(s);
        EXPECT_EQ(s.Str(), c.out);
    }
}

TEST_F(TermListTest, InsertKeepsMeaningOrderAndEqualMeaningsInArrivalOrder)
{
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
    dict.TermList.InsertTerm(Entry("one", "b"), 1);
    EXPECT_EQ(dict.TermList.CountTerms(), 1);
    dict.TermList.InsertTerm(Entry("two", "a"), 2);
    dict.TermList.InsertTerm(Entry("three", "c"), 3);
    // A new "b" goes behind the "b" already there, which gives one, four, five in order of
    // arrival.
    dict.TermList.InsertTerm(Entry("four", "b"), 4);
    dict.TermList.InsertTerm(Entry("five", "b"), 5);
    EXPECT_EQ(Listing(dict),
        (std::vector<std::string> { "two:a:2", "one:b:1", "four:b:4", "five:b:5", "three:c:3" }));
    EXPECT_EQ(dict.TermList.CountTerms(), 5);
}

TEST_F(TermListTest, OrdinalOrderOfMeanings)
{
    // Sorting by bytes puts the empty Meaning first, capitals before small letters and the
    // accented text last.
    Fill(dict, { "apple", "abcd", "Zebra", "abc", "\xE9t\xE9", "" });
    EXPECT_EQ(Meanings(dict),
        (std::vector<std::string> { "", "Zebra", "abc", "abcd", "apple", "\xE9t\xE9" }));
}

TEST_F(TermListTest, GetTermAtClampsPosition)
{
    Fill(dict, { "a", "b", "c" });
    struct TCase {
        std::int32_t position;
        // The last rows go back to positions 2 and 1 after 1000 was asked for, so an answer must
        // not depend on calls coming in rising order.
        const char *meaning;
    } cases[] = { { -5, "a" }, { 0, "a" }, { 1, "a" }, { 2, "b" }, { 3, "c" }, { 4, "c" },
        { 1000, "c" }, { 2, "b" }, { 1, "a" } };
    for (const auto &c : cases) {
        TTermEntry e;
        dict.TermList.GetTermAt(c.position, e);
        EXPECT_EQ(e.Meaning.Str(), c.meaning) << c.position;
    }
}

TEST_F(TermListTest, SequentialGetTermAtFollowsChanges)
{
    // Positions are counted anew after each change. Inserting "b" makes a, b, c, e, so 2 is "b"
    // and 3 is "c"; deleting it makes 3 mean "e". After the list is emptied and given one node, 3
    // is clamped to 1. A position remembered from an earlier call must not outlive such changes.
    Fill(dict, { "a", "c", "e" });
    TTermEntry e;
    dict.TermList.GetTermAt(2, e);
    EXPECT_EQ(e.Meaning.Str(), "c");
    dict.TermList.InsertTerm(Entry("x", "b"), 4);
    dict.TermList.GetTermAt(2, e);
    EXPECT_EQ(e.Meaning.Str(), "b");
    dict.TermList.GetTermAt(3, e);
    EXPECT_EQ(e.Meaning.Str(), "c");
    dict.TermList.DeleteTerm(Entry("x", ""));
    dict.TermList.GetTermAt(3, e);
    EXPECT_EQ(e.Meaning.Str(), "e");
    dict.TermList.FreeAllTerms();
    dict.TermList.InsertTerm(Entry("y", "z"), 1);
    dict.TermList.GetTermAt(3, e);
    EXPECT_EQ(e.Meaning.Str(), "z");
}

TEST_F(TermListTest, QueriesOnEmptyListLeaveDestinationUnchanged)
{
    // A query that finds nothing leaves the caller's entry as it was, so callers can put a marker
    // in it beforehand and look whether it is still there. GetEntryNo answers 0 instead, and
    // deleting from an empty list does nothing.
    const TTermEntry before = Entry("keep", "me", "1.wav", "2.bmp");
    TTermEntry e = before;
    dict.TermList.GetTermAt(1, e);
    dict.TermList.PickRandomTerm(e);
    dict.TermList.GetTermByEntryNo(1, e);
    dict.TermList.FindTerm(TShortString("keep"), e);
    EXPECT_EQ(e.Term, before.Term);
    EXPECT_EQ(e.Meaning, before.Meaning);
    EXPECT_EQ(e.WavFile, before.WavFile);
    EXPECT_EQ(e.BmpFile, before.BmpFile);
    EXPECT_EQ(dict.TermList.GetEntryNo(TShortString("keep")), 0);
    dict.TermList.DeleteTerm(before);
    EXPECT_EQ(dict.TermList.CountTerms(), 0);
}

TEST_F(TermListTest, GetTermByEntryNo)
{
    // The numbers deliberately disagree with the list order, so an answer taken by position would
    // be wrong.
    dict.TermList.InsertTerm(Entry("one", "a"), 2);
    dict.TermList.InsertTerm(Entry("two", "b"), 3);
    dict.TermList.InsertTerm(Entry("three", "c"), 1);
    struct TCase {
        std::int32_t number;
        const char *term; // "" when the destination stays unchanged
    } cases[] = { { 1, "three" }, { 2, "one" }, { 3, "two" }, { 4, "two" }, { 99, "two" },
        { 0, "" }, { -1, "" } };
    for (const auto &c : cases) {
        TTermEntry e = Entry("", "untouched");
        dict.TermList.GetTermByEntryNo(c.number, e);
        EXPECT_EQ(e.Term.Str(), c.term) << c.number;
    }
    // No node with the (clamped) number: unchanged.
    dict.TermList.FreeAllTerms();
    // One node bearing number 5 cannot be reached: 1 is borne by nobody, and 5 itself would be
    // lowered to the count of 1.
    dict.TermList.InsertTerm(Entry("one", "a"), 5);
    TTermEntry e = Entry("", "untouched");
    dict.TermList.GetTermByEntryNo(1, e);
    EXPECT_EQ(e.Meaning.Str(), "untouched");
}

TEST_F(TermListTest, LookupsAreExactAndFirstMatch)
{
    dict.TermList.InsertTerm(Entry("Cat", "feline", "1.wav"), 1);
    dict.TermList.InsertTerm(Entry("dog", "canine"), 2);
    // Only the Term decides here, as the empty Meaning shows; case and trailing blanks count.
    EXPECT_TRUE(dict.TermList.TermExists(Entry("Cat", "")));
    EXPECT_FALSE(dict.TermList.TermExists(Entry("cat", "")));
    EXPECT_FALSE(dict.TermList.TermExists(Entry("Cat ", "")));
    EXPECT_EQ(dict.TermList.GetEntryNo(TShortString("dog")), 2);
    EXPECT_EQ(dict.TermList.GetEntryNo(TShortString("absent")), 0);

    TTermEntry e = Entry("x", "caller's");
    dict.TermList.FindTerm(TShortString("cat"), e);
    EXPECT_EQ(e.Meaning.Str(), "caller's");
    dict.TermList.FindTerm(TShortString("Cat"), e);
    EXPECT_EQ(e.Meaning.Str(), "feline");
    EXPECT_EQ(e.WavFile.Str(), "1.wav");

    EXPECT_TRUE(dict.TermList.MeaningExists(Entry("", "canine")));
    EXPECT_FALSE(dict.TermList.MeaningExists(Entry("", "Canine")));
    // Elsewhere means in an entry with another Term. "dog" alone has "canine", so asking for "dog"
    // gives false, while asking for "wolf" gives true even before "wolf" is in the list.
    EXPECT_FALSE(dict.TermList.MeaningUsedElsewhere(Entry("dog", "canine")));
    EXPECT_TRUE(dict.TermList.MeaningUsedElsewhere(Entry("wolf", "canine")));
    dict.TermList.InsertTerm(Entry("wolf", "canine"), 3);
    EXPECT_TRUE(dict.TermList.MeaningUsedElsewhere(Entry("dog", "canine")));

    // With duplicated terms (a damaged file), the first node in list order answers.
    dict.TermList.InsertTerm(Entry("dog", "a dog again"), 9);
    EXPECT_EQ(dict.TermList.GetEntryNo(TShortString("dog")), 9);
}

TEST_F(TermListTest, DeleteTerm)
{
    Fill(dict, { "a", "b", "c" });
    // Takes away the head, so position 1 must move on to t2.
    dict.TermList.DeleteTerm(Entry("t1", ""));
    TTermEntry e;
    dict.TermList.GetTermAt(1, e);
    EXPECT_EQ(e.Term.Str(), "t2");
    // Neither an absent term nor one in another case removes anything, and t3 goes below although
    // the Meaning passed with it differs: only the Term is compared.
    dict.TermList.DeleteTerm(Entry("absent", ""));
    dict.TermList.DeleteTerm(Entry("T2", ""));
    EXPECT_EQ(dict.TermList.CountTerms(), 2);
    dict.TermList.DeleteTerm(Entry("t3", "whatever"));
    EXPECT_EQ(Listing(dict), (std::vector<std::string> { "t2:b:2" }));
    // The last node went: appending still lands at the end.
    dict.TermList.InsertTerm(Entry("t4", "z"), 3);
    EXPECT_EQ(Meanings(dict), (std::vector<std::string> { "b", "z" }));
}

TEST_F(TermListTest, CloseEntryNoGapLowersOnlyGreaterNumbers)
{
    // In the first row 3 is free, so 4 and 5 become 3 and 4. Number 0 lies below all numbers, so 2
    // and 3 both go down by one.
    struct TCase {
        std::vector<std::int32_t> before;
        std::int32_t number;
        std::vector<std::int32_t> after;
    } cases[] = {
        { { 1, 2, 4, 5 }, 3, { 1, 2, 3, 4 } },
        { { 1, 2, 4 }, 2, { 1, 2, 3 } }, // a node bearing the number itself keeps it
        { { 2, 3 }, 0, { 1, 2 } },
        { { 1, 2, 3 }, 3, { 1, 2, 3 } },
    };
    for (const auto &c : cases) {
        dict.TermList.FreeAllTerms();
        // The meanings rise with i, so the list order is that of the row and the numbers can be
        // compared position by position.
        for (std::size_t i = 0; i < c.before.size(); ++i)
            dict.TermList.InsertTerm(
                Entry(std::string(1, 'a' + i), std::string(1, 'a' + i)), c.before[i]);
        dict.TermList.CloseEntryNoGap(c.number);
        std::vector<std::int32_t> got;
        dict.TermList.ForEachTerm(
            [&got](const TTermEntry &, std::int32_t no) { got.push_back(no); });
        EXPECT_EQ(got, c.after) << c.number;
    }
}

TEST_F(TermListTest, UpdateTermKeepsPlaceAndNumber)
{
    Fill(dict, { "a", "b", "c" });
    // The entry is overwritten where it stands: "z" stays at the head with number 1, so from here
    // on the list is no longer sorted by Meaning.
    dict.TermList.UpdateTerm(Entry("t1", "z", "3.wav", "4.bmp"));
    dict.TermList.UpdateTerm(Entry("absent", "q"));
    EXPECT_EQ(Listing(dict), (std::vector<std::string> { "t1:z:1", "t2:b:2", "t3:c:3" }));
    TTermEntry e;
    dict.TermList.FindTerm(TShortString("t1"), e);
    EXPECT_EQ(e.WavFile.Str(), "3.wav");
    EXPECT_EQ(e.BmpFile.Str(), "4.bmp");
}

// After an update leaves the list out of order, insertion stops at the first node from the head
// whose Meaning sorts after the new one, not at the place a sorted list would give.
TEST_F(TermListTest, InsertIntoListLeftOutOfOrder)
{
    struct TCase {
        const char *newMeaning;
        std::vector<std::string> expected;
    } cases[] = {
        { "m", { "m", "z", "b", "c" } }, // z sorts after m: goes first
        { "zz", { "z", "b", "c", "zz" } },
        { "z", { "z", "b", "c", "z" } },
        { "A", { "A", "z", "b", "c" } },
    };
    // Each case starts from z, b, c. "m" stops at once before "z"; "zz" passes all three; a second
    // "z" passes its equal and then b and c, ending last.
    for (const auto &c : cases) {
        dict.TermList.FreeAllTerms();
        Fill(dict, { "a", "b", "c" });
        dict.TermList.UpdateTerm(Entry("t1", "z"));
        dict.TermList.InsertTerm(Entry("new", c.newMeaning), 4);
        EXPECT_EQ(Meanings(dict), c.expected) << c.newMeaning;
    }
    // Out of order in the middle: the tail shortcut must not be taken.
    dict.TermList.FreeAllTerms();
    Fill(dict, { "a", "b", "c", "d" });
    dict.TermList.UpdateTerm(Entry("t2", "y"));
    // The list is a, y, c, d. Walking from the head, "e" passes "a" and stops at "y". Comparing it
    // only with the last node "d" would wrongly append it.
    dict.TermList.InsertTerm(Entry("new", "e"), 5);
    EXPECT_EQ(Meanings(dict), (std::vector<std::string> { "a", "e", "y", "c", "d" }));
    // Two misplaced nodes: undoing one leaves the list out of order.
    dict.TermList.FreeAllTerms();
    Fill(dict, { "a", "b", "c", "d" });
    dict.TermList.UpdateTerm(Entry("t1", "x"));
    dict.TermList.UpdateTerm(Entry("t3", "y"));
    // The list goes from x, b, c, d to x, b, y, d and then a, b, y, d, so "y" is still misplaced.
    // "z" passes all and lands at the end, but "e" must stop before "y" even though "z" now closes
    // the list.
    dict.TermList.UpdateTerm(Entry("t1", "a"));
    dict.TermList.InsertTerm(Entry("new", "z"), 5);
    EXPECT_EQ(Meanings(dict), (std::vector<std::string> { "a", "b", "y", "d", "z" }));
    dict.TermList.InsertTerm(Entry("new2", "e"), 6);
    EXPECT_EQ(Meanings(dict), (std::vector<std::string> { "a", "b", "e", "y", "d", "z" }));
    // Back in order after the update is undone; appending works again.
    dict.TermList.FreeAllTerms();
    Fill(dict, { "a", "b", "c" });
    dict.TermList.UpdateTerm(Entry("t1", "z"));
    // Writing the old Meaning back restores the order, and "d" belongs at the end by either way of
    // inserting.
    dict.TermList.UpdateTerm(Entry("t1", "a"));
    dict.TermList.InsertTerm(Entry("new", "d"), 4);
    EXPECT_EQ(Meanings(dict), (std::vector<std::string> { "a", "b", "c", "d" }));
    // Deleting the misplaced node also restores order.
    dict.TermList.FreeAllTerms();
    Fill(dict, { "a", "b", "c" });
    dict.TermList.UpdateTerm(Entry("t1", "z"));
    dict.TermList.DeleteTerm(Entry("t1", ""));
    dict.TermList.InsertTerm(Entry("new", "d"), 4);
    // With the misplaced node gone the list is b, c, d, and "bb" must find its place in the middle
    // again.
    dict.TermList.InsertTerm(Entry("new2", "bb"), 5);
    EXPECT_EQ(Meanings(dict), (std::vector<std::string> { "b", "bb", "c", "d" }));
}

TEST_F(TermListTest, BatchInsertMatchesOneByOne)
{
    SeedRandom(7);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::pair<TTermEntry, std::int32_t>> records;
        int n = RandomInt(30);
        // Five possible meanings for up to 29 records give many ties, and numbers from -5 to 44
        // include repeats and values no regular list bears; both ways of inserting must store them
        // unchanged.
        for (int i = 0; i < n; ++i)
            records.push_back({ Entry("r" + std::to_string(i), std::string(1, 'a' + RandomInt(5))),
                RandomInt(50) - 5 });
        int existing = RandomInt(6);
        bool outOfOrder = RandomInt(2) == 1;
        // Draws its meanings from the shared generator, so the same seed has to be set before each
        // of the two calls or the starting lists would differ.
        auto prepare = [&]() {
            dict.TermList.FreeAllTerms();
            for (int i = 0; i < existing; ++i)
                dict.TermList.InsertTerm(
                    Entry("e" + std::to_string(i), std::string(1, 'a' + RandomInt(5))), i);
            // With a single node no update can break the order, so at least two are needed.
            if (outOfOrder && existing > 1)
                dict.TermList.UpdateTerm(Entry("e0", "zz"));
        };
        std::uint32_t seed = 100 + round;
        SeedRandom(seed);
        prepare();
        for (const auto &r : records)
            dict.TermList.InsertTerm(r.first, r.second);
        auto oneByOne = Listing(dict);
        SeedRandom(seed);
        prepare();
        std::size_t next = 0;
        // The source fills its two arguments and returns true for each record, and false once
        // there is nothing more; the arguments of that last call are left unfilled.
        dict.TermList.InsertTermsFrom([&](TTermEntry &e, std::int32_t &no) {
            if (next == records.size())
                return false;
            e = records[next].first;
            no = records[next].second;
            ++next;
            return true;
        });
        EXPECT_EQ(Listing(dict), oneByOne) << "round " << round;
        EXPECT_EQ(dict.TermList.CountTerms(), existing + n);
    }
}

TEST_F(TermListTest, BatchInsertKeepsWhatWasYieldedBeforeAFailure)
{
    dict.TermList.InsertTerm(Entry("old", "m"), 1);
    // Calls one and two yield "z" and "a"; the third throws. Both yielded entries must be in the
    // list at their sorted places around the old "m", and the exception must reach the caller.
    int calls = 0;
    EXPECT_THROW(dict.TermList.InsertTermsFrom([&](TTermEntry &e, std::int32_t &no) {
        if (++calls == 3)
            throw std::runtime_error("read failed");
        e = Entry("n" + std::to_string(calls), calls == 1 ? "z" : "a");
        no = calls + 1;
        return true;
    }),
        std::runtime_error);
    EXPECT_EQ(Meanings(dict), (std::vector<std::string> { "a", "m", "z" }));
    EXPECT_EQ(dict.TermList.CountTerms(), 3);
}

namespace {
// The rooms a batch hands out take the entries of `records` from `next` on, `take` at most;
// the number filled.
std::size_t FillRooms(const std::vector<std::pair<TTermEntry, std::int32_t>> &records,
    std::size_t &next, const TTermRoom *rooms, std::size_t count, std::size_t take)
{
    // Writes through the pointers straight into the rooms and moves next on, so the caller's next
    // call continues where this one stopped. Once the records are used up it returns 0.
    std::size_t filled = 0;
    for (; filled < std::min(count, take) && next < records.size(); ++filled, ++next) {
        *rooms[filled].Entry = records[next].first;
        *rooms[filled].EntryNo = records[next].second;
    }
    return filled;
}
}

// Batches of any size, full or not, add what InsertTerm one by one adds, also into a list left
// out of order; around the sizes a load's pieces have.
TEST_F(TermListTest, InPlaceBatchesMatchOneByOne)
{
    SeedRandom(11);
    // The totals and batch sizes sit on both sides of 256, and include an empty source and batches
    // of one, so pieces that end just before, at or after a boundary are met.
    for (std::size_t total : { 0u, 1u, 254u, 255u, 256u, 257u, 513u }) {
        for (std::size_t batch : { 1u, 3u, 255u, 256u, 257u }) {
            const std::string context
                = std::to_string(total) + " entries in batches of " + std::to_string(batch);
            std::vector<std::pair<TTermEntry, std::int32_t>> records;
            // Meanings mostly rising, as a saved file has them, with runs out of order.
            const bool sorted = RandomInt(3) != 0;
            for (std::size_t i = 0; i < total; ++i) {
                char meaning[32];
                // Padding to five digits makes byte order equal to number order (m00009 before
                // m00010). When not sorted, only 40 values are drawn, so larger totals are full of
                // ties.
                std::snprintf(
                    meaning, sizeof meaning, "m%05d", sorted ? static_cast<int>(i) : RandomInt(40));
                records.push_back(
                    { Entry("r" + std::to_string(i), meaning, std::to_string(i) + ".wav"),
                        RandomInt(600) - 5 });
            }
            const int existing = RandomInt(4);
            const bool outOfOrder = RandomInt(3) == 0;
            // Takes nothing from the generator, so it builds the same list both times without a
            // reseed. The existing meanings m00000, m00002 and m00004 equal those of sorted
            // records 0, 2 and 4, which must come behind them as later arrivals.
            auto prepare = [&] {
                dict.TermList.FreeAllTerms();
                for (int i = 0; i < existing; ++i)
                    dict.TermList.InsertTerm(
                        Entry("e" + std::to_string(i), "m0000" + std::to_string(2 * i)), 1000 + i);
                if (outOfOrder && existing > 1)
                    dict.TermList.UpdateTerm(Entry("e0", "zz"));
            };
            prepare();
            for (const auto &r : records)
                dict.TermList.InsertTerm(r.first, r.second);
            const auto oneByOne = Listing(dict);
            prepare();
            std::size_t next = 0;
            const bool shortFills = RandomInt(2) == 0;
            // A call that fills fewer rooms than it got is not the end: with short fills the list
            // must still receive all records, and only a return of 0 finishes the batch insert.
            dict.TermList.InsertTermsInPlace(batch, [&](const TTermRoom *rooms, std::size_t count) {
                // The full number of rooms is expected at each call, also after a batch that was
                // only partly filled.
                EXPECT_EQ(count, batch) << context;
                const auto take = shortFills
                    ? static_cast<std::size_t>(1 + RandomInt(static_cast<int>(count)))
                    : count;
                return FillRooms(records, next, rooms, count, take);
            });
            EXPECT_EQ(Listing(dict), oneByOne) << context;
            EXPECT_EQ(dict.TermList.CountTerms(), static_cast<std::int32_t>(existing + total))
                << context;
        }
    }
}

TEST_F(TermListTest, InPlaceBatchKeepsTheBatchesBeforeAFailure)
{
    // With batches of two, n1 and n2 arrive in the first call. The second writes n3 into a room
    // and then throws, so n3 must not show up in the list, although its room was already filled.
    dict.TermList.InsertTerm(Entry("old", "m"), 1);
    const std::vector<std::pair<TTermEntry, std::int32_t>> records
        = { { Entry("n1", "z"), 2 }, { Entry("n2", "a"), 3 }, { Entry("n3", "b"), 4 } };
    std::size_t next = 0;
    int calls = 0;
    EXPECT_THROW(dict.TermList.InsertTermsInPlace(2,
                     [&](const TTermRoom *rooms, std::size_t count) {
                         if (++calls == 2) {
                             // Part of the batch is written when the reading fails.
                             FillRooms(records, next, rooms, count, 1);
                             throw std::runtime_error("read failed");
                         }
                         return FillRooms(records, next, rooms, count, count);
                     }),
        std::runtime_error);
    EXPECT_EQ(Listing(dict), (std::vector<std::string> { "n2:a:3", "old:m:1", "n1:z:2" }));
    EXPECT_EQ(dict.TermList.CountTerms(), 3);
    // The list goes on as any other.
    dict.TermList.InsertTerm(Entry("n4", "c"), 5);
    // An insert and a delete after the failure touch nodes from before the batch and from within
    // it, to show that the links and lookups still agree.
    dict.TermList.DeleteTerm(Entry("n2", ""));
    EXPECT_EQ(Listing(dict), (std::vector<std::string> { "n4:c:5", "old:m:1", "n1:z:2" }));
}

// One row of the pick test. In "WrapsPastAskedHead" the start is 2, nodes 2 and 3 are Asked, the
// walk goes back to the head, passes node 0 and takes node 1.
struct TPickCase {
    const char *name;
    std::vector<bool> asked; // flags of the nodes before the pick
    std::int32_t start; // start index the generator gives
    int taken; // index of the node taken, -1 when none
};

// GoogleTest finds this function through the argument's type and uses it to show the row's name in
// messages; it has to stay in the same namespace as TPickCase.
void PrintTo(const TPickCase &c, std::ostream *os) { *os << c.name; }

class PickRandomTermTest : public ::testing::TestWithParam<TPickCase> {
protected:
    // Must be declared before dict, which is bound to a part of it; members are initialised in the
    // order of their declaration.
    TTempBase base;
    TDictionary &dict = base.session.Dictionary;
};

// Sets up the flags by picking with starts that hit exactly the wanted nodes.
TEST_P(PickRandomTermTest, WalksOnAndWrapsAround)
{
    const TPickCase &c = GetParam();
    std::int32_t n = static_cast<std::int32_t>(c.asked.size());
    std::vector<std::string> meanings;
    for (std::int32_t i = 0; i < n; ++i)
        meanings.push_back(std::string(1, 'a' + i));
    Fill(dict, meanings);
    // Mark the wanted nodes Asked: a pick whose start node is not Asked takes exactly it.
    for (std::int32_t i = 0; i < n; ++i) {
        if (!c.asked[i])
            continue;
        // Looks for a seed whose first draw is i, then sets it again so that the pick meets the
        // same draw. This relies on PickRandomTerm taking its start as RandomInt(count) and as its
        // first draw.
        for (std::uint32_t seed = 0;; ++seed) {
            SeedRandom(seed);
            if (RandomInt(n) == i) {
                SeedRandom(seed);
                TTermEntry e;
                dict.TermList.PickRandomTerm(e);
                ASSERT_EQ(e.Meaning.Str(), meanings[i]);
                break;
            }
            // Bounds the search, so a generator that cannot give i fails the test instead of
            // looping forever.
            ASSERT_LT(seed, 10000u);
        }
    }
    // The same search for the start the row asks for; the seed is set again afterwards because the
    // trial draw used it up.
    std::uint32_t seed = 0;
    for (;; ++seed) {
        SeedRandom(seed);
        if (RandomInt(n) == c.start)
            break;
        ASSERT_LT(seed, 10000u);
    }
    SeedRandom(seed);
    TTermEntry e = Entry("before", "before");
    dict.TermList.PickRandomTerm(e);
    // With all nodes Asked the pick must leave the entry alone, which the marker "before" shows.
    if (c.taken < 0) {
        EXPECT_EQ(e.Meaning.Str(), "before");
    } else {
        EXPECT_EQ(e.Meaning.Str(), meanings[c.taken]);
        // The taken node is now Asked: with everything else Asked too, nothing more is taken.
    }
    // Count how many picks still succeed: exactly the nodes left not Asked.
    int left = 0;
    // For "StartNotAsked" three nodes are free and the pick takes one, so left is 2.
    for (bool a : c.asked)
        left += a ? 0 : 1;
    if (c.taken >= 0)
        --left;
    int more = 0;
    // Two more tries than there are nodes, so a node handed out twice would raise the count above
    // left. Each try uses a fresh marker to tell a pick from a miss.
    for (int i = 0; i < n + 2; ++i) {
        TTermEntry f = Entry("none", "none");
        dict.TermList.PickRandomTerm(f);
        if (f.Meaning.Str() != "none")
            ++more;
    }
    EXPECT_EQ(more, left);
}

INSTANTIATE_TEST_SUITE_P(Cases, PickRandomTermTest,
    ::testing::Values(TPickCase { "StartNotAsked", { false, false, false }, 1, 1 },
        TPickCase { "WrapsToFirst", { false, true, true }, 1, 0 },
        TPickCase { "WalksOn", { false, true, false }, 1, 2 },
        TPickCase { "WrapsPastAskedHead", { true, false, true, true }, 2, 1 },
        TPickCase { "AllAsked", { true, true, true }, 0, -1 },
        TPickCase { "Single", { false }, 0, 0 }),
    [](const ::testing::TestParamInfo<TPickCase> &row) { return std::string(row.param.name); });

TEST_F(TermListTest, ClearAskedFlagsMakesEveryNodePickableAgain)
{
    Fill(dict, { "a", "b", "c" });
    TTermEntry e;
    // Three picks use up all three nodes, so the fourth finds none.
    for (int i = 0; i < 3; ++i)
        dict.TermList.PickRandomTerm(e);
    e = Entry("none", "none");
    dict.TermList.PickRandomTerm(e);
    EXPECT_EQ(e.Meaning.Str(), "none");
    dict.TermList.ClearAskedFlags();
    std::vector<std::string> picked;
    for (int i = 0; i < 3; ++i) {
        dict.TermList.PickRandomTerm(e);
        picked.push_back(e.Meaning.Str());
    }
    // The picks come in random order; sorted, they show that each node was taken exactly once.
    std::sort(picked.begin(), picked.end());
    EXPECT_EQ(picked, (std::vector<std::string> { "a", "b", "c" }));
    // A new node starts not Asked.
    dict.TermList.InsertTerm(Entry("t4", "d"), 4);
    // The other three are still Asked, which leaves "d" as the only possible pick whatever the
    // start.
    dict.TermList.PickRandomTerm(e);
    EXPECT_EQ(e.Meaning.Str(), "d");
}

TEST(Random, DrawsCoverTheRangeAndRepeatWithTheSeed)
{
    SeedRandom(42);
    std::vector<int> counts(5, 0);
    std::vector<std::int32_t> first;
    // 5000 draws over 5 values give about 1000 each, so the bound of 800 leaves wide room. The
    // first 20 are kept to compare with a second run from the same seed.
    for (int i = 0; i < 5000; ++i) {
        std::int32_t r = RandomInt(5);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 5);
        ++counts[r];
        if (i < 20)
            first.push_back(r);
    }
    for (int c : counts)
        EXPECT_GT(c, 800);
    SeedRandom(42);
    for (std::int32_t r : first)
        EXPECT_EQ(RandomInt(5), r);
    // An empty or negative range gives 0 and no error, so a caller with a list must check for
    // emptiness itself.
    EXPECT_EQ(RandomInt(0), 0);
    EXPECT_EQ(RandomInt(-3), 0);
    EXPECT_EQ(RandomInt(1), 0);
}

// A seed gives the questions it always gave: ranges near 2^31 make many draws take a second
// output of the generator.
TEST(Random, ASeedGivesTheDrawsItAlwaysGave)
{
    // Fixed outputs for one seed: a change to the generator or to the way its output is mapped to
    // a range breaks them. A draw is a scaled fraction, not a remainder: the first is 6722 of
    // 10000 and 67227 of 100000. For 0x40000001 the fifth draw is about 0.734 of the range, which
    // matches the sixth value of the 100000 row, so one output was passed over.
    const struct {
        std::int32_t n;
        std::vector<std::int32_t> draws;
    } cases[] = {
        { 1, { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { 2, { 1, 1, 0, 1, 1, 1, 0, 1 } },
        { 7, { 4, 5, 3, 5, 5, 5, 0, 4 } },
        { 10000, { 6722, 7225, 4880, 8319, 8254, 7340, 314, 7010 } },
        { 100000, { 67227, 72253, 48807, 83194, 82549, 73406, 3144, 70100 } },
        { 0x40000001,
            { 721853600, 775821065, 524070190, 893297450, 788193722, 33765300, 752702737,
                607327072 } },
        { 0x7fffffff,
            { 1443707199, 1551642128, 1048140380, 1786594899, 1772737379, 1576387443, 67530600,
                1505405473 } },
    };
    for (const auto &c : cases) {
        // Seeding again for each range starts all rows from the same generator output.
        SeedRandom(99);
        std::vector<std::int32_t> draws;
        for (std::size_t i = 0; i < c.draws.size(); ++i)
            draws.push_back(RandomInt(c.n));
        EXPECT_EQ(draws, c.draws) << c.n;
    }
}

namespace {
// The list as the plain walks from the head define it: the reference that the indexed list
// must agree with, draw for draw.
struct TWalkedNode {
    TTermEntry entry;
    bool asked = false;
    std::int32_t entryNo = 0;
};

// A vector in list order with linear scans and no index or shortcut, so that each rule can be read
// off its loop. A deliberate change to the list's behaviour has to be made here too, or the
// comparison test fails.
class TWalkedList {
public:
    void Insert(const TTermEntry &e, std::int32_t no)
    {
        std::size_t at = 0;
        // Using <= passes equal meanings and so keeps arrival order. It scans from the head and
        // does not search by halves, because an update may have left the nodes unsorted.
        while (at < nodes.size() && CompareOrdinal(nodes[at].entry.Meaning, e.Meaning) <= 0)
            ++at;
        nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(at), TWalkedNode { e, false, no });
    }
    int Find(const TShortString &term) const
    {
        // With repeated Terms the first node in list order wins; Delete and Update build on this
        // and so touch only that one.
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].entry.Term == term)
                return static_cast<int>(i);
        return -1;
    }
    void Delete(const TShortString &term)
    {
        if (int i = Find(term); i >= 0)
            nodes.erase(nodes.begin() + i);
    }
    void Update(const TTermEntry &e)
    {
        // Replaces the entry alone: the place, the Asked flag and the number of the node stay.
        if (int i = Find(e.Term); i >= 0)
            nodes[static_cast<std::size_t>(i)].entry = e;
    }
    void CloseGap(std::int32_t number)
    {
        for (auto &n : nodes)
            if (n.entryNo > number)
                --n.entryNo;
    }
    void ClearAsked()
    {
        for (auto &n : nodes)
            n.asked = false;
    }
    // Walks `start` steps, then on to the first node not Asked, then from the head.
    const TTermEntry *Pick(std::int32_t start)
    {
        // start must lie in 0 to size - 1. The two loops together visit each node once, and null
        // means all are Asked.
        for (std::size_t i = static_cast<std::size_t>(start); i < nodes.size(); ++i)
            if (!nodes[i].asked)
                return Take(i);
        for (std::size_t i = 0; i < static_cast<std::size_t>(start); ++i)
            if (!nodes[i].asked)
                return Take(i);
        return nullptr;
    }
    const TTermEntry *ByEntryNo(std::int32_t number) const
    {
        // Only the upper end is clamped, as in the list under test. With repeated numbers the
        // first node answers.
        number = std::min(number, static_cast<std::int32_t>(nodes.size()));
        for (const auto &n : nodes)
            if (n.entryNo == number)
                return &n.entry;
        return nullptr;
    }
    bool NumbersOneToN() const
    {
        // As many distinct numbers as nodes, each within 1 to n, must be exactly 1 to n. The range
        // is tested before the number is used as an index; the extra slot lets it serve without
        // subtracting 1. An empty list counts as true.
        std::vector<bool> borne(nodes.size() + 1, false);
        for (const auto &n : nodes) {
            if (n.entryNo < 1 || n.entryNo > static_cast<std::int32_t>(nodes.size())
                || borne[static_cast<std::size_t>(n.entryNo)])
                return false;
            borne[static_cast<std::size_t>(n.entryNo)] = true;
        }
        return true;
    }
    bool MeaningElsewhere(const TTermEntry &e) const
    {
        // Terms are compared as well, so another node that repeats both the Term and the Meaning
        // does not count as elsewhere.
        for (const auto &n : nodes)
            if (n.entry.Meaning == e.Meaning && !(n.entry.Term == e.Term))
                return true;
        return false;
    }
    bool MeaningThere(const TTermEntry &e) const
    {
        for (const auto &n : nodes)
            if (n.entry.Meaning == e.Meaning)
                return true;
        return false;
    }
    std::vector<std::string> Listing() const
    {
        // Must use the same format as the free Listing function, as the two results are compared
        // directly.
        std::vector<std::string> out;
        for (const auto &n : nodes)
            out.push_back(
                n.entry.Term.Str() + ":" + n.entry.Meaning.Str() + ":" + std::to_string(n.entryNo));
        return out;
    }

    std::vector<TWalkedNode> nodes;

private:
    // Marks the node and returns a pointer into the vector, which is good only until the next
    // insert or delete.
    const TTermEntry *Take(std::size_t i)
    {
        nodes[i].asked = true;
        return &nodes[i].entry;
    }
};

std::string Word(const char *prefix, int range)
{
    // Word("t", 3) gives t0, t1 or t2. Each call takes a draw from the shared generator, so adding
    // one changes the course of a whole run.
    return prefix + std::to_string(RandomInt(range));
}
}

// Random runs of every operation, tests of all three orders and reads at any position among them:
// each answer, each pick and the whole list agree with the walks, including with repeated Terms and
// a list that an update left out of order.
TEST_F(TermListTest, IndexedLookupsAgreeWithThePlainWalks)
{
    for (std::uint32_t run = 0; run < 60; ++run) {
        // The seed comes from the run's number, so a failing run can be repeated on its own from
        // the context in the message.
        SeedRandom(1000 + run);
        dict.TermList.FreeAllTerms();
        TWalkedList walked;
        // Small pools of names, 3 to 42 terms and 1 to 30 meanings, make repeated Terms and equal
        // Meanings common over 300 steps.
        const int terms = 3 + RandomInt(40);
        const int meanings = 1 + RandomInt(30);
        std::int32_t nextNo = 1;
        for (int step = 0; step < 300; ++step) {
            // 0 to 2 insert, 3 deletes, 4 updates, 5 clears the flags, 6 inserts a batch, 7 to 9
            // run a test and the rest compare lookups. On an empty list 7 to 9 fall through to the
            // lookups.
            const int op = RandomInt(12);
            const TTermEntry e = Entry(Word("t", terms), Word("m", meanings), Word("w", 3));
            const std::string context
                = "run " + std::to_string(run) + " step " + std::to_string(step);
            if (op <= 2) {
                dict.TermList.InsertTerm(e, nextNo);
                walked.Insert(e, nextNo);
                ++nextNo;
            } else if (op == 3) {
                // The number and the model's index are fetched before the delete, since afterwards
                // the node is gone from both sides.
                const std::int32_t no = dict.TermList.GetEntryNo(e.Term);
                const int at = walked.Find(e.Term);
                ASSERT_EQ(no, at < 0 ? 0 : walked.nodes[static_cast<std::size_t>(at)].entryNo)
                    << context;
                dict.TermList.DeleteTerm(e);
                walked.Delete(e.Term);
                // Closing the gap only about half the time leaves numbers that do not run from 1
                // to n, which the lookups by number and the 1 to n check must cope with.
                if (at >= 0 && RandomInt(2) == 0) {
                    dict.TermList.CloseEntryNoGap(no);
                    walked.CloseGap(no);
                }
            } else if (op == 4) {
                dict.TermList.UpdateTerm(e);
                walked.Update(e);
            } else if (op == 5) {
                dict.TermList.ClearAskedFlags();
                walked.ClearAsked();
            } else if (op == 6) {
                std::vector<TTermEntry> batch;
                for (int i = RandomInt(5); i > 0; --i)
                    batch.push_back(Entry(Word("t", terms), Word("m", meanings)));
                std::size_t next = 0;
                dict.TermList.InsertTermsFrom([&](TTermEntry &out, std::int32_t &no) {
                    if (next == batch.size())
                        return false;
                    out = batch[next++];
                    // The whole batch bears one number, which creates repeats; nextNo moves on
                    // once after the batch, even if it was empty.
                    no = nextNo;
                    return true;
                });
                for (const TTermEntry &b : batch)
                    walked.Insert(b, nextNo);
                ++nextNo;
            } else if (op <= 9 && dict.TermList.CountTerms() > 0) {
                // A whole test or part of one, in one of the three orders.
                const int order = RandomInt(4);
                // Goes one step past the count, so clamping and a pick after the last free node
                // are tried too. Flags set in earlier steps remain, so picks may run out sooner.
                for (std::int32_t asked = 1; asked <= dict.TermList.CountTerms() + 1; ++asked) {
                    TTermEntry got = Entry("none", "none");
                    const TTermEntry *want = nullptr;
                    if (order == 0) {
                        // Both draw the same start from the same generator state.
                        const std::uint32_t seed = 77 * run + static_cast<std::uint32_t>(asked);
                        SeedRandom(seed);
                        // The first draw is the start the pick should use and the second is what
                        // must follow it. After the seed is set again, the list picks by itself;
                        // if the next draw equals following, the pick made exactly one draw, also
                        // when it found nothing.
                        const std::int32_t start = RandomInt(dict.TermList.CountTerms());
                        const std::int32_t following = RandomInt(1 << 30);
                        SeedRandom(seed);
                        dict.TermList.PickRandomTerm(got);
                        want = walked.Pick(start);
                        ASSERT_EQ(RandomInt(1 << 30), following)
                            << context << ": a pick takes exactly one draw";
                    } else if (order == 1) {
                        dict.TermList.GetTermAt(asked, got);
                        // Lowers a position past the end to the last node. asked starts at 1 and
                        // this branch needs a non-empty list, so taking 1 off cannot wrap.
                        want = &walked.nodes[std::min<std::size_t>(asked, walked.nodes.size()) - 1]
                                    .entry;
                    } else if (order == 2) {
                        dict.TermList.GetTermByEntryNo(asked, got);
                        want = walked.ByEntryNo(asked);
                    } else {
                        // Positions in any order, as entrance numbers that do not run 1 to n
                        // give them; out of range ones are clamped.
                        const std::int32_t count = dict.TermList.CountTerms();
                        // With 5 nodes this gives -1 to 7, so positions on both sides of the valid
                        // range 1 to 5 are asked for.
                        const std::int32_t position = RandomInt(count + 4) - 1;
                        dict.TermList.GetTermAt(position, got);
                        want = &walked
                                    .nodes[static_cast<std::size_t>(
                                        std::clamp(position, 1, count) - 1)]
                                    .entry;
                    }
                    // None of the generated names is "none", so a marker still in place means the
                    // list found nothing, which must be so exactly when the model has no answer.
                    ASSERT_EQ(got.Term.Str(), want ? want->Term.Str() : "none") << context;
                    ASSERT_EQ(got.Meaning.Str(), want ? want->Meaning.Str() : "none") << context;
                }
            } else {
                ASSERT_EQ(dict.TermList.TermExists(e), walked.Find(e.Term) >= 0) << context;
                ASSERT_EQ(dict.TermList.EntryNumbersAreOneToN(), walked.NumbersOneToN()) << context;
                ASSERT_EQ(dict.TermList.MeaningExists(e), walked.MeaningThere(e)) << context;
                ASSERT_EQ(dict.TermList.MeaningUsedElsewhere(e), walked.MeaningElsewhere(e))
                    << context;
                // FindTerm must give the Meaning of the first node with this Term, or leave the
                // marker when there is none.
                TTermEntry found = Entry("none", "none");
                dict.TermList.FindTerm(e.Term, found);
                const int at = walked.Find(e.Term);
                ASSERT_EQ(found.Meaning.Str(),
                    at < 0 ? "none"
                           : walked.nodes[static_cast<std::size_t>(at)].entry.Meaning.Str())
                    << context;
            }
            // The count is compared after each step, so a lost or doubled node shows at the
            // operation that caused it; the full listings are compared once at the end of the run.
            ASSERT_EQ(dict.TermList.CountTerms(), static_cast<std::int32_t>(walked.nodes.size()))
                << context;
        }
        EXPECT_EQ(Listing(dict), walked.Listing()) << "run " << run;
    }
}
