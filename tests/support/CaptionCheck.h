#pragma once
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

// The designed fonts may be replaced by wider ones; no label or button caption below `parent`
// may be cut off.
inline void ExpectCaptionsFit(QWidget *parent)
{
    for (QWidget *c : parent->findChildren<QWidget *>()) {
        SCOPED_TRACE(c->objectName().toStdString());
        if (auto *label = qobject_cast<QLabel *>(c)) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                label->contentsRect().width());
        }
        if (auto *button = qobject_cast<QPushButton *>(c)) {
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width());
        }
    }
}
