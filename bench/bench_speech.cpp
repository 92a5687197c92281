// Speaking the missing recordings of a dictionary: time per term for 100 and 1,000 terms, for
// each sound quality, and how the time per term grows with the dictionary.
#include "core/DictProperties.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/TermList.h"
#include "media/SpeakMissing.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {
using TClock = std::chrono::steady_clock;

const char *const Words[] = { "casa", "perro", "gato", "árbol", "ventana", "montaña", "río",
    "ciudad", "libro", "mañana", "corazón", "camino", "estrella", "zapato", "pregunta" };

void Fill(int count)
{
    FreeAllTerms();
    for (int i = 0; i < count; ++i) {
        TTermEntry e;
        // Terms of one to three words, all different.
        std::string term = Words[i % 15];
        // The index is written in base 15, lowest digit first: i = 17 gives Words[2] and Words[1],
        // "gato perro", and i = 225 gives "casa casa perro 0". The three words repeat after 3,375
        // terms, and the closing number tells those rounds apart.
        if (i >= 15)
            term += std::string(" ") + Words[(i / 15) % 15];
        if (i >= 225)
            term += std::string(" ") + Words[(i / 225) % 15] + " " + std::to_string(i / 3375);
        e.Term = term;
        e.Meaning = "meaning " + std::to_string(i);
        InsertTerm(e, i + 1);
    }
}

// Milliseconds per term for speaking `count` missing recordings.
double MsPerTerm(const std::string &folder, int count)
{
    // Recordings left by the previous measurement would not be missing any more, so the folder
    // starts empty.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Fill(count);
    // Filling the list is done by now and stays out of the time.
    const auto start = TClock::now();
    const TSpeakOutcome outcome = SpeakMissingRecordings();
    const std::chrono::duration<double, std::milli> took = TClock::now() - start;
    // Dividing by count only holds when every term was spoken.
    if (outcome.spoken != count) {
        std::fprintf(stderr, "spoke %d of %d\n", outcome.spoken, count);
        std::exit(1);
    }
    return took.count() / count;
}

} // namespace

int main(int argc, char **argv)
{
    const int large = argc > 1 ? std::atoi(argv[1]) : 1000;
    const std::filesystem::path base = std::filesystem::temp_directory_path()
        / ("vocabrix-bench-speech-" + std::to_string(::getpid()));
    std::filesystem::create_directories(base);
    AppDir = base.string();
    DictName = "Bench";
    // DictFolder() depends on AppDir and DictName, so both are set first.
    std::filesystem::create_directories(DictFolder());
    TDictProperties properties;
    properties.Language = "es";
    SetOpenDictProperties(properties);

    const std::string largeTitle = "ms/term " + std::to_string(large);
    std::printf("%-8s %12s %12s %8s\n", "quality", "ms/term 100", largeTitle.c_str(), "growth");
    for (int quality : { 1, 2, 3 }) {
        // Set before either measurement, so that both speak at this quality.
        WaveQuality = quality;
        const double small = MsPerTerm(DictFolder(), 100);
        const double big = MsPerTerm(DictFolder(), large);
        // A growth near 1.00 means the cost per term stays the same; 2.00 would mean each term
        // costs twice as much in the large dictionary as among 100.
        std::printf("%-8d %12.2f %12.2f %8.2f\n", quality, small, big, big / small);
    }
    FreeAllTerms();
    std::filesystem::remove_all(base);
    return 0;
}
