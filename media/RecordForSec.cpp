/*
 * Runs a recording of fixed length in a dialog: each showing writes a new header into the target,
 * opens a device on it and starts a 100 ms timer whose ticks move the bar and finally close the
 * dialog. Time running out, a failed step, hiding and destruction all pass through EndRecording
 * and RestoreCursor. Both do nothing once their work is done, so they may run several times for
 * one recording.
 */
#include "media/RecordForSec.h"
#include "media/CentreOnScreen.h"
#include "media/KeepOpen.h"
#include "core/Messages.h"
#include "media/RecordingSteps.h"
#include "core/OptionsText.h"
#include "media/WaveDevice.h"
#include "ui_RecordForSec.h"
#include <QApplication>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>

TRecordForSecForm *RecordForSecForm = nullptr;

TRecordForSecForm::TRecordForSecForm(
    IMessages &messages, const TOptionValues &options, QWidget *parent)
    : QDialog(parent)
    , messages_(messages)
    , options_(options)
    , ui(new Ui::TRecordForSecForm)
    , TimerS1(new QTimer(this))
{
    ui->setupUi(this);
    // No title-bar buttons, no Escape: the dialog closes itself when the time is up.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    RefuseEscapeAndClose(*this);
    setFixedSize(size());
    TimerS1->setObjectName("TimerS1");
    TimerS1->setInterval(100);
    connect(TimerS1, &QTimer::timeout, this,
        [this]() { RunGuarded(messages_, [this]() { TimerS1Timer(); }); });
}

TRecordForSecForm::~TRecordForSecForm()
{
    EndRecording();
    RestoreCursor();
    if (RecordForSecForm == this)
        RecordForSecForm = nullptr;
}

int TRecordForSecForm::SecondsToRecord() const
{
    return std::clamp<std::int32_t>(options_.RecordSeconds, 1, 60);
}

void TRecordForSecForm::FormActivate()
{
    EndRecording();
    // Override cursors stack in Qt, so the flag allows one push for the one pop in RestoreCursor,
    // even when this runs again without a close.
    if (!busyCursor_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        busyCursor_ = true;
    }
    // Ten ticks make a second: 5 seconds give 50 ticks, and an option of 0 is clamped to 1 second,
    // so 10 ticks.
    targetTicks_ = SecondsToRecord() * 10;
    ui->ProgressBar1->setMaximum(targetTicks_);
    ui->ProgressBar1->setValue(0);
    recordTicks_ = 0;
    // The save at the end uses this copy, so a RecordInto call during the recording only affects
    // the next showing.
    target_ = path_;
    // The error box is not shown under the busy pointer.
    const auto pointerBack = [this]() { RestoreCursor(); };
    // Nothing else could ever end this dialog: after an error it closes at once.
    if (!WriteHeaderShowingErrors(messages_, target_, RecordingQuality(options_), pointerBack)) {
        done(QDialog::Accepted);
        return;
    }
    device_ = OpenDeviceShowingErrors(messages_, target_, pointerBack);
    if (!device_) {
        done(QDialog::Accepted);
        return;
    }
    TimerS1->start();
    if (!StartRecordingShowingErrors(messages_, *device_, pointerBack)) {
        TimerS1->stop();
        // Dropped before done(), so that EndRecording finds no device and does not save a
        // recording that never started.
        device_.reset();
        done(QDialog::Accepted);
    }
}

void TRecordForSecForm::TimerS1Timer()
{
    ++recordTicks_;
    ui->ProgressBar1->setValue(std::min(recordTicks_, targetTicks_));
    if (recordTicks_ >= targetTicks_)
        FinishTimedRecording();
}

void TRecordForSecForm::FinishTimedRecording()
{
    EndRecording();
    done(QDialog::Accepted);
}

void TRecordForSecForm::EndRecording()
{
    // The timer stops first because finishing may show a message, and a tick arriving meanwhile
    // would enter here again with the device still set.
    TimerS1->stop();
    if (device_) {
        FinishRecordingQuietly(messages_, *device_, target_);
        device_.reset();
    }
}

void TRecordForSecForm::RestoreCursor()
{
    if (busyCursor_) {
        QApplication::restoreOverrideCursor();
        busyCursor_ = false;
    }
}

void TRecordForSecForm::done(int result)
{
    EndRecording();
    RestoreCursor();
    QDialog::done(result);
}

void TRecordForSecForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored, and must not start another recording.
    if (event->spontaneous())
        return;
    CentreOnScreen(*this);
    ActivateAfterShowing(messages_, *this, showing_, [this]() { FormActivate(); });
}

void TRecordForSecForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous())
        return;
    // Makes an activation still queued from this showing out of date, so that it cannot open a
    // device behind a hidden dialog.
    ++showing_;
    EndRecording();
    RestoreCursor();
}
