// Playing WAV files: synchronous, never an error, at once when busy, bounded on any file.
#include "tests/support/SoundLeaks.h"
#include "tests/support/Corpora.h"
#include "media/PlayWave.h"
#include "media/Resampler.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempBase.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

VOCABRIX_SOUND_LIBRARIES_KEEP_MEMORY()

namespace fs = std::filesystem;

namespace {
double SecondsToPlay(const std::string &path)
{
    QElapsedTimer clock;
    clock.start();
    PlayWave(path);
    return clock.elapsed() / 1000.0;
}
}

class PlayWaveTest : public TTempBaseTest {
protected:
    void TearDown() override { SetPlayWaveLengthLimit(0); }
};

// Nothing to play: back at once, nothing reported, with or without a sound server.
TEST_F(PlayWaveTest, MissingFileFolderAndGarbageReturnAtOnce)
{
    std::ofstream(base / "garbage.wav") << "not a sound at all";
    std::ofstream(base / "empty.wav");
    fs::create_directory(base / "folder.wav");
    for (const char *name : { "missing.wav", "garbage.wav", "empty.wav", "folder.wav" }) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(EXPECT_LT(SecondsToPlay(base / name), 2.0));
    }
}

// Pending events (a status text's repaint) are handled before the sound, whatever follows.
TEST_F(PlayWaveTest, PendingEventsAreHandledFirst)
{
    std::ofstream(base / "garbage.wav") << "not a sound at all";
    for (const char *name : { "missing.wav", "garbage.wav" }) {
        SCOPED_TRACE(name);
        bool handled = false;
        QTimer::singleShot(0, [&handled] { handled = true; });
        PlayWave(base / name);
        EXPECT_TRUE(handled);
    }
}

// A pipe named like a recording is never opened for reading: that would wait for a writer.
TEST_F(PlayWaveTest, PipeReturnsAtOnce)
{
    const std::string fifo = base / "3.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Should the play open it after all, a writer comes and goes after 3 s, so the test ends.
    std::atomic<bool> returned { false };
    std::thread unblock([fifo, &returned] {
        for (int i = 0; i < 60 && !returned; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });
    const double took = SecondsToPlay(fifo);
    returned = true;
    unblock.join();
    EXPECT_LT(took, 2.0);
}

// The rate conversion that playback uses when the device cannot take the file's rate: a
// second of sound is a second at the new rate, in as many blocks as it is fed in.
TEST(PlayWaveResampling, ASecondStaysASecondAtAnyRate)
{
    const struct {
        double from, to;
        int channels;
    } cases[]
        = { { 11025, 44100, 1 }, { 48000, 44100, 2 }, { 22050, 8000, 2 }, { 44100, 96000, 1 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(int(c.from)) + " to " + std::to_string(int(c.to)));
        TResampler resampler(c.from, c.to, c.channels);
        ASSERT_TRUE(resampler.Ready()) << resampler.Error();
        const std::size_t block = 2048;
        std::vector<float> in(block * std::size_t(c.channels));
        std::size_t fed = 0, out = 0;
        float peak = 0;
        auto sink = [&](const float *data, std::size_t frames) {
            for (std::size_t i = 0; i < frames * std::size_t(c.channels); ++i)
                peak = std::max(peak, std::abs(data[i]));
            out += frames;
            return true;
        };
        while (fed < std::size_t(c.from)) {
            const std::size_t frames = std::min(block, std::size_t(c.from) - fed);
            for (std::size_t i = 0; i < frames; ++i)
                for (int ch = 0; ch < c.channels; ++ch)
                    in[i * std::size_t(c.channels) + std::size_t(ch)]
                        = 0.5f * std::sin(2 * 3.14159265 * 300 * double(fed + i) / c.from);
            ASSERT_TRUE(resampler.Process(in.data(), frames, sink));
            fed += frames;
        }
        ASSERT_TRUE(resampler.Process(nullptr, 0, sink));
        EXPECT_NEAR(double(out), c.to, 2.0);
        EXPECT_NEAR(peak, 0.5, 0.05);
        EXPECT_TRUE(resampler.Error().empty());
    }
}

TEST(PlayWaveResampling, AStoppedSinkEndsTheConversionAndABadRateMakesNoConverter)
{
    TResampler resampler(11025, 44100, 1);
    std::vector<float> in(4096, 0.25f);
    int blocks = 0;
    EXPECT_FALSE(resampler.Process(in.data(), in.size(), [&](const float *, std::size_t frames) {
        ++blocks;
        return frames == 0;
    }));
    EXPECT_EQ(blocks, 1);
    EXPECT_TRUE(resampler.Error().empty());

    TResampler bad(0, 44100, 1);
    EXPECT_FALSE(bad.Ready());
    EXPECT_FALSE(bad.Error().empty());
    EXPECT_FALSE(
        bad.Process(in.data(), in.size(), [](const float *, std::size_t) { return true; }));
}

class PlayWavePulseTest : public PlayWaveTest {
protected:
    void SetUp() override
    {
        if (!sound::PulseAvailable())
            GTEST_SKIP() << "no PulseAudio server (PULSE_SERVER is not set)";
    }
};

// Synchronous: the call comes back when the sound has played, not before and not much later.
TEST_F(PlayWavePulseTest, ReturnsAfterAboutTheSoundsLength)
{
    const std::string tone = base / "tone.wav";
    ASSERT_TRUE(sound::WriteTone(tone, 1.0));
    const double took = SecondsToPlay(tone);
    EXPECT_GT(took, 0.8);
    EXPECT_LT(took, 4.5);
}

// In every format a recording may have, and in ones it may not.
TEST_F(PlayWavePulseTest, PlaysEachQualityAndUnusualFormats)
{
    struct TCase {
        int rate, channels, format;
    } cases[] = {
        { 11025, 1, SF_FORMAT_PCM_U8 },
        { 22050, 1, SF_FORMAT_PCM_U8 },
        { 44100, 2, SF_FORMAT_PCM_16 },
        { 8000, 6, SF_FORMAT_FLOAT },
        { 192000, 1, SF_FORMAT_PCM_24 },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.rate);
        const std::string file = base / "f.wav";
        ASSERT_TRUE(sound::WriteTone(file, 0.3, 440, c.rate, c.channels, c.format));
        const double took = SecondsToPlay(file);
        EXPECT_GT(took, 0.2);
        EXPECT_LT(took, 3.5);
    }
}

// A sound asked for while one plays finds the device busy and comes back at once.
TEST_F(PlayWavePulseTest, BusyDeviceReturnsAtOnce)
{
    const std::string tone = base / "tone.wav";
    ASSERT_TRUE(sound::WriteTone(tone, 1.5));
    double nested = -1;
    QTimer::singleShot(300, [&] { nested = SecondsToPlay(tone); });
    const double took = SecondsToPlay(tone);
    ASSERT_GE(nested, 0) << "the second play never ran during the first";
    EXPECT_LT(nested, 0.5);
    EXPECT_GT(took, 1.2);
}

TEST_F(PlayWavePulseTest, StopAllSoundEndsThePlay)
{
    const std::string tone = base / "long.wav";
    ASSERT_TRUE(sound::WriteTone(tone, 6.0));
    QTimer::singleShot(300, [] { StopAllSound(); });
    EXPECT_LT(SecondsToPlay(tone), 4.0);
}

// Every file of the public set plays or is passed over, never crashing or hanging; each play
// is cut short to keep the run fast.
TEST_F(PlayWavePulseTest, EveryCorpusFileReturns)
{
    VOCABRIX_REQUIRE_CORPORA();
    SetPlayWaveLengthLimit(0.05);
    const std::string corpus = std::string(VOCABRIX_CORPORA_DIR) + "/wav";
    int files = 0;
    for (const char *folder : { "valid", "invalid", "unsupported" })
        for (const auto &e : fs::directory_iterator(corpus + "/" + folder)) {
            if (e.path().extension() != ".wav")
                continue;
            SCOPED_TRACE(e.path().string());
            ++files;
            EXPECT_LT(SecondsToPlay(e.path().string()), 4.0);
        }
    EXPECT_GT(files, 100);
}
