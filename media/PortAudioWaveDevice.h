#pragma once
#include "core/Settings.h"
#include "media/PortAudioUse.h"
#include "media/SampleRing.h"
#include "media/WaveDevice.h"
#include "core/WaveFormat.h"
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

typedef void PaStream;

// The wave-audio device over PortAudio: records from the default input in a format the
// hardware offers (the file's own when it can) and converts to the file's format on saving.
class TPortAudioWaveDevice final : public TWaveDevice {
public:
    // Longest recording kept; what comes after is not stored.
    static constexpr int MaxRecordingSeconds = LongestRecordingSeconds;

    // A capture format to use instead of the file's, as hardware without it would force.
    struct TCaptureFormat {
        std::optional<int> sampleRate;
        std::optional<int> channels;
    };

    TPortAudioWaveDevice() = default;
    explicit TPortAudioWaveDevice(TCaptureFormat forced)
        : forced_(forced)
    {
    }
    ~TPortAudioWaveDevice() override;

    void Open(const std::string &file) override;
    void Record() override;
    void Stop() override;
    void Save(const std::string &file) override;
    void Close() override;
    double CapacitySeconds() const override;
    double LostSeconds() const override;

    bool IsOpen() const { return stream_ != nullptr; }
    int CaptureRate() const { return captureRate_; }
    int CaptureChannels() const { return captureChannels_; }
    // Frames kept by the last recording (complete after Stop).
    std::size_t RecordedFrames() const;
    // Frames the input has delivered since Record; safe while recording.
    std::size_t FramesHeard() const { return heard_.load(std::memory_order_relaxed); }

private:
    static int Callback(const void *input, void *output, unsigned long frames,
        const struct PaStreamCallbackTimeInfo *time, unsigned long flags, void *self);
    void DrainLoop();

    TCaptureFormat forced_;
    std::unique_ptr<TPortAudioUse> portAudio_;
    PaStream *stream_ = nullptr;
    TWaveFormat format_;
    int captureRate_ = 0;
    int captureChannels_ = 0;
    double inputLatency_ = 0;
    std::unique_ptr<TSampleRing> ring_;
    std::vector<std::int16_t> recorded_;
    std::size_t maxSamples_ = 0;
    std::thread drainer_;
    std::atomic<bool> draining_ { false };
    std::atomic<std::size_t> heard_ { 0 };
    bool recording_ = false;
};
