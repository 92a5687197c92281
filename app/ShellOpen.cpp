#include "app/ShellOpen.h"
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <cctype>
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

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// File names match without regard to case, as they did where the program came from.
std::optional<fs::path> FindDocument(const fs::path &path)
{
    std::error_code ec;
    if (fs::is_regular_file(path, ec))
        return path;
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const std::string wanted = Lower(path.filename().string());
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (Lower(it->path().filename().string()) == wanted && it->is_regular_file(ec))
            return it->path();
    return std::nullopt;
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

void SetShellOpener(TShellOpener opener)
{
    InstalledOpener() = std::move(opener);
}
