// Importing word lists of 2,000, 20,000 and 100,000 rows (comma- and tab-separated, through the
// same reader and checks as File|Import...), against loading a record file of as many entries,
// and against the floor: parsing the same list with libcsv and writing and syncing a record
// file of as many entries.
#include "bench/BenchSupport.h"
#include "core/Session.h"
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
#include <iterator>
#include <functional>
#include <string>
#include <csv.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// Writes generated word lists, imports them and sets the time against two others: loading the
// resulting record file, and a floor of libcsv parsing plus one synced write. For each delimiter
// and size main calls WriteList, ImportMs, LoadMs and FloorMs in that order, because the load
// reads what the import saved. The dictionary is shared and is emptied before each timed import or
// load, while the list file is read by both the import and the floor.
void WriteList(const std::string &path, int rows, char delimiter)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "term" << delimiter << "meaning\r\n";
    char line[96];
    for (int i = 0; i < rows; ++i) {
        // Meanings in no particular order, as a real list has them.
        unsigned key = static_cast<unsigned>(i) * 2654435761u;
        // The key wraps at 32 bits: row 1 gets 9e3779b1 and row 2 gets 3c6ef362, so row 2 sorts
        // first. The meaning holds a comma and needs quotes in the comma-separated list, but not
        // in the tab-separated one.
        if (delimiter == ',')
            std::snprintf(line, sizeof line, "word %d,\"meaning %08x, of word %d\"\r\n", i, key, i);
        else
            std::snprintf(line, sizeof line, "word %d\tmeaning %08x, of word %d\r\n", i, key, i);
        out << line;
    }
}

// Fields of all rows lie one after another, two to a row, so row r has its term at 2 * r and its
// meaning at 2 * r + 1.
struct TFloorRows {
    std::vector<std::string> fields;
    std::size_t rows = 0;
};

// The floor: the list parsed by libcsv into its fields, and a record file of as many entries
// written and synced.
double FloorMs(const std::string &path, char delimiter, const std::string &recordFile)
{
    return BestMs(
        3, [] {},
        [&] {
            std::ifstream in(path, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            csv_parser parser;
            csv_init(&parser, CSV_APPEND_NULL);
            csv_set_delim(&parser, static_cast<unsigned char>(delimiter));
            TFloorRows rows;
            // libcsv takes plain C function pointers, so the lambdas capture nothing and reach
            // rows through the data pointer.
            csv_parse(
                &parser, text.data(), text.size(),
                [](void *field, std::size_t size, void *data) {
                    static_cast<TFloorRows *>(data)->fields.emplace_back(
                        static_cast<const char *>(field), size);
                },
                [](int, void *data) { ++static_cast<TFloorRows *>(data)->rows; }, &rows);
            // Null callbacks would drop a last row without a line end; WriteList ends every row
            // with one, so all rows are already delivered.
            csv_fini(&parser, nullptr, nullptr, &rows);
            csv_free(&parser);
            std::vector<char> records(rows.rows * 1028, 0);
            // Row 0 is the heading, so record r takes its term from row r + 1: record 0 uses
            // fields[2]. Adding on the left avoids rows.rows - 1, which would wrap around for an
            // empty list.
            for (std::size_t r = 0; r + 1 < rows.rows; ++r) {
                const std::string &term = rows.fields[2 * (r + 1)];
                // A length byte comes first, then the characters, hence the cut at 255. The rest
                // of the record stays zero.
                records[r * 1028] = static_cast<char>(std::min<std::size_t>(term.size(), 255));
                std::copy_n(term.data(), std::min<std::size_t>(term.size(), 255),
                    records.data() + r * 1028 + 1);
            }
            const int fd = ::open(recordFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0
                || ::write(fd, records.data(), records.size())
                    != static_cast<ssize_t>(records.size())
                || ::fsync(fd) != 0)
                std::abort();
            ::close(fd);
        });
}

double ImportMs(TDictionary &dict, const std::string &path)
{
    // Entries left from the run before would meet the Skip rule as duplicates, so each run starts
    // with an empty list.
    return BestMs(
        3, [&] { dict.TermList.FreeAllTerms(); },
        [&] {
            // Sampling and choosing the columns are timed too, as parts of an import. One row is
            // asked for, since only Rows[0] is used.
            TTextSample sample = SampleTextFile(path, 1);
            TTextImportSource source(
                path, sample.Format, SuggestColumns(sample.Format, sample.Rows[0]));
            TImportSummary summary = RunImport(dict, source, TDuplicateRule::Skip);
            // An import that took in nothing would give a meaninglessly short time.
            if (summary.Imported == 0)
                std::abort();
        });
}

double LoadMs(TDictionary &dict)
{
    return BestMs(
        3, [&] { dict.TermList.FreeAllTerms(); }, [&] { LoadDataFile(dict); });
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
    // The folder carries the same name as DictName below.
    std::filesystem::create_directories(base + "/Bench");
    session.AppDir = base;
    dict.DictName = "Bench";
    std::printf("%-4s %8s %11s %9s %12s %15s %8s %18s\n", "list", "rows", "import ms", "load ms",
        "import/load", "libcsv+write ms", "ratio", "growth of import");
    for (const char delimiter : { ',', '\t' }) {
        // Starts anew for each delimiter, so the first size prints "-" for its growth.
        double previous = 0;
        int previousRows = 0;
        for (int rows : { 2000, 20000, 100000 }) {
            const std::string list = base + (delimiter == ',' ? "/list.csv" : "/list.tsv");
            WriteList(list, rows, delimiter);
            double import = ImportMs(dict, list);
            // The record file the import saved holds exactly these entries.
            double load = LoadMs(dict);
            const double floor = FloorMs(list, delimiter, base + "/floor.dat");
            char growth[32] = "-";
            // From 2,000 to 20,000 rows the count grows x10, then x5 to 100,000. Time growing in
            // proportion gives about the same factors.
            if (previous > 0)
                std::snprintf(growth, sizeof growth, "x%.2f for x%d rows", import / previous,
                    rows / previousRows);
            // The lower bound of 0.001 ms keeps the division defined if the load time is measured
            // as zero.
            std::printf("%-4s %8d %11.1f %9.1f %12.1f %15.1f %7.1fx %18s\n",
                delimiter == ',' ? "CSV" : "TSV", rows, import, load, import / std::max(load, 1e-3),
                floor, import / floor, growth);
            previous = import;
            previousRows = rows;
        }
    }
    dict.TermList.FreeAllTerms();
    std::filesystem::remove_all(base);
    return 0;
}
