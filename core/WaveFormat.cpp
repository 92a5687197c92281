#include "core/WaveFormat.h"
#include "core/DictFiles.h"
#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace {
// The header of anything we record into is small; a format chunk is looked for only this far.
constexpr std::size_t MaxHeaderBytes = std::size_t(64) * 1024;
constexpr int MaxChunks = 64;

std::uint32_t U32(const std::string &b, std::size_t at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8
        | std::uint32_t(std::uint8_t(b[at + 2])) << 16
        | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

std::uint16_t U16(const std::string &b, std::size_t at)
{
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}

constexpr std::uint16_t TagPcm = 1, TagFloat = 3, TagExtensible = 0xFFFE;

std::optional<TWaveFormat> FromFormatChunk(const std::string &b, std::size_t at, std::size_t size)
{
    if (size < 16)
        return std::nullopt;
    std::uint16_t tag = U16(b, at);
    TWaveFormat f;
    f.channels = U16(b, at + 2);
    const std::uint32_t rate = U32(b, at + 4);
    f.bitsPerSample = U16(b, at + 14);
    if (tag == TagExtensible) {
        // cbSize, valid bits, channel mask, then the sub-format GUID whose first two bytes are
        // the plain format tag.
        if (size < 40 || U16(b, at + 16) < 22)
            return std::nullopt;
        static const unsigned char guidTail[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
            0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
        if (std::memcmp(b.data() + at + 26, guidTail, sizeof guidTail) != 0)
            return std::nullopt;
        tag = U16(b, at + 24);
    }
    if (tag == TagPcm) {
        f.encoding = TWaveFormat::Pcm;
        if (f.bitsPerSample != 8 && f.bitsPerSample != 16 && f.bitsPerSample != 24
            && f.bitsPerSample != 32)
            return std::nullopt;
    } else if (tag == TagFloat) {
        f.encoding = TWaveFormat::Float;
        if (f.bitsPerSample != 32 && f.bitsPerSample != 64)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (f.channels < 1 || f.channels > 8 || rate < 1000 || rate > 384000)
        return std::nullopt;
    f.sampleRate = int(rate);
    return f;
}
}

std::optional<TWaveFormat> ParseWaveFormat(const std::string &b)
{
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return std::nullopt;
    std::size_t at = 12;
    for (int chunk = 0; chunk < MaxChunks && at + 8 <= b.size(); ++chunk) {
        const std::string id = b.substr(at, 4);
        const std::uint64_t size = U32(b, at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            // A chunk cut short by the end of the file still yields what it holds.
            const std::size_t have = std::size_t(std::min<std::uint64_t>(size, b.size() - body));
            return FromFormatChunk(b, body, have);
        }
        if (id == "data")
            return std::nullopt; // the format must come first
        at = std::size_t(std::min<std::uint64_t>(body + size + (size & 1), b.size()));
    }
    return std::nullopt;
}

std::optional<TWaveFormat> ReadWaveFormat(const std::string &path)
{
    // A pipe in a recording's place would hold the open until someone wrote to it.
    const int fd = OpenPlainFileToRead(path);
    if (fd < 0)
        return std::nullopt;
    std::string bytes(MaxHeaderBytes, '\0');
    const ssize_t got = ReadUpTo(fd, reinterpret_cast<unsigned char *>(bytes.data()), bytes.size());
    ::close(fd);
    if (got < 0)
        return std::nullopt;
    bytes.resize(std::size_t(got));
    return ParseWaveFormat(bytes);
}
