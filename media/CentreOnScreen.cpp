#include "media/CentreOnScreen.h"
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CentreOnScreen(QWidget &window)
{
    QScreen *screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        // The frame is what the user sees, so the frame is centred (no frame yet: the window).
        const QRect frame = window.frameGeometry();
        window.move(
            screen->availableGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
}
