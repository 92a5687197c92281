/*
 * Runs the built program as a child process with a controlled environment, waits for it to end,
 * and returns its exit status with everything it wrote to both output streams.
 */
#pragma once
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>
#include <string>

// The program VOCABRIX_EXE itself, run without a display.
struct TRun {
    // The exit code, or -1 after a crash or a failed wait; after a failed wait, out is empty.
    int status;
    std::string out, err;
};

inline TRun RunProgram(const QStringList &arguments, const std::string &directory)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("LC_ALL", "C.UTF-8");
    // The sanitizers' leak report would be the child's, not ours.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(directory));
    process.start(VOCABRIX_EXE, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        // kill() only sends the signal, so this waits for the child to end before process is
        // destroyed.
        process.waitForFinished(5000);
        return { -1, "", "timed out" };
    }
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        process.readAllStandardOutput().toStdString(),
        process.readAllStandardError().toStdString() };
}
