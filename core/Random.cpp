#include "core/Random.h"
#include <chrono>
#include <cstddef>
#include <random>
#include <vector>

namespace {
// The generator's outputs pass through a queue, so that a look ahead can take outputs early and
// the draws still meet them in the order they were made.
class TQueuedGenerator {
public:
    using result_type = std::mt19937::result_type;
    static constexpr result_type min() { return std::mt19937::min(); }
    static constexpr result_type max() { return std::mt19937::max(); }

    void Seed(std::seed_seq &seq)
    {
        generator_.seed(seq);
        Forget();
    }
    void Seed(std::uint32_t seed)
    {
        generator_.seed(seed);
        Forget();
    }
    // The output `at` places after the next one to be taken.
    result_type Look(std::size_t at)
    {
        while (head_ + at >= queued_.size())
            queued_.push_back(generator_());
        return queued_[head_ + at];
    }
    result_type operator()()
    {
        if (head_ == queued_.size())
            return generator_();
        const result_type value = queued_[head_++];
        if (head_ == queued_.size()) {
            Forget();
        } else if (head_ >= 64) {
            // A caller that always looks ahead never empties the queue: drop what was taken.
            queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
        return value;
    }

private:
    void Forget()
    {
        queued_.clear();
        head_ = 0;
    }
    std::mt19937 generator_ { 5489u };
    std::vector<result_type> queued_;
    std::size_t head_ = 0;
};

TQueuedGenerator &Generator()
{
    static TQueuedGenerator generator;
    return generator;
}

// Reads the queue from its head on, as the draws will meet it.
class TLookingGenerator {
public:
    using result_type = TQueuedGenerator::result_type;
    static constexpr result_type min() { return TQueuedGenerator::min(); }
    static constexpr result_type max() { return TQueuedGenerator::max(); }
    result_type operator()() { return Generator().Look(at_++); }

private:
    std::size_t at_ = 0;
};
}

void SeedRandomFromClock()
{
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // Time of day to the millisecond, as the generator was always seeded.
    auto ofDay = static_cast<std::uint32_t>(ms % (24LL * 60 * 60 * 1000));
    auto day = static_cast<std::uint32_t>(ms / (24LL * 60 * 60 * 1000));
    std::seed_seq seq { ofDay, day };
    Generator().Seed(seq);
}

void SeedRandom(std::uint32_t seed) { Generator().Seed(seed); }

std::int32_t RandomInt(std::int32_t n)
{
    if (n <= 0)
        return 0;
    std::uniform_int_distribution<std::int32_t> draw(0, n - 1);
    return draw(Generator());
}

std::int32_t PeekRandomInt(std::int32_t n, std::size_t ahead)
{
    if (n <= 0)
        return 0;
    // A draw may take more than one output, so the draws before it are made on the queue too.
    std::uniform_int_distribution<std::int32_t> draw(0, n - 1);
    TLookingGenerator looking;
    std::int32_t value = 0;
    for (std::size_t i = 0; i <= ahead; ++i)
        value = draw(looking);
    return value;
}
