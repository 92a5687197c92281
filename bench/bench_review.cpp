// Spaced review and the history at 10,000 and 100,000 entries: opening a dictionary under spaced
// review with ten reviews per entry in its log (1,000,000 at 100,000) against opening it without
// history; the start of a review test; the history write after a 20-question test against a
// plain write and fsync of the same bytes; and Dict|Statistics with 100 tests of history against
// the same dialog without history. Prints the figures, their floors, the ratios and the growth
// per 10x.
#include "bench/BenchSupport.h"
#include "core/Session.h"
#include "core/Clock.h"
#include "core/DictFiles.h"
#include "core/DictProperties.h"
#include "core/Dictation.h"
#include "core/History.h"
#include "core/OpenDictionary.h"
#include "core/Paths.h"
#include "core/ReplaceFile.h"
#include "core/Review.h"
#include "core/TermList.h"
#include "dialogs/Statistics.h"
#include <QApplication>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ReviewsPerEntry = 10;
constexpr std::int64_t Start = 1780000000; // 2026-05-28, noon or so
constexpr std::int64_t Day = 86400;

void WriteFile(const std::string &path, const std::string &bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || WriteAllBytes(fd, bytes.data(), bytes.size()) != 0)
        std::abort();
    ::close(fd);
}

std::string Term(int i) { return "term " + std::to_string(i); }

void MakeDictionary(TDictionary &dict, const std::string &name, int count)
{
    dict.TermList.FreeAllTerms();
    NameDictionary(dict, name);
    std::filesystem::remove_all(dict.Folder());
    EnsureDictFolder(dict.DictName, dict.AppDir);
    InsertNumberedEntries(
        dict.TermList, count, [](TTermEntry &e, int i, std::int32_t &) { e.Term = Term(i); });
    SaveDataFile(dict);
}

// Each entry reviewed ReviewsPerEntry times on days spread like a schedule; one in eight
// answers forgotten; then 100 test scores.
void WriteReviewLog(TDictionary &dict, int count, bool underReview)
{
    std::string log = HistoryLogHeader();
    if (underReview)
        log += ReviewStartLine(Start - Day);
    log.reserve(static_cast<std::size_t>(count) * ReviewsPerEntry * 48);
    for (int r = 0; r < ReviewsPerEntry; ++r)
        for (int i = 0; i < count; ++i) {
            const std::int64_t when = Start + (r * r + i % 7) * Day + i % 3600;
            const TGrade grade = (i + r) % 8 == 0 ? TGrade::Again
                : (i + r) % 3 == 0                ? TGrade::Hard
                                                  : TGrade::Good;
            log += AnswerLine(
                { Term(i), when, grade, grade == TGrade::Good ? 1 : 2, grade == TGrade::Good });
        }
    for (int t = 0; t < 100; ++t)
        log += TestLine({ Start + t * Day, 15, 20 });
    WriteFile(JoinPath(dict.Folder(), HistoryFileName), log);
}

// The open of a dictionary, and with `historyMs` the reading of its history right after, whose
// own time goes there (the median run's).
double OpenMs(
    TDictionary &dict, const std::string &name, double *historyMs = nullptr, int runCount = 5)
{
    // The history read is freed before the next run, not while it is timed.
    std::optional<THistoryLog> log;
    std::vector<std::pair<double, double>> runs;
    for (int run = 0; run < runCount; ++run) {
        log.reset();
        CloseDictionary(dict);
        const auto start = TClock::now();
        NameDictionary(dict, name);
        ReadDictionary(dict);
        const auto opened = TClock::now();
        if (historyMs
            && log.emplace(dict.TermList)
                   .Get(dict.Folder(), OpenDictProperties().Review)
                   .Reviews.empty())
            std::abort();
        runs.emplace_back(MsSince(start), MsSince(opened));
    }
    std::sort(runs.begin(), runs.end());
    if (historyMs)
        *historyMs = runs[runs.size() / 2].second;
    return runs[runs.size() / 2].first;
}

std::int64_t FileSize(const std::string &path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

struct TFigures {
    double plan = 0, mapToList = 0, openWithLog = 0, historyInOpen = 0, firstReview = 0;
    std::int32_t due = 0;
    double open = 0, openBare = 0, reviewStart = 0, write = 0, writeNew = 0, writeFloor = 0,
           stats = 0, statsBare = 0, firstLoad = 0, openAfterTests = 0, historyAfterTests = 0,
           openChanged = 0, historyChanged = 0;
    std::int64_t written = 0;
};

TFigures Measure(TDictionary &dict, int count)
{
    TFigures f;
    MakeDictionary(dict, "Bare", count);
    f.openBare = OpenMs(dict, "Bare");
    MakeDictionary(dict, "Reviewed", count);
    WriteReviewLog(dict, count, true);
    // The program reads the history when it first needs it, not when the dictionary opens.
    f.open = OpenMs(dict, "Reviewed");
    f.openWithLog = OpenMs(dict, "Reviewed", &f.historyInOpen);

    CloseDictionary(dict);
    NameDictionary(dict, "Reviewed");
    ReadDictionary(dict);
    const TReviewSettings settings = OpenDictProperties().Review;
    THistoryLog log(dict.TermList);
    std::optional<THistoryLog> fresh;
    f.firstLoad = MedianMs(
        3, [&] { fresh.reset(); },
        [&] { fresh.emplace(dict.TermList).Get(dict.Folder(), settings); });
    const TDictHistory &history = log.Get(dict.Folder(), settings);
    f.mapToList = MedianMs(
        3, [] {}, [&] { MapHistoryToList(dict.TermList, history); });
    SetClock(Start + 120 * Day);
    const std::int64_t today = Today();
    TDictationState state;
    TDictation dictation(dict.TermList, state);
    std::size_t asked = 0;
    f.reviewStart = MedianMs(
        5, [] {},
        [&] {
            TReviewPlan plan = PlanReview(dict.TermList, history, log.List(dict.Folder(), settings),
                today, TFsrs(), settings);
            asked += plan.Terms.size();
            dictation.StartInOrder(TDictationRules(), plan.Terms);
            dictation.AskNext();
        });
    if (asked == 0)
        std::abort();
    f.firstReview = MedianMs(
        3, [&] { fresh.reset(); },
        [&] {
            fresh.emplace(dict.TermList);
            TReviewPlan plan = PlanReview(dict.TermList, fresh->Get(dict.Folder(), settings),
                fresh->List(dict.Folder(), settings), today, TFsrs(), settings);
            asked += plan.Terms.size();
            dictation.StartInOrder(TDictationRules(), plan.Terms);
            dictation.AskNext();
        });
    f.plan = MedianMs(
        5, [] {},
        [&] {
            asked += PlanReview(
                dict.TermList, history, log.List(dict.Folder(), settings), today, TFsrs(), settings)
                         .Terms.size();
        });
    f.due = PlanReview(
        dict.TermList, history, log.List(dict.Folder(), settings), today, TFsrs(), settings)
                .Due;

    // The write after a 20-question test, and a plain write of the same bytes.
    const std::string path = JoinPath(dict.Folder(), HistoryFileName);
    std::vector<TAnswerRecord> answers;
    answers.reserve(20);
    for (int q = 0; q < 20; ++q)
        answers.push_back({ Term(q * 37 % count), ClockNow(), TGrade::Good, 1, true });
    std::string lines;
    for (const TAnswerRecord &a : answers)
        lines += AnswerLine(a);
    lines += TestLine({ ClockNow(), 20, 20 });
    const std::int64_t before = FileSize(path);
    f.write = MedianMs(
        7, [] {},
        [&] {
            log.AppendTest(dict.Folder(), settings, answers, { ClockNow(), 20, 20 });
        });
    f.written = (FileSize(path) - before) / 7;
    // The same with answers to terms the history does not know yet: the held list looks for
    // their places.
    int unknown = 0;
    f.writeNew = MedianMs(
        7,
        [&] {
            for (TAnswerRecord &a : answers)
                a.Term = "new term " + std::to_string(unknown++);
        },
        [&] {
            log.AppendTest(dict.Folder(), settings, answers, { ClockNow(), 20, 20 });
        });
    const std::string plain = JoinPath(dict.Folder(), "plain.txt");
    f.writeFloor = MedianMs(
        7, [] {},
        [&] {
            const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (WriteAllBytes(fd, lines.data(), lines.size()) != 0 || ::fsync(fd) != 0)
                std::abort();
            ::close(fd);
        });

    // Dict|Statistics as the window opens it, with the history held.
    f.stats = MedianMs(
        7, [] {},
        [&] {
            TStatisticsDialog form(ComputeListStatistics(log.Get(dict.Folder(), settings),
                log.List(dict.Folder(), settings), today, settings));
        });
    // Opening again with those tests' lines after the part of the log the state file covers:
    // the first time after the log changed, when its covered part is hashed again, and later,
    // when the log is as that reading proved it. A reading proves the log only once its change
    // time lies a tick behind.
    const auto settle = [] { ::usleep(100000); };
    log.AppendTest(dict.Folder(), settings, answers, { ClockNow(), 20, 20 });
    settle();
    f.openChanged = OpenMs(dict, "Reviewed", &f.historyChanged, 1);
    f.openAfterTests = OpenMs(dict, "Reviewed", &f.historyAfterTests);
    THistoryLog none(dict.TermList);
    CloseDictionary(dict);
    NameDictionary(dict, "Bare");
    ReadDictionary(dict);
    f.statsBare = MedianMs(
        7, [] {},
        [&] {
            TStatisticsDialog form(ComputeListStatistics(none.Get(dict.Folder(), settings),
                none.List(dict.Folder(), settings), today, settings));
        });
    SetClock(std::nullopt);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    TSession session;
    TDictionary &dict = session.Dictionary;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string base = MakeBenchFolder();
    if (base.empty())
        return 1;
    session.AppDir = base;
    std::printf("temporary folder: %s\n", base.c_str());
    const int sizes[] = { 10000, 100000 };
    TFigures figures[2];
    for (int i = 0; i < 2; ++i)
        figures[i] = Measure(dict, sizes[i]);
    const TFigures &a = figures[0], &b = figures[1];
    // Each figure beside its floor at both sizes, the ratio to the floor and the growth per 10x.
    const auto row = [&](const char *what, double TFigures::*figure, double TFigures::*floor,
                         const char *target) {
        std::printf("  %-34s %9.3f %9.3f %6.2f %9.3f %9.3f %6.2f   %5.1fx %5.1fx  %s\n", what,
            a.*figure, a.*floor, a.*figure / a.*floor, b.*figure, b.*floor, b.*figure / b.*floor,
            b.*figure / a.*figure, b.*floor / a.*floor, target);
    };
    std::printf("%d and %d entries, %d reviews per entry in the log (%d at %d); ms\n", sizes[0],
        sizes[1], ReviewsPerEntry, sizes[1] * ReviewsPerEntry, sizes[1]);
    std::printf("  %-34s %9s %9s %6s %9s %9s %6s   %6s %6s  %s\n", "", "10k", "floor", "ratio",
        "100k", "floor", "ratio", "growth", "floor", "target");
    row("open and read the history", &TFigures::openWithLog, &TFigures::openBare,
        "ratio <= 2 at 100k (floor: open without history)");
    row("  after 15 more tests", &TFigures::openAfterTests, &TFigures::openBare,
        "their lines replayed after the state's part");
    row("  the first after the log changed", &TFigures::openChanged, &TFigures::openBare,
        "one run; the state's part of the log hashed again");
    row("open, history read at first use", &TFigures::open, &TFigures::openBare, "");
    row("start of a review test", &TFigures::reviewStart, &TFigures::plan,
        "<= 50 ms (floor: choosing the due entries)");
    row("  the first after opening", &TFigures::firstReview, &TFigures::reviewStart,
        "history read (floor: a later start)");
    row("write after 20 questions", &TFigures::write, &TFigures::writeFloor,
        "<= 5 ms plus one fsync (floor: write+fsync of its bytes)");
    row("  20 terms new to the history", &TFigures::writeNew, &TFigures::writeFloor, "");
    row("Dict|Statistics", &TFigures::stats, &TFigures::statsBare,
        "<= 5 ms (floor: without history)");
    for (int i = 0; i < 2; ++i) {
        const TFigures &f = figures[i];
        std::printf("at %6d: the history alone %.2f ms from its state file (%.2f ms of the open, "
                    "%.2f ms after the tests, %.2f ms the first time), matched to the list once "
                    "%.2f ms; %d due "
                    "entries; %lld bytes written per test (target <= 64 KiB)\n",
            sizes[i], f.firstLoad, f.historyInOpen, f.historyAfterTests, f.historyChanged,
            f.mapToList, f.due, static_cast<long long>(f.written));
    }
    CloseDictionary(dict);
    std::filesystem::remove_all(base);
    return 0;
}
