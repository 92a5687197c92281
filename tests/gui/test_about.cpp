/*
 * Checks the About box: its controls, its random starfield and the sparkle that follows the mouse
 * across it. The fixture seeds the random generator before it builds the box and stops the timer,
 * so that a test decides when each tick happens. Tick() compares the picture before and after,
 * which makes every test that moves the sparkle a check of the drawing too. Mouse events mostly go
 * straight to the picture; one test sends them through the window, where the memo lies on top. The
 * last tests cover closing and the main window's command.
 */
#include "dialogs/Aboutunit.h"
#include "tests/support/DialogDriver.h"
#include "app/Mainunit.h"
#include "media/PictureBox.h"
#include "core/Random.h"
#include "tests/support/ScriptedMessages.h"
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Differs from every backdrop colour: a star's green is at most 214 and the sky is (0, 0, 100). A
// pixel of this colour is therefore a sparkle dot.
const QRgb Sparkle = qRgb(250, 250, 250);

// Fails the test when Qt warns about a picture read or written outside its bounds.
class TWarningTrap {
public:
    // Replaces the handler for the whole process until the trap is destroyed. Messages that do not
    // match are swallowed meanwhile, as the previous handler is not called.
    TWarningTrap() { previous_ = qInstallMessageHandler(&TWarningTrap::Handle); }
    ~TWarningTrap() { qInstallMessageHandler(previous_); }
    // Static because Qt takes a plain function as its handler, with no object to reach. The
    // constructor does not reset it, so a test sets it to 0 itself.
    static int count;

private:
    static void Handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type != QtDebugMsg && type != QtInfoMsg
            && (text.contains("QImage") || text.contains("coordinate"))) {
            ++count;
            ADD_FAILURE() << "Qt warned: " << text.toStdString();
        }
    }
    QtMessageHandler previous_;
};
int TWarningTrap::count = 0;

// Lists the pixels of `a` that differ in `b`, row by row. `b` must be at least as large as `a`,
// because its pixels are read at the same coordinates.
std::vector<QPoint> Differences(const QImage &a, const QImage &b)
{
    std::vector<QPoint> out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                out.emplace_back(x, y);
    return out;
}

// The borders are outside: x from 145 to 231 and y from 17 to 144 count as inside. The memo itself
// reaches further right, to x 331, so a point can lie under it and yet be outside the zone.
bool InMemoZone(QPoint p) { return p.x() > 144 && p.x() < 232 && p.y() > 16 && p.y() < 145; }

class AboutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the box is built, since the constructor already draws the stars from
        // this generator.
        SeedRandom(20240501);
        about = std::make_unique<TAbout>(messages);
        // The test drives the ticks itself.
        EXPECT_TRUE(about->Timer1()->isActive());
        about->Timer1()->stop();
    }

    TPictureBox *Image() const { return about->findChild<TPictureBox *>("Image1"); }
    const QImage &Shown() const { return Image()->Picture(); }

    // One tick, checking that it changed only the sparkle's pixels.
    void Tick()
    {
        // A deep copy, because Shown() refers to the live picture that the tick is about to
        // change.
        const QImage before = Shown().copy();
        about->Timer1Timer();
        const auto changed = Differences(before, Shown());
        // Four old dots erased and four new ones drawn; overlapping dots make it fewer.
        EXPECT_LE(changed.size(), 8u);
        for (const QPoint &p : changed) {
            const bool erased = Shown().pixel(p) == about->Backdrop().pixel(p);
            const bool drawn = Shown().pixel(p) == Sparkle;
            EXPECT_TRUE(erased || drawn) << p.x() << "," << p.y();
        }
        // The new dots are drawn wherever they fall inside the picture.
        for (const QPoint &offset : about->SparkOffsets()) {
            // The offsets are relative to the sparkle's position, so near an edge a dot may fall
            // outside the picture, where there is no pixel to read.
            const QPoint p = about->SparkPos() + offset;
            if (Shown().rect().contains(p)) {
                EXPECT_EQ(Shown().pixel(p), Sparkle) << p.x() << "," << p.y();
            }
        }
    }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            Tick();
    }
    // Delivers the event directly to the picture, past any widget lying over it; `at` is in the
    // picture's coordinates. A move is sent with no button held, as hovering rather than dragging.
    void Send(QEvent::Type type, QPoint at)
    {
        QMouseEvent event(type, QPointF(at), Image()->mapToGlobal(QPointF(at)), Qt::LeftButton,
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Image(), &event);
    }
    void MoveMouse(QPoint at) { Send(QEvent::MouseMove, at); }
    void Click(QPoint at) { Send(QEvent::MouseButtonPress, at); }

    // Declared before the box that is built with it, so that it is destroyed after the box.
    TScriptedMessages messages;
    std::unique_ptr<TAbout> about;
};

TEST_F(AboutTest, BoxHasItsDesignedControls)
{
    EXPECT_EQ(about->windowTitle(), "Vocabrix Ver 1.00");
    EXPECT_EQ(about->size(), QSize(355, 217));
    EXPECT_TRUE(about->windowFlags().testFlag(Qt::Tool));
    ASSERT_NE(Image(), nullptr);
    EXPECT_EQ(Image()->geometry(), QRect(0, 0, 354, 217));
    // Behind everything else: the first child widget is painted first.
    QWidget *bottom = nullptr;
    // children() also holds objects that are not widgets; the cast gives null for those and the
    // loop goes on.
    for (QObject *child : about->children())
        if ((bottom = qobject_cast<QWidget *>(child)))
            break;
    EXPECT_EQ(bottom, Image());

    auto *label = about->findChild<QLabel *>("Label1");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Vocabrix");
    EXPECT_EQ(label->geometry(), QRect(8, 12, 115, 38));

    auto *memo = about->findChild<QPlainTextEdit *>("Memo1");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->geometry(), QRect(144, 16, 188, 129));
    EXPECT_FALSE(memo->isEnabled());
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->toPlainText(),
        "Vocabrix Ver 1.00\n\nWritten By :\n  The Vocabrix developers\n"
        "Find us At:\n   vocabrix.example.org\n");
    // Six line breaks make seven blocks, the last one empty.
    EXPECT_EQ(memo->document()->blockCount(), 7);

    auto *close = about->findChild<QPushButton *>("BitBtn1");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "Close");
    EXPECT_EQ(close->geometry(), QRect(200, 160, 73, 33));
    EXPECT_EQ(about->Timer1()->interval(), 150);
}

// Contrast ratio of two colours as the web's accessibility guidelines define it (1 to 21).
double Contrast(QColor a, QColor b)
{
    // Undoes the sRGB curve for each channel, then weights the channels by how bright they look.
    // The weights add up to 1, so black gives 0 and white gives 1.
    auto luminance = [](QColor c) {
        auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF())
            + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The order of the colours does not matter. Black and white give 1.05 / 0.05 = 21, and two
    // equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(AboutTest, DisabledMemoIsReadable)
{
    auto *memo = about->findChild<QPlainTextEdit *>("Memo1");
    ASSERT_NE(memo, nullptr);
    ASSERT_FALSE(memo->isEnabled());
    const QPalette palette = memo->palette();
    EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text),
        palette.color(QPalette::Active, QPalette::Text))
        << "the normal text colour";
    // 4.5 is the guidelines' minimum for text of normal size.
    EXPECT_GE(Contrast(palette.color(QPalette::Disabled, QPalette::Text),
                  palette.color(QPalette::Disabled, QPalette::Base)),
        4.5);

    // What is drawn: the strongest text pixel against the memo's empty lower right corner.
    const QImage shot = memo->viewport()->grab().toImage();
    const QColor background = shot.pixelColor(shot.width() - 6, shot.height() - 6);
    // Starts at the lowest possible ratio. The edges of the letters are blends with the
    // background, so the maximum finds their solid parts.
    double strongest = 1;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            strongest = std::max(strongest, Contrast(shot.pixelColor(x, y), background));
    EXPECT_GE(strongest, 4.5);
}

TEST_F(AboutTest, StarfieldIsGenerated)
{
    const QImage &field = about->Backdrop();
    ASSERT_EQ(field.size(), QSize(354, 217));
    EXPECT_EQ(Differences(field, Shown()).size(), 0u)
        << "the image starts as a copy of the backdrop";
    int stars = 0;
    for (int y = 0; y < field.height(); ++y)
        for (int x = 0; x < field.width(); ++x) {
            const QRgb c = field.pixel(x, y);
            if (c == qRgb(0, 0, 100))
                continue;
            ++stars;
            // The bounds follow from the draws replayed below: red is 100 plus 0 to 124, so 100 to
            // 224, and the other channels likewise. Red never gets down to the sky's 0, so no star
            // is mistaken for sky.
            EXPECT_GE(qRed(c), 100);
            EXPECT_LE(qRed(c), 224);
            EXPECT_GE(qGreen(c), 200);
            EXPECT_LE(qGreen(c), 214);
            EXPECT_GE(qBlue(c), 110);
            EXPECT_LE(qBlue(c), 234);
        }
    EXPECT_GT(stars, 40);
    // Fifty stars are drawn, but one may land on another, so fewer pixels can remain.
    EXPECT_LE(stars, 50);

    // The draws come in the order x, y, red, green, blue, star after star.
    SeedRandom(20240501);
    QImage expected(354, 217, QImage::Format_RGB32);
    expected.fill(qRgb(0, 0, 100));
    for (int i = 0; i < 50; ++i) {
        // Each draw has its own statement because C++ does not fix the order in which arguments
        // are evaluated, and with the same seed another order gives another field.
        const int x = RandomInt(354);
        const int y = RandomInt(217);
        const int r = 100 + RandomInt(125);
        const int g = 200 + RandomInt(15);
        const int b = 110 + RandomInt(125);
        expected.setPixel(x, y, qRgb(r, g, b));
    }
    EXPECT_EQ(Differences(expected, field).size(), 0u);
}

TEST_F(AboutTest, TwoShowingsGiveTwoStarfields)
{
    // Built without seeding again, so its draws go on from where the first box stopped.
    TAbout second { messages };
    EXPECT_GT(Differences(about->Backdrop(), second.Backdrop()).size(), 0u);
}

TEST_F(AboutTest, SparkleStartsAndDriftsTowardsItsFirstTarget)
{
    EXPECT_EQ(about->SparkPos(), QPoint(25, 125));
    EXPECT_EQ(about->SparkTarget(), QPoint(50, 50));
    // Until the first tick the four dots lie together on the centre.
    for (const QPoint &o : about->SparkOffsets())
        EXPECT_EQ(o, QPoint(0, 0));
    Tick();
    EXPECT_EQ(about->SparkPos(), QPoint(30, 120));
    // The first two dots scatter up to 9 pixels from the centre, the other two up to 14.
    for (int i = 0; i < 2; ++i) {
        EXPECT_LE(std::abs(about->SparkOffsets()[i].x()), 9);
        EXPECT_LE(std::abs(about->SparkOffsets()[i].y()), 9);
    }
    for (int i = 2; i < 4; ++i) {
        EXPECT_LE(std::abs(about->SparkOffsets()[i].x()), 14);
        EXPECT_LE(std::abs(about->SparkOffsets()[i].y()), 14);
    }
}

TEST_F(AboutTest, SparkleSettlesNearTheMouse)
{
    Click({ 293, 203 });
    MoveMouse({ 300, 100 });
    EXPECT_EQ(about->SparkTarget(), QPoint(300, 100));
    Tick();
    EXPECT_EQ(about->SparkPos(), QPoint(298, 198)) << "5 pixels per axis and tick";
    // From y 198 to 100 takes about 20 ticks of 5 pixels, so 40 leave time to spare.
    Ticks(40);
    const QPoint settled = about->SparkPos();
    // Steps are 5 pixels, so the sparkle may rest up to 4 short of the mouse. Here y stops at 103,
    // since another step would overshoot to 98.
    EXPECT_LE(std::abs(settled.x() - 300), 4);
    EXPECT_LE(std::abs(settled.y() - 100), 4);
    Ticks(5);
    EXPECT_EQ(about->SparkPos(), settled) << "no jitter once settled";
}

TEST_F(AboutTest, SparkleStopsAtTheEdgeOfAKeepOutZone)
{
    MoveMouse({ 180, 80 }); // under the memo
    for (int i = 0; i < 60; ++i) {
        Tick();
        EXPECT_FALSE(InMemoZone(about->SparkPos()));
    }
    // x goes up from 25 in steps of 5. The step from 140 would reach 145, the first column inside
    // the zone, so the sparkle stays at 140 while y arrives at 80.
    EXPECT_EQ(about->SparkPos(), QPoint(140, 80));

    // The Close button's zone.
    Click({ 236, 100 });
    // The target is in the middle of the button, whose top edge is at y 160. Coming from y 100,
    // the sparkle reaches 160 after 12 ticks and is held there.
    MoveMouse({ 236, 176 });
    Ticks(30);
    EXPECT_EQ(about->SparkPos(), QPoint(236, 160));
}

TEST_F(AboutTest, ClicksInAndOutOfTheMemoZone)
{
    Ticks(3);
    const QPoint before = about->SparkPos();
    // A click inside the zone erases the dots but leaves the position alone; the next tick draws
    // them again from there.
    Click({ 180, 80 });
    EXPECT_EQ(about->SparkPos(), before) << "no jump into the memo's zone";
    EXPECT_EQ(Differences(about->Backdrop(), Shown()).size(), 0u) << "the sparkle is erased";
    Tick();
    EXPECT_LE(std::abs(about->SparkPos().x() - before.x()), 5);

    Click({ 100, 200 });
    EXPECT_EQ(about->SparkPos(), QPoint(100, 200));
    EXPECT_EQ(Differences(about->Backdrop(), Shown()).size(), 0u);

    // The second press of a double click moves it as well.
    Tick();
    // Qt reports the second press of a double click as its own event type, not as another press.
    // The tick before it has drawn dots, so the erasing can be seen.
    Send(QEvent::MouseButtonDblClick, { 60, 170 });
    EXPECT_EQ(about->SparkPos(), QPoint(60, 170));
    EXPECT_EQ(Differences(about->Backdrop(), Shown()).size(), 0u);
}

TEST_F(AboutTest, MouseOverTheMemoReachesThePicture)
{
    // Through the window, as the user's mouse comes: the memo lies over the picture.
    about->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about.get()));
    QWindow *window = about->windowHandle();
    ASSERT_NE(window, nullptr);

    // Window coordinates, which equal the picture's because it sits at (0, 0). This point is over
    // the memo, the next one is beside it.
    QTest::mouseMove(window, QPoint(300, 100));
    EXPECT_EQ(about->SparkTarget(), QPoint(300, 100));
    QTest::mouseMove(window, QPoint(100, 190));
    EXPECT_EQ(about->SparkTarget(), QPoint(100, 190));

    Tick();
    // Makes sure there are dots to erase; otherwise the check after the click would prove nothing.
    ASSERT_NE(Differences(about->Backdrop(), Shown()).size(), 0u);
    const QPoint before = about->SparkPos();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(180, 80));
    EXPECT_EQ(Differences(about->Backdrop(), Shown()).size(), 0u) << "the sparkle is erased";
    EXPECT_EQ(about->SparkPos(), before);
    about->hide();
}

TEST_F(AboutTest, DotsOutsideThePictureAreSkipped)
{
    TWarningTrap warnings;
    TWarningTrap::count = 0;
    // Clamped to the far corner, which is just outside the picture.
    Click({ 350, 215 });
    // From (350, 215) one step would give (355, 220), which is clamped to (354, 217). The last
    // pixel is (353, 216), so even a dot with no offset is outside.
    MoveMouse({ 400, 300 });
    Ticks(2);
    EXPECT_EQ(about->SparkPos(), QPoint(354, 217));
    // Many ticks, so that the random offsets put dots on both sides of the edges.
    Ticks(30);
    Click({ 0, 0 });
    MoveMouse({ 0, 0 });
    Ticks(30);
    EXPECT_EQ(about->SparkPos(), QPoint(0, 0));
    EXPECT_EQ(TWarningTrap::count, 0);
}

TEST_F(AboutTest, TimerStopsOnEveryClose)
{
    // The fixture has stopped the timer, so it must run again for the close to have something to
    // stop.
    about->Timer1()->start();
    about->show();
    about->close(); // the title bar's close box
    EXPECT_FALSE(about->Timer1()->isActive());

    TAbout other { messages };
    other.show();
    ASSERT_TRUE(other.Timer1()->isActive());
    other.findChild<QPushButton *>("BitBtn1")->click();
    EXPECT_FALSE(other.Timer1()->isActive());
    // The button accepts the dialog, so this is a different way out from close() and has to stop
    // the timer as well.
    EXPECT_EQ(other.result(), QDialog::Accepted);
}

TEST_F(AboutTest, AboutCommandShowsAFreshBoxEachTime)
{
    TSession session;
    session.Messages = &messages;
    TMainThing main(session);
    QImage first;
    // Armed before the command, which does not return until the box is closed. The flag it gives
    // back shows that a box really came up.
    auto answered = AnswerNextDialog<TAbout>([&first](TAbout *box) {
        // Copied because the box and its backdrop are freed before the comparison.
        first = box->Backdrop().copy();
        EXPECT_TRUE(box->Timer1()->isActive());
        box->findChild<QPushButton *>("BitBtn1")->click();
    });
    main.About1Click();
    EXPECT_TRUE(*answered);
    EXPECT_TRUE(main.findChildren<TAbout *>().isEmpty()) << "freed after closing";

    QImage second;
    answered = AnswerNextDialog<TAbout>([&second](TAbout *box) {
        second = box->Backdrop().copy();
        box->close();
    });
    main.About1Click();
    EXPECT_TRUE(*answered);
    // Differences() needs images of the same size, so this is asserted first.
    ASSERT_EQ(first.size(), second.size());
    EXPECT_GT(Differences(first, second).size(), 0u);
}

} // namespace
