#include "Mainunit.h"
#include "Windows.h"
#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InitMainunit();
    QApplication::setApplicationName("Vocabrix");
    QApplication::setApplicationDisplayName("Vocabrix");
    CreateWindows();
    MainThing->show();
    const int rc = app.exec();
    DestroyWindows();
    return rc == 0 ? 0 : rc;
}
