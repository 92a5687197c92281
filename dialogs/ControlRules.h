#pragma once

class QKeyEvent;
class QLineEdit;
class QString;
class QWidget;

// Every label below `form` shows its text as it stands: dialogs made in code quote file names,
// error texts and terms, none of them markup.
void ShowLabelsAsPlainText(QWidget *form);

// Typing stops at `typingLimit` characters, but a longer text that the program puts into the
// field (a record file made elsewhere holds up to 255) is shown whole; once edits bring the
// text down, typing cannot lengthen it past the limit again.
void ShowTextWhole(QLineEdit &field, const QString &text, int typingLimit);

// On the platform the program comes from, Enter (the keypad's too) presses the push button that
// has the keyboard focus, whether or not it is a default button. Presses it and returns true
// when `event` is such a key and `focused` is a shown, enabled push button.
bool EnterPressesFocusedButton(QWidget *focused, const QKeyEvent &event);
