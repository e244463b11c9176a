#pragma once
// Measures the level of what the machine plays, through a tap on all output routed into a private
// aggregate device, and reports it to VoiceLevel as the `output` source so that the voice box moves
// with speech or sound from any application. Runs only while a console wants it, the user opted in
// ("dash.outputMeter") and neither the PLAIN nor the CASSETTE look is on. Main thread, except
// `consume`, which runs on the device's IO thread without locks or allocation.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/audio/AudioSystem.h"
#include "Platform/notifications/NotificationCenter.h"
#include "VornCore/theme/VoiceMeter.h"

namespace vorn {

class Clock;
class RunLoop;

class OutputMeter : public std::enable_shared_from_this<OutputMeter> {
public:
    // The application's meter on the shared audio system, created on first use.
    static OutputMeter& shared();
    // A meter on `audio`, publishing through `loop` with time from its clock.
    static std::shared_ptr<OutputMeter> make(std::shared_ptr<AudioSystem> audio, RunLoop& loop);
    ~OutputMeter();
    OutputMeter(const OutputMeter&) = delete;
    OutputMeter& operator=(const OutputMeter&) = delete;

    // The user's opt-in: setting it stores the default, starts or stops, then calls onChange.
    bool enabled() const;
    void setEnabled(bool on);

    bool wanted = false;
    std::function<void()> onChange;

    // Every console in the voice face follows the meter: each subscribes under its owner token (held
    // weakly, so a console that is gone drops out) and hears every start and stop. `wanted` is set
    // while any subscriber is alive; unsubscribing the last one clears it.
    void subscribe(const std::shared_ptr<const void>& owner, std::function<void()> changed);
    void unsubscribe(const void* owner);
    size_t subscribers();

    void tapStart();
    void tapStop();
    bool running() const { return running_; }
    const std::string& lastError() const { return lastError_; }

    // One IO callback's buffers. IO thread only.
    void consume(const AudioBufferList& buffers);

    // What the IO block reaches: the measuring state alone, so that a late callback can never be
    // the one that lets go of the meter itself.
    struct Consumer {
        RunLoop& loop;
        std::shared_ptr<Clock> clock;
        VoiceMeter::Smoother smoother;  // IO thread only; survives a stop
        void consume(const AudioBufferList& buffers);
    };

private:
    OutputMeter(std::shared_ptr<AudioSystem> audio, RunLoop& loop);
    void observeLooks();
    void refuse(std::string why, bool warn);
    // onChange, then every live subscriber.
    void notify();
    struct Subscriber {
        const void* key;
        std::weak_ptr<const void> owner;
        std::function<void()> changed;
    };
    std::vector<Subscriber> subscribers_;

    std::shared_ptr<AudioSystem> audio_;
    RunLoop& loop_;
    AudioObjectID tap_ = 0;
    AudioObjectID agg_ = 0;
    std::optional<AudioDeviceIOProcID> proc_;
    std::shared_ptr<Consumer> consumer_;
    bool running_ = false;
    std::string lastError_;
    NotificationCenter::Observation looks_;
};

}  // namespace vorn
