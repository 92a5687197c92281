#include "app/Mainunit.h"
#include "media/QtMessages.h"
#include "app/Windows.h"
#include "app/WordListCommand.h"
#include <QApplication>

int main(int argc, char **argv)
{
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
    CreateWindows();
    MainThing->show();
    app.exec();
    DestroyWindows();
    SetMessages(nullptr);
    return 0;
}
