// Start-up until the main window answers its first event, against a bare Qt Widgets window,
// side by side: each run starts this program anew in one of the two roles and takes the time
// from the start of the process until the window has handled a timer event started right after
// it was shown and, for the program, after its start-up sequence has run (which is what a click
// then meets). Prints the medians and their ratio.
// Then the sound-device probe alone, each way it can ask, in a fresh process each time: what
// start-up would wait for at its probe step if the windows took no time at all.
// Usage: bench_startup [runs]   (default 15 of each; QT_QPA_PLATFORM is offscreen unless set)
#include "app/Mainunit.h"
#include "app/ProgramMain.h"
#include "app/Windows.h"
#include "media/QuietSound.h"
#include "media/WaveDevice.h"
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
using TClock = std::chrono::steady_clock;

// Tells the parent on the pipe (fd from the environment) and leaves at once.
void Answered()
{
    const int fd = std::atoi(std::getenv("VOCABRIX_BENCH_FD"));
    const char line[] = "answered\n";
    if (::write(fd, line, sizeof line - 1) < 0)
        std::_Exit(2);
    std::_Exit(0);
}

int BareWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(556, 306);
    window.show();
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &Answered);
    answer.start(0);
    return app.exec();
}

// The program itself, as its main() runs it, on the current directory as its base.
int Program(char *self)
{
    char baseDir[] = "--base-dir", here[] = ".";
    char *args[] = { self, baseDir, here, nullptr };
    // The start-up sequence runs on the first activation or on the window's own timer, both
    // before any later event; until it has, the window has not answered anything.
    return RunProgram(3, args, [] {
        auto *answer = new QTimer(MainThing);
        QObject::connect(answer, &QTimer::timeout, [] {
            if (MainThing->StartupDone())
                Answered();
        });
        answer->start(0);
    });
}

// Times one way of probing in this process and tells the parent the milliseconds.
int Probe(const char *way)
{
    QuietSoundLibraries();
    const auto start = TClock::now();
    try {
        if (std::strcmp(way, "alsa") == 0)
            DefaultPcmPlays();
        else if (std::strcmp(way, "portaudio") == 0)
            PortAudioOutputPlays();
        else
            ProbeWaveDevice();
    } catch (const std::exception &) {
        // No device is an answer too.
    }
    const double ms = std::chrono::duration<double, std::milli>(TClock::now() - start).count();
    const std::string line = std::to_string(ms) + "\n";
    const int fd = std::atoi(std::getenv("VOCABRIX_BENCH_FD"));
    return ::write(fd, line.data(), line.size()) < 0 ? 2 : 0;
}

// Starts this program in `role` (with `argument` if given); milliseconds until it answered, or
// -1. What the child wrote goes to `reply`.
double RunChild(const char *self, const char *role, const char *argument = nullptr,
    std::string *reply = nullptr)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const auto start = TClock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::setenv("VOCABRIX_BENCH_FD", std::to_string(fds[1]).c_str(), 1);
        // The sound libraries talk on stderr; only the figures matter here.
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            ::dup2(quiet, 2);
        ::execl(self, self, role, argument, static_cast<char *>(nullptr));
        std::_Exit(127);
    }
    ::close(fds[1]);
    char buffer[32];
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer - 1);
    if (reply && got > 0)
        reply->assign(buffer, std::size_t(got));
    const double ms = std::chrono::duration<double, std::milli>(TClock::now() - start).count();
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return got > 0 ? ms : -1;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
}

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0)
        return BareWindow(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--program") == 0)
        return Program(argv[0]);
    if (argc > 2 && std::strcmp(argv[1], "--probe") == 0)
        return Probe(argv[2]);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The program makes its "Default" folder in the current directory: use a scratch one.
    char dir[] = "/tmp/vocabrix-bench-start-XXXXXX";
    if (!::mkdtemp(dir) || ::chdir(dir) != 0)
        return 1;
    const char *const self = "/proc/self/exe";
    std::vector<double> bare, program;
    RunChild(self, "--bare"); // warm the caches
    RunChild(self, "--program");
    for (int i = 0; i < runs; ++i) {
        bare.push_back(RunChild(self, "--bare"));
        program.push_back(RunChild(self, "--program"));
    }
    if (std::count(bare.begin(), bare.end(), -1.0)
        || std::count(program.begin(), program.end(), -1.0)) {
        std::fprintf(stderr, "a run did not answer\n");
        return 1;
    }
    const double b = Median(bare), p = Median(program);
    std::printf("start-up until the window answers its first event (median of %d):\n", runs);
    std::printf("  bare Qt window %7.1f ms, Vocabrix %7.1f ms, ratio %.2f\n", b, p, p / b);
    std::printf("the sound-device probe alone (median of %d):\n", runs);
    struct TWay {
        const char *way, *name;
    };
    for (const TWay &w :
        { TWay { "alsa", "ALSA's default PCM" }, TWay { "portaudio", "PortAudio's scan" },
            TWay { "probe", "ProbeWaveDevice (the first, else the second)" } }) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            std::string reply;
            if (RunChild(self, "--probe", w.way, &reply) >= 0)
                times.push_back(std::atof(reply.c_str()));
        }
        std::printf("  %-46s %7.1f ms\n", w.name, Median(times));
    }
    std::string cleanup = std::string("rm -rf ") + dir;
    if (std::system(cleanup.c_str()) != 0)
        return 1;
    return 0;
}
