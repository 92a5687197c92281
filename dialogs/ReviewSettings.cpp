/*
 * Lets the user edit three spaced-review settings in spin boxes and hands them back as a new
 * value. The dialog stores nothing itself: the caller runs it and reads Settings() after OK.
 */
#include "dialogs/ReviewSettings.h"
#include "dialogs/ControlRules.h"
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

TReviewSettingsDialog::TReviewSettingsDialog(const TReviewSettings &settings, QWidget *parent)
    : QDialog(parent)
{
    setObjectName("ReviewSettingsDialog");
    setWindowTitle("Spaced review settings");
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);

    retention_ = new QDoubleSpinBox(this);
    retention_->setObjectName("DesiredRetention");
    // The box works in percent while the settings hold a fraction, so 0.9 shows as 90. With no
    // decimals, 0.875 shows as 88 and comes back as 0.88 even if left untouched.
    retention_->setRange(100 * TReviewSettings::MinRetention, 100 * TReviewSettings::MaxRetention);
    retention_->setDecimals(0);
    retention_->setSuffix(" %");
    retention_->setValue(100 * settings.DesiredRetention);
    form->addRow("&Desired retention:", retention_);

    interval_ = new QSpinBox(this);
    interval_->setObjectName("MaximumInterval");
    // setValue clamps to the range, so a stored interval of 0 would show, and come back, as 1.
    interval_->setRange(1, 36500);
    interval_->setSuffix(" days");
    interval_->setValue(settings.MaximumInterval);
    form->addRow("&Maximum interval:", interval_);

    newPerDay_ = new QSpinBox(this);
    newPerDay_->setObjectName("NewTermsPerDay");
    newPerDay_->setRange(0, 100000);
    newPerDay_->setValue(settings.NewTermsPerDay);
    form->addRow("&New terms per day:", newPerDay_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OkButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelButton");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ShowLabelsAsPlainText(this);
}

// Reads the boxes as they stand, whether or not OK was pressed, so the caller must check the
// dialog's result first.
TReviewSettings TReviewSettingsDialog::Settings() const
{
    TReviewSettings s;
    // Rounding makes the dividend a whole number of percent: 90 gives 0.9.
    s.DesiredRetention = std::round(retention_->value()) / 100.0;
    s.MaximumInterval = interval_->value();
    s.NewTermsPerDay = newPerDay_->value();
    return s;
}
