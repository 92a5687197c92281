#pragma once
#include <array>
#include <cstdint>

// The FSRS-6 memory model (open-spaced-repetition): how stable a memory is, how hard the entry
// is, and when it is next due. Time is counted in whole calendar days.

// Easy is part of the model, though answers never give it.
enum class TGrade { Again = 1, Hard = 2, Good = 3, Easy = 4 };

struct TMemoryState {
    double Stability = 0; // days until retrievability falls to 90 %
    double Difficulty = 0; // 1 to 10
};

// The user's choices for a dictionary under spaced review.
struct TReviewSettings {
    double DesiredRetention = 0.90; // 0.70 to 0.97
    std::int32_t MaximumInterval = 36500; // days
    std::int32_t NewTermsPerDay = 20;

    static constexpr double MinRetention = 0.70;
    static constexpr double MaxRetention = 0.97;
    bool operator==(const TReviewSettings &o) const
    {
        return DesiredRetention == o.DesiredRetention && MaximumInterval == o.MaximumInterval
            && NewTermsPerDay == o.NewTermsPerDay;
    }
    bool operator!=(const TReviewSettings &o) const { return !(*this == o); }
};

class TFsrs final {
public:
    using TWeights = std::array<double, 21>;
    static const TWeights DefaultWeights;

    explicit TFsrs(const TWeights &weights = DefaultWeights);

    // The memory after the first review.
    TMemoryState First(TGrade grade) const;
    // The memory after a later review `days` calendar days after the one before; 0 days is a
    // review on the same day.
    TMemoryState Next(const TMemoryState &memory, std::int64_t days, TGrade grade) const;
    // The memory of an item that SM-2 scheduled with `ease` (2.5 for 250 %) and `interval`
    // days, as FSRS converts it: the stability that recalls with `retention` after the interval,
    // the difficulty for which a Good answer would have grown the stability by the ease.
    TMemoryState FromSm2(double ease, double interval, double retention = 0.9) const;
    // The probability of recall `days` after the last review.
    double Retrievability(double days, double stability) const;
    // The whole days until retrievability falls to `retention`: at least 1, at most `maximum`.
    std::int32_t Interval(double stability, double retention, std::int32_t maximum) const;
    // An interval of 3 days or more moved within FSRS's fuzz range; `unit` in [0, 1) picks
    // where.
    static std::int32_t Fuzz(std::int32_t interval, std::int32_t maximum, double unit);

private:
    double InitialDifficulty(TGrade grade) const;
    double NextDifficulty(double difficulty, TGrade grade) const;
    double RecallStability(const TMemoryState &memory, double r, TGrade grade) const;
    double ForgetStability(const TMemoryState &memory, double r) const;
    double SameDayStability(double stability, TGrade grade) const;

    TWeights w_;
    double decay_;
    double factor_;
};
