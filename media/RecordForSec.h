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
class TRecordForSecForm;
}

// Records into the file RecordInto names, in the format of WaveQuality, for RecordSeconds
// seconds, and closes itself.
class TRecordForSecForm final : public QDialog {
    Q_OBJECT
public:
    // The options are read at each showing; they outlive the dialog.
    TRecordForSecForm(IMessages &messages, const TOptionValues &options, QWidget *parent = nullptr);
    ~TRecordForSecForm() override;

    // The file the next showing records into.
    void RecordInto(const std::string &path) { path_ = path; }

    bool HasDevice() const { return device_ != nullptr; }
    // Timer ticks since the recording started.
    std::int32_t RecordTicks() const { return recordTicks_; }
    // RecordSeconds, brought into 1..60 when a hand-edited options file holds another value.
    int SecondsToRecord() const;

public slots:
    void FormActivate();
    void TimerS1Timer();
    // However the dialog closes, the recording is stopped, saved and the device closed.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    IMessages &messages_;
    void FinishTimedRecording();
    void EndRecording();
    void RestoreCursor();

    const TOptionValues &options_;
    std::unique_ptr<Ui::TRecordForSecForm> ui;
    QTimer *TimerS1;
    std::unique_ptr<TWaveDevice> device_;
    std::string path_;
    std::string target_;
    std::int32_t targetTicks_ = 10;
    std::int32_t recordTicks_ = 0;
    bool busyCursor_ = false;
    unsigned showing_ = 0;
};

extern TRecordForSecForm *RecordForSecForm;
