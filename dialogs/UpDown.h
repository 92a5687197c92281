#pragma once
#include <QWidget>

class QLineEdit;
class QToolButton;

// A small up/down spinner tied to an edit field: each step takes the number in the field (or the
// spinner's own position when the field holds none), moves it by one within the range, without
// wrapping, and writes the new position into the field as decimal text.
class TUpDown final : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget *parent = nullptr);

    void SetAssociate(QLineEdit *field);
    QLineEdit *Associate() const { return field_; }
    void SetRange(int minimum, int maximum);
    int Minimum() const { return min_; }
    int Maximum() const { return max_; }
    void SetPosition(int position);

public slots:
    void StepBy(int delta);
    void StepUp() { StepBy(1); }
    void StepDown() { StepBy(-1); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *up_ = nullptr;
    QToolButton *down_ = nullptr;
    QLineEdit *field_ = nullptr;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
};
