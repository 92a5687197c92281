#include "app/ProgramMain.h"
#include "app/CommandLine.h"
#include "app/Mainunit.h"
#include "app/Windows.h"
#include "app/WordListCommand.h"
#include "core/BaseLock.h"
#include "core/Errors.h"
#include "core/Process.h"
#include "core/Session.h"
#include "media/QtMessages.h"
#include "media/QuietSound.h"
#include "media/WaveDevice.h"
#include <QApplication>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

int RunProgram(int argc, char **argv, const std::function<void()> &shown)
{
    PrepareProcess();
    // Before the application object, so that --help and --version need no display.
    const TCommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // Importing and exporting need no window either.
    if (line.action == TCommandLine::TAction::Run && line.WordListCommand())
        return RunWordListCommand(line, argc, argv, std::cout, std::cerr);
    if (const auto exitCode = TakeCommandLine(line, std::cout, std::cerr))
        return *exitCode;
    QuietSoundLibraries();

    // The sound device is probed while Qt starts and the windows are made; start-up waits for
    // the result in its place.
    const TWaveProbe probe = StartWaveProbe();
    QApplication app(argc, argv);
    TSession session;
    InitMainunit(session);
    DescribeApplication();
    TQtMessages messages;
    session.Messages = &messages;
    // The base directory is the one the command line chose and entered; a second copy there is
    // refused.
    TBaseLock baseLock;
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    if (!ec) {
        try {
            // A file system without locks is used all the same, said once.
            const std::string note = baseLock.Take(current.string());
            if (!note.empty())
                messages.ShowMessage(note + ".");
        } catch (const TIOError &error) {
            ReportError(messages, error);
            return 1;
        }
    }
    CreateWindows(session);
    MainThing->SetWaveProbe(probe);
    MainThing->show();
    if (shown)
        shown();
    app.exec();
    DestroyWindows();
    return 0;
}
