/*
 * Draws from one Mersenne Twister shared by the whole process; either seeding call restarts its
 * sequence.
 */
#include "core/Random.h"
#include <chrono>
#include <random>

namespace {
std::mt19937 &Generator()
{
    static std::mt19937 generator { 5489u };
    return generator;
}
}

void SeedRandomFromClock()
{
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // Time of day to the millisecond, as the generator was always seeded.
    auto ofDay = static_cast<std::uint32_t>(ms % (24LL * 60 * 60 * 1000));
    // Whole days since the epoch, so that starts at the same time on different days differ.
    auto day = static_cast<std::uint32_t>(ms / (24LL * 60 * 60 * 1000));
    std::seed_seq seq { ofDay, day };
    Generator().seed(seq);
}

void SeedRandom(std::uint32_t seed) { Generator().seed(seed); }

std::int32_t RandomInt(std::int32_t n)
{
    if (n <= 0)
        return 0;
    // Both bounds are inclusive, hence n - 1; n = 0 would give the invalid range 0 to -1.
    std::uniform_int_distribution<std::int32_t> draw(0, n - 1);
    return draw(Generator());
}
