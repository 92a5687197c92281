#pragma once
#include "core/Dictionary.h"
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

// The same, from texts typed as a user types them (UTF-8), for a dictionary in `encoding`.
inline TTermEntry TypedEntry(const std::string &termUtf8, const std::string &meaningUtf8,
    const std::string &wav = "", const std::string &bmp = "",
    TTextEncoding encoding = TTextEncoding::CodePage)
{
    return Entry(ToCodePage(termUtf8, encoding), ToCodePage(meaningUtf8, encoding), wav, bmp);
}

// The same, for the dictionary's own encoding.
inline TTermEntry TypedEntry(const TDictionary &dict, const std::string &termUtf8,
    const std::string &meaningUtf8, const std::string &wav = "", const std::string &bmp = "")
{
    return TypedEntry(termUtf8, meaningUtf8, wav, bmp, dict.Properties.Encoding);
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

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

// Bounds a call that could block for ever (an open of a pipe): after `seconds` the call fails
// with EINTR instead of hanging the test.
class TBlockingBound {
public:
    explicit TBlockingBound(unsigned seconds)
    {
        Ran() = 0;
        struct sigaction action { };
        action.sa_handler = [](int) { Ran() = 1; };
        ::sigaction(SIGALRM, &action, &old_);
        ::alarm(seconds);
    }
    ~TBlockingBound()
    {
        ::alarm(0);
        ::sigaction(SIGALRM, &old_, nullptr);
    }
    TBlockingBound(const TBlockingBound &) = delete;
    TBlockingBound &operator=(const TBlockingBound &) = delete;

    // The bound ran out: the call waited, where a call that returns a value either way (no
    // format, false) shows it no other way.
    static bool RanOut() { return Ran() != 0; }

private:
    static volatile std::sig_atomic_t &Ran()
    {
        static volatile std::sig_atomic_t ran = 0;
        return ran;
    }
    struct sigaction old_ { };
};

// A named pipe at `path`, with nobody writing to it.
inline bool MakeFifo(const std::string &path) { return ::mkfifo(path.c_str(), 0600) == 0; }
