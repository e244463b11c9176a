#pragma once
// The software output volume. When the default output has no volume control of its own, it holds
// that output: it taps every other process's audio, plays it through a private aggregate device with
// a gain applied in the device's IO callback, catches the volume keys and shows the level on the
// overlay. When the output has its own volume, or the user switched the feature off, it stands down.
// Everything runs on the main thread except the audio queue's path work and the IO callback, which
// share only the three gain cells with it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Platform/audio/VolumeAudioSystem.h"
#include "Platform/core/RunLoop.h"
#include "Platform/desk/EventTap.h"
#include "VornCore/instruments/AudioRender.h"
#include "VornCore/instruments/SoftVolumeRules.h"

namespace vorn {

class RunLoop;
class SerialQueue;
class UserDefaults;

class SoftVolume {
public:
    enum class Grant { allowed, denied, unknown };
    static std::string rawValue(Grant g);

    struct Output {
        AudioObjectID id = 0;
        std::string uid;
        std::string name;
    };

    // The System Audio Recording consent: the preflight's answer (0 allowed, 1 denied, other
    // undecided; nothing when the check cannot be made) and the request, which answers on any thread
    // and returns false when it cannot be made.
    struct Consent {
        std::function<std::optional<int>()> preflight;
        std::function<bool(std::function<void(bool)>)> request;
    };
    // What the controller is made of; `standard` gives the running application's.
    struct Services {
        std::shared_ptr<VolumeAudioSystem> audio;
        RunLoop* loop = nullptr;
        // Nothing: the standard defaults, looked up at each use (they may be replaced meanwhile).
        UserDefaults* defaults = nullptr;
        Consent consent;
        std::function<void(float level, bool muted, const std::optional<std::string>& error)> overlay;
        int pid = 0;
        static Services standard();
    };

    static SoftVolume& shared();
    // At quit: takes the path down (other programs' streams go back to the output) when the shared
    // controller was ever made, and waits for it.
    static void shutdown();
    explicit SoftVolume(Services services);
    ~SoftVolume();
    SoftVolume(const SoftVolume&) = delete;
    SoftVolume& operator=(const SoftVolume&) = delete;

    // Decides which device to hold.
    void reevaluate();
    // The status dictionary; reading it takes the peak and resets it.
    nlohmann::json status();
    // The same without resetting the peak (the doctor's read, so that a volume client's peak
    // measurement is not disturbed).
    nlohmann::json statusPeek() const;
    bool enabled() const;
    void setEnabled(bool on);
    // False, with nothing changed, when no device is held.
    bool set(float level, bool unmute);
    bool toggleMute();
    bool nudge(float step);
    void rebuildSoon(const std::string& reason, double after);
    bool running() const { return running_; }

    // Read-outs for tests and the status.
    const std::optional<Output>& fixedOutput() const { return fixedOutput_; }
    float level() const { return level_; }
    bool muted() const { return muted_; }
    const std::string& lastError() const { return lastError_; }
    float gainTarget() const { return cells_->target.load(std::memory_order_relaxed); }
    bool keysCaught() const { return keyTap_ != nullptr; }
    AudioObjectID watched() const { return watched_; }
    bool starting() const { return starting_; }
    // Waits until the audio queue has done what was queued so far (tests and shutdown).
    void waitForAudioQueue();
    // A system-defined event seen by the key tap; true when it is swallowed.
    bool handleKey(const CGEventRef& event);

private:
    void soon();
    void stopAudio();
    void startAudio();
    void engage();
    void requestGrant(std::function<void(bool)> completion);
    std::optional<Output> defaultOutput();
    bool hasVolume(AudioObjectID device);
    void installKeys();
    void removeKeys();
    // Cuts off a shared controller that is replaced: the wake notice, the audio system's listener
    // and the key tap no longer reach it.
    void abandon();
    UserDefaults& defaults() const;
    void deviceChanged();
    void showOverlay(const std::optional<std::string>& error);
    void grantAnswered(bool granted);
    void runRebuild(const std::string& reason);
    Grant grant() const;
    nlohmann::json statusWith(std::optional<float> peak) const;
    // The path on the audio queue.
    std::optional<std::string> build(const Output& device, AudioObjectID exclude);
    void teardown();
    static CGEventRef keyTapped(CGEventTapProxy proxy, CGEventType type, const CGEventRef& event, void* self);

    Services services_;
    // Tells whether the services' loop still exists.
    RunLoop::Poster loopAlive_;
    std::optional<Output> fixedOutput_;
    bool running_ = false;
    std::string lastError_;
    float level_ = 1.0f;
    bool muted_ = false;
    // Shared with the IO callback; allocated once and never freed while a path may run.
    std::shared_ptr<GainCells> cells_;
    // Touched only on the audio queue.
    AudioObjectID tap_ = 0, agg_ = 0;
    std::optional<AudioDeviceIOProcID> proc_;
    CFMachPortRef keyTap_;
    CFRunLoopSourceRef keySource_;
    uint64_t pending_ = 0;
    bool evaluatedOnce_ = false;
    uint64_t refresh_ = 0;
    uint64_t deferred_ = 0;
    AudioObjectID watched_ = 0;
    double builtAt_ = 0;
    SoftVolumeRules::RebuildLog rebuilds_;
    std::unique_ptr<SerialQueue> audioQ_;
    bool starting_ = false;
    uint64_t wakeObserver_ = 0;
    std::shared_ptr<SoftVolume*> alive_;
};

}  // namespace vorn
