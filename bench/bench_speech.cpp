// Speaking the missing recordings of a dictionary: time per term for 100 and 1,000 terms, for
// each sound quality, and how the time per term grows with the dictionary; against libespeak-ng
// called in a plain loop (in a process of its own) that writes the same WAV files with
// libsndfile and libsoxr and flushes them once at the end.
// Usage: bench_speech [terms]   (default 1000)
#include "core/DictProperties.h"
#include "core/Session.h"
#include "core/Paths.h"
#include "core/TermList.h"
#include "core/TextCodec.h"
#include "media/SpeakMissing.h"
#include "core/WaveFormat.h"
#include "media/WaveHeaderTemplate.h"
#include <espeak-ng/speak_lib.h>
#include <fcntl.h>
#include <sndfile.h>
#include <soxr.h>
#include <sys/wait.h>
#include <vector>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {
using TClock = std::chrono::steady_clock;

const char *const Words[] = { "casa", "perro", "gato", "árbol", "ventana", "montaña", "río",
    "ciudad", "libro", "mañana", "corazón", "camino", "estrella", "zapato", "pregunta" };

void Fill(TDictionary &dict, int count)
{
    dict.TermList.FreeAllTerms();
    for (int i = 0; i < count; ++i) {
        TTermEntry e;
        // Terms of one to three words, all different.
        std::string term = Words[i % 15];
        if (i >= 15)
            term += std::string(" ") + Words[(i / 15) % 15];
        if (i >= 225)
            term += std::string(" ") + Words[(i / 225) % 15] + " " + std::to_string(i / 3375);
        // Held in the dictionary's code page, as the program holds what is typed.
        e.Term = ToCodePage(term);
        e.Meaning = "meaning " + std::to_string(i);
        dict.TermList.InsertTerm(e, i + 1);
    }
}

std::vector<short> *Collected = nullptr;

int Collect(short *wav, int count, espeak_EVENT *)
{
    if (wav && count > 0)
        Collected->insert(Collected->end(), wav, wav + count);
    return 0;
}

// The plain loop: the voice set once, each term synthesised, converted to the quality's rate,
// written as a WAV file, and one flush of the file system at the end.
double PlainLoopMsPerTerm(const std::string &folder, int count, int quality)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const TWaveHeader &header = WaveHeaderTemplate[quality - 1];
    const TWaveFormat target = *ParseWaveFormat(std::string(header.begin(), header.end()));
    const auto start = TClock::now();
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    std::vector<short> samples;
    Collected = &samples;
    espeak_SetSynthCallback(Collect);
    espeak_VOICE spec {};
    spec.languages = "es";
    espeak_SetVoiceByProperties(&spec);
    std::vector<float> in, out;
    for (int i = 0; i < count; ++i) {
        samples.clear();
        std::string term = Words[i % 15];
        if (i >= 15)
            term += std::string(" ") + Words[(i / 15) % 15];
        if (i >= 225)
            term += std::string(" ") + Words[(i / 225) % 15] + " " + std::to_string(i / 3375);
        espeak_Synth(
            term.c_str(), term.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
        in.assign(samples.begin(), samples.end());
        for (float &f : in)
            f /= 32768.0f;
        out.resize(in.size() * static_cast<std::size_t>(target.sampleRate) / rate + 64);
        std::size_t done = 0;
        soxr_oneshot(rate, target.sampleRate, 1, in.data(), in.size(), nullptr, out.data(),
            out.size(), &done, nullptr, nullptr, nullptr);
        SF_INFO info {};
        info.samplerate = target.sampleRate;
        info.channels = target.channels;
        info.format
            = SF_FORMAT_WAV | (target.bitsPerSample == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
        const std::string path = folder + "/" + std::to_string(i + 1) + ".wav";
        SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!file)
            std::exit(1);
        std::vector<float> frames(done * static_cast<std::size_t>(target.channels));
        for (std::size_t f = 0; f < done; ++f)
            for (int c = 0; c < target.channels; ++c)
                frames[f * static_cast<std::size_t>(target.channels) + static_cast<std::size_t>(c)]
                    = out[f];
        sf_writef_float(file, frames.data(), static_cast<sf_count_t>(done));
        sf_close(file);
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ::syncfs(dir);
    ::close(dir);
    const std::chrono::duration<double, std::milli> took = TClock::now() - start;
    return took.count() / count;
}

// The plain loop in a child process, whose synthesiser is its own.
double PlainLoopInChild(const std::string &folder, int count, int quality)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        std::exit(1);
    const pid_t child = ::fork();
    if (child == 0) {
        const double ms = PlainLoopMsPerTerm(folder, count, quality);
        if (::write(pipeFds[1], &ms, sizeof ms) != sizeof ms)
            ::_exit(1);
        ::_exit(0);
    }
    double ms = 0;
    if (::read(pipeFds[0], &ms, sizeof ms) != sizeof ms)
        std::exit(1);
    ::waitpid(child, nullptr, 0);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return ms;
}

// Milliseconds per term for speaking `count` missing recordings in WaveQuality `quality`.
double MsPerTerm(TDictionary &dict, const std::string &folder, int count, int quality)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Fill(dict, count);
    const auto start = TClock::now();
    const TSpeakOutcome outcome = SpeakMissingRecordings(dict, quality);
    const std::chrono::duration<double, std::milli> took = TClock::now() - start;
    if (outcome.spoken != count) {
        std::fprintf(stderr, "spoke %d of %d\n", outcome.spoken, count);
        std::exit(1);
    }
    return took.count() / count;
}

} // namespace

int main(int argc, char **argv)
{
    TSession session;
    TDictionary &dict = session.Dictionary;
    const int large = argc > 1 ? std::atoi(argv[1]) : 1000;
    const std::filesystem::path base = std::filesystem::temp_directory_path()
        / ("vocabrix-bench-speech-" + std::to_string(::getpid()));
    std::filesystem::create_directories(base);
    session.AppDir = base.string();
    dict.DictName = "Bench";
    std::filesystem::create_directories(dict.Folder());
    TDictProperties properties;
    properties.Language = "es";
    SetOpenDictProperties(dict, properties);

    const std::string largeTitle = "ms/term " + std::to_string(large);
    const std::string plainTitle = "plain loop " + std::to_string(large);
    std::printf("%-8s %12s %12s %8s %16s %8s\n", "quality", "ms/term 100", largeTitle.c_str(),
        "growth", plainTitle.c_str(), "ratio");
    const std::string plainFolder = (base / "plain").string();
    for (int quality : { 1, 2, 3 }) {
        const double small = MsPerTerm(dict, dict.Folder(), 100, quality);
        const double big = MsPerTerm(dict, dict.Folder(), large, quality);
        const double plain = PlainLoopInChild(plainFolder, large, quality);
        std::printf("%-8d %12.2f %12.2f %8.2f %16.2f %7.2fx\n", quality, small, big, big / small,
            plain, big / plain);
    }
    dict.TermList.FreeAllTerms();
    std::filesystem::remove_all(base);
    return 0;
}
