// The wave-audio device: header parsing, conversion and safe saving, and real recordings
// through the PulseAudio server of the test run.
#include "tests/support/SoundLeaks.h"
#include "tests/support/Corpora.h"
#include "core/Errors.h"
#include "media/PlayWave.h"
#include "media/PortAudioWaveDevice.h"
#include "media/SampleRing.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempBase.h"
#include "tests/support/TestFiles.h"
#include "media/WaveDevice.h"
#include "core/WaveFormat.h"
#include "media/WaveHeaderTemplate.h"
#include "media/WaveSaver.h"
#include <QElapsedTimer>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>

VOCABRIX_SOUND_LIBRARIES_KEEP_MEMORY()

namespace fs = std::filesystem;

namespace {

TWaveFormat Format(int channels, int rate, int bits, TWaveFormat::TEncoding e = TWaveFormat::Pcm)
{
    TWaveFormat f;
    f.encoding = e;
    f.channels = channels;
    f.sampleRate = rate;
    f.bitsPerSample = bits;
    return f;
}

const TWaveFormat QualityFormat[3]
    = { Format(1, 11025, 8), Format(1, 22050, 8), Format(2, 44100, 16) };

// Interleaved 16-bit sine samples.
std::vector<std::int16_t> Sine(int rate, int channels, double seconds, double frequency)
{
    std::vector<std::int16_t> s;
    for (int i = 0; i < int(seconds * rate); ++i)
        for (int c = 0; c < channels; ++c)
            s.push_back(std::int16_t(16000 * std::sin(2 * M_PI * frequency * i / rate)));
    return s;
}

std::vector<std::string> Files(const std::string &folder, const std::string &ext)
{
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(folder))
        if (e.path().extension() == ext)
            out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

const std::string WavCorpus = std::string(VOCABRIX_CORPORA_DIR) + "/wav";

} // namespace

// The ring between the sound callback and the saver: what does not fit is dropped and counted,
// what fits comes out in order, and a reset starts the count again.
TEST(SampleRing, CountsWhatDoesNotFit)
{
    TSampleRing ring(8);
    const std::int16_t samples[12] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    std::vector<std::int16_t> out;
    ring.Push(samples, 5);
    ring.Push(samples, 5); // 3 fit
    EXPECT_EQ(ring.Dropped(), 2u);
    EXPECT_EQ(ring.DrainInto(out, 100), 8u);
    ring.Push(samples, 12); // 8 fit
    EXPECT_EQ(ring.Dropped(), 6u);
    EXPECT_EQ(ring.DrainInto(out, 3), 3u); // past the limit nothing is kept
    EXPECT_EQ(out, (std::vector<std::int16_t> { 1, 2, 3, 4, 5, 1, 2, 3, 1, 2, 3 }));
    ring.Reset();
    EXPECT_EQ(ring.Dropped(), 0u);
}

// The converter: what a device that only records 48 kHz stereo would give becomes the header's
// format exactly, with the tone kept.
class WaveSaverTest : public TTempBaseTest { };

TEST_F(WaveSaverTest, ConvertsChannelsRateAndSampleFormatIntoEachQuality)
{
    const auto captured = Sine(48000, 2, 1.0, 440);
    for (int q = 1; q <= 3; ++q) {
        SCOPED_TRACE(q);
        const std::string file = base / ("q" + std::to_string(q) + ".wav");
        WriteWaveHeader(file, q);
        SaveConvertedWave(file, captured, 2, 48000, QualityFormat[q - 1]);
        EXPECT_EQ(ReadWaveFormat(file), QualityFormat[q - 1]);
        const sound::TSound s = sound::ReadSound(file);
        ASSERT_TRUE(s.ok);
        EXPECT_NEAR(double(s.Frames()), QualityFormat[q - 1].sampleRate, 64);
        EXPECT_NEAR(s.Peak(), 16000.0 / 32768, 0.05);
        EXPECT_NEAR(s.LoudFrequency(0.1f), 440, 15);
        EXPECT_NEAR(s.ToneAmplitude(440), 16000.0 / 32768, 0.05);
        EXPECT_LT(s.ToneAmplitude(101), 0.05);
    }
}

// Headers other programs wrote ask for wider samples: those come out in the header's format too.
TEST_F(WaveSaverTest, WritesTwentyFourAndThirtyTwoBitAndFloatSamples)
{
    const TWaveFormat formats[] = { Format(2, 44100, 24), Format(1, 48000, 32),
        Format(2, 22050, 32, TWaveFormat::Float), Format(1, 44100, 64, TWaveFormat::Float) };
    const auto captured = Sine(44100, 2, 0.5, 440);
    for (const TWaveFormat &format : formats) {
        SCOPED_TRACE(std::to_string(format.bitsPerSample)
            + (format.encoding == TWaveFormat::Float ? " float" : " PCM"));
        const std::string file = base / "wide.wav";
        SaveConvertedWave(file, captured, 2, 44100, format);
        EXPECT_EQ(ReadWaveFormat(file), format);
        const sound::TSound s = sound::ReadSound(file);
        ASSERT_TRUE(s.ok);
        EXPECT_NEAR(double(s.Frames()), format.sampleRate / 2.0, 64);
        EXPECT_NEAR(s.Peak(), 16000.0 / 32768, 0.05);
        EXPECT_NEAR(s.LoudFrequency(0.1f), 440, 15);
    }
}

TEST_F(WaveSaverTest, MonoBecomesStereoAndNothingRecordedGivesAnEmptyCompleteFile)
{
    const std::string file = base / "1.wav";
    WriteWaveHeader(file, 3);
    SaveConvertedWave(file, Sine(22050, 1, 0.5, 300), 1, 22050, QualityFormat[2]);
    sound::TSound s = sound::ReadSound(file);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.info.channels, 2);
    EXPECT_NEAR(double(s.Frames()), 22050, 64);

    SaveConvertedWave(file, {}, 1, 22050, QualityFormat[0]);
    EXPECT_EQ(ReadWaveFormat(file), QualityFormat[0]);
    s = sound::ReadSound(file);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.Frames(), 0);
}

// A save that cannot be completed leaves the header-only file whole, and no temporary file.
TEST_F(WaveSaverTest, FailedSaveLeavesTheHeaderFile)
{
    const std::string file = base / "1.wav";
    WriteWaveHeader(file, 3);
    const std::string before = ReadFile(file);

    struct rlimit old { };
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        SaveConvertedWave(file, Sine(44100, 2, 1.0, 440), 2, 44100, QualityFormat[2]);
    } catch (const TMediaError &e) {
        threw = true;
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(threw);
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(Files(base.Path(), ".wav").size(), 1u);
    for (const auto &e : fs::directory_iterator(base.Path()))
        EXPECT_EQ(e.path().filename(), "1.wav");
}

TEST_F(WaveSaverTest, SaveIntoAMissingFolderFails)
{
    EXPECT_THROW(SaveConvertedWave(
                     base / "none/1.wav", Sine(11025, 1, 0.1, 440), 1, 11025, QualityFormat[0]),
        TMediaError);
}

// Opening needs a file whose format can be recorded; the error names the file.
class WaveDeviceOpenTest : public TTempBaseTest { };

TEST_F(WaveDeviceOpenTest, RefusesFilesThatAreNoRecordableWav)
{
    struct TCase {
        const char *name;
        std::string bytes;
    } cases[] = {
        { "missing.wav", "" },
        { "empty.wav", "" },
        { "text.wav", "this is no sound" },
        { "cut.wav", std::string("RIFF\x32\0\0\0WAVEfmt ", 16) },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = base / c.name;
        if (std::string(c.name) != "missing.wav")
            std::ofstream(file, std::ios::binary) << c.bytes;
        TPortAudioWaveDevice device;
        try {
            device.Open(file);
            ADD_FAILURE() << "opened";
        } catch (const TMediaError &e) {
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
        }
        EXPECT_FALSE(device.IsOpen());
        EXPECT_THROW(device.Record(), TMediaError);
    }
}

// Every file of the public set: the device opens or refuses it with TMediaError, never worse.
TEST_F(WaveDeviceOpenTest, EveryCorpusFileOpensOrIsRefused)
{
    VOCABRIX_REQUIRE_CORPORA();
    int opened = 0;
    for (const char *folder : { "valid", "invalid", "unsupported" })
        for (const std::string &file : Files(WavCorpus + "/" + folder, ".wav")) {
            SCOPED_TRACE(file);
            TPortAudioWaveDevice device;
            const bool parsable = ReadWaveFormat(file).has_value();
            try {
                device.Open(file);
                ++opened;
                EXPECT_TRUE(parsable);
                device.Close();
            } catch (const TMediaError &) {
                // With a sound input every file we can parse must open.
                if (sound::PulseAvailable()) {
                    EXPECT_FALSE(parsable);
                }
            }
        }
    if (sound::PulseAvailable()) {
        EXPECT_GT(opened, 40);
    }
}

// Real sound from here on: skipped without a Pulse server.
class PulseTest : public TTempBaseTest {
protected:
    void SetUp() override
    {
        if (!sound::PulseAvailable())
            GTEST_SKIP() << "no PulseAudio server (PULSE_SERVER is not set)";
        tone = base / "tone.wav";
        ASSERT_TRUE(sound::WriteTone(tone, 1.5, 440));
    }

    // Records while the tone plays into the sink the microphone hears.
    sound::TSound RecordTone(TPortAudioWaveDevice &device, const std::string &file)
    {
        device.Open(file);
        device.Record();
        // The stream may start late through a sound server: play once it delivers.
        QElapsedTimer wait;
        wait.start();
        while (device.FramesHeard() == 0 && wait.elapsed() < 5000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GT(device.FramesHeard(), 0u) << "the input never delivered";
        PlayWave(tone);
        device.Stop();
        device.Save(file);
        device.Close();
        return sound::ReadSound(file);
    }

    // Other tests may play into the same sink meanwhile: the tone is looked for, not silence
    // around it.
    void ExpectTone(const sound::TSound &s)
    {
        ASSERT_TRUE(s.ok);
        EXPECT_GT(double(s.Frames()), 0.5 * s.info.samplerate);
        EXPECT_GT(s.ToneAmplitude(440), 0.2);
    }

    std::string tone;
};

// The quick answer through ALSA and PortAudio's own agree on the server's output.
TEST_F(PulseTest, ProbeFindsTheOutput)
{
    EXPECT_TRUE(ProbeWaveDevice());
    EXPECT_TRUE(DefaultPcmPlays());
    EXPECT_TRUE(PortAudioOutputPlays());
}

// With the sound server gone and no sound card there is no device to open: the error says so,
// for start-up to show.
TEST_F(PulseTest, ProbeWithoutAnyDeviceFailsWithAClearError)
{
    if (fs::exists("/dev/snd"))
        GTEST_SKIP() << "this machine has a sound card";
    const std::string server = std::getenv("PULSE_SERVER");
    setenv("PULSE_SERVER", (base / "no-such-socket").c_str(), 1);
    // The quick way finds nothing and leaves the answer to PortAudio.
    EXPECT_FALSE(DefaultPcmPlays());
    std::string error;
    try {
        ProbeWaveDevice();
        error = "no error";
    } catch (const TMediaError &e) {
        error = e.what();
    }
    setenv("PULSE_SERVER", server.c_str(), 1);
    EXPECT_EQ(error, "Cannot open the sound device: there is no sound device");
    EXPECT_TRUE(ProbeWaveDevice());
}

class PulseQualityTest : public PulseTest, public ::testing::WithParamInterface<int> { };

TEST_P(PulseQualityTest, RecordsTheToneInTheHeadersFormat)
{
    const int q = GetParam();
    const std::string file = base / "1.wav";
    WriteWaveHeader(file, q);
    TPortAudioWaveDevice device;
    const sound::TSound s = RecordTone(device, file);
    EXPECT_EQ(ReadWaveFormat(file), QualityFormat[q - 1]);
    EXPECT_EQ(s.info.samplerate, QualityFormat[q - 1].sampleRate);
    EXPECT_EQ(s.info.channels, QualityFormat[q - 1].channels);
    ExpectTone(s);
}

INSTANTIATE_TEST_SUITE_P(Qualities, PulseQualityTest, ::testing::Values(1, 2, 3));

// Hardware that offers only 48 kHz stereo: recorded so and converted to 11 kHz 8-bit mono.
TEST_F(PulseTest, ConvertsWhenTheHardwareOffersAnotherFormat)
{
    const std::string file = base / "1.wav";
    WriteWaveHeader(file, 1);
    TPortAudioWaveDevice device({ 48000, 2 });
    device.Open(file);
    EXPECT_EQ(device.CaptureRate(), 48000);
    EXPECT_EQ(device.CaptureChannels(), 2);
    device.Close();
    const sound::TSound s = RecordTone(device, file);
    EXPECT_EQ(ReadWaveFormat(file), QualityFormat[0]);
    ExpectTone(s);
}

// The recording holds what was heard up to STOP: about as long as it ran.
TEST_F(PulseTest, KeepsTheAudioUpToStop)
{
    const std::string file = base / "1.wav";
    WriteWaveHeader(file, 2);
    TPortAudioWaveDevice device;
    device.Open(file);
    device.Record();
    QElapsedTimer clock;
    clock.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    device.Stop();
    const double ran = clock.elapsed() / 1000.0;
    device.Save(file);
    device.Close();
    const sound::TSound s = sound::ReadSound(file);
    ASSERT_TRUE(s.ok);
    const double seconds = double(s.Frames()) / s.info.samplerate;
    EXPECT_GT(seconds, ran - 1.0);
    EXPECT_LT(seconds, ran + 0.5);
}

// A second recording with the same device starts from position 0 again.
TEST_F(PulseTest, RecordingAgainStartsFromZero)
{
    const std::string file = base / "1.wav";
    WriteWaveHeader(file, 1);
    TPortAudioWaveDevice device;
    device.Open(file);
    device.Record();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    device.Stop();
    const std::size_t first = device.RecordedFrames();
    device.Record();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    device.Stop();
    EXPECT_LT(device.RecordedFrames(), first);
    device.Save(file);
    device.Close();
    EXPECT_EQ(ReadWaveFormat(file), QualityFormat[0]);
}
