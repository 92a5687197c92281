#include "FitCaption.h"
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace {
constexpr int SmallestPixelSize = 7;

// The width that a caption may take inside the control.
int Room(QWidget *control, QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(control)) {
        if (label->wordWrap() || label->textFormat() == Qt::RichText)
            return -1;
        text = label->text();
        return label->contentsRect().width() - 2 * label->margin() - qMax(label->indent(), 0);
    }
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        text = button->text();
        text.remove(QLatin1Char('&'));
        QStyleOptionButton option;
        option.initFrom(button);
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        const int frame
            = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
        int room = button->width() - margin - 2 * frame;
        if (!button->icon().isNull())
            room -= button->iconSize().width() + 4;
        return room;
    }
    return -1;
}
}

void FitCaption(QWidget *control)
{
    QString text;
    const int room = Room(control, text);
    if (room <= 0 || text.isEmpty())
        return;
    QFont font = control->font();
    if (QFontMetrics(font).horizontalAdvance(text) <= room)
        return;
    int size = QFontInfo(font).pixelSize();
    while (size > SmallestPixelSize) {
        font.setPixelSize(--size);
        if (QFontMetrics(font).horizontalAdvance(text) <= room)
            break;
    }
    control->setFont(font);
}

void FitCaptions(QWidget *parent)
{
    for (QWidget *control : parent->findChildren<QWidget *>())
        if (qobject_cast<QLabel *>(control) || qobject_cast<QPushButton *>(control))
            FitCaption(control);
}
