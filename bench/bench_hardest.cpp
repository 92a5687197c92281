// The start of a test in Hardest first order (the order worked out, the first question picked)
// against the same start in list order, at 10,000 and 100,000 entries with a history of every
// entry; and, apart, reading that history from its file. Median of seven runs each.
// Usage: bench_hardest [entries...]   (default 10000 100000)
#include "bench/BenchSupport.h"
#include "core/Session.h"
#include "core/DictFiles.h"
#include "core/Dictation.h"
#include "core/History.h"
#include "core/Paths.h"
#include "core/Random.h"
#include "core/TermList.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const int Rounds = 7;

// Entries in Meaning order with entrance numbers in random order, and a history that knows
// every entry with a few shares repeated, so that the order has many ties to break.
TDictHistory MakeDictionary(TDictionary &dict, int count)
{
    dict.TermList.FreeAllTerms();
    SeedRandom(4711);
    TDictHistory history;
    InsertNumberedEntries(dict.TermList, count, [&](TTermEntry &e, int i, std::int32_t &) {
        e.Term = "term " + std::to_string(RandomInt(1 << 30)) + "-" + std::to_string(i);
        TEntryHistory &h = history.Entries[e.Term.Str()];
        h.Asked = RandomInt(6);
        h.RightFirst = h.Asked ? RandomInt(h.Asked + 1) : 0;
        h.LastAsked = 1700000000 + i;
    });
    for (int t = 0; t < 100; ++t)
        history.RecordTest({ 1700000000 + t, 7, 10 });
    return history;
}

// A test started as the program starts it: the order worked out and the first question asked,
// by the one dictation the main window keeps from test to test.
double StartMs(TDictionary &dict, TDictationOrder order, const TDictHistory &history)
{
    std::size_t seen = 0;
    TDictationState state;
    TDictation dictation(dict, state);
    const double ms = MedianMs(
        Rounds, [&] { dict.TermList.ClearAskedFlags(); },
        [&] {
            TDictationRules rules;
            rules.Order = order;
            dictation.Start(rules, dict.TermList.CountTerms(), history);
            dictation.AskNext();
            seen += state.CurrentTerm.Term.View().size();
        });
    if (seen == 0)
        std::abort();
    return ms;
}

struct TFigures {
    double hardest;
    double listOrder;
    double reading;
};

} // namespace

int main(int argc, char **argv)
{
    TSession session;
    TDictionary &dict = session.Dictionary;
    const std::vector<int> sizes = EntryCounts(argc, argv);
    const std::string base = MakeBenchFolder();
    if (base.empty())
        return 1;
    session.AppDir = base;
    dict.DictName = "Bench";
    EnsureDictFolder(dict.DictName, dict.AppDir);
    std::printf("%9s %16s %16s %10s %18s\n", "entries", "hardest first", "list order (floor)",
        "ratio", "history read (apart)");
    std::vector<TFigures> all;
    for (int count : sizes) {
        SaveHistory(dict.Folder(), MakeDictionary(dict, count), dict.Properties.Encoding);
        // The history as the program has it: read from its file.
        const TDictHistory history = LoadHistory(dict.Folder(), dict.Properties.Encoding);
        TFigures f {};
        // The first start builds the list's indexes, as the program's first question does.
        StartMs(dict, TDictationOrder::ListOrder, history);
        f.hardest = StartMs(dict, TDictationOrder::HardestFirst, history);
        f.listOrder = StartMs(dict, TDictationOrder::ListOrder, history);
        std::size_t known = 0;
        f.reading = MedianMs(
            Rounds, [] {},
            [&] { known += LoadHistory(dict.Folder(), dict.Properties.Encoding).Entries.size(); });
        if (known == 0)
            std::abort();
        all.push_back(f);
        std::printf("%9d %13.2f ms %15.4f ms %9.0fx %17.2f ms\n", count, f.hardest, f.listOrder,
            f.hardest / f.listOrder, f.reading);
    }
    for (std::size_t i = 1; i < all.size(); ++i)
        std::printf("growth %d -> %d entries (x%.0f): hardest first %.1fx, list order %.1fx, "
                    "history read %.1fx\n",
            sizes[i - 1], sizes[i], double(sizes[i]) / sizes[i - 1],
            all[i].hardest / all[i - 1].hardest, all[i].listOrder / all[i - 1].listOrder,
            all[i].reading / all[i - 1].reading);
    dict.TermList.FreeAllTerms();
    std::filesystem::remove_all(base);
    return 0;
}
