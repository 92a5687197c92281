#pragma once
#include "core/History.h"
#include <QDialog>
#include <utility>
#include <vector>

class QLabel;
class QValueAxis;
class QVBoxLayout;

// Dict|Statistics: for the open dictionary, how many entries were asked, the share right over
// the last tests and a plot of the scores of the last tests. Created for each showing.
class TStatisticsDialog final : public QDialog {
    Q_OBJECT
public:
    TStatisticsDialog(const TDictStatistics &stats, QWidget *parent = nullptr);

    // The texts shown, for tests.
    QString AskedText() const;
    QString ShareText() const;
    // Under spaced review (empty otherwise): the entries by state, the retention, and the
    // reviews due today and in each of the next days as the bar chart shows them.
    QString ReviewText() const;
    QString RetentionText() const;
    std::vector<int> DueBars() const { return dueBars_; }
    int PlottedPoints() const { return points_; }
    // The values labelled on the axis of the tests, and its range.
    std::vector<double> TestAxisTicks() const;
    std::pair<double, double> TestAxisRange() const;

private:
    void AddReviewFigures(const TDictStatistics &stats, QVBoxLayout *layout);

    QLabel *asked_ = nullptr;
    QLabel *share_ = nullptr;
    QLabel *review_ = nullptr;
    QLabel *retention_ = nullptr;
    std::vector<int> dueBars_;
    int points_ = 0;
    QValueAxis *testAxis_ = nullptr;
};
