// Loading and saving record files against plain reads and writes of the same bytes.
#include "bench/BenchSupport.h"
#include "core/Session.h"
#include "core/DictFiles.h"
#include "core/Paths.h"
#include "core/TermList.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Times saving and loading of the record file against plain writes and reads of as many bytes, at
// 10,000 and 100,000 entries. One dictionary is shared by all steps: Measure fills it and saves it
// first, and the later loads and the shuffling work on the file that this save left. The process's
// heap settings and the order of the runs are therefore part of what is measured. Afterwards main
// times a 100-entry dictionary, first alone and then among 200,000 other files, and removes the
// temporary folder.
void Fill(TDictionary &dict, int count)
{
    dict.TermList.FreeAllTerms();
    char meaning[32];
    for (int i = 0; i < count; ++i) {
        TTermEntry e;
        // Zero padding makes text order equal to number order: "meaning 0000009" sorts before
        // "meaning 0000010", while unpadded "10" would come before "9". The entries are thus
        // inserted already in Meaning order.
        std::snprintf(meaning, sizeof meaning, "meaning %07d", i);
        e.Meaning = meaning;
        e.Term = "term " + std::to_string(i);
        e.WavFile = std::to_string(i + 1) + ".wav";
        dict.TermList.InsertTerm(e, i + 1);
    }
}

void RawWrite(const std::string &path, const std::vector<char> &bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::size_t done = 0;
    // write may take only part of the bytes, so each turn goes on from done. After a failed open
    // the descriptor is -1 and the first write ends the program.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
}

// The size of the vector decides how much is read, so the caller must size it first. At an early
// end of the file the rest of the buffer keeps its old contents.
void RawRead(const std::string &path, std::vector<char> &bytes)
{
    int fd = ::open(path.c_str(), O_RDONLY);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// Milliseconds. save is set against rawWrite, and load and freshLoad against rawRead.
struct TFigures {
    double save, rawWrite, freshLoad, load, rawRead, loadShuffled, sequentialGet;
};

TFigures Measure(TDictionary &dict, int count, int runs)
{
    TFigures f {};
    const std::string record = JoinPath(dict.Folder(), "DicT.Dat");
    const std::string raw = JoinPath(dict.Folder(), "raw.bin");
    Fill(dict, count);
    f.save = BestMs(
        runs, [] {}, [&] { SaveDataFile(dict); });
    // 1028 bytes for each record, so 10,000 entries make 10,280,000 bytes. The same buffer later
    // receives the raw read and then the shuffled records.
    std::vector<char> bytes(static_cast<std::size_t>(count) * 1028, 'x');
    f.rawWrite = BestMs(
        runs, [] {}, [&] { RawWrite(raw, bytes); });
    // Nodes in pages the process gets afresh, as in a program that has just started.
    f.freshLoad = BestMs(
        runs,
        [&] {
            dict.TermList.FreeAllTerms();
            // Trimming can only give back memory that is already free, so the list has to be
            // emptied first.
            malloc_trim(0);
        },
        [&] { LoadDataFile(dict); });
    f.load = BestMs(
        runs, [&] { dict.TermList.FreeAllTerms(); }, [&] { LoadDataFile(dict); });
    // A load that brought back fewer entries would look fast; the GetTermAt loop below also needs
    // positions 1 to count filled.
    if (dict.TermList.CountTerms() != count)
        std::abort();
    f.rawRead = BestMs(
        runs, [] {}, [&] { RawRead(raw, bytes); });
    TTermEntry e;
    f.sequentialGet = BestMs(
        runs, [] {},
        [&] {
            for (std::int32_t i = 1; i <= count; ++i)
                dict.TermList.GetTermAt(i, e);
        });
    // The same records out of Meaning order (as an update can leave a file).
    std::vector<char> saved(bytes.size());
    // Read before RawWrite replaces the record file, since the shuffled copy is made from these
    // bytes.
    RawRead(record, saved);
    for (int i = 0; i < count; ++i) {
        // 7919 is prime and divides neither size, so every record is taken exactly once. With
        // 10,000 entries, i = 1, 2, 3 take records 7919, 5838 and 3757. The product is formed in
        // long long because an int would overflow at indexes above about 271,000.
        std::size_t from = static_cast<std::size_t>((static_cast<long long>(i) * 7919) % count);
        std::copy_n(
            saved.begin() + from * 1028, 1028, bytes.begin() + static_cast<std::size_t>(i) * 1028);
    }
    RawWrite(record, bytes);
    f.loadShuffled = BestMs(
        runs, [&] { dict.TermList.FreeAllTerms(); }, [&] { LoadDataFile(dict); });
    dict.TermList.FreeAllTerms();
    return f;
}
}

int main()
{
    TSession session;
    TDictionary &dict = session.Dictionary;
    // Keep freed nodes in the process so that repeated loads of both sizes reuse memory alike;
    // the "fresh memory" figure hands them back before each run.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const std::string base = MakeBenchFolder();
    if (base.empty())
        return 1;
    session.AppDir = base;
    dict.DictName = "Bench";
    EnsureDictFolder(dict.DictName, dict.AppDir);
    std::printf("temporary folder: %s\n", base.c_str());
    const int sizes[] = { 10000, 100000 };
    TFigures figures[2];
    for (int i = 0; i < 2; ++i) {
        // The small size gets seven runs and the large one five.
        figures[i] = Measure(dict, sizes[i], i == 0 ? 7 : 5);
        const TFigures &f = figures[i];
        std::printf("%7d entries (%6.1f MB): save %8.2f ms, raw write+fsync %8.2f ms, ratio %.2f\n",
            sizes[i], sizes[i] * 1028 / 1e6, f.save, f.rawWrite, f.save / f.rawWrite);
        std::printf("%7s                  load %8.2f ms, raw read        %8.2f ms, ratio %.2f\n",
            "", f.load, f.rawRead, f.load / f.rawRead);
        std::printf("%7s                  load into fresh memory %8.2f ms, ratio %.2f\n", "",
            f.freshLoad, f.freshLoad / f.rawRead);
        std::printf(
            "%7s                  load of a shuffled file %8.2f ms; GetTermAt 1..n %8.3f ms\n", "",
            f.loadShuffled, f.sequentialGet);
    }
    // The second size is ten times the first, so a cost that grows in proportion shows about 10x,
    // and a clearly larger figure means it grows faster than the entries.
    std::printf("growth 100k/10k: save %.1fx, load %.1fx, fresh-memory load %.1fx, shuffled load "
                "%.1fx, GetTermAt 1..n %.1fx\n",
        figures[1].save / figures[0].save, figures[1].load / figures[0].load,
        figures[1].freshLoad / figures[0].freshLoad,
        figures[1].loadShuffled / figures[0].loadShuffled,
        figures[1].sequentialGet / figures[0].sequentialGet);
    // A small dictionary beside a great many other files: what a load and a save cost more
    // than in a folder of its own.
    const int others = 200000;
    Fill(dict, 100);
    // Measure left the shuffled file of 100,000 entries behind; this save puts the 100 entries in
    // its place before loading is timed.
    SaveDataFile(dict);
    const double loadAlone = BestMs(
        5, [&] { dict.TermList.FreeAllTerms(); }, [&] { LoadDataFile(dict); });
    const double saveAlone = BestMs(
        5, [] {}, [&] { SaveDataFile(dict); });
    // The figures taken alone must come before this loop. The files stay empty and are closed at
    // once, so only their number in the folder changes, and descriptors do not pile up.
    for (int i = 0; i < others; ++i) {
        int fd = ::open(JoinPath(dict.Folder(), "other" + std::to_string(i) + ".txt").c_str(),
            O_WRONLY | O_CREAT, 0644);
        if (fd < 0)
            std::abort();
        ::close(fd);
    }
    const double loadCrowded = BestMs(
        5, [&] { dict.TermList.FreeAllTerms(); }, [&] { LoadDataFile(dict); });
    const double saveCrowded = BestMs(
        5, [] {}, [&] { SaveDataFile(dict); });
    std::printf("100 entries beside %d other files: load %.2f ms (alone %.2f, +%.2f), save %.2f ms "
                "(alone %.2f, +%.2f)\n",
        others, loadCrowded, loadAlone, loadCrowded - loadAlone, saveCrowded, saveAlone,
        saveCrowded - saveAlone);
    dict.TermList.FreeAllTerms();
    std::filesystem::remove_all(base);
    return 0;
}
