#pragma once
// The system-audio spectrum: captures what the desk plays (the default sink's monitor, 48 kHz,
// stereo, float32), analyses channel 0 into 16 loudness bands on the serial queue
// "vorn.audio.spectrum" and publishes the bands on the main thread, where the console's seam bars
// and the cassette ridge read them. Switched by `[audio] spectrum`, the status menu and reloads;
// off while the plain look is on. Main thread, except the capture callback.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/audio/AudioSystem.h"
#include "Platform/core/RunLoop.h"
#include "Platform/notifications/NotificationCenter.h"

namespace vorn {

class SerialQueue;

class AudioSpectrum : public std::enable_shared_from_this<AudioSpectrum> {
public:
    static constexpr int bandCount = 16;

    // The application's instance on the shared audio system, made on first use.
    static AudioSpectrum& shared();
    static std::shared_ptr<AudioSpectrum> make(std::shared_ptr<AudioSystem> audio, RunLoop& loop);
    ~AudioSpectrum();
    AudioSpectrum(const AudioSpectrum&) = delete;
    AudioSpectrum& operator=(const AudioSpectrum&) = delete;

    // Records the switch and starts or stops capture.
    void apply(bool on);
    bool wanted() const { return wanted_; }

    const std::vector<float>& bands() const { return bands_; }
    // A loud frame was analysed within the last second.
    bool hearing() const;
    const std::string& state() const { return state_; }
    bool streaming() const { return stream_ != nullptr; }

    // Where the capture attaches and whether the grant is there; the desk's answers unless replaced.
    std::function<bool()> hasDisplay;
    std::function<bool()> captureGranted;

    // Tests: waits until the queue has analysed what it was given.
    void waitIdle();

    struct Stream;
    struct Capture;

private:
    AudioSpectrum(std::shared_ptr<AudioSystem> audio, RunLoop& loop);
    void observePlain();
    void stop();
    void started(uint64_t generation, std::shared_ptr<Stream> stream, std::optional<std::string> refusal, bool noDisplay,
                 bool noServer);
    void publish(uint64_t generation, std::vector<float> bands, bool loud);
    void stoppedBySystem(uint64_t generation, std::string reason);
    void release(std::shared_ptr<Stream> stream);

    std::shared_ptr<AudioSystem> audio_;
    RunLoop& loop_;
    std::shared_ptr<SerialQueue> queue_;
    std::vector<float> bands_;
    std::optional<double> lastHeard_;
    std::string state_ = "off";
    std::shared_ptr<Stream> stream_;
    bool wanted_ = false;
    bool starting_ = false;
    uint64_t generation_ = 0;  // every start and stop moves it on: late answers of an older one are dropped
    NotificationCenter::Observation plain_;
};

}  // namespace vorn
