#include "app/Windows.h"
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

// A window made once at start-up into the program's pointer `window`, freed at the end.
template <typename T> TWindowKind Kept(T *&window)
{
    return { [] { return std::make_unique<T>(); }, [&window] { window = new T; },
        [&window] {
            delete window;
            window = nullptr;
        } };
}

// A dialog that its command makes for each showing.
template <typename T> TWindowKind PerShowing()
{
    return { [] { return std::make_unique<T>(); }, {}, {} };
}

} // namespace

const std::vector<TWindowKind> &WindowKinds()
{
    static const std::vector<TWindowKind> kinds {
        Kept(MainThing),
        Kept(RecUntilPressForm),
        Kept(RecordForSecForm),
        Kept(EditFieldsForm),
        Kept(Changesss),
        Kept(SavingNameForm),
        Kept(LoadFileForm),
        PerShowing<TOptionForm>(),
        PerShowing<TAbout>(),
        PerShowing<TAnswerRulesDialog>(),
        PerShowing<TImportDialog>(),
        PerShowing<TPropertiesDialog>(),
        { [] {
             // Under spaced review, so that its review figures are made too.
             TDictStatistics stats;
             stats.UnderReview = true;
             return std::make_unique<TStatisticsDialog>(stats);
         },
            {}, {} },
        { [] { return std::make_unique<TReviewSettingsDialog>(TReviewSettings {}); }, {}, {} },
    };
    return kinds;
}

// All hidden; the dialogs live until the end so they keep their controls' state between showings.
void CreateWindows()
{
    for (const TWindowKind &kind : WindowKinds())
        if (kind.create)
            kind.create();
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
