// Whole tests on large dictionaries in the three orders, as the program runs them (the choice of
// each question, the judging of its answer) and their picks alone, the median of five runs each;
// and the media lookups of a question whose entry has a picture and a recording, in a folder that
// holds the files of half the entries. Prints the figures and the growth from size to size.
// Usage: bench_dictation [--judged-once] [entries...]   (default 10000 100000)
// --judged-once runs only the whole tests, once each (for bench/count-instructions.sh).
#include "bench/BenchSupport.h"
#include "core/Session.h"
#include "core/DictFiles.h"
#include "core/Paths.h"
#include "core/Random.h"
#include "core/TermList.h"
#if __has_include("core/Dictation.h")
#include "core/Dictation.h"
#define VOCABRIX_BENCH_DICTATION 1
#endif
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each whole test runs this many times and counts its median run.
int Rounds = 5;

// A dictionary as loading a saved one leaves it: records in Meaning order, entrance numbers
// in random order. Every second entry names a recording and a picture, which exist.
void MakeDictionary(TDictionary &dict, int count)
{
    dict.TermList.FreeAllTerms();
    std::filesystem::remove_all(dict.Folder());
    EnsureDictFolder(dict.DictName, dict.AppDir);
    std::vector<std::int32_t> numbers(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        numbers[static_cast<std::size_t>(i)] = i + 1;
    SeedRandom(4711);
    for (int i = count - 1; i > 0; --i)
        std::swap(numbers[static_cast<std::size_t>(i)],
            numbers[static_cast<std::size_t>(RandomInt(i + 1))]);
    InsertNumberedEntries(dict.TermList, count, [&](TTermEntry &e, int i, std::int32_t &entryNo) {
        entryNo = numbers[static_cast<std::size_t>(i)];
        e.Term = "term " + std::to_string(entryNo);
        if (entryNo % 2 == 0) {
            const std::string number = std::to_string(entryNo / 2);
            e.WavFile = number + ".wav";
            e.BmpFile = number + ".bmp";
            for (const std::string &name : { e.WavFile.Str(), e.BmpFile.Str() })
                ::close(::open(JoinPath(dict.Folder(), name).c_str(), O_WRONLY | O_CREAT, 0644));
        }
    });
}

// One question of a test in the given order (1 random, 2 list order, 3 entrance number).
void Pick(TDictionary &dict, int order, std::int32_t asked, TTermEntry &e)
{
    if (order == 1)
        dict.TermList.PickRandomTerm(e);
    else if (order == 2)
        dict.TermList.GetTermAt(asked, e);
    else
        dict.TermList.GetTermByEntryNo(asked, e);
}

// A whole test: every entry asked once. With `media`, each question also finds its picture
// and recording as the test does. Stops after `budgetMs` and gives the whole test's time as
// the part done extrapolated (marked with `cut`).
double WholeTestMs(TDictionary &dict, int order, bool media, double budgetMs, bool &cut)
{
    SeedRandom(1);
    dict.TermList.ClearAskedFlags();
    const std::int32_t count = dict.TermList.CountTerms();
    TTermEntry e;
    std::size_t found = 0;
    const auto start = TClock::now();
    std::int32_t asked = 0;
    cut = false;
    while (asked < count) {
        ++asked;
        Pick(dict, order, asked, e);
        if (media) {
            if (!e.BmpFile.Empty())
                found += MediaFilePath(dict, e.BmpFile).size();
            if (!e.WavFile.Empty())
                found += MediaFilePath(dict, e.WavFile).size();
        }
        if ((asked & 63) == 0 && MsSince(start) > budgetMs) {
            cut = true;
            break;
        }
    }
    const double ms = MsSince(start);
    dict.TermList.ClearAskedFlags();
    if (media && found == 0)
        std::abort();
    return ms * count / asked;
}

#ifdef VOCABRIX_BENCH_DICTATION
// A whole test as the program runs it, every answer right: the flags cleared at its start, the
// choice of each question, the judging of its answer and the progress text.
double WholeDictationMs(TDictionary &dict, int order)
{
    std::size_t shown = 0;
    const double ms = MedianMs(
        Rounds, [] { SeedRandom(1); },
        [&] {
            dict.TermList.ClearAskedFlags();
            TDictationState state;
            TDictation dictation(dict, state);
            TDictationRules rules;
            rules.Order = OrderOfNumber(order);
            dictation.Start(rules, dict.TermList.CountTerms());
            do {
                dictation.AskNext();
                shown += dictation.Progress().size();
                dictation.Judge(state.CurrentTerm.Term);
            } while (!dictation.IsComplete());
        });
    dict.TermList.ClearAskedFlags();
    if (shown == 0)
        std::abort();
    return ms;
}
#endif

// The lookups of one question with a picture and a recording, on average.
double OneQuestionWithMediaMs(TDictionary &dict, int count)
{
    const int questions = 20;
    TTermEntry e;
    std::size_t found = 0;
    const auto start = TClock::now();
    for (int q = 0; q < questions; ++q) {
        dict.TermList.GetTermByEntryNo(2 + 2 * ((q * 7919) % (count / 2)), e);
        found += MediaFilePath(dict, e.BmpFile).size() + MediaFilePath(dict, e.WavFile).size();
    }
    if (found == 0)
        std::abort();
    return MsSince(start) / questions;
}

struct TFigures {
    double dictation[4]; // whole tests as the program runs them, 0 when not measured
    double order[4]; // by DictationOrder
    bool cut[4];
    double withMedia;
    bool mediaCut;
    double question;
};

const char *const OrderNames[] = { "", "random order", "list order", "entrance numbers" };
}

int main(int argc, char **argv)
{
    TSession session;
    TDictionary &dict = session.Dictionary;
    const std::vector<int> sizes = EntryCounts(argc, argv);
    bool judgedOnce = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--judged-once")
            judgedOnce = true;
    if (judgedOnce)
        Rounds = 1;
    const std::string base = MakeBenchFolder();
    if (base.empty())
        return 1;
    session.AppDir = base;
    dict.DictName = "Bench";
    const double budgetMs = 20000;
    std::vector<TFigures> all;
    for (int count : sizes) {
        MakeDictionary(dict, count);
        TFigures f {};
#ifdef VOCABRIX_BENCH_DICTATION
        if (judgedOnce) {
            for (int order = 1; order <= 3; ++order)
                std::printf("%7d entries, whole test with its answers judged, %s: %.2f ms\n", count,
                    OrderNames[order], WholeDictationMs(dict, order));
            continue;
        }
#endif
        for (int order = 1; order <= 3; ++order)
            f.order[order] = MedianOf(
                Rounds, [&] { return WholeTestMs(dict, order, false, budgetMs, f.cut[order]); });
#ifdef VOCABRIX_BENCH_DICTATION
        for (int order = 1; order <= 3; ++order)
            f.dictation[order] = WholeDictationMs(dict, order);
#endif
        f.question = OneQuestionWithMediaMs(dict, count);
        f.withMedia = WholeTestMs(dict, 1, true, budgetMs, f.mediaCut);
        all.push_back(f);
        std::printf("%7d entries, half with a picture and a recording:\n", count);
        if (f.dictation[1] > 0)
            for (int order = 1; order <= 3; ++order)
                std::printf("  whole test as the program runs it, %-17s %8.2f ms\n",
                    OrderNames[order], f.dictation[order]);
        for (int order = 1; order <= 3; ++order)
            std::printf("  its picks alone, %-17s %25.2f ms%s\n", OrderNames[order], f.order[order],
                f.cut[order] ? " (extrapolated)" : "");
        std::printf("  one question's picture and recording lookups %8.3f ms\n", f.question);
        std::printf("  whole test with media, random order %10.2f ms%s\n", f.withMedia,
            f.mediaCut ? " (extrapolated)" : "");
    }
    for (std::size_t i = 1; i < all.size(); ++i) {
        const TFigures &a = all[i - 1], &b = all[i];
        std::printf("growth %d -> %d entries (x%.0f):\n", sizes[i - 1], sizes[i],
            double(sizes[i]) / sizes[i - 1]);
        if (a.dictation[1] > 0)
            std::printf("  whole test: random %.1fx, list order %.1fx, entrance numbers %.1fx\n",
                b.dictation[1] / a.dictation[1], b.dictation[2] / a.dictation[2],
                b.dictation[3] / a.dictation[3]);
        // Each pick copies a whole 1 KB entry; a small list stays in the processor's caches, a
        // large one is read from memory, so this growth is mostly memory speed.
        std::printf("  picks alone: random %.1fx, list order %.1fx, entrance numbers %.1fx\n",
            b.order[1] / a.order[1], b.order[2] / a.order[2], b.order[3] / a.order[3]);
        std::printf("  question with media %.1fx, test with media %.1fx\n", b.question / a.question,
            b.withMedia / a.withMedia);
    }
    dict.TermList.FreeAllTerms();
    std::filesystem::remove_all(base);
    return 0;
}
