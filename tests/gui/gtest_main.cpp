#include "media/FontFallbacks.h"
#include <QApplication>
#include <gtest/gtest.h>

// Every test binary gets a QApplication so that widget tests and core tests share one main.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
        qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                             : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vocabrix");
    // The windows under test are drawn in the faces the program itself uses.
    InstallFontFallbacks();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
