#pragma once
#include <string>

// The header of an empty recording of each quality, byte for byte (little-endian throughout):
// what the templates write and what the header reader reads a format from.
inline const std::string ExpectedWaveHeaders[3] = {
    std::string("RIFF\x32\0\0\0WAVEfmt \x12\0\0\0"
                "\x01\0\x01\0\x11\x2b\0\0\x11\x2b\0\0\x01\0\x08\0\0\0"
                "fact\x04\0\0\0\0\0\0\0data\0\0\0\0",
        58),
    std::string("RIFF\x32\0\0\0WAVEfmt \x12\0\0\0"
                "\x01\0\x01\0\x22\x56\0\0\x22\x56\0\0\x01\0\x08\0\0\0"
                "fact\x04\0\0\0\0\0\0\0data\0\0\0\0",
        58),
    std::string("RIFF\x32\0\0\0WAVEfmt \x12\0\0\0"
                "\x01\0\x02\0\x44\xac\0\0\x10\xb1\x02\0\x04\0\x10\0\x28\0"
                "fact\x04\0\0\0\0\0\0\0data\0\0\0\0",
        58),
};
