#pragma once
#include "core/TermList.h"
#include "tests/support/TestFiles.h"
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The records of a record file as they stand on the disk, read without the program's loader.
struct TStoredRecord {
    std::string Term, Meaning, WavFile, BmpFile;
    std::int32_t EntryNo = 0;
};

inline std::vector<TStoredRecord> ReadRecords(const std::string &path)
{
    const std::string bytes = ReadFile(path);
    std::vector<TStoredRecord> out;
    for (std::size_t at = 0; at + 1028 <= bytes.size(); at += 1028) {
        auto text = [&](std::size_t field) {
            const std::size_t start = at + field * 256;
            return bytes.substr(start + 1, static_cast<unsigned char>(bytes[start]));
        };
        TStoredRecord r { text(0), text(1), text(2), text(3), 0 };
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1024 + i])) << (8 * i);
        r.EntryNo = static_cast<std::int32_t>(u);
        out.push_back(r);
    }
    return out;
}

// Where the project's own sample word lists are.
inline std::string Fixture(const std::string &name)
{
    return std::string(VOCABRIX_SOURCE_DIR) + "/tests/fixtures/" + name;
}
