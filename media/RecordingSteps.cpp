/*
 * Takes a recording from the choice of dialog to the saved file. The dialogs call the steps in a
 * fixed order: write the header, open the device, record, finish. The first three run under
 * RunGuarded and return whether they succeeded, while finishing swallows what its device steps
 * throw. RecordWave works through the two global dialog pointers, so both dialogs have to exist
 * before it is called.
 */
#include "media/RecordingSteps.h"
#include "core/Errors.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/OptionsText.h"
#include "media/RecordForSec.h"
#include "media/RecordUntilpress.h"
#include "media/WaveDevice.h"
#include "media/RunSoon.h"
#include "media/WaveHeaderTemplate.h"
#include <QDialog>
#include <algorithm>
#include <cstdio>

void RecordWave(const std::string &path, const TOptionValues &options)
{
    if (options.RecordSeconds == -1) {
        // The path is set before exec() because the activation during the showing copies it.
        RecUntilPressForm->RecordInto(path);
        RecUntilPressForm->exec();
    } else {
        RecordForSecForm->RecordInto(path);
        RecordForSecForm->exec();
    }
}

int RecordingQuality(const TOptionValues &options)
{
    // 1, 2 and 3 pass unchanged; 0 or 4 becomes 1.
    return options.WaveQuality >= 1 && options.WaveQuality <= 3 ? options.WaveQuality : 1;
}

bool WriteHeaderShowingErrors(
    IMessages &messages, const std::string &target, int quality, const TBeforeError &beforeError)
{
    return RunGuarded(
        messages, [&target, quality] { WriteWaveHeader(target, quality); }, beforeError);
}

std::unique_ptr<TWaveDevice> OpenDeviceShowingErrors(
    IMessages &messages, const std::string &target, const TBeforeError &beforeError)
{
    // Owned out here but filled inside the guarded step: when Open throws, the early return
    // destroys the device, and the caller gets nullptr instead of one that is not open.
    std::unique_ptr<TWaveDevice> device;
    if (!RunGuarded(
            messages,
            [&] {
                device = CreateWaveDevice();
                if (!device)
                    throw TMediaError("There is no sound device");
                device->Open(target);
            },
            beforeError))
        return nullptr;
    return device;
}

bool StartRecordingShowingErrors(
    IMessages &messages, TWaveDevice &device, const TBeforeError &beforeError)
{
    return RunGuarded(
        messages, [&device] { device.Record(); }, beforeError);
}

void FinishRecordingQuietly(IMessages &messages, TWaveDevice &device, const std::string &target)
{
    // Each step has its own try block, so a Stop that throws still leaves Save and Close to run.
    auto quietly = [](const std::function<void()> &step) {
        try {
            step();
        } catch (...) {
        }
    };
    quietly([&] { device.Stop(); });
    const double lost = device.LostSeconds();
    quietly([&] { device.Save(target); });
    quietly([&] { device.Close(); });
    if (lost > 0) {
        char seconds[32];
        // Shown with one decimal and at least 0.1: a loss of 0.02 seconds would otherwise read as
        // 0.0.
        std::snprintf(seconds, sizeof seconds, "%.1f", std::max(lost, 0.1));
        messages.ShowMessage(std::string("Part of the recording was lost: ") + seconds
            + " seconds of sound came faster than they could be kept.");
    }
}

void ActivateAfterShowing(
    IMessages &messages, QDialog &dialog, unsigned &showing, const std::function<void()> &activate)
{
    // The lambda keeps this number by value but the counter by reference. If this showing is
    // number 1 and a hide raises the counter to 2 before the lambda runs, the two differ and
    // nothing is activated. The counter therefore has to live as long as the dialog.
    const unsigned thisShowing = ++showing;
    RunSoon(dialog, [&messages, &dialog, &showing, thisShowing, activate]() {
        if (thisShowing == showing && dialog.isVisible())
            RunGuarded(messages, activate);
    });
}
