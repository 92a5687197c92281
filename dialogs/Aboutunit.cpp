#include "dialogs/Aboutunit.h"
#include "media/CentreOnScreen.h"
#include "core/Messages.h"
#include "media/PictureBox.h"
#include "core/Random.h"
#include "ui_Aboutunit.h"
#include <QMouseEvent>
#include <QPalette>
#include <QTimer>
#include <algorithm>

namespace {
const QRgb BackdropColour = qRgb(0, 0, 100);
const QRgb SparkleColour = qRgb(250, 250, 250);
const int StarCount = 50;
const int Step = 5;

// Under the memo: the sparkle keeps out, and a click there does not move it.
bool InMemoZone(QPoint p) { return p.x() > 144 && p.x() < 232 && p.y() > 16 && p.y() < 145; }
// The Close button.
bool InButtonZone(QPoint p) { return p.x() > 200 && p.x() < 273 && p.y() > 160 && p.y() < 193; }

int StepTowards(int from, int target, int upper)
{
    int v = from;
    if (target > v)
        v += Step;
    if (target < v)
        v -= Step;
    return std::clamp(v, 0, upper);
}

// A difference of two draws; the order of the draws is fixed (first minus second).
int Jitter(int n)
{
    const int a = RandomInt(n);
    const int b = RandomInt(n);
    return a - b;
}
}

TAbout::TAbout(IMessages &messages, QWidget *parent)
    : QDialog(parent)
    , messages_(messages)
    , ui(new Ui::TAbout)
{
    ui->setupUi(this);
    setWindowFlags(
        Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(355, 217);
    CentreOnScreen(*this);

    QFont labelFont = ui->Label1->font();
    labelFont.setPixelSize(27);
    ui->Label1->setFont(labelFont);
    QFont buttonFont = ui->BitBtn1->font();
    buttonFont.setPixelSize(19);
    buttonFont.setBold(true);
    ui->BitBtn1->setFont(buttonFont);
    QPalette buttonPalette = ui->BitBtn1->palette();
    buttonPalette.setColor(QPalette::ButtonText, Qt::black);
    ui->BitBtn1->setPalette(buttonPalette);

    // The memo stays disabled, but its credits are drawn in the normal text colour: the
    // style's grey on grey cannot be read.
    QPalette memoPalette = ui->Memo1->palette();
    memoPalette.setColor(
        QPalette::Disabled, QPalette::Text, memoPalette.color(QPalette::Active, QPalette::Text));
    ui->Memo1->setPalette(memoPalette);

    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    ui->Image1->installEventFilter(this);
    // The disabled memo lies over the picture; the mouse over it belongs to the picture, so
    // that the sparkle follows it there and a click in the memo's zone still erases it.
    ui->Memo1->setAttribute(Qt::WA_TransparentForMouseEvents);

    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1");
    timer_->setInterval(150);
    connect(timer_, &QTimer::timeout, this,
        [this]() { RunGuarded(messages_, [this]() { Timer1Timer(); }); });

    FormCreate();
    ui->BitBtn1->setFocus();
}

TAbout::~TAbout() = default;

void TAbout::FormCreate()
{
    sparkOffsets_.fill(QPoint(0, 0));
    sparkTarget_ = QPoint(50, 50);
    sparkPos_ = QPoint(25, 125);

    backdrop_ = QImage(PictureWidth, PictureHeight, QImage::Format_RGB32);
    backdrop_.fill(BackdropColour);
    for (int i = 0; i < StarCount; ++i) {
        // One draw after the other: x, y, then red, green, blue.
        const int x = RandomInt(PictureWidth);
        const int y = RandomInt(PictureHeight);
        const int red = 100 + RandomInt(125);
        const int green = 200 + RandomInt(15);
        const int blue = 110 + RandomInt(125);
        backdrop_.setPixel(x, y, qRgb(red, green, blue));
    }

    ui->Image1->lower();
    ui->Image1->SetPicture(backdrop_.copy());
    timer_->start();

    ui->Memo1->setPlainText(QStringList { "Vocabrix Ver 1.00", "",
        "Written By :", "  The Vocabrix developers", "Find us At:", "   vocabrix.example.org", "" }
                                .join('\n'));
}

void TAbout::EraseSparkle()
{
    for (const QPoint &offset : sparkOffsets_) {
        const QPoint p = sparkPos_ + offset;
        if (backdrop_.rect().contains(p))
            ui->Image1->SetPixelAt(p.x(), p.y(), backdrop_.pixel(p));
    }
}

void TAbout::DrawDot(QPoint at)
{
    if (backdrop_.rect().contains(at))
        ui->Image1->SetPixelAt(at.x(), at.y(), SparkleColour);
}

void TAbout::Timer1Timer()
{
    EraseSparkle();
    const QPoint old = sparkPos_;
    sparkPos_.setX(StepTowards(sparkPos_.x(), sparkTarget_.x(), PictureWidth));
    sparkPos_.setY(StepTowards(sparkPos_.y(), sparkTarget_.y(), PictureHeight));
    // A move into a keep-out zone is refused as a whole.
    if (InMemoZone(sparkPos_))
        sparkPos_ = old;
    if (InButtonZone(sparkPos_))
        sparkPos_ = old;

    for (int i = 0; i < 4; ++i) {
        const int n = i < 2 ? 10 : 15;
        const int dx = Jitter(n);
        const int dy = Jitter(n);
        sparkOffsets_[i] = QPoint(dx, dy);
    }
    for (int i : { 2, 3, 0, 1 })
        DrawDot(sparkPos_ + sparkOffsets_[i]);
}

void TAbout::Image1MouseMove(int x, int y) { sparkTarget_ = QPoint(x, y); }

void TAbout::Image1MouseDown(int x, int y)
{
    EraseSparkle();
    const QPoint click(x, y);
    if (!InMemoZone(click))
        sparkPos_ = click;
}

void TAbout::FormClose() { timer_->stop(); }

void TAbout::done(int result)
{
    // Every way of closing (the Close button, the close box, Escape) ends here.
    FormClose();
    QDialog::done(result);
}

bool TAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Image1) {
        const QEvent::Type type = event->type();
        // The second press of a double click arrives as a double-click event.
        if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress
            || type == QEvent::MouseButtonDblClick) {
            const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
            RunGuarded(messages_, [this, type, p]() {
                if (type == QEvent::MouseMove)
                    Image1MouseMove(p.x(), p.y());
                else
                    Image1MouseDown(p.x(), p.y());
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}
