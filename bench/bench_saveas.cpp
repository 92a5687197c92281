// Save As of a dictionary with many media files (the copy of its .wav and .bmp files) against
// copying the same files plainly and syncing once, as "cp -r" followed by "sync" does.
// Usage: bench_saveas [files...]   (default 10000 100000)
#include "bench/BenchSupport.h"
#include "core/Session.h"
#include "app/Mainunit.h"
#include "core/DictFiles.h"
#include "core/Paths.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Stops the whole run on a failed open or a short write, so a full disk cannot leave a smaller
// source behind to be timed.
void WriteFile(const std::string &path, const std::vector<char> &bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    ::close(fd);
}

// Names the files in pairs, as i / 2 + 1 with the extension taken from i's parity: 0 gives 1.wav,
// 1 gives 1.bmp, 2 gives 2.wav; an odd count ends on a .wav alone. The folder is emptied first
// because files left from a larger size would break the count in SaveAsCopyMs.
void MakeSource(const std::string &folder, int files)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    const std::vector<char> bytes(4096, 'x');
    for (int i = 0; i < files; ++i)
        WriteFile(JoinPath(folder, std::to_string(i / 2 + 1) + (i % 2 ? ".bmp" : ".wav")), bytes);
}

// Reads and writes every file, then one sync of the file system.
double PlainCopyMs(const std::string &from, const std::string &to)
{
    std::filesystem::remove_all(to);
    ::sync();
    // The sync just before the clock starts writes out what MakeSource has left in the page cache;
    // without it the closing sync would be charged for the source files too.
    const auto start = TClock::now();
    std::filesystem::create_directory(to);
    std::vector<char> buffer(1 << 16);
    for (const auto &entry : std::filesystem::directory_iterator(from)) {
        int in = ::open(entry.path().c_str(), O_RDONLY);
        const std::string target = JoinPath(to, entry.path().filename().string());
        int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A 4096-byte file fits the 64 KiB buffer, so one read takes it whole and the next returns
        // 0, which ends the loop.
        for (ssize_t n; (n = ::read(in, buffer.data(), buffer.size())) > 0;)
            if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n)
                std::abort();
        ::close(in);
        ::close(out);
    }
    ::sync();
    return MsSince(start);
}

// Takes `from` and `to` as folder names under AppDir, where PlainCopyMs takes full paths. The
// empty target and the sync come before the clock, so only CopyDictionaryMedia is timed.
double SaveAsCopyMs(
    TDictionary &dict, const std::string &from, const std::string &to, std::size_t files)
{
    std::filesystem::remove_all(JoinPath(dict.AppDir, to));
    std::filesystem::create_directory(JoinPath(dict.AppDir, to));
    ::sync();
    const auto start = TClock::now();
    CopyDictionaryMedia(dict.AppDir, from, to);
    // Taken before the files are counted, so that walking the target is not part of the figure.
    const double ms = MsSince(start);
    std::size_t copied = 0;
    for (const auto &entry : std::filesystem::directory_iterator(JoinPath(dict.AppDir, to)))
        copied += entry.is_regular_file() ? 1 : 0;
    // A copy that left files out would look fast, so a wrong count ends the program instead of
    // giving a time.
    if (copied != files) {
        std::fprintf(stderr, "copied %zu files of %zu\n", copied, files);
        std::exit(1);
    }
    return ms;
}
}

int main(int argc, char **argv)
{
    TSession session;
    TDictionary &dict = session.Dictionary;
    const std::vector<int> sizes = EntryCounts(argc, argv);
    // On the disk, not in memory: the syncs are what this measures.
    const char *where = std::getenv("VOCABRIX_BENCH_DIR");
    const std::string base = MakeBenchFolder(where ? where : "/var/tmp");
    if (base.empty())
        return 1;
    session.AppDir = base;
    std::printf("folder: %s\n", base.c_str());
    std::vector<double> saveAs, plain;
    for (int files : sizes) {
        MakeSource(JoinPath(dict.AppDir, "Source"), files);
        plain.push_back(
            PlainCopyMs(JoinPath(dict.AppDir, "Source"), JoinPath(dict.AppDir, "Plain")));
        saveAs.push_back(SaveAsCopyMs(dict, "Source", "Copy", static_cast<std::size_t>(files)));
        std::printf("%7d media files of 4 KB: Save As copies them in %9.1f ms, a plain copy and "
                    "one sync take %8.1f ms (x%.1f)\n",
            files, saveAs.back(), plain.back(), saveAs.back() / plain.back());
    }
    // Compares each size with the one before, so a single size prints nothing. From 10000 to
    // 100000 files the factor is x10, and a copy whose time grows in step with the files shows
    // about 10x as well.
    for (std::size_t i = 1; i < sizes.size(); ++i)
        std::printf("growth %d -> %d files (x%.0f): Save As %.1fx, plain copy %.1fx\n",
            sizes[i - 1], sizes[i], double(sizes[i]) / sizes[i - 1], saveAs[i] / saveAs[i - 1],
            plain[i] / plain[i - 1]);
    std::filesystem::remove_all(base);
    return 0;
}
