#include "media/WaveHeaderTemplate.h"
#include "core/Errors.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// RIFF WAVE, an 18-byte PCM format chunk, a fact chunk and an empty data chunk. Kept byte for
// byte as earlier versions wrote them, the odd extra-format-bytes field (40) of quality 3 too.
constexpr TWaveHeader MakeHeader(std::uint16_t channels, std::uint32_t rate,
    std::uint32_t bytesPerSecond, std::uint16_t blockAlign, std::uint16_t bits,
    std::uint16_t extraBytes)
{
    TWaveHeader h {};
    std::size_t at = 0;
    auto text = [&h, &at](const char *s) {
        for (int i = 0; i < 4; ++i)
            h[at++] = std::uint8_t(s[i]);
    };
    auto u16 = [&h, &at](std::uint16_t v) {
        h[at++] = std::uint8_t(v & 0xff);
        h[at++] = std::uint8_t(v >> 8);
    };
    // Low byte first, as RIFF requires whatever the processor's order: 11025 (0x2B11) becomes 11
    // 2B 00 00.
    auto u32 = [&h, &at](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h[at++] = std::uint8_t((v >> (8 * i)) & 0xff);
    };
    text("RIFF");
    // The file's 58 bytes less the 8 of "RIFF" and this field.
    u32(50);
    text("WAVE");
    text("fmt ");
    u32(18);
    u16(1);
    u16(channels);
    u32(rate);
    u32(bytesPerSecond);
    u16(blockAlign);
    u16(bits);
    u16(extraBytes);
    text("fact");
    u32(4);
    u32(0);
    text("data");
    u32(0);
    return h;
}
}

const TWaveHeader WaveHeaderTemplate[3] = {
    MakeHeader(1, 11025, 11025, 1, 8, 0),
    MakeHeader(1, 22050, 22050, 1, 8, 0),
    MakeHeader(2, 44100, 176400, 4, 16, 40),
};

void WriteWaveHeader(const std::string &path, int quality)
{
    auto fail = [&path](const char *what, int error) {
        throw TIOError("Cannot " + std::string(what) + " \"" + path + "\": "
            + (error == ELOOP ? std::string("it is a symbolic link") : std::strerror(error)));
    };
    // A link in the folder is never written through: it could point at any file.
    const int fd
        = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        fail("create", errno);
    if (quality >= 1 && quality <= 3) {
        const TWaveHeader &header = WaveHeaderTemplate[quality - 1];
        std::size_t done = 0;
        while (done < header.size()) {
            // A write may take fewer bytes than asked, so the loop goes on from `done`.
            const ssize_t n = ::write(fd, header.data() + done, header.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // Taken before close, which may change errno. A write of 0 bytes sets no errno and
                // would loop forever, so it counts as EIO.
                const int error = n < 0 ? errno : EIO;
                ::close(fd);
                fail("write", error);
            }
            done += std::size_t(n);
        }
    }
    if (::close(fd) != 0)
        fail("write", errno);
}
