/*
 * Opens the help page and the dialogs for options, answer rules, statistics, review settings and
 * the about box. The handlers build a dialog, run it and, where needed, store what was accepted.
 * Options and answer rules belong to the session, while review settings belong to the open
 * dictionary, so statistics and review settings first check that one is open. Help2Click finds its
 * page through HelpPagePath and turns the known failures of ShellOpen into messages.
 */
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
    // Built at the first call, which needs the QCoreApplication to exist already. A program in
    // /usr/bin gives /usr/bin/../share/vocabrix as the first folder. The one list is handed out by
    // reference, so a change made by a caller holds for later lookups.
    static std::vector<std::string> folders {
        (QCoreApplication::applicationDirPath() + "/../share/vocabrix").toStdString(),
        VOCABRIX_SHARE_DIR,
    };
    return folders;
}

std::string HelpPagePath(const std::string &base)
{
    std::string own = JoinPath(base, "index.Html");
    if (FindFileNoCase(base, "index.Html"))
        return own;
    for (const std::string &folder : HelpPageFolders())
        if (FileExists(JoinPath(folder, "index.Html")))
            return JoinPath(folder, "index.Html");
    return own;
}

void TMainThing::Options1Click()
{
    // A fresh dialog for every showing; OK has applied the settings before it closes.
    auto OptionForm = std::make_unique<TOptionForm>(*session_.Messages, session_.Options, this);
    OptionForm->exec();
}

void TMainThing::AnswerRulesClick()
{
    auto dialog = std::make_unique<TAnswerRulesDialog>(*session_.Messages, session_.Options, this);
    // Kept at once, so that closing the window does not lose them; the "Options" section is
    // still written at Exit only.
    if (dialog->exec() == QDialog::Accepted)
        SaveAnswerRules(session_.Options, session_.AppDir);
}

void TMainThing::StatisticsClick()
{
    if (session_.Dictionary.DictName.empty()) {
        session_.Messages->ShowMessage("No dictionary! use File|New or File|Load to use one!");
        return;
    }
    const TReviewSettings &settings = session_.Dictionary.Properties.Review;
    TDictStatistics stats = ComputeListStatistics(
        session_.Dictionary.History.Get(session_.Dictionary.Folder(), settings),
        session_.Dictionary.History.List(session_.Dictionary.Folder(), settings), Today(),
        settings);
    // The same three conditions decide in RecordHistory whether a finished test is written down,
    // so the two have to be changed together.
    stats.Recording
        = session_.Options.KeepHistory || session_.Options.HardestFirst || stats.UnderReview;
    auto dialog = std::make_unique<TStatisticsDialog>(stats, this);
    dialog->exec();
}

void TMainThing::ReviewSettingsClick()
{
    if (session_.Dictionary.DictName.empty()) {
        session_.Messages->ShowMessage("No dictionary! use File|New or File|Load to use one!");
        return;
    }
    TReviewSettingsDialog form(session_.Dictionary.Properties.Review, this);
    if (form.exec() != QDialog::Accepted)
        return;
    // Edited in a copy and compared as a whole, so OK without a change does not call
    // SetDictProperties, and the other properties are handed on as they were.
    TDictProperties properties = session_.Dictionary.Properties;
    properties.Review = form.Settings();
    if (properties != session_.Dictionary.Properties)
        SetDictProperties(session_.Dictionary, properties);
}

void TMainThing::Help2Click()
{
    switch (ShellOpen(HelpPagePath(session_.AppDir), session_.AppDir)) {
    case ShellOutOfMemory:
        session_.Messages->ShowMessage("Oops. The OS is out of memory!");
        break;
    case ShellFileNotFound:
    case ShellPathNotFound:
        session_.Messages->ShowMessage(
            "The File was not found. Please Re-Install the Application!!!");
        break;
    case ShellNoAssociation:
        session_.Messages->ShowMessage(
            "No Application associated with Html files.Download a FREE browser from netscape or "
            "Microsoft. If you Have a browser : You can just Open the index.html file in the "
            "vocabrix directory!");
        break;
    // Any other result, success included, passes without a message.
    default:
        break;
    }
}

void TMainThing::About1Click()
{
    // Every showing builds a new starfield.
    auto About = std::make_unique<TAbout>(*session_.Messages, this);
    About->exec();
}
