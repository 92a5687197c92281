/*
 * Steps a whole number up and down from arrow buttons and from the arrow keys, whether the spinner
 * or its tied field has the focus. All these ways meet in StepBy, which starts from the field's
 * number and clamps to the range. position_ is kept within min_ and max_ throughout.
 */
#include "dialogs/UpDown.h"
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

TUpDown::TUpDown(QWidget *parent)
    : QWidget(parent)
{
    // The field keeps the keyboard focus while the arrows are clicked; Tab still reaches the
    // spinner.
    setFocusPolicy(Qt::TabFocus);
    up_ = new QToolButton(this);
    up_->setObjectName("Up");
    up_->setAccessibleName("Up");
    up_->setArrowType(Qt::UpArrow);
    up_->setAutoRepeat(true);
    up_->setFocusPolicy(Qt::NoFocus);
    down_ = new QToolButton(this);
    down_->setObjectName("Down");
    down_->setAccessibleName("Down");
    down_->setArrowType(Qt::DownArrow);
    down_->setAutoRepeat(true);
    down_->setFocusPolicy(Qt::NoFocus);
    connect(up_, &QToolButton::clicked, this, &TUpDown::StepUp);
    connect(down_, &QToolButton::clicked, this, &TUpDown::StepDown);
}

// The old field is no longer watched once a new one is set; null just unties. Neither field's text
// is read or written here.
void TUpDown::SetAssociate(QLineEdit *field)
{
    if (field_)
        field_->removeEventFilter(this);
    field_ = field;
    if (field_)
        field_->installEventFilter(this);
}

void TUpDown::SetRange(int minimum, int maximum)
{
    min_ = minimum;
    // std::clamp needs its low bound not above its high one, so SetRange(5, 2) becomes 5 to 5.
    max_ = std::max(minimum, maximum);
    position_ = std::clamp(position_, min_, max_);
}

void TUpDown::SetPosition(int position) { position_ = std::clamp(position, min_, max_); }

void TUpDown::StepBy(int delta)
{
    if (!isEnabled())
        return;
    int current = position_;
    if (field_) {
        bool ok = false;
        // Text that is no int, an empty field included, leaves position_ as the start. A typed 250
        // in the range 0 to 100 becomes 100 on a step of one either way.
        const int typed = field_->text().toInt(&ok);
        if (ok)
            current = typed;
    }
    position_ = std::clamp(current + delta, min_, max_);
    if (field_)
        field_->setText(QString::number(position_));
}

bool TUpDown::eventFilter(QObject *watched, QEvent *event)
{
    // The arrow keys in the tied field step the number as well.
    if (watched == field_ && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            StepBy(key == Qt::Key_Up ? 1 : -1);
            // Consumed, so the field does not handle the arrow key too.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TUpDown::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        StepBy(event->key() == Qt::Key_Up ? 1 : -1);
    else
        QWidget::keyPressEvent(event);
}

void TUpDown::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // An odd height gives the spare pixel to the lower button: 21 splits into 10 and 11.
    const int upper = height() / 2;
    up_->setGeometry(0, 0, width(), upper);
    down_->setGeometry(0, upper, width(), height() - upper);
}
