/*
 * An event filter on the dialog consumes Escape key presses and close events before the dialog's
 * own handlers see them, and passes other events on.
 */
#include "media/KeepOpen.h"
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>

namespace {

class TKeepOpen final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::Close) {
            // Ignoring the event tells Qt the close was refused, so the window stays.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void RefuseEscapeAndClose(QDialog &dialog)
{
    // The dialog owns the filter and deletes it.
    dialog.installEventFilter(new TKeepOpen(&dialog));
}
