/*
 * Builds the answer rules dialog in code and carries its values to and from the program's options.
 * The constructor creates the controls, connects them and then loads the current options into
 * them. OkButtonClick is where the options are written, so leaving by Cancel keeps them as they
 * were. The connections have to stand before the values are loaded, because loading relies on the
 * rule that ties the history box to the hardest-first box.
 */
#include "dialogs/AnswerRules.h"
#include "core/Messages.h"
#include "core/OptionsText.h"
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TAnswerRulesDialog::TAnswerRulesDialog(IMessages &messages, TOptionValues &options, QWidget *parent)
    : QDialog(parent)
    , messages_(messages)
    , options_(options)
{
    setObjectName("AnswerRulesDialog");
    setWindowTitle("Answer rules");
    auto *layout = new QVBoxLayout(this);

    auto *accents = new QGroupBox("Accents", this);
    auto *accentsLayout = new QVBoxLayout(accents);
    // Both radio buttons have the group box as parent, which makes them exclude each other.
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
        Guarded(messages_, this, &TAnswerRulesDialog::OkButtonClick));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Hardest first needs the history it orders by.
    connect(hardestFirst_, &QCheckBox::toggled, this, [this](bool on) {
        // Switching on ticks and locks the history box. Switching off only unlocks it: the tick
        // stays until the user removes it.
        if (on)
            keepHistory_->setChecked(true);
        keepHistory_->setEnabled(!on);
    });

    (options_.IgnoreAccents ? ignoreAccents_ : strict_)->setChecked(true);
    nearMisses_->setChecked(options_.NearMisses);
    alternatives_->setChecked(options_.Alternatives);
    claimRight_->setChecked(options_.ClaimRight);
    // With HardestFirst set and KeepHistory not, the box still starts ticked, and the next line
    // locks it through the toggled signal. With HardestFirst off no signal comes and the box stays
    // free.
    keepHistory_->setChecked(options_.KeepHistory || options_.HardestFirst);
    hardestFirst_->setChecked(options_.HardestFirst);
}

void TAnswerRulesDialog::OkButtonClick()
{
    options_.IgnoreAccents = ignoreAccents_->isChecked();
    options_.NearMisses = nearMisses_->isChecked();
    options_.Alternatives = alternatives_->isChecked();
    options_.ClaimRight = claimRight_->isChecked();
    options_.HardestFirst = hardestFirst_->isChecked();
    // A locked box still reports its tick, so HardestFirst is stored together with KeepHistory.
    options_.KeepHistory = keepHistory_->isChecked();
    accept();
}
