#pragma once
#include "core/Messages.h"
#include <functional>
#include <memory>
#include <string>

class QDialog;
class TWaveDevice;
struct TOptionValues;

// The steps both recording dialogs share. Each one that can fail shows its error through
// RunGuarded, after running `beforeError` (the timed dialog gives the pointer back first), and
// says whether it succeeded.
using TBeforeError = std::function<void()>;

// Records into `path` with the dialog RecordSeconds asks for (until STOP for -1).
void RecordWave(const std::string &path, const TOptionValues &options);
// WaveQuality, or 1 for a value that has no header, so that every recording is a playable
// file.
int RecordingQuality(const TOptionValues &options);
// Creates or empties the target and writes the header of the quality recorded.
bool WriteHeaderShowingErrors(IMessages &messages, const std::string &target, int quality,
    const TBeforeError &beforeError = {});
// A device opened on the target, or nullptr after the error was shown.
std::unique_ptr<TWaveDevice> OpenDeviceShowingErrors(
    IMessages &messages, const std::string &target, const TBeforeError &beforeError = {});
bool StartRecordingShowingErrors(
    IMessages &messages, TWaveDevice &device, const TBeforeError &beforeError = {});
// Stop, save into the target, close: failures are not reported; each step is tried. Sound the
// device lost on the way (it came faster than it could be kept) is told, so that a gap in the
// file is no riddle.
void FinishRecordingQuietly(IMessages &messages, TWaveDevice &device, const std::string &target);

// Runs `activate` once the dialog is on the screen after a showing, unless that showing ended
// first (`showing` counts showings and hidings of the dialog).
void ActivateAfterShowing(
    IMessages &messages, QDialog &dialog, unsigned &showing, const std::function<void()> &activate);
