#pragma once
#include <array>
#include <cstdint>
#include <string>

using TWaveHeader = std::array<std::uint8_t, 58>;
// Index 0, 1, 2 for WaveQuality 1, 2, 3.
extern const TWaveHeader WaveHeaderTemplate[3];

// Creates or empties `path` (never through a symbolic link) and writes the header of `quality`
// (nothing for other values).
// Raises TIOError when the file cannot be created or written.
void WriteWaveHeader(const std::string &path, int quality);
