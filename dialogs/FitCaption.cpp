/*
 * Measures captions against the width their controls leave for them and lowers the font's pixel
 * size where a caption is too wide. Room supplies both the visible text and the width; a width of
 * zero or less means the control is left alone. PreferNarrowFace uses the same measurement to
 * decide whether the form needs a narrower face.
 */
#include "dialogs/FitCaption.h"
#include <algorithm>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace {
constexpr int SmallestPixelSize = 7;

// The width that a caption may take inside the control.
int Room(QWidget *control, QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(control)) {
        // Wrapped or rich text has no single line to measure, so -1 tells the callers to skip the
        // label.
        if (label->wordWrap() || label->textFormat() == Qt::RichText)
            return -1;
        text = label->text();
        return label->contentsRect().width() - 2 * label->margin() - qMax(label->indent(), 0);
    }
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        text = button->text();
        // The ampersand marks a shortcut letter and is not drawn.
        text.remove(QLatin1Char('&'));
        QStyleOptionButton option;
        option.initFrom(button);
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        const int frame
            = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
        // With width 100, margin 6 and frame 2 the room is 90; a 16-pixel icon lowers it to 70.
        int room = button->width() - margin - 2 * frame;
        if (!button->icon().isNull())
            room -= button->iconSize().width() + 4;
        return room;
    }
    if (qobject_cast<QCheckBox *>(control) || qobject_cast<QRadioButton *>(control)) {
        // The indicator and its spacing are what the size hint needs beyond the text.
        auto *button = static_cast<QAbstractButton *>(control);
        text = button->text();
        text.remove(QLatin1Char('&'));
        const int textWidth = QFontMetrics(button->font()).horizontalAdvance(text);
        // A hint of 120 for a text of 95 leaves 25 for the indicator, so a box 110 wide has room
        // for 85.
        return button->width() - (button->sizeHint().width() - textWidth);
    }
    return -1;
}

bool HasCaption(QWidget *control)
{
    return qobject_cast<QLabel *>(control) || qobject_cast<QPushButton *>(control)
        || qobject_cast<QCheckBox *>(control) || qobject_cast<QRadioButton *>(control);
}

bool Fits(QWidget *control)
{
    QString text;
    const int room = Room(control, text);
    return room <= 0 || text.isEmpty()
        || QFontMetrics(control->font()).horizontalAdvance(text) <= room;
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
    // QFontInfo gives the size in pixels even when the font was set in points, where
    // QFont::pixelSize() is -1.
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
        if (HasCaption(control))
            FitCaption(control);
}

void PreferNarrowFace(QWidget *form)
{
    const QList<QWidget *> controls = form->findChildren<QWidget *>();
    if (std::all_of(
            controls.begin(), controls.end(), [](QWidget *c) { return !HasCaption(c) || Fits(c); }))
        return;
    QFont narrow = form->font();
    // Families are tried in this order, the narrow faces before those of normal width.
    narrow.setFamilies({ "Nimbus Sans Narrow", "Liberation Sans Narrow", "Arial Narrow",
        "DejaVu Sans Condensed", "Nimbus Sans", "Liberation Sans", "Arial" });
    narrow.setPixelSize(QFontInfo(form->font()).pixelSize());
    form->setFont(narrow);
}
