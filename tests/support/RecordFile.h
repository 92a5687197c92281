#pragma once
#include "core/RecordCodec.h"
#include "core/TextCodec.h"
#include "tests/support/TestFiles.h"
#include <cstdint>
#include <string>
#include <vector>

// The records of a record file as they stand on the disk (code-page bytes).
struct TStoredRecord {
    std::string Term, Meaning, WavFile, BmpFile;
    std::int32_t EntryNo = 0;
    bool operator==(const TStoredRecord &o) const
    {
        return Term == o.Term && Meaning == o.Meaning && WavFile == o.WavFile
            && BmpFile == o.BmpFile && EntryNo == o.EntryNo;
    }
};

inline std::vector<TStoredRecord> ReadRecords(const std::string &path)
{
    std::vector<TStoredRecord> out;
    for (const TRecord &r : DecodeRecords(ReadFile(path)))
        out.push_back({ r.Entry.Term.Str(), r.Entry.Meaning.Str(), r.Entry.WavFile.Str(),
            r.Entry.BmpFile.Str(), r.EntryNo });
    return out;
}

// Where the project's own sample word lists are.
inline std::string Fixture(const std::string &name)
{
    return std::string(VOCABRIX_SOURCE_DIR) + "/tests/fixtures/" + name;
}
