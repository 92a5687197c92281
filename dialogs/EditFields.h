#pragma once
#include <QDialog>
#include "TermList.h"
#include <cstdint>

// A copy of the entry that the editor shows.
extern TTermEntry EditEntry;
extern std::int32_t EditTermCount;

// Placeholder until the dialog is built.
class TEditFieldsForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditFieldsForm(QWidget *parent = nullptr);
};

extern TEditFieldsForm *EditFieldsForm;
