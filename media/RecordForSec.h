#pragma once
#include <QDialog>

// Placeholder until the dialog is built.
class TRecordForSecForm : public QDialog {
    Q_OBJECT
public:
    explicit TRecordForSecForm(QWidget *parent = nullptr);
};

extern TRecordForSecForm *RecordForSecForm;
