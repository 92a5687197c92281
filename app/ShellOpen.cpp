#include "app/ShellOpen.h"
#include "core/DictFiles.h"
#include "core/Paths.h"
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {
TShellOpener &InstalledOpener()
{
    static TShellOpener opener;
    return opener;
}

// File names match without regard to case, as they did where the program came from.
std::optional<fs::path> FindDocument(const fs::path &path)
{
    const std::string dir = FolderOfPath(path.string());
    std::error_code ec;
    if (fs::is_regular_file(path, ec))
        return path;
    const auto document = FindFileNoCase(dir, BaseNameOf(path.string()), [](const std::string &p) {
        std::error_code error;
        return fs::is_regular_file(p, error);
    });
    if (!document)
        return std::nullopt;
    return fs::path(*document);
}

enum class TAnswer { Yes, No, Unknown };

// Whether xdg-open has anything to start for an HTML page: its MIME default, $BROWSER, or one
// of the browsers it falls back on. Debian's sensible-browser is not one of them, and it is
// there even when no browser is.
TAnswer HtmlHandlerKnown()
{
    if (!qEnvironmentVariableIsEmpty("BROWSER"))
        return TAnswer::Yes;
    for (const char *browser : { "x-www-browser", "www-browser", "firefox", "firefox-esr",
             "iceweasel", "seamonkey", "mozilla", "chromium", "chromium-browser", "google-chrome",
             "epiphany", "konqueror", "lynx", "w3m", "links", "links2", "elinks" })
        if (!QStandardPaths::findExecutable(browser).isEmpty())
            return TAnswer::Yes;
    if (QStandardPaths::findExecutable("xdg-mime").isEmpty())
        return TAnswer::Unknown;
    QProcess query;
    query.start("xdg-mime", { "query", "default", "text/html" });
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return TAnswer::Unknown;
    }
    if (query.exitStatus() != QProcess::NormalExit)
        return TAnswer::Unknown;
    return query.readAllStandardOutput().trimmed().isEmpty() ? TAnswer::No : TAnswer::Yes;
}
}

int DesktopShellOpen(const std::string &path, const std::string & /*workingDir*/)
{
    try {
        const fs::path target(path);
        std::error_code ec;
        const fs::path dir = target.parent_path();
        if (!dir.empty() && !fs::is_directory(dir, ec))
            return ShellPathNotFound;
        const std::optional<fs::path> document = FindDocument(target);
        if (!document)
            return ShellFileNotFound;
        // xdg-open starts even when it will find nothing to show the page with; ask first.
        if (!QStandardPaths::findExecutable("xdg-open").isEmpty()
            && HtmlHandlerKnown() == TAnswer::No)
            return ShellNoAssociation;
        const QString local = QString::fromStdString(fs::absolute(*document, ec).string());
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(local)))
            return ShellNoAssociation;
        return ShellOpenSucceeded;
    } catch (const std::bad_alloc &) {
        return ShellOutOfMemory;
    }
}

int ShellOpen(const std::string &path, const std::string &workingDir)
{
    const TShellOpener &opener = InstalledOpener();
    return opener ? opener(path, workingDir) : DesktopShellOpen(path, workingDir);
}

void SetShellOpener(TShellOpener opener) { InstalledOpener() = std::move(opener); }
