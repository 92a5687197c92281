#include "dialogs/AnswerRules.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TAnswerRulesDialog::TAnswerRulesDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("AnswerRulesDialog");
    setWindowTitle("Answer rules");
    auto *layout = new QVBoxLayout(this);

    auto *accents = new QGroupBox("Accents", this);
    auto *accentsLayout = new QVBoxLayout(accents);
    strict_ = new QRadioButton("Strict: an accent counts like any letter", accents);
    strict_->setObjectName("StrictAccents");
    ignoreAccents_ = new QRadioButton(
        QString::fromUtf8("Ignore accents (\u00e9 = e, \u00f1 = n, \u00df = ss)"), accents);
    ignoreAccents_->setObjectName("IgnoreAccents");
    accentsLayout->addWidget(strict_);
    accentsLayout->addWidget(ignoreAccents_);
    layout->addWidget(accents);

    const auto check = [this, layout](const char *name, const QString &caption) {
        auto *box = new QCheckBox(caption, this);
        box->setObjectName(name);
        layout->addWidget(box);
        return box;
    };
    nearMisses_ = check("NearMisses",
        "Near misses: one slipped key in a term of 4 or more characters is pointed out once,\n"
        "at no try's cost (\"Almost! Check the spelling.\")");
    alternatives_ = check("Alternatives",
        "Alternatives: a term written \"colour; color\" or \"colour / color\" accepts each "
        "spelling");
    claimRight_ = check("ClaimRight",
        "\"I was right\" after a wrong verdict or a reveal counts the question as right (F2)");
    hardestFirst_ = check("HardestFirst",
        "Hardest first: tests ask the entries with the lowest share of right answers first,\n"
        "in place of the order chosen in Dict|Options");
    keepHistory_ = check("KeepHistory",
        "Keep each entry's history in the dictionary's folder (for Hardest first, Statistics)");

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OkButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelButton");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this,
        Guarded(this, &TAnswerRulesDialog::OkButtonClick));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Hardest first needs the history it orders by.
    connect(hardestFirst_, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            keepHistory_->setChecked(true);
        keepHistory_->setEnabled(!on);
    });

    (IgnoreAccents ? ignoreAccents_ : strict_)->setChecked(true);
    nearMisses_->setChecked(NearMisses);
    alternatives_->setChecked(Alternatives);
    claimRight_->setChecked(ClaimRight);
    keepHistory_->setChecked(KeepHistory || HardestFirst);
    hardestFirst_->setChecked(HardestFirst);
}

void TAnswerRulesDialog::OkButtonClick()
{
    IgnoreAccents = ignoreAccents_->isChecked();
    NearMisses = nearMisses_->isChecked();
    Alternatives = alternatives_->isChecked();
    ClaimRight = claimRight_->isChecked();
    HardestFirst = hardestFirst_->isChecked();
    KeepHistory = keepHistory_->isChecked();
    accept();
}
