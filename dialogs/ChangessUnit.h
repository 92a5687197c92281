#pragma once
#include <QDialog>
#include "ShortString.h"

// Set by the editor: true when the term is to be changed, false for the meaning.
extern bool ChangingWord;
// The dialog's result; emptied at each showing.
extern TShortString ChangedText;

// Placeholder until the dialog is built.
class TChangesss : public QDialog {
    Q_OBJECT
public:
    explicit TChangesss(QWidget *parent = nullptr);
};

extern TChangesss *Changesss;
