// Importing an Anki deck of 20,000 notes with 2,000 recordings (a legacy package as Vocabrix
// writes it, and a current one, zstd-compressed) against the same rows as a CSV file with the
// same media beside it.
#include "bench/BenchSupport.h"
#include "core/Session.h"
#include "core/DictFiles.h"
#include "core/Paths.h"
#include "core/TermList.h"
#include "core/TextCodec.h"
#include "exchange/WordLists.h"
#include "tests/support/AnkiFixtures.h"
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <cstdlib>
#include <functional>

namespace {

const int Notes = 20000;
// Note indexes divisible by this get a recording, so 20,000 / 10 gives the 2,000 recordings that
// ImportMs expects to find stored.
const int MediaEvery = 10;

// A short 16-bit mono WAV of `samples` samples.
std::string WavBytes(int samples, int seed)
{
    // Appends the lowest `bytes` bytes of `v`, least significant first, as WAV needs whatever the
    // machine's own byte order: 16000 (0x3E80) in 4 bytes becomes 80 3E 00 00.
    auto le = [](std::string &out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += char((v >> (8 * i)) & 0xFF);
    };
    std::string out = "RIFF";
    // The RIFF size leaves out its own 8 leading bytes: 36 of remaining header plus 2 per sample.
    // 4,000 samples give 8036 here and a string of 8,044 bytes.
    le(out, std::uint32_t(36 + samples * 2), 4);
    out += "WAVEfmt ";
    le(out, 16, 4);
    le(out, 1, 2);
    le(out, 1, 2);
    le(out, 16000, 4);
    le(out, 32000, 4);
    le(out, 2, 2);
    le(out, 16, 2);
    out += "data";
    le(out, std::uint32_t(samples * 2), 4);
    // The modulo keeps each value in 0 to 7999, within a signed 16-bit sample; `seed` shifts where
    // the pattern starts.
    for (int i = 0; i < samples; ++i)
        le(out, std::uint32_t((i * 37 + seed * 101) % 8000), 2);
    return out;
}

// A line of /proc/self/status in KB ("VmRSS", "VmHWM").
long StatusKb(const char *key)
{
    // Gives -1 when the file cannot be opened or no line starts with `key`. The + 1 skips the
    // colon after the key; atol then passes over the blanks and stops at the unit.
    std::FILE *f = std::fopen("/proc/self/status", "r");
    char line[256];
    long kb = -1;
    while (f && std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, std::strlen(key)) == 0)
            kb = std::atol(line + std::strlen(key) + 1);
    if (f)
        std::fclose(f);
    return kb;
}

// How far the resident memory rose above where it stood while `run` ran, in KB.
long PeakGrowthKb(const std::function<void()> &run)
{
    const long before = StatusKb("VmRSS");
    // Writing 5 there starts the peak ("VmHWM") again from now.
    if (std::FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        // Closing flushes the buffered digit, so the peak is reset before `run` starts.
        std::fclose(f);
    }
    run();
    return StatusKb("VmHWM") - before;
}

double ImportMs(
    TDictionary &dict, const std::string &base, const std::string &path, long *peakKb = nullptr)
{
    // The inner call passes no `peakKb`, so the recursion ends there. Memory is measured over
    // three rounds of its own, and the timed rounds below follow separately, six imports in all.
    if (peakKb)
        *peakKb = PeakGrowthKb([&] { ImportMs(dict, base, path); });
    return BestMs(
        3,
        [&] {
            // Untimed: every round starts with no entries and an empty folder, so nothing left by
            // the round before can change the work being timed.
            dict.TermList.FreeAllTerms();
            std::filesystem::remove_all(base + "/Dst");
            std::filesystem::create_directories(base + "/Dst");
            dict.DictName = "Dst";
        },
        [&] {
            const TImportSummary summary = ImportList(dict, PreviewList(path).Request);
            // A round that lost rows or recordings would have done less work and looked faster, so
            // its time must not count.
            if (summary.Imported != Notes || summary.MediaStored != Notes / MediaEvery) {
                std::fprintf(stderr, "%s: %s\n", path.c_str(), summary.Text().c_str());
                std::abort();
            }
        });
}

} // namespace

int main()
{
    TSession session;
    TDictionary &dict = session.Dictionary;
    SetCodePage(1252);
    const std::string base = MakeBenchFolder();
    if (base.empty())
        return 1;
    session.AppDir = base;
    dict.DictName = "Src";
    std::filesystem::create_directories(base + "/Src");
    TFixturePackage current;
    current.Generation = 3;
    current.NoteTypes = { { 1, "Basic", { "Front", "Back" }, false } };
    current.Decks = { { 1, "Default" } };
    std::size_t largest = 0;
    for (int i = 0; i < Notes; ++i) {
        const std::string term = "word " + std::to_string(i);
        // 7919 shares no factor with 20,000, so each number from 0 to 19,999 occurs once, out of
        // step with the terms: note 1 gets 7919, note 3 gets 23757 - 20000 = 3757.
        const std::string meaning = "meaning " + std::to_string(i * 7919 % Notes) + " of " + term;
        std::string wav;
        if (i % MediaEvery == 0) {
            wav = std::to_string(i / MediaEvery + 1) + ".wav";
            // Only multiples of 10 come here, so lengths run from 4,000 to 4,990 samples and the
            // largest file is 44 + 9,980 = 10,024 bytes.
            const std::string bytes = WavBytes(4000 + i % 1000, i);
            largest = std::max(largest, bytes.size());
            std::FILE *f = std::fopen(JoinPath(dict.Folder(), wav).c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
            current.Media.emplace_back(wav, bytes);
        }
        TTermEntry entry;
        entry.Term = TShortString(term);
        entry.Meaning = TShortString(meaning);
        entry.WavFile = TShortString(wav);
        dict.TermList.InsertTerm(entry, i + 1);
        // The same row for the fixture package, with the recording named inside the back field:
        // note 0 ends in "[sound:1.wav]".
        current.Notes.push_back(
            { 1, 1, { term, meaning + (wav.empty() ? "" : "[sound:" + wav + "]") } });
    }
    SaveDataFile(dict);
    const std::string csv = base + "/deck.csv", legacy = base + "/deck.apkg",
                      latest = base + "/latest.apkg";
    // These two lists are written from the dictionary's entries, so they must come before the
    // entries are freed below.
    ExportList(dict, csv, TExportFormat::Csv);
    ExportList(dict, legacy, TExportFormat::AnkiPackage);
    WritePackage(latest, current);
    // Drops the source entries and the fixture's copies of the recordings, about 18 MB, before any
    // import is measured.
    current = TFixturePackage();
    dict.TermList.FreeAllTerms();

    long csvKb = 0, legacyKb = 0, latestKb = 0;
    // The CSV goes first because its time is the divisor of the "x CSV" column, where its own row
    // shows 1.00.
    const double csvMs = ImportMs(dict, base, csv, &csvKb);
    const double legacyMs = ImportMs(dict, base, legacy, &legacyKb);
    const double latestMs = ImportMs(dict, base, latest, &latestKb);
    std::printf(
        "%d notes, %d recordings (largest %zu bytes)\n", Notes, Notes / MediaEvery, largest);
    std::printf(
        "%-34s %10s %10s %8s %14s\n", "list", "size KB", "import ms", "x CSV", "peak rise KB");
    auto row = [&](const char *name, const std::string &path, double ms, long kb) {
        std::error_code ec;
        std::printf("%-34s %10ju %10.1f %8.2f %14ld\n", name,
            std::uintmax_t(std::filesystem::file_size(path, ec) / 1024), ms, ms / csvMs, kb);
    };
    row("CSV, media in a folder beside it", csv, csvMs, csvKb);
    row("apkg collection.anki2", legacy, legacyMs, legacyKb);
    row("apkg collection.anki21b (zstd)", latest, latestMs, latestKb);
    std::printf("target: each package within 3x the CSV's time; its memory rise near the "
                "CSV's, not the package's size\n");
    dict.TermList.FreeAllTerms();
    std::filesystem::remove_all(base);
    return 0;
}
