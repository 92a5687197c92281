#include "app/Mainunit.h"
#include "media/QtMessages.h"
#include "app/Windows.h"
#include "media/FontFallbacks.h"
#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InitMainunit();
    // The title of the task bar entry and of plain message boxes. Not a display name: Qt would
    // append that to every window's caption.
    QApplication::setApplicationName("Vocabrix");
    InstallFontFallbacks();
    TQtMessages messages;
    SetMessages(&messages);
    CreateWindows();
    MainThing->show();
    app.exec();
    DestroyWindows();
    SetMessages(nullptr);
    return 0;
}
