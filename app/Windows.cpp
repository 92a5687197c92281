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

// All hidden; the dialogs live until the end so they keep their controls' state between showings.
void CreateWindows()
{
    MainThing = new TMainThing;
    RecUntilPressForm = new TRecUntilPressForm;
    RecordForSecForm = new TRecordForSecForm;
    EditFieldsForm = new TEditFieldsForm;
    Changesss = new TChangesss;
    SavingNameForm = new TSavingNameForm;
    LoadFileForm = new TLoadFileForm;
}

namespace {
template <typename T> void Destroy(T *&window)
{
    delete window;
    window = nullptr;
}
}

void DestroyWindows()
{
    Destroy(LoadFileForm);
    Destroy(SavingNameForm);
    Destroy(Changesss);
    Destroy(EditFieldsForm);
    Destroy(RecordForSecForm);
    Destroy(RecUntilPressForm);
    Destroy(MainThing);
}

namespace {
template <typename T> TWindowMaker Maker()
{
    return [] { return std::make_unique<T>(); };
}
}

const std::vector<TWindowMaker> &WindowMakers()
{
    static const std::vector<TWindowMaker> makers {
        Maker<TMainThing>(),
        Maker<TRecUntilPressForm>(),
        Maker<TRecordForSecForm>(),
        Maker<TEditFieldsForm>(),
        Maker<TChangesss>(),
        Maker<TSavingNameForm>(),
        Maker<TLoadFileForm>(),
        Maker<TOptionForm>(),
        Maker<TAbout>(),
        Maker<TAnswerRulesForm>(),
        Maker<TImportForm>(),
        Maker<TPropertiesForm>(),
        [] {
            // Under spaced review, so that its review figures are made too.
            TDictStatistics stats;
            stats.UnderReview = true;
            return std::make_unique<TStatisticsForm>(stats);
        },
        [] { return std::make_unique<TReviewSettingsForm>(TReviewSettings {}); },
    };
    return makers;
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
