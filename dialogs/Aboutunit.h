#pragma once
#include "core/Messages.h"
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <array>
#include <memory>

namespace Ui {
class TAbout;
}
class QTimer;

// The About box: name, version and credits over a generated starfield, with a small sparkle that
// follows the mouse. A fresh box is made for every showing.
class TAbout final : public QDialog {
    Q_OBJECT
public:
    static constexpr int PictureWidth = 354;
    static constexpr int PictureHeight = 217;

    TAbout(IMessages &messages, QWidget *parent = nullptr);
    ~TAbout() override;

    Ui::TAbout *Form() const { return ui.get(); }
    QTimer *Timer1() const { return timer_; }

    const QImage &Backdrop() const { return backdrop_; }
    QPoint SparkPos() const { return sparkPos_; }
    QPoint SparkTarget() const { return sparkTarget_; }
    const std::array<QPoint, 4> &SparkOffsets() const { return sparkOffsets_; }

public slots:
    void Timer1Timer();
    void Image1MouseMove(int x, int y);
    void Image1MouseDown(int x, int y);
    void FormClose();

public:
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    IMessages &messages_;
    void FormCreate();
    void EraseSparkle();
    void DrawDot(QPoint at);

    std::unique_ptr<Ui::TAbout> ui;
    QTimer *timer_ = nullptr;
    QImage backdrop_;
    QPoint sparkPos_;
    QPoint sparkTarget_;
    std::array<QPoint, 4> sparkOffsets_ {};
};
