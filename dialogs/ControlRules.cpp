/*
 * Holds small rules for controls that dialogs share: a typing limit that gives way to longer
 * program text, Enter on a focused push button, and labels without markup.
 */
#include "dialogs/ControlRules.h"
#include "dialogs/EnterKey.h"
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QVariant>
#include <algorithm>

namespace {
const char *const TypingLimitProperty = "vocabrixTypingLimit";
}

void ShowTextWhole(QLineEdit &field, const QString &text, int typingLimit)
{
    // The property also marks that the handler is connected, so repeated calls don't connect it
    // twice.
    if (!field.property(TypingLimitProperty).isValid()) {
        QLineEdit *edited = &field;
        QObject::connect(edited, &QLineEdit::textEdited, edited, [edited](const QString &now) {
            const int limit = edited->property(TypingLimitProperty).toInt();
            // With limit 250 and a text of 255, cutting it to 252 lowers the maximum to 252; below
            // 250 it stays 250.
            edited->setMaxLength(std::max<int>(limit, static_cast<int>(now.size())));
        });
    }
    field.setProperty(TypingLimitProperty, typingLimit);
    // Must come before setText, which would cut the text at the old maximum.
    field.setMaxLength(std::max<int>(typingLimit, static_cast<int>(text.size())));
    field.setText(text);
}

bool EnterPressesFocusedButton(QWidget *focused, const QKeyEvent &event)
{
    if (!IsEnterKey(&event))
        return false;
    auto *button = qobject_cast<QPushButton *>(focused);
    if (!button || !button->isEnabled() || !button->isVisibleTo(button->window()))
        return false;
    button->click();
    return true;
}

void ShowLabelsAsPlainText(QWidget *form)
{
    for (QLabel *label : form->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
}
