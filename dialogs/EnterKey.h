#pragma once
#include <QKeyEvent>

// The Enter key is either key of that name: the main keyboard's Return or the keypad's Enter.
inline bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

inline bool IsEnterKey(const QKeyEvent *event) { return IsEnterKey(event->key()); }
