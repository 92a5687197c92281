#pragma once
#include "core/TermList.h"
#include <fstream>
#include <iterator>
#include <string>

// Small helpers shared by the tests; texts are taken as code-page bytes as they stand.
inline TTermEntry Entry(const std::string &term, const std::string &meaning,
    const std::string &wav = "", const std::string &bmp = "")
{
    TTermEntry e;
    e.Term = TShortString(term);
    e.Meaning = TShortString(meaning);
    e.WavFile = TShortString(wav);
    e.BmpFile = TShortString(bmp);
    return e;
}

inline void WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
