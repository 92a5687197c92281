#pragma once
#include "core/History.h"
#include <QDialog>
#include <utility>
#include <vector>

class QLabel;
class QValueAxis;

// Dict|Statistics: for the open dictionary, how many entries were asked, the share right over
// the last tests and a plot of the scores of the last tests. Created for each showing.
class TStatisticsForm final : public QDialog {
    Q_OBJECT
public:
    TStatisticsForm(const TDictStatistics &stats, QWidget *parent = nullptr);

    // The texts shown, for tests.
    QString AskedText() const;
    QString ShareText() const;
    int PlottedPoints() const { return points_; }
    // The values labelled on the axis of the tests, and its range.
    std::vector<double> TestAxisTicks() const;
    std::pair<double, double> TestAxisRange() const;

private:
    QLabel *asked_ = nullptr;
    QLabel *share_ = nullptr;
    int points_ = 0;
    QValueAxis *testAxis_ = nullptr;
};
