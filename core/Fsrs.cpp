/*
 * Turns a grade and the days since the last review into a new memory state, and a stability into
 * the next interval. First starts a memory; Next branches on the elapsed days and the grade,
 * always working from the old state and clamping the result. Retrievability and Interval are
 * inverses over one power curve, whose exponent and factor are set once in the constructor. Fuzz
 * is static and uses no weights, so it can spread an interval from Interval separately.
 */
#include "core/Fsrs.h"
#include <algorithm>
#include <cmath>

// Order matters, since the formulas pick weights by index: the first four are the starting
// stabilities for Again to Easy, the last is negated into the curve's exponent.
const TFsrs::TWeights TFsrs::DefaultWeights
    = { 0.212, 1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001, 1.8722, 0.1666, 0.796, 1.4835,
          0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542 };

namespace {

constexpr double MinStability = 0.001;
constexpr double MaxStability = 36500.0;

double ClampStability(double s) { return std::clamp(s, MinStability, MaxStability); }
double ClampDifficulty(double d) { return std::clamp(d, 1.0, 10.0); }
double G(TGrade grade) { return static_cast<double>(grade); }

} // namespace

// The factor is solved so that recall is exactly 0.9 when the days equal the stability. It reads
// decay_, so decay_ must stay declared before factor_.
TFsrs::TFsrs(const TWeights &weights)
    : w_(weights)
    , decay_(-weights[20])
    , factor_(std::pow(0.9, 1.0 / decay_) - 1.0)
{
}

double TFsrs::InitialDifficulty(TGrade grade) const
{
    return w_[4] - std::exp(w_[5] * (G(grade) - 1.0)) + 1.0;
}

TMemoryState TFsrs::First(TGrade grade) const
{
    return { ClampStability(w_[static_cast<std::size_t>(grade) - 1]),
        ClampDifficulty(InitialDifficulty(grade)) };
}

double TFsrs::Retrievability(double days, double stability) const
{
    return std::pow(1.0 + factor_ * days / stability, decay_);
}

double TFsrs::NextDifficulty(double difficulty, TGrade grade) const
{
    const double delta = -w_[6] * (G(grade) - 3.0);
    // The step shrinks as difficulty nears 10: at 10 it is zero, at 1 it applies in full.
    const double damped = difficulty + delta * (10.0 - difficulty) / 9.0;
    // Mean reversion towards the initial difficulty of Easy, taken unclamped.
    return ClampDifficulty(w_[7] * InitialDifficulty(TGrade::Easy) + (1.0 - w_[7]) * damped);
}

double TFsrs::RecallStability(const TMemoryState &m, double r, TGrade grade) const
{
    const double hardPenalty = grade == TGrade::Hard ? w_[15] : 1.0;
    const double easyBonus = grade == TGrade::Easy ? w_[16] : 1.0;
    return m.Stability
        * (1.0
            + std::exp(w_[8]) * (11.0 - m.Difficulty) * std::pow(m.Stability, -w_[9])
                * (std::exp((1.0 - r) * w_[10]) - 1.0) * hardPenalty * easyBonus);
}

double TFsrs::ForgetStability(const TMemoryState &m, double r) const
{
    const double longTerm = w_[11] * std::pow(m.Difficulty, -w_[12])
        * (std::pow(m.Stability + 1.0, w_[13]) - 1.0) * std::exp((1.0 - r) * w_[14]);
    const double shortTerm = m.Stability / std::exp(w_[17] * w_[18]);
    // The cap keeps a lapse from leaving a memory stronger than a same-day Again-like drop would
    // allow; with the default weights that is about 0.95 of the old stability.
    return std::min(longTerm, shortTerm);
}

double TFsrs::SameDayStability(double stability, TGrade grade) const
{
    double increase = std::exp(w_[17] * (G(grade) - 3.0 + w_[18])) * std::pow(stability, -w_[19]);
    if (grade >= TGrade::Good)
        increase = std::max(increase, 1.0);
    return stability * increase;
}

TMemoryState TFsrs::Next(const TMemoryState &memory, std::int64_t days, TGrade grade) const
{
    TMemoryState next;
    if (days <= 0) {
        next.Stability = SameDayStability(memory.Stability, grade);
    } else {
        const double r = Retrievability(static_cast<double>(days), memory.Stability);
        next.Stability = grade == TGrade::Again ? ForgetStability(memory, r)
                                                : RecallStability(memory, r, grade);
    }
    next.Stability = ClampStability(next.Stability);
    next.Difficulty = NextDifficulty(memory.Difficulty, grade);
    return next;
}

std::int32_t TFsrs::Interval(double stability, double retention, std::int32_t maximum) const
{
    const double days = stability / factor_ * (std::pow(retention, 1.0 / decay_) - 1.0);
    const double rounded = std::round(days);
    // Clamping before the cast keeps a huge value within the integer's range, and the inner max
    // keeps the bounds in order when maximum is below 1.
    return static_cast<std::int32_t>(
        std::clamp(rounded, 1.0, static_cast<double>(std::max(maximum, 1))));
}

std::int32_t TFsrs::Fuzz(std::int32_t interval, std::int32_t maximum, double unit)
{
    if (interval < 3)
        return interval;
    struct TRange {
        double Start, End, Factor;
    };
    static constexpr TRange ranges[]
        = { { 2.5, 7.0, 0.15 }, { 7.0, 20.0, 0.1 }, { 20.0, 1e18, 0.05 } };
    const double ivl = interval;
    double delta = 1.0;
    // Each band adds its share of the days inside it. For 10 days delta is 1 + 0.15 * 4.5 + 0.1 *
    // 3 = 1.975, giving 8 to 12; a unit of 0.5 picks 10.
    for (const TRange &range : ranges)
        delta += range.Factor * std::max(std::min(ivl, range.End) - range.Start, 0.0);
    auto low = static_cast<std::int32_t>(std::round(ivl - delta));
    auto high = static_cast<std::int32_t>(std::round(ivl + delta));
    low = std::max(low, 2);
    high = std::min(high, maximum);
    low = std::min(low, high);
    const auto fuzzed = static_cast<std::int32_t>(
        std::floor(unit * static_cast<double>(high - low + 1) + static_cast<double>(low)));
    return std::min(fuzzed, maximum);
}

TMemoryState TFsrs::FromSm2(double ease, double interval, double retention) const
{
    TMemoryState m;
    m.Stability = std::max(interval, 0.001) * factor_ / (std::pow(retention, 1.0 / decay_) - 1.0);
    const double growth = std::exp(w_[8]) * std::pow(m.Stability, -w_[9])
        * (std::exp((1.0 - retention) * w_[10]) - 1.0);
    // Solves RecallStability's Good case for difficulty: ease 2.5 at 10 days and 0.9 retention
    // gives about 6.9 with the default weights.
    m.Difficulty = std::clamp(11.0 - (ease - 1.0) / growth, 1.0, 10.0);
    return m;
}
