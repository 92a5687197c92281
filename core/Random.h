#pragma once
#include <cstddef>
#include <cstdint>

// The program's one pseudo-random generator; the test's random order and the About box draw from
// it.
void SeedRandomFromClock();
void SeedRandom(std::uint32_t seed);
// Uniform draw from 0 to n - 1 (0 when n <= 0).
std::int32_t RandomInt(std::int32_t n);
// What RandomInt(n) will give `ahead` draws from now (0: the next one), if every draw until then
// is RandomInt(n). Takes nothing away: the draws give what they would have given without it.
// Lets a caller fetch ahead of time what it will soon need.
std::int32_t PeekRandomInt(std::int32_t n, std::size_t ahead);
