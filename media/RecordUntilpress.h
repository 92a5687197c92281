#pragma once
#include "core/Messages.h"
#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

class QTimer;
class TWaveDevice;
struct TOptionValues;
namespace Ui {
class TRecUntilPressForm;
}

// Records into the file RecordInto names, in the format of WaveQuality, until STOP.
class TRecUntilPressForm final : public QDialog {
    Q_OBJECT
public:
    // The options are read at each showing; they outlive the dialog.
    TRecUntilPressForm(
        IMessages &messages, const TOptionValues &options, QWidget *parent = nullptr);
    ~TRecUntilPressForm() override;

    // A device is open on the target (recording, or opened and not yet stopped).
    // The file the next showing records into.
    void RecordInto(const std::string &path) { path_ = path; }

    bool HasDevice() const { return device_ != nullptr; }
    // Tenths of a second recorded so far (one per tick) and its whole seconds and tenths digit;
    // reset at each showing.
    std::int32_t ElapsedTime() const { return elapsedTime_; }
    std::int32_t ElapsedSeconds() const { return elapsedTime_ / 10; }
    std::int32_t ElapsedTenths() const { return elapsedTime_ % 10; }

public slots:
    void FormActivate();
    void Timer1Timer();
    void Button1Click();
    // However the dialog closes, the recording is stopped, saved and the device closed.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    IMessages &messages_;
    void EndRecording();

    const TOptionValues &options_;
    std::unique_ptr<Ui::TRecUntilPressForm> ui;
    QTimer *Timer1;
    std::unique_ptr<TWaveDevice> device_;
    std::string path_;
    std::string target_;
    std::int32_t elapsedTime_ = 0;
    unsigned showing_ = 0;
};

extern TRecUntilPressForm *RecUntilPressForm;
