#pragma once
// A software-volume audio system for tests and desk files: a list of output devices (with or
// without a settable volume or mute), a default among them, change notifications sent on demand,
// per-step refusals, and an IO proc driven by `push`, which sends tapped buffers through the
// running block and answers what it wrote. It records the path's creation and teardown steps.
#include <mutex>
#include <vector>

#include "Platform/audio/VolumeAudioSystem.h"
#include "VornCore/Result.h"

namespace vorn {

class ScriptedVolumeAudio final : public VolumeAudioSystem {
public:
    struct Device {
        AudioObjectID id = 0;
        std::string uid;
        std::string name;
        bool volumeSettable = false;
        bool muteSettable = false;
    };
    enum class Step { processObject, createProcessTap, createAggregateDevice, createIOProc, startDevice };

    // The audio outputs a desk file lists under "audioOutputs" ([{"name", "uid", "volume", "mute",
    // "default"}]): nothing when it lists none, a refusal naming the faulty entry.
    static Result<std::shared_ptr<ScriptedVolumeAudio>, std::string> fromDeskFile(const std::string& text);

    // Devices and the default (0 = none). Changing them sends nothing: call `notify`.
    std::vector<Device> devices;
    AudioObjectID defaultDevice = 0;
    // Sends a change to the listener at once, on the calling thread.
    void notify(Change change, AudioObjectID device = 0);
    // The next calls of `step` answer `code` (0 makes it succeed again).
    void refuse(Step step, OSStatus code);

    // Runs one IO cycle: `input` as the tapped buffers, `outputs` playback buffers of that many
    // channels and frames each; answers what the block wrote, or nothing when no IO proc runs.
    std::optional<std::vector<std::vector<float>>> push(const std::vector<std::vector<float>>& input,
                                                         uint32_t inputChannels, size_t outputs,
                                                         uint32_t outputChannels, uint32_t frames);

    // The path's steps in the order they ran ("tap", "aggregate", "ioproc", "start", "stop",
    // "destroy ioproc", "destroy aggregate", "destroy tap").
    std::vector<std::string> steps() const;
    int liveObjects() const;
    std::optional<AggregateDescription> lastAggregate;
    std::string lastTapName, lastTapDevice;
    AudioObjectID lastExcluded = 0;

    std::optional<AudioObjectID> defaultOutputDevice() override;
    std::optional<std::string> deviceUID(AudioObjectID device) override;
    std::optional<std::string> deviceName(AudioObjectID device) override;
    bool volumeSettable(AudioObjectID device) override;
    void setListener(Listener listener) override;
    std::optional<AudioObjectID> processObject(int pid) override;
    OSStatus createProcessTap(const std::string& name, const std::string& deviceUID, AudioObjectID exclude,
                              AudioObjectID& tap, std::string& uuid) override;
    OSStatus destroyProcessTap(AudioObjectID tap) override;
    OSStatus createAggregateDevice(const AggregateDescription& description, AudioObjectID& device) override;
    OSStatus destroyAggregateDevice(AudioObjectID device) override;
    OSStatus createIOProc(AudioObjectID device, RenderBlock block, AudioDeviceIOProcID& proc) override;
    OSStatus destroyIOProc(AudioObjectID device, AudioDeviceIOProcID proc) override;
    OSStatus startDevice(AudioObjectID device, AudioDeviceIOProcID proc) override;
    OSStatus stopDevice(AudioObjectID device, AudioDeviceIOProcID proc) override;

private:
    const Device* find(AudioObjectID id) const;
    OSStatus refusal(Step step) const;

    mutable std::mutex mutex_;
    Listener listener_;
    std::vector<std::pair<Step, OSStatus>> refusals_;
    std::vector<std::string> steps_;
    AudioObjectID tap_ = 0, agg_ = 0, next_ = 500;
    AudioDeviceIOProcID proc_ = 0;
    RenderBlock block_;
    bool started_ = false;
};

}  // namespace vorn
