#include "app/Mainunit.h"
#include "core/DictProperties.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/TermList.h"
#include "dialogs/Import.h"
#include "exchange/WordLists.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressDialog>

namespace {

const char *const ImportFilter
    = "Word Lists|*.csv;*.tsv;*.txt;*.kvtml;*.apkg;*.colpkg|Text Files|*.csv;*.tsv;*.txt|kvtml "
      "Files|*.kvtml|Anki Packages|*.apkg;*.colpkg|All Files|*.*";
const char *const ExportFilter
    = "CSV Files|*.csv|Tab-separated Files|*.tsv|kvtml Files "
      "(KWordQuiz, Parley)|*.kvtml|Anki Packages (Anki, AnkiDroid)|*.apkg";

} // namespace

void TMainThing::ImportClick()
{
    std::optional<std::string> file
        = session_.Messages->OpenFile(ImportFilter, "csv", session_.AppDir);
    if (!file)
        return;
    TImportDialog form(this);
    form.SetPreview(PreviewList(*file));
    if (form.exec() != QDialog::Accepted)
        return;
    const TImportRequest request = form.Request();
    if (session_.Dictionary.DictName.empty()) {
        // Into a new dictionary, named as File|New names one.
        New2Click();
        if (session_.Dictionary.DictName.empty())
            return;
    }
    QProgressDialog progress(
        "Importing " + QString::fromStdString(*file) + "...", "Cancel", 0, 1000, this);
    progress.setObjectName("ImportProgress");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    TImportSummary summary = ImportList(
        session_.Dictionary, request,
        [&](double done) {
            progress.setValue(static_cast<int>(done * 1000));
            // Events (the Cancel button among them) a few times a second, not for every block.
            if (sinceEvents.elapsed() >= 20) {
                QCoreApplication::processEvents();
                sinceEvents.restart();
            }
            return !progress.wasCanceled();
        },
        [this, &progress](const TCodePageError &refusal) {
            // Its delay would bring the progress up over the question while the user reads it.
            progress.reset();
            progress.hide();
            return RefuseText(*session_.Messages, session_.Dictionary, refusal);
        });
    progress.reset();
    // Done: not left on screen under the summary and the questions after it.
    progress.hide();
    // The last test's score no longer speaks for this dictionary.
    StatusPanel0()->setText("Okay. Whadd'ye want to do next?");
    ShowDictionaryStatus();
    session_.Messages->ShowMessage(summary.Text());
    if (!summary.Cancelled)
        emit WordListImported(summary);
}

void TMainThing::ExportClick()
{
    if (session_.Dictionary.DictName.empty()) {
        session_.Messages->ShowMessage("No dictionary! Use File|New or File|Load to use one!");
        return;
    }
    std::optional<std::string> file
        = session_.Messages->SaveFile(ExportFilter, "csv", session_.AppDir);
    if (!file)
        return;
    TExportResult result = ExportList(session_.Dictionary, *file, ExportFormatFor(*file));
    session_.Messages->ShowMessage(result.Text(*file));
}
