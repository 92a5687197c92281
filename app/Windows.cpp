#include "app/Windows.h"
#include "core/Session.h"
#include "dialogs/ChangessUnit.h"
#include "dialogs/EditFields.h"
#include "dialogs/LoadFileUnit.h"
#include "app/Mainunit.h"
#include "media/RecordForSec.h"
#include "media/RecordUntilpress.h"
#include "dialogs/SaveingName.h"
#include "media/FontFallbacks.h"
#include <QApplication>
#include <QIcon>

// All hidden; the dialogs live until the end so they keep their controls' state between showings.
void CreateWindows(TSession &session)
{
    MainThing = new TMainThing(session);
    RecUntilPressForm = new TRecUntilPressForm(session.Options);
    RecordForSecForm = new TRecordForSecForm(session.Options);
    EditFieldsForm = new TEditFieldsForm(session);
    Changesss = new TChangesss(session.Dictionary);
    SavingNameForm = new TSavingNameForm(session.Dictionary);
    LoadFileForm = new TLoadFileForm(session.Dictionary);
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
