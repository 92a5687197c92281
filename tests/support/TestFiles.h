#pragma once
#include "core/TermList.h"
#include "core/TextCodec.h"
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

// The same, from texts typed as a user types them (UTF-8).
inline TTermEntry TypedEntry(const std::string &termUtf8, const std::string &meaningUtf8,
    const std::string &wav = "", const std::string &bmp = "")
{
    return Entry(ToCodePage(termUtf8), ToCodePage(meaningUtf8), wav, bmp);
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
