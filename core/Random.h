#pragma once
#include <cstdint>

// The program's one pseudo-random generator; the test's random order and the About box draw from
// it.
void SeedRandomFromClock();
void SeedRandom(std::uint32_t seed);
// Uniform draw from 0 to n - 1 (0 when n <= 0).
std::int32_t RandomInt(std::int32_t n);
