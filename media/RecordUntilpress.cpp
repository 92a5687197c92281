#include "media/RecordUntilpress.h"
#include "media/CentreOnScreen.h"
#include "media/KeepOpen.h"
#include "core/Messages.h"
#include "media/RecordingSteps.h"
#include "core/OptionsText.h"
#include "media/WaveDevice.h"
#include "ui_RecordUntilpress.h"
#include <QCoreApplication>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

TRecUntilPressForm *RecUntilPressForm = nullptr;

TRecUntilPressForm::TRecUntilPressForm(
    IMessages &messages, const TOptionValues &options, QWidget *parent)
    : QDialog(parent)
    , messages_(messages)
    , options_(options)
    , ui(new Ui::TRecUntilPressForm)
    , Timer1(new QTimer(this))
{
    ui->setupUi(this);
    // No title-bar buttons, no Escape: STOP ends the recording.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    RefuseEscapeAndClose(*this);
    setFixedSize(size());
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this,
        [this]() { RunGuarded(messages_, [this]() { Timer1Timer(); }); });
    connect(ui->Button1, &QPushButton::clicked, this, [this]() {
        RunGuarded(messages_, [this]() { Button1Click(); });
        done(QDialog::Accepted);
    });
}

TRecUntilPressForm::~TRecUntilPressForm()
{
    EndRecording();
    if (RecUntilPressForm == this)
        RecUntilPressForm = nullptr;
}

void TRecUntilPressForm::FormActivate()
{
    // Called again without closing: the earlier recording ends first.
    EndRecording();
    ui->Label2->setText("Recording for:");
    elapsedTime_ = 0;
    target_ = path_;
    if (!WriteHeaderShowingErrors(messages_, target_, RecordingQuality(options_)))
        return;
    const bool wasShown = isVisible();
    QCoreApplication::processEvents();
    // Closed while it painted: no device may be left recording behind it.
    if (wasShown && !isVisible())
        return;
    device_ = OpenDeviceShowingErrors(messages_, target_);
    if (!device_)
        return;
    Timer1->start();
    if (!StartRecordingShowingErrors(messages_, *device_)) {
        Timer1->stop();
        device_.reset();
    }
}

void TRecUntilPressForm::Timer1Timer()
{
    ++elapsedTime_;
    ui->Label2->setText(
        QString("Recording For:%1.%2 seconds").arg(ElapsedSeconds()).arg(ElapsedTenths()));
    // Past what the device keeps the label would count on over a file that ends: stop here.
    if (device_ && elapsedTime_ >= std::int32_t(device_->CapacitySeconds() * 10)) {
        Button1Click();
        messages_.ShowMessage(QString("The recording stopped at %1.%2 seconds, the longest a "
                                      "recording can be.")
                                  .arg(ElapsedSeconds())
                                  .arg(ElapsedTenths())
                                  .toStdString());
        done(QDialog::Accepted);
    }
}

void TRecUntilPressForm::Button1Click()
{
    Timer1->stop();
    // Without a device (it did not open) there is nothing to stop; the dialog still closes.
    if (device_) {
        FinishRecordingQuietly(messages_, *device_, target_);
        device_.reset();
    }
}

void TRecUntilPressForm::EndRecording()
{
    Timer1->stop();
    if (device_) {
        FinishRecordingQuietly(messages_, *device_, target_);
        device_.reset();
    }
}

void TRecUntilPressForm::done(int result)
{
    EndRecording();
    QDialog::done(result);
}

void TRecUntilPressForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    CentreOnScreen(*this);
    // After the show, so that the dialog is on the screen when the recording starts.
    ActivateAfterShowing(messages_, *this, showing_, [this]() { FormActivate(); });
}

void TRecUntilPressForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous())
        return;
    ++showing_;
    EndRecording();
}
