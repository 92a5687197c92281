/*
 * Builds the Statistics dialog out of one TDictStatistics, taken once by the constructor, which
 * stacks the labels, the score plot and the Close button from top to bottom. Under spaced review
 * AddReviewFigures puts its labels and a bar chart between the plot and the button; otherwise
 * review_ and retention_ stay null. The remaining methods read back what the labels and the test
 * axis really hold, so a test compares the shown result and not the input.
 */
#include "dialogs/Statistics.h"
#include "dialogs/ControlRules.h"
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

namespace {

// A plot says its title to a screen reader, as the view and as the surface it draws on.
QChartView *NewChartView(QChart *chart, const char *name, int height, QWidget *parent)
{
    // The title is read here and not followed later, so a caller sets the chart's title before it
    // asks for the view. The view takes ownership of the chart.
    auto *view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setMinimumSize(480, height);
    view->setAccessibleName(chart->title());
    view->viewport()->setAccessibleName(chart->title());
    return view;
}

} // namespace

TStatisticsDialog::TStatisticsDialog(const TDictStatistics &stats, QWidget *parent)
    : QDialog(parent)
{
    setObjectName("StatisticsDialog");
    setWindowTitle("Statistics");
    auto *layout = new QVBoxLayout(this);

    asked_ = new QLabel(
        QString("Entries asked: %1 of %2").arg(stats.EntriesAsked).arg(stats.Entries), this);
    asked_->setObjectName("AskedLabel");
    layout->addWidget(asked_);
    share_ = new QLabel(this);
    share_->setObjectName("ShareLabel");
    share_->setWordWrap(true);
    // Guards the division below as well as choosing the text. With 17 right of 23 asked the share
    // is 73.9, shown as "74% (17 of 23)".
    if (stats.RecentAsked > 0) {
        const QString over = stats.RecentTests == 1
            ? QString("Right in the last test")
            : QString("Right over the last %1 tests").arg(stats.RecentTests);
        share_->setText(QString("%1: %2% (%3 of %4)")
                            .arg(over)
                            .arg(qRound(100.0 * stats.RecentRight / stats.RecentAsked))
                            .arg(stats.RecentRight)
                            .arg(stats.RecentAsked));
    } else if (stats.Recording) {
        share_->setText("No test taken yet.");
    } else {
        // Said plainly, or a user who has just taken a test reads "no test" as a fault.
        share_->setText("Tests are not recorded: turn on \"Keep each entry's history\" in "
                        "Dict|Answer rules... to see them here.");
    }
    layout->addWidget(share_);

    // A line joins the scores and a scatter series marks them, as a line alone would show nothing
    // for a single test. Both get the same points, numbered from 1.
    auto *series = new QLineSeries;
    auto *dots = new QScatterSeries;
    dots->setMarkerSize(7);
    for (std::size_t i = 0; i < stats.Scores.size(); ++i) {
        series->append(static_cast<qreal>(i + 1), stats.Scores[i]);
        dots->append(static_cast<qreal>(i + 1), stats.Scores[i]);
    }
    // Counts tests, not the points of both series together.
    points_ = static_cast<int>(stats.Scores.size());
    auto *chart = new QChart;
    chart->setTitle(
        QString("Scores of the last %1 tests (% right)").arg(TDictStatistics::PlottedTestCount));
    chart->legend()->hide();
    chart->addSeries(series);
    chart->addSeries(dots);
    auto *x = testAxis_ = new QValueAxis;
    // Half a test of room at each end, so that no dot sits on the plot's edge, and a label on
    // whole tests only.
    const qreal tests = std::max<qreal>(1, static_cast<qreal>(stats.Scores.size()));
    // With 20 scores the axis runs from 0.5 to 20.5; with none it still runs from 0.5 to 1.5,
    // because `tests` is at least 1.
    x->setRange(0.5, tests + 0.5);
    x->setTickType(QValueAxis::TicksDynamic);
    // Ticks are counted from test 1: up to 10 tests each one is labelled, while 20 tests get 1, 6,
    // 11 and 16. TestAxisTicks relies on this anchor and interval.
    x->setTickAnchor(1);
    x->setTickInterval(tests <= 10 ? 1 : 5);
    x->setLabelFormat("%d");
    x->setTitleText("Test");
    auto *y = new QValueAxis;
    y->setRange(0, 100);
    y->setLabelFormat("%d");
    // An axis has to belong to the chart before a series can be attached to it, so both are added
    // ahead of the loop.
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries *s :
        { static_cast<QAbstractSeries *>(series), static_cast<QAbstractSeries *>(dots) }) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    auto *view = NewChartView(chart, "ScoreChart", 300, this);
    view->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(view);

    if (stats.UnderReview)
        AddReviewFigures(stats, layout);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role and so raises rejected(), never accepted().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    layout->addWidget(buttons);
    // Comes last so that the labels made by AddReviewFigures exist by now too.
    ShowLabelsAsPlainText(this);
}

// Called by the constructor before the button box is added, since each widget goes to the end of
// `layout`.
void TStatisticsDialog::AddReviewFigures(const TDictStatistics &stats, QVBoxLayout *layout)
{
    review_ = new QLabel(QString("Entries new: %1, in review: %2, lapsed: %3")
                             .arg(stats.NewEntries)
                             .arg(stats.InReview)
                             .arg(stats.Lapsed),
        this);
    review_->setObjectName("ReviewLabel");
    layout->addWidget(review_);
    // Both retentions are fractions: 0.9 is shown as 90%.
    const QString desired = QString("desired %1%").arg(qRound(100 * stats.DesiredRetention));
    // A negative value stands for "nothing measured"; a measured 0 is shown as 0%.
    retention_ = new QLabel(stats.MeasuredRetention < 0
            ? QString("Measured retention: no due review yet (%1)").arg(desired)
            : QString("Measured retention: %1% (%2)")
                  .arg(qRound(100 * stats.MeasuredRetention))
                  .arg(desired),
        this);
    retention_->setObjectName("RetentionLabel");
    layout->addWidget(retention_);

    auto *set = new QBarSet("Due");
    QStringList days;
    int most = 0;
    for (std::size_t i = 0; i < stats.DuePerDay.size(); ++i) {
        const int count = stats.DuePerDay[i];
        *set << count;
        dueBars_.push_back(count);
        most = std::max(most, count);
        // The categories have to differ from one another, as the axis keeps one of each name:
        // "today", "1", "2" and so on.
        days << (i == 0 ? QString("today") : QString::number(i));
    }
    auto *series = new QBarSeries;
    series->append(set);
    auto *chart = new QChart;
    chart->setTitle(
        QString("Reviews due today and in the next %1 days").arg(TDictStatistics::DueDays));
    chart->legend()->hide();
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(days);
    auto *y = new QValueAxis;
    // With nothing due the axis still runs from 0 to 1 instead of having an empty range.
    y->setRange(0, std::max(most, 1));
    y->setLabelFormat("%d");
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    layout->addWidget(NewChartView(chart, "DueChart", 240, this));
}

QString TStatisticsDialog::ReviewText() const { return review_ ? review_->text() : QString(); }

QString TStatisticsDialog::RetentionText() const
{
    return retention_ ? retention_->text() : QString();
}

QString TStatisticsDialog::AskedText() const { return asked_->text(); }

QString TStatisticsDialog::ShareText() const { return share_->text(); }

std::vector<double> TStatisticsDialog::TestAxisTicks() const
{
    // Works the labels out again from the axis settings. For the range 0.5 to 20.5, anchor 1 and
    // step 5, `first` is ceil(-0.1) = 0, giving 1, 6, 11 and 16; the next, 21, is past the end.
    std::vector<double> ticks;
    const double low = testAxis_->min(), high = testAxis_->max();
    if (testAxis_->tickType() == QValueAxis::TicksDynamic) {
        const double step = testAxis_->tickInterval();
        const double anchor = testAxis_->tickAnchor();
        // Counted in whole steps: adding the step up would drift, and stall on a long axis.
        if (step > 0) {
            const auto first = static_cast<long long>(std::ceil((low - anchor) / step));
            // The small allowance keeps a tick that falls on the upper end when rounding puts it a
            // hair above.
            for (long long k = first; anchor + double(k) * step <= high + 1e-9; ++k)
                ticks.push_back(anchor + double(k) * step);
        }
    } else {
        // Fixed ticks split the range evenly, both ends included: 5 ticks over 0 to 100 are 0, 25,
        // 50, 75 and 100.
        const int count = testAxis_->tickCount();
        for (int i = 0; i < count; ++i)
            ticks.push_back(low + (high - low) * i / (count - 1));
    }
    return ticks;
}

std::pair<double, double> TStatisticsDialog::TestAxisRange() const
{
    return { testAxis_->min(), testAxis_->max() };
}
