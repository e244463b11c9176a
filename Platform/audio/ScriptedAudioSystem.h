#pragma once
// An audio system for tests: every step answers 0 unless the script makes it refuse with a code,
// and `push` sends real float32 buffers through the started IO proc on a thread of its own, the
// way a device's IO thread would.
#include <atomic>
#include <mutex>
#include <map>
#include <optional>
#include <vector>

#include "Platform/audio/AudioSystem.h"

namespace vorn {

class ScriptedAudioSystem final : public AudioSystem {
public:
    enum class Step { defaultOutputDevice, deviceUID, createProcessTap, createAggregateDevice, createIOProc, startDevice };

    // The next calls of `step` answer `code` (0 makes it succeed again).
    void refuse(Step step, OSStatus code);
    // The UID the default device reports; empty reports no UID (a success without a string).
    std::string uid = "scripted-output";

    // Sends one callback's buffers (each a list of float32 samples) through the running IO proc
    // on a separate thread, and waits for it. False when no IO proc is running.
    bool push(const std::vector<std::vector<float>>& buffers);
    // Sends raw bytes as one buffer (odd sizes, empty buffers).
    bool pushBytes(const std::vector<std::vector<unsigned char>>& buffers);

    // What exists now, for leak checks.
    int liveTaps() const;
    int liveAggregates() const;
    int liveProcs() const;
    bool running() const;
    // The last descriptions passed in.
    std::optional<TapDescription> lastTap;
    std::optional<AggregateDescription> lastAggregate;

    OSStatus defaultOutputDevice(AudioObjectID& device) override;
    OSStatus deviceUID(AudioObjectID device, std::string& uid) override;
    OSStatus createProcessTap(const TapDescription& description, AudioObjectID& tap) override;
    OSStatus destroyProcessTap(AudioObjectID tap) override;
    OSStatus createAggregateDevice(const AggregateDescription& description, AudioObjectID& device) override;
    OSStatus destroyAggregateDevice(AudioObjectID device) override;
    OSStatus createIOProc(AudioObjectID device, IOBlock block, AudioDeviceIOProcID& proc) override;
    OSStatus destroyIOProc(AudioObjectID device, AudioDeviceIOProcID proc) override;
    OSStatus startDevice(AudioObjectID device, AudioDeviceIOProcID proc) override;
    OSStatus stopDevice(AudioObjectID device, AudioDeviceIOProcID proc) override;
    std::string errorText(OSStatus status) const override;
    void setStoppedHandler(AudioObjectID device, std::function<void(OSStatus)> handler) override;

    // The system ends the running device's stream with `code`, as a vanished source would: the
    // stopped handler hears it (on a thread of its own) and no buffer is delivered any more.
    bool stopFromSystem(OSStatus code);

private:
    OSStatus refusal(Step step) const;
    // With the lock held: a new object in `live`, unless the step refuses.
    OSStatus create(Step step, std::vector<AudioObjectID>& live, AudioObjectID& id);
    OSStatus destroy(std::vector<AudioObjectID>& live, AudioObjectID id);
    bool deliver(const std::vector<AudioBuffer>& buffers);

    mutable std::mutex mutex_;
    std::vector<std::pair<Step, OSStatus>> refusals_;
    std::vector<AudioObjectID> taps_;
    std::vector<AudioObjectID> aggregates_;
    IOBlock block_;
    std::map<AudioObjectID, std::function<void(OSStatus)>> stopped_;
    AudioDeviceIOProcID proc_ = 0;
    bool started_ = false;
    AudioObjectID next_ = 100;
};

}  // namespace vorn
