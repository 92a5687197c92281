// Importing word lists of 2,000, 20,000 and 100,000 rows (CSV, through the same reader and
// checks as File|Import...), against loading a record file of as many entries.
#include "bench/BenchSupport.h"
#include "core/DictFiles.h"
#include "core/ExportText.h"
#include "core/ImportPlan.h"
#include "core/Paths.h"
#include "core/TermList.h"
#include "core/TextCodec.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

void WriteList(const std::string &path, int rows)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "term,meaning\r\n";
    char line[96];
    for (int i = 0; i < rows; ++i) {
        // Meanings in no particular order, as a real list has them.
        unsigned key = static_cast<unsigned>(i) * 2654435761u;
        // The comma inside the meaning is why it is quoted. The multiplier is odd, so no two rows
        // share a key: row 1 gives 9e3779b1 and row 2 gives 3c6ef362.
        std::snprintf(line, sizeof line, "word %d,\"meaning %08x, of word %d\"\r\n", i, key, i);
        out << line;
    }
}

double ImportMs(const std::string &path)
{
    // The list is emptied by a step of its own, since under the Skip rule rows already present
    // would be passed over and there would be little to import.
    return BestMs(
        3, [] { FreeAllTerms(); },
        [&] {
            TTextSample sample = SampleTextFile(path, 1);
            TTextImportSource source(
                path, sample.Format, SuggestColumns(sample.Format, sample.Rows[0]));
            TImportSummary summary = RunImport(source, TDuplicateRule::Skip);
            // A run that imported nothing would still give a time, so it ends the benchmark
            // instead.
            if (summary.Imported == 0)
                std::abort();
        });
}

// Reads the record file of the latest import, so it has to follow ImportMs for the same row count.
double LoadMs()
{
    return BestMs(
        3, [] { FreeAllTerms(); }, [] { LoadDataFile(); });
}
} // namespace

int main()
{
    SetCodePage(1252);
    const std::string base = MakeBenchFolder();
    if (base.empty())
        return 1;
    std::filesystem::create_directories(base + "/Bench");
    AppDir = base;
    DictName = "Bench";
    std::printf("%10s %12s %12s %14s %20s\n", "rows", "import ms", "load ms", "import/load",
        "growth of import");
    double previous = 0;
    int previousRows = 0;
    for (int rows : { 2000, 20000, 100000 }) {
        const std::string list = base + "/list.csv";
        WriteList(list, rows);
        double import = ImportMs(list);
        // The record file the import saved holds exactly these entries.
        double load = LoadMs();
        char growth[32] = "-";
        // The first size has nothing to compare with and keeps the dash. From 2,000 to 20,000 rows
        // the factor is x10, so time in proportion to the rows shows about x10.00.
        if (previous > 0)
            std::snprintf(growth, sizeof growth, "x%.2f for x%d rows", import / previous,
                rows / previousRows);
        std::printf("%10d %12.1f %12.1f %14.1f %20s\n", rows, import, load,
            import / std::max(load, 1e-3), growth);
        previous = import;
        previousRows = rows;
    }
    FreeAllTerms();
    std::filesystem::remove_all(base);
    return 0;
}
