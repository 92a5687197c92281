#include "app/Windows.h"
#include "core/Session.h"
#include "dialogs/ChangessUnit.h"
#include "dialogs/EditFields.h"
#include "dialogs/LoadFileUnit.h"
#include "app/Mainunit.h"
#include "media/RecordForSec.h"
#include "media/RecordUntilpress.h"
#include "dialogs/SaveingName.h"
#include "dialogs/Aboutunit.h"
#include "dialogs/AnswerRules.h"
#include "dialogs/Import.h"
#include "dialogs/OptionUnit.h"
#include "dialogs/Properties.h"
#include "dialogs/ReviewSettings.h"
#include "dialogs/Statistics.h"
#include "media/FontFallbacks.h"
#include <QApplication>
#include <QIcon>
#include <memory>

namespace {

// Makes a window of kind T on a session.
template <typename T> using TMake = T *(*)(TSession &session);

// A window made once at start-up into the program's pointer `window`, freed at the end.
template <typename T> TWindowKind Kept(T *&window, TMake<T> make)
{
    return { [make](TSession &session) { return std::unique_ptr<QWidget>(make(session)); },
        [&window, make](TSession &session) { window = make(session); },
        [&window] {
            delete window;
            window = nullptr;
        } };
}

// A dialog that its command makes for each showing.
template <typename T> TWindowKind PerShowing(TMake<T> make)
{
    return { [make](TSession &session) { return std::unique_ptr<QWidget>(make(session)); }, {},
        {} };
}

} // namespace

const std::vector<TWindowKind> &WindowKinds()
{
    static const std::vector<TWindowKind> kinds {
        Kept<TMainThing>(MainThing, [](TSession &s) { return new TMainThing(s); }),
        Kept<TRecUntilPressForm>(RecUntilPressForm,
            [](TSession &s) { return new TRecUntilPressForm(*s.Messages, s.Options); }),
        Kept<TRecordForSecForm>(RecordForSecForm,
            [](TSession &s) { return new TRecordForSecForm(*s.Messages, s.Options); }),
        Kept<TEditFieldsForm>(EditFieldsForm, [](TSession &s) { return new TEditFieldsForm(s); }),
        Kept<TChangesss>(
            Changesss, [](TSession &s) { return new TChangesss(*s.Messages, s.Dictionary); }),
        Kept<TSavingNameForm>(SavingNameForm,
            [](TSession &s) { return new TSavingNameForm(*s.Messages, s.Dictionary); }),
        Kept<TLoadFileForm>(
            LoadFileForm, [](TSession &s) { return new TLoadFileForm(*s.Messages, s.Dictionary); }),
        PerShowing<TOptionForm>(
            [](TSession &s) { return new TOptionForm(*s.Messages, s.Options); }),
        PerShowing<TAbout>([](TSession &s) { return new TAbout(*s.Messages); }),
        PerShowing<TAnswerRulesDialog>(
            [](TSession &s) { return new TAnswerRulesDialog(*s.Messages, s.Options); }),
        PerShowing<TImportDialog>([](TSession &) { return new TImportDialog; }),
        PerShowing<TPropertiesDialog>(
            [](TSession &s) { return new TPropertiesDialog(*s.Messages, s.Dictionary); }),
        PerShowing<TStatisticsDialog>([](TSession &) {
            // Under spaced review, so that its review figures are made too.
            TDictStatistics stats;
            stats.UnderReview = true;
            return new TStatisticsDialog(stats);
        }),
        PerShowing<TReviewSettingsDialog>(
            [](TSession &) { return new TReviewSettingsDialog(TReviewSettings {}); }),
    };
    return kinds;
}

// All hidden; the dialogs live until the end so they keep their controls' state between showings.
void CreateWindows(TSession &session)
{
    for (const TWindowKind &kind : WindowKinds())
        if (kind.create)
            kind.create(session);
}

void DestroyWindows()
{
    const std::vector<TWindowKind> &kinds = WindowKinds();
    for (auto kind = kinds.rbegin(); kind != kinds.rend(); ++kind)
        if (kind->destroy)
            kind->destroy();
}

void DescribeApplication()
{
    // The title of the task bar entry and of plain message boxes. Not a display name: Qt would
    // append that to every window's caption.
    QApplication::setApplicationName("Vocabrix");
    // The installed menu entry and icon, for the desktop's task bar and window list.
    QGuiApplication::setDesktopFileName("org.example.Vocabrix");
    QApplication::setWindowIcon(QIcon::fromTheme("org.example.Vocabrix"));
    InstallFontFallbacks();
}
