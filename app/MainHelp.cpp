#include "dialogs/Aboutunit.h"
#include "app/HelpPage.h"
#include "core/DictFiles.h"
#include "core/Settings.h"
#include "dialogs/AnswerRules.h"
#include "dialogs/Statistics.h"
#include "dialogs/ReviewSettings.h"
#include "core/Clock.h"
#include "core/DictProperties.h"
#include "core/History.h"
#include "core/TermList.h"
#include "app/Mainunit.h"
#include "core/Messages.h"
#include "dialogs/OptionUnit.h"
#include "core/Paths.h"
#include "app/ShellOpen.h"
#include <QCoreApplication>
#include <memory>

std::vector<std::string> &HelpPageFolders()
{
    static std::vector<std::string> folders {
        (QCoreApplication::applicationDirPath() + "/../share/vocabrix").toStdString(),
        VOCABRIX_SHARE_DIR,
    };
    return folders;
}

std::string HelpPagePath()
{
    std::string own = JoinPath(AppDir, "index.Html");
    if (FindFileNoCase(AppDir, "index.Html"))
        return own;
    for (const std::string &folder : HelpPageFolders())
        if (FileExists(JoinPath(folder, "index.Html")))
            return JoinPath(folder, "index.Html");
    return own;
}

void TMainThing::Options1Click()
{
    // A fresh dialog for every showing; OK has applied the settings before it closes.
    auto OptionForm = std::make_unique<TOptionForm>(this);
    OptionForm->exec();
}

void TMainThing::AnswerRulesClick()
{
    auto dialog = std::make_unique<TAnswerRulesDialog>(this);
    // Kept at once, so that closing the window does not lose them; the "Options" section is
    // still written at Exit only.
    if (dialog->exec() == QDialog::Accepted)
        SaveAnswerRules();
}

void TMainThing::StatisticsClick()
{
    if (DictName.empty()) {
        Messages().ShowMessage("No dictionary! use File|New or File|Load to use one!");
        return;
    }
    const TReviewSettings &settings = OpenDictProperties().Review;
    auto dialog = std::make_unique<TStatisticsDialog>(
        ComputeListStatistics(historyLog_.Get(DictFolder(), settings),
            historyLog_.List(DictFolder(), settings), Today(), settings),
        this);
    dialog->exec();
}

void TMainThing::ReviewSettingsClick()
{
    if (DictName.empty()) {
        Messages().ShowMessage("No dictionary! use File|New or File|Load to use one!");
        return;
    }
    TReviewSettingsDialog form(OpenDictProperties().Review, this);
    if (form.exec() != QDialog::Accepted)
        return;
    TDictProperties properties = OpenDictProperties();
    properties.Review = form.Settings();
    if (properties != OpenDictProperties())
        SetOpenDictProperties(properties);
}

void TMainThing::Help2Click()
{
    switch (ShellOpen(HelpPagePath(), AppDir)) {
    case ShellOutOfMemory:
        Messages().ShowMessage("Oops. The OS is out of memory!");
        break;
    case ShellFileNotFound:
    case ShellPathNotFound:
        Messages().ShowMessage("The File was not found. Please Re-Install the Application!!!");
        break;
    case ShellNoAssociation:
        Messages().ShowMessage(
            "No Application associated with Html files.Download a FREE browser from netscape or "
            "Microsoft. If you Have a browser : You can just Open the index.html file in the "
            "vocabrix directory!");
        break;
    default:
        break;
    }
}

void TMainThing::About1Click()
{
    // Every showing builds a new starfield.
    auto About = std::make_unique<TAbout>(this);
    About->exec();
}
