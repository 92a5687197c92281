// The dictionary editor on large dictionaries: opening it (FormActivate) against a plain Qt
// list view filled with the same terms unsorted, the first opening on a dictionary it never
// showed, DELETE of one entry, and DELETE ALL with the media files of half the entries. Prints the
// figures and the growth between the sizes. Usage: bench_editor [entries...] [--no-delete-all]
// (default 10000 100000)
#include "bench/BenchSupport.h"
#include "core/Session.h"
#include "core/DictFiles.h"
#include "core/Messages.h"
#include "core/OptionsText.h"
#include "core/Paths.h"
#include "core/TermList.h"
#include "dialogs/EditFields.h"
#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Every question is answered Yes.
class TYesMessages : public IMessages {
public:
    void ShowMessage(const std::string &) override { }
    bool Confirm(const std::string &) override { return true; }
    void ShowError(const std::string &text) override
    {
        std::fprintf(stderr, "error: %s\n", text.c_str());
    }
    std::optional<std::string> OpenFile(
        const std::string &, const std::string &, const std::string &) override
    {
        return std::nullopt;
    }
};

// Terms of mixed case in random order against meanings in ascending order, so the list box
// really has to sort. With `media`, every second entry names a recording and a picture that
// exist in the folder. Another `seed` makes other terms.
void MakeDictionary(TDictionary &dict, int count, bool media, unsigned seed = 12345)
{
    dict.TermList.FreeAllTerms();
    std::filesystem::remove_all(dict.Folder());
    EnsureDictFolder(dict.DictName, dict.AppDir);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> letter(0, 25), length(3, 12), upper(0, 3);
    int i = 0;
    dict.TermList.InsertTermsFrom([&](TTermEntry &entry, std::int32_t &entryNo) {
        if (i == count)
            return false;
        std::string term;
        const int n = length(random);
        for (int k = 0; k < n; ++k)
            term += char((upper(random) == 0 ? 'A' : 'a') + letter(random));
        term += std::to_string(i);
        char meaning[32];
        std::snprintf(meaning, sizeof meaning, "meaning %08d", i);
        entry = TTermEntry();
        entry.Term = TShortString(term);
        entry.Meaning = TShortString(meaning);
        if (media && i % 2 == 0) {
            const std::string number = std::to_string(i / 2 + 1);
            entry.WavFile = number + ".wav";
            entry.BmpFile = number + ".bmp";
            for (const std::string &name : { entry.WavFile.Str(), entry.BmpFile.Str() })
                ::close(::open(JoinPath(dict.Folder(), name).c_str(), O_WRONLY | O_CREAT, 0644));
        }
        entryNo = ++i;
        return true;
    });
}

// What any list of the terms costs: read them, make texts, hand them to a view.
double PlainListMs(TDictionary &dict, QListView &view, QStringListModel &model)
{
    const auto start = TClock::now();
    QStringList items;
    items.reserve(dict.TermList.CountTerms());
    dict.TermList.ForEachTerm([&items](const TTermEntry &e, std::int32_t) {
        items.append(QString::fromUtf8(e.Term.Chars, e.Term.Length));
    });
    model.setStringList(items);
    view.setCurrentIndex(model.index(0));
    const double ms = MsSince(start);
    model.setStringList({});
    return ms;
}

double OpenMs(TEditFieldsForm &form, int count)
{
    const auto start = TClock::now();
    form.FormActivate();
    const double ms = MsSince(start);
    if (form.ListCount() != count) {
        std::fprintf(stderr, "list holds %d items, expected %d\n", form.ListCount(), count);
        std::exit(1);
    }
    return ms;
}

// DELETE of the selected (first) entry, on average over a few.
double DeleteOneMs(TEditFieldsForm &form)
{
    const int deletes = 5;
    const auto start = TClock::now();
    for (int d = 0; d < deletes; ++d)
        form.Button6Click();
    return MsSince(start) / deletes;
}

double DeleteAllMs(TDictionary &dict, TEditFieldsForm &form)
{
    const auto start = TClock::now();
    form.Button9Click();
    const double ms = MsSince(start);
    if (dict.TermList.CountTerms() != 0
        || std::filesystem::exists(JoinPath(dict.AppDir, "Bench"))) {
        std::fprintf(stderr, "DELETE ALL left entries or the folder\n");
        std::exit(1);
    }
    dict.DictName = "Bench";
    return ms;
}

struct TFigures {
    double plain, open, reopen, ratio, first, deleteOne, deleteAll;
};
}

int main(int argc, char **argv)
{
    TSession session;
    TDictionary &dict = session.Dictionary;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::vector<int> sizes = EntryCounts(argc, argv);
    bool deleteAll = true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--no-delete-all") == 0)
            deleteAll = false;
    const std::string base = MakeBenchFolder();
    if (base.empty())
        return 1;
    session.AppDir = base;
    dict.DictName = "Bench";
    TYesMessages yes;
    session.Messages = &yes;

    TEditFieldsForm form(session);
    QListView view;
    QStringListModel model;
    view.setModel(&model);
    MakeDictionary(dict, 1000, false);
    OpenMs(form, 1000); // warm-up
    PlainListMs(dict, view, model);

    std::vector<TFigures> all;
    for (int count : sizes) {
        TFigures f {};
        MakeDictionary(dict, count, false);
        f.plain = BestOf(3, [&] { return PlainListMs(dict, view, model); });
        // Opening after the terms changed sorts them; opening again on the same terms need not.
        f.open = BestOf(3, [&] {
            TTermEntry first;
            dict.TermList.GetTermAt(1, first);
            const std::int32_t entryNo = dict.TermList.GetEntryNo(first.Term);
            dict.TermList.DeleteTerm(first);
            dict.TermList.InsertTerm(first, entryNo);
            return OpenMs(form, count);
        });
        f.reopen = BestOf(3, [&] { return OpenMs(form, count); });
        f.ratio = f.open / f.plain;
        f.deleteOne = DeleteOneMs(form);
        // The first opening after loading a dictionary the editor never showed: all terms new.
        unsigned seed = 1;
        f.first = BestOf(3, [&] {
            MakeDictionary(dict, count, false, seed++);
            return OpenMs(form, count);
        });
        if (deleteAll) {
            MakeDictionary(dict, count, true);
            OpenMs(form, count);
            f.deleteAll = DeleteAllMs(dict, form);
        }
        all.push_back(f);
        std::printf("%7d entries: editor opens in %8.1f ms, a plain list view fills in %7.1f ms "
                    "(x%.1f)\n",
            count, f.open, f.plain, f.ratio);
        std::printf("                opening again on the same terms %8.2f ms\n", f.reopen);
        std::printf("                first opening on another dictionary %8.1f ms (x%.1f)\n",
            f.first, f.first / f.plain);
        std::printf("                DELETE of one entry %8.2f ms", f.deleteOne);
        if (deleteAll)
            std::printf(", DELETE ALL with media (half the entries) %9.1f ms", f.deleteAll);
        std::printf("\n");
    }
    for (std::size_t i = 1; i < all.size(); ++i) {
        const TFigures &a = all[i - 1], &b = all[i];
        std::printf("growth %d -> %d entries (x%.0f): open %.1fx, plain list %.1fx, first opening "
                    "%.1fx, DELETE %.1fx",
            sizes[i - 1], sizes[i], double(sizes[i]) / sizes[i - 1], b.open / a.open,
            b.plain / a.plain, b.first / a.first, b.deleteOne / a.deleteOne);
        if (deleteAll)
            std::printf(", DELETE ALL %.1fx", b.deleteAll / a.deleteAll);
        std::printf("\n");
    }

    // What the user waits for: showing the editor, which activates it and lays out the list.
    MakeDictionary(dict, sizes.back(), false);
    const auto start = TClock::now();
    form.show();
    QApplication::processEvents();
    std::printf(
        "showing the editor on %d entries, laid out: %.1f ms\n", sizes.back(), MsSince(start));
    form.hide();

    dict.TermList.FreeAllTerms();
    std::filesystem::remove_all(base);
    return 0;
}
