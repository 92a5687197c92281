#pragma once
// What every bench needs: a steady clock, best-of-N and median timing, a temporary base folder
// and a list of numbered entries.
#include "core/TermList.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using TClock = std::chrono::steady_clock;

inline double MsSince(TClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// Best of several runs of `run`, which gives its own time in milliseconds.
inline double BestOf(int rounds, const std::function<double()> &run)
{
    double best = 1e300;
    for (int r = 0; r < rounds; ++r)
        best = std::min(best, run());
    return best;
}

// Median of several runs of `run`, which gives its own time in milliseconds. Unlike the best
// run, the median does not favour a size whose data stayed in the processor's caches by luck.
inline double MedianOf(int rounds, const std::function<double()> &run)
{
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r)
        times.push_back(run());
    std::sort(times.begin(), times.end());
    return times.empty() ? 0 : times[times.size() / 2];
}

// `body` timed, after `prepare` untimed.
inline std::function<double()> Timed(
    const std::function<void()> &prepare, const std::function<void()> &body)
{
    return [prepare, body] {
        prepare();
        const auto start = TClock::now();
        body();
        return MsSince(start);
    };
}

// Best and median of several runs, in milliseconds; `prepare` runs untimed before each.
inline double BestMs(
    int runs, const std::function<void()> &prepare, const std::function<void()> &body)
{
    return BestOf(runs, Timed(prepare, body));
}

inline double MedianMs(
    int runs, const std::function<void()> &prepare, const std::function<void()> &body)
{
    return MedianOf(runs, Timed(prepare, body));
}

// The entry counts given on the command line (options, "--…", are left to the bench), or
// 10,000 and 100,000.
inline std::vector<int> EntryCounts(int argc, char **argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--", 0) != 0)
            sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = { 10000, 100000 };
    return sizes;
}

// A new folder "vocabrix-bench-XXXXXX" below `parent` (the temporary folder by default);
// empty when it cannot be made.
inline std::string MakeBenchFolder(const std::string &parent = {})
{
    std::string path
        = ((parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent))
            / "vocabrix-bench-XXXXXX")
              .string();
    return ::mkdtemp(path.data()) ? path : std::string();
}

// Appends `count` entries to `list`, entry i made as the meaning "meaning 000000042" with the
// entrance number i + 1, then given the rest (a term first of all) by `fill`.
inline void InsertNumberedEntries(TTermList &list, int count,
    const std::function<void(TTermEntry &e, int i, std::int32_t &entryNo)> &fill)
{
    char meaning[40];
    int i = 0;
    list.InsertTermsFrom([&](TTermEntry &e, std::int32_t &entryNo) {
        if (i == count)
            return false;
        e = TTermEntry();
        std::snprintf(meaning, sizeof meaning, "meaning %09d", i);
        e.Meaning = meaning;
        entryNo = i + 1;
        fill(e, i, entryNo);
        ++i;
        return true;
    });
}
