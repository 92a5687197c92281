// File|Export... of 10,000 and 100,000 entries as CSV and as kvtml, against two floors: writing
// the same bytes plainly to a new file and syncing it, and that write put in place as the export
// puts its list (a temporary file, synced, renamed over the old list, the folder synced). Works
// on the disk, in /var/tmp (or $VOCABRIX_BENCH_DIR), since the sync is part of all. Best of five
// runs each.
// The dictionary is read from its record file, as the program has one it opened;
// VOCABRIX_BENCH_INSERTED=1 keeps it as inserted instead.
// Usage: bench_export [entries...]   (default 10000 100000)
#include "bench/BenchSupport.h"
#include "core/Session.h"
#include "core/DictFiles.h"
#include "core/ExportText.h"
#include "core/Paths.h"
#include "core/ReplaceFile.h"
#include "core/TermList.h"
#include "core/TextCodec.h"
#include "exchange/Kvtml.h"
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int Runs = 5;

// Terms and meanings of a few words, some with accented letters and some needing quotes.
void MakeDictionary(TDictionary &dict, int count)
{
    dict.TermList.FreeAllTerms();
    char meaning[64];
    InsertNumberedEntries(dict.TermList, count, [&meaning](TTermEntry &e, int i, std::int32_t &) {
        std::snprintf(meaning, sizeof meaning, "meaning %09d%s", i,
            i % 7 == 0       ? ", \"quoted\""
                : i % 3 == 0 ? " caf\xe9 & ni\xf1o <b>"
                             : " of a word");
        e.Meaning = meaning;
        e.Term = "term " + std::to_string(i * 7919 % 1000003);
    });
    if (std::getenv("VOCABRIX_BENCH_INSERTED"))
        return;
    // As the program has a dictionary it opened: read from its record file.
    SaveDataFile(dict);
    dict.TermList.FreeAllTerms();
    LoadDataFile(dict);
}

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writing `bytes` to a new file and syncing it.
double WriteAndSyncMs(const std::string &path, const std::string &bytes)
{
    return BestMs(
        Runs, [&] { std::filesystem::remove(path); },
        [&] {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || WriteAllBytes(fd, bytes.data(), bytes.size()) != 0 || ::fsync(fd) != 0)
                std::abort();
            ::close(fd);
        });
}

// Writing `bytes` to a temporary file beside `path`, syncing it, renaming it to `path` and
// syncing the folder.
double ReplaceAndSyncMs(const std::string &path, const std::string &bytes)
{
    const std::string temp = path + ".tmp";
    const std::string folder = FolderOfPath(path);
    return BestMs(
        Runs, [] {},
        [&] {
            const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || WriteAllBytes(fd, bytes.data(), bytes.size()) != 0 || ::fsync(fd) != 0)
                std::abort();
            ::close(fd);
            const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (::rename(temp.c_str(), path.c_str()) != 0 || dir < 0 || ::fsync(dir) != 0)
                std::abort();
            ::close(dir);
        });
}

struct TFloors {
    double write, replace;
};

TFloors FloorsFor(const std::string &path, const std::string &plain)
{
    const std::string bytes = ReadAll(path);
    return { WriteAndSyncMs(plain, bytes), ReplaceAndSyncMs(plain, bytes) };
}

struct TFigures {
    double csv, kvtml;
    TFloors csvFloor, kvtmlFloor;
};

void PrintRow(int count, const char *format, double figure, TFloors floor)
{
    std::printf("%9d %-6s %9.2f ms %12.2f ms %6.1fx %12.2f ms %6.1fx\n", count, format, figure,
        floor.write, figure / floor.write, floor.replace, figure / floor.replace);
}

} // namespace

int main(int argc, char **argv)
{
    TSession session;
    TDictionary &dict = session.Dictionary;
    const std::vector<int> sizes = EntryCounts(argc, argv);
    const char *parent = std::getenv("VOCABRIX_BENCH_DIR");
    const std::string base = MakeBenchFolder(parent ? parent : "/var/tmp");
    if (base.empty())
        return 1;
    SetCodePage(1252);
    session.AppDir = base;
    dict.DictName = "Bench";
    EnsureDictFolder(dict.DictName, dict.AppDir);
    const std::string csv = JoinPath(base, "words.csv"), kvtml = JoinPath(base, "words.kvtml"),
                      plain = JoinPath(base, "plain");
    std::printf("%9s %-6s %12s %15s %7s %15s %7s\n", "entries", "format", "export", "write + fsync",
        "ratio", "+ replace", "ratio");
    std::vector<TFigures> all;
    for (int count : sizes) {
        MakeDictionary(dict, count);
        TFigures f {};
        f.csv = BestMs(
            Runs, [] {}, [&] { ExportDelimited(dict, csv, ','); });
        f.csvFloor = FloorsFor(csv, plain);
        f.kvtml = BestMs(
            Runs, [] {}, [&] { ExportKvtml(dict, kvtml, "Bench"); });
        f.kvtmlFloor = FloorsFor(kvtml, plain);
        all.push_back(f);
        PrintRow(count, "CSV", f.csv, f.csvFloor);
        PrintRow(count, "kvtml", f.kvtml, f.kvtmlFloor);
    }
    for (std::size_t i = 1; i < all.size(); ++i)
        std::printf("growth %d -> %d entries (x%.0f): CSV %.1fx, kvtml %.1fx\n", sizes[i - 1],
            sizes[i], double(sizes[i]) / sizes[i - 1], all[i].csv / all[i - 1].csv,
            all[i].kvtml / all[i - 1].kvtml);
    dict.TermList.FreeAllTerms();
    std::filesystem::remove_all(base);
    return 0;
}
