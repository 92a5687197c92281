#include "app/CommandLine.h"
#include "app/Mainunit.h"
#include "media/QtMessages.h"
#include "app/Windows.h"
#include "media/FontFallbacks.h"
#include "media/QuietSound.h"
#include <QApplication>
#include <QIcon>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    // Before the application object, so that --help and --version need no display.
    const TCommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto exitCode = TakeCommandLine(line, std::cout, std::cerr))
        return *exitCode;
    QuietSoundLibraries();

    QApplication app(argc, argv);
    InitMainunit();
    // The title of the task bar entry and of plain message boxes. Not a display name: Qt would
    // append that to every window's caption.
    QApplication::setApplicationName("Vocabrix");
    // The installed menu entry and icon, for the desktop's task bar and window list.
    QGuiApplication::setDesktopFileName("org.example.Vocabrix");
    QApplication::setWindowIcon(QIcon::fromTheme("org.example.Vocabrix"));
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
