#include "app/Mainunit.h"
#include "app/Windows.h"
#include "app/WordListCommand.h"
#include "core/BaseLock.h"
#include "core/Errors.h"
#include "core/Process.h"
#include "media/QtMessages.h"
#include <QApplication>
#include <filesystem>
#include <system_error>

int main(int argc, char **argv)
{
    PrepareProcess();
    // Importing and exporting from the command line needs no window.
    if (std::optional<int> status = RunWordListCommand(argc, argv))
        return *status;
    QApplication app(argc, argv);
    InitMainunit();
    // The title of the task bar entry and of plain message boxes. Not a display name: Qt would
    // append that to every window's caption.
    QApplication::setApplicationName("Vocabrix");
    TQtMessages messages;
    SetMessages(&messages);
    // The base directory is the one we were started in; a second copy there is refused.
    TBaseLock baseLock;
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    if (!ec) {
        try {
            baseLock.Take(current.string());
        } catch (const TIOError &error) {
            ReportError(error);
            SetMessages(nullptr);
            return 1;
        }
    }
    CreateWindows();
    MainThing->show();
    app.exec();
    DestroyWindows();
    SetMessages(nullptr);
    return 0;
}
