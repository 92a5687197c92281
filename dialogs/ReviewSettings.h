#pragma once
#include "core/Fsrs.h"
#include <QDialog>

class QDoubleSpinBox;
class QSpinBox;

// Dict|Spaced review settings...: desired retention, maximum interval and new terms per day of
// the open dictionary. OK gives the values (Settings()); the caller stores them with the
// dictionary's properties. Created for each showing.
class TReviewSettingsDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TReviewSettingsDialog(const TReviewSettings &settings, QWidget *parent = nullptr);
    TReviewSettings Settings() const;

private:
    QDoubleSpinBox *retention_ = nullptr;
    QSpinBox *interval_ = nullptr;
    QSpinBox *newPerDay_ = nullptr;
};
