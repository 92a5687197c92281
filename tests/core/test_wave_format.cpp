// Reading a recording's format back from its header.
#include "core/WaveFormat.h"
#include "tests/support/Corpora.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WaveHeaders.h"
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {
const auto &Expected = ExpectedWaveHeaders;

// The encoding stays at the type's default. Comparing the result with a returned optional also
// checks that there is a value, since an empty optional equals no format.
TWaveFormat Format(int channels, int rate, int bits)
{
    TWaveFormat f;
    f.channels = channels;
    f.sampleRate = rate;
    f.bitsPerSample = bits;
    return f;
}
}

// The device takes its format from these headers, odd quality-3 field and fact chunk included.
TEST(ParseWaveFormat, ReadsTheTemplates)
{
    EXPECT_EQ(ParseWaveFormat(Expected[0]), Format(1, 11025, 8));
    EXPECT_EQ(ParseWaveFormat(Expected[1]), Format(1, 22050, 8));
    EXPECT_EQ(ParseWaveFormat(Expected[2]), Format(2, 44100, 16));
}

TEST(ParseWaveFormat, RefusesWhatIsNoRecordableHeader)
{
    // The RIFF header takes bytes 0 to 11 and the format chunk follows it: size at 16, format tag
    // at 20, channels at 22, sample rate at 24, bits per sample at 34. Each copy below changes one
    // of these fields.
    std::string bigChunk = Expected[0];
    bigChunk.replace(16, 4, std::string("\xff\xff\xff\xff", 4)); // fmt chunk claims 4 GB
    std::string zeroRate = Expected[0];
    // Built by count, because a literal of NULs would be cut at its first one.
    zeroRate.replace(24, 4, std::string(4, '\0'));
    std::string noChannels = Expected[0];
    noChannels.replace(22, 2, std::string(2, '\0'));
    std::string alaw = Expected[0];
    // Tag 6 is A-law, which is neither PCM nor float.
    alaw[20] = 6;
    std::string oddBits = Expected[0];
    oddBits[34] = 12;
    // From byte 12 on, the template starts with its format chunk, so here an empty data chunk
    // comes before the format.
    const std::string dataFirst
        = std::string("RIFF\x32\0\0\0WAVEdata\0\0\0\0", 20) + Expected[0].substr(12);
    // The 30-byte prefix ends inside the format chunk, before the bits per sample at 34.
    for (const std::string &bytes : { std::string(), std::string("RIFF"), Expected[0].substr(0, 30),
             std::string("RIFX") + Expected[0].substr(4), zeroRate, noChannels, alaw, oddBits,
             dataFirst, std::string(58, '\0') }) {
        SCOPED_TRACE(bytes.size());
        EXPECT_FALSE(ParseWaveFormat(bytes).has_value());
    }
    // A format chunk longer than the file still gives what it holds.
    EXPECT_EQ(ParseWaveFormat(bigChunk), Format(1, 11025, 8));
}

TEST(ParseWaveFormat, SkipsOtherChunksAndReadsExtensibleHeaders)
{
    // RIFF pads chunks to an even length: the size says 3, but the body takes 4 bytes. A reader
    // that moved on by 3 would land on the pad byte and miss the format chunk.
    const std::string junk = std::string("JUNK\x03\0\0\0abc\0", 12);
    const std::string withJunk = Expected[2].substr(0, 12) + junk + Expected[2].substr(12);
    EXPECT_EQ(ParseWaveFormat(withJunk), Format(2, 44100, 16));

    // WAVE_FORMAT_EXTENSIBLE, 24-bit PCM sub-format.
    std::string ext("RIFF\0\0\0\0WAVEfmt \x28\0\0\0", 20);
    // Little-endian fields: tag 0xfffe, 1 channel, 0xbb80 = 48000 Hz, 144000 bytes a second, 3
    // bytes a frame, 0x18 = 24 bits.
    ext += std::string("\xfe\xff\x01\0\x80\xbb\0\0\x80\x32\x02\0\x03\0\x18\0", 16);
    ext += std::string("\x16\0\x18\0\x04\0\0\0", 8);
    // The sub-format starts with the real tag, 1 for PCM; the tag field above says no more than
    // that the format is extensible.
    ext += std::string("\x01\0\0\0\0\0\x10\0\x80\0\0\xaa\0\x38\x9b\x71", 16);
    EXPECT_EQ(ParseWaveFormat(ext), Format(1, 48000, 24));
}

// The public set of valid files: the format read from the header is what the name says.
TEST(ParseWaveFormat, AgreesWithTheCorpusNames)
{
    VOCABRIX_REQUIRE_CORPORA();
    const std::string folder = std::string(VOCABRIX_CORPORA_DIR) + "/wav/valid";
    int checked = 0;
    for (const auto &e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() != ".wav")
            continue;
        SCOPED_TRACE(name);
        const std::optional<TWaveFormat> f = ReadWaveFormat(e.path().string());
        for (const auto &[word, channels] :
            { std::pair<const char *, int> { "mono_", 1 }, { "stereo_", 2 }, { "tri_", 3 } }) {
            if (name.find(word) == std::string::npos)
                continue;
            ASSERT_TRUE(f.has_value());
            EXPECT_EQ(f->channels, channels);
            EXPECT_EQ(f->sampleRate, 44100);
            EXPECT_EQ(f->encoding,
                name.find("float") != std::string::npos ? TWaveFormat::Float : TWaveFormat::Pcm);
            for (int bits : { 8, 16, 24, 32, 64 }) {
                // The underscore before the number makes it a whole part of the name, as in
                // "_16_44100". A name without such a part leaves the bits unchecked.
                if (name.find("_" + std::to_string(bits) + "_44100") != std::string::npos) {
                    EXPECT_EQ(f->bitsPerSample, bits);
                }
            }
            ++checked;
        }
    }
    // Keeps the test from passing when the folder is empty or its names match none of the words.
    EXPECT_GT(checked, 40);
}

TEST(ParseWaveFormat, EveryCorpusFileIsReadWithoutHarm)
{
    VOCABRIX_REQUIRE_CORPORA();
    const std::string corpus = std::string(VOCABRIX_CORPORA_DIR) + "/wav";
    int files = 0;
    for (const auto &e : fs::recursive_directory_iterator(corpus)) {
        if (e.is_regular_file()) {
            // The result is dropped, since a file here may be valid or not; a crash or an
            // exception is what fails the test.
            ReadWaveFormat(e.path().string());
            ++files;
        }
    }
    EXPECT_GT(files, 100);
}

// A recording's file is read for its header before a recording: a pipe or a folder in its place
// has no format, and is never waited for.
TEST(ReadWaveFormat, ReadsOnlyAPlainFile)
{
    TTempBase base;
    WriteFile(base / "1.wav", Expected[2] + std::string(1000, '\0'));
    EXPECT_EQ(ReadWaveFormat(base / "1.wav"), Format(2, 44100, 16));
    // Without the pipe, "2.wav" would be just a missing file and the loop would pass without
    // trying one. "4.wav" is left out on purpose as the missing case.
    ASSERT_TRUE(MakeFifo(base / "2.wav"));
    fs::create_directory(base / "3.wav");
    for (const char *name : { "2.wav", "3.wav", "4.wav" }) {
        SCOPED_TRACE(name);
        // Opening a pipe for reading normally blocks until a writer comes, and none does here.
        TBlockingBound bound(5);
        EXPECT_FALSE(ReadWaveFormat(base / name).has_value());
        EXPECT_FALSE(TBlockingBound::RanOut()) << "waited for a writer";
    }
}
