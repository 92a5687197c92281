// Opening the dictionary editor (FormActivate) on large dictionaries: ten times the entries must
// cost at most about fifteen times the time. Prints the figures.
#include "dialogs/EditFields.h"
#include "core/Paths.h"
#include "core/TermList.h"
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

// Terms of mixed case in random order against meanings in ascending order, so the list box
// really has to sort.
void MakeDictionary(int count)
{
    FreeAllTerms();
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> letter(0, 25), length(3, 12), upper(0, 3);
    for (int i = 0; i < count; ++i) {
        std::string term;
        const int n = length(random);
        for (int k = 0; k < n; ++k)
            term += char((upper(random) == 0 ? 'A' : 'a') + letter(random));
        term += std::to_string(i);
        char meaning[32];
        std::snprintf(meaning, sizeof meaning, "meaning %08d", i);
        TTermEntry entry;
        entry.Term = TShortString(term);
        entry.Meaning = TShortString(meaning);
        InsertTerm(entry, i + 1);
    }
}

double SecondsToOpen(TEditFieldsForm &form, int count, int rounds)
{
    MakeDictionary(count);
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        form.FormActivate();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(end - start).count());
        const int items = form.ListCount();
        if (items != count) {
            std::fprintf(stderr, "list holds %d items, expected %d\n", items, count);
            std::exit(1);
        }
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::filesystem::path base
        = std::filesystem::temp_directory_path() / "vocabrix-bench-editor";
    std::filesystem::create_directories(base / "Bench");
    AppDir = base.string();
    DictName = "Bench";

    TEditFieldsForm form;
    SecondsToOpen(form, 1000, 1); // warm-up
    const double small = SecondsToOpen(form, 10000, 3);
    const double large = SecondsToOpen(form, 100000, 3);
    std::printf("editor opening (FormActivate), best of 3:\n");
    std::printf("  10,000 entries:  %8.1f ms\n", small * 1000);
    std::printf("  100,000 entries: %8.1f ms\n", large * 1000);
    std::printf("  ratio: %.1f (limit 15)\n", large / small);

    // What the user waits for: showing the editor, which activates it and lays out the list.
    const auto start = std::chrono::steady_clock::now();
    form.show();
    QApplication::processEvents();
    const auto end = std::chrono::steady_clock::now();
    form.hide();
    std::printf("  showing with 100,000 entries, laid out: %.1f ms\n",
        std::chrono::duration<double>(end - start).count() * 1000);

    FreeAllTerms();
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
    return 0;
}
