#pragma once
// What every bench needs: a steady clock, best-of-N and median timing and a temporary base folder.
#include <algorithm>
#include <chrono>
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

// Best of several runs, in milliseconds; `prepare` runs untimed before each.
inline double BestMs(
    int runs, const std::function<void()> &prepare, const std::function<void()> &body)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = TClock::now();
        body();
        best = std::min(best, MsSince(start));
    }
    return best;
}

// Median of several runs, in milliseconds; `prepare` runs untimed before each. Unlike the best
// run, the median does not favour a size whose data stayed in the processor's caches by luck.
inline double MedianMs(
    int runs, const std::function<void()> &prepare, const std::function<void()> &body)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = TClock::now();
        body();
        times.push_back(MsSince(start));
    }
    std::sort(times.begin(), times.end());
    return times.empty() ? 0 : times[times.size() / 2];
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
