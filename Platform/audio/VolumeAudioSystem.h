#pragma once
// The audio services of the software output volume, in the shape of Core Audio's: the default
// output device with its UID, name and whether its volume can be set; notifications when the
// default output, the device list or a device's format changes; the application's own process
// object; and the path: a process tap of everything else that plays on a device, an aggregate
// device carrying the tap and the device, and an IO proc whose block gets each tapped block as
// input and the device's playback buffers as output. Every step answers a status (0 = done).
// Backends: PulseAudio (the tap a private null sink that every other stream on the held sink is
// moved to) and a scripted one for tests and desk files.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/audio/AudioSystem.h"
#include "VornCore/instruments/AudioRender.h"

namespace vorn {

class VolumeAudioSystem {
public:
    enum class Change {
        defaultOutput,        // the default output device changed
        devices,              // the device list changed
        deviceAlive,          // a device's liveness changed
        sampleRate,           // a device's nominal sample rate changed
        streamConfiguration,  // a device's output stream layout changed
    };
    // Delivered on the main run loop; `device` is 0 for the system-wide changes.
    using Listener = std::function<void(Change change, AudioObjectID device)>;
    // Runs on the device's IO thread: the tapped buffers in, the playback buffers out.
    using RenderBlock = std::function<void(const RenderInputBuffer* input, size_t inputCount,
                                           RenderOutputBuffer* output, size_t outputCount)>;

    virtual ~VolumeAudioSystem() = default;

    // The backend the application uses: PulseAudio unless one was installed.
    static std::shared_ptr<VolumeAudioSystem> shared();
    static void setShared(std::shared_ptr<VolumeAudioSystem> system);

    virtual std::optional<AudioObjectID> defaultOutputDevice() = 0;
    virtual std::optional<std::string> deviceUID(AudioObjectID device) = 0;
    virtual std::optional<std::string> deviceName(AudioObjectID device) = 0;
    // Whether the device offers a settable volume (on either of its first two elements) or mute.
    virtual bool volumeSettable(AudioObjectID device) = 0;
    virtual void setListener(Listener listener) = 0;

    // The process object of a process id; nothing when the audio system does not know it.
    virtual std::optional<AudioObjectID> processObject(int pid) = 0;

    // A private tap named `name` of every process except `exclude`, on the device with that UID,
    // muted at the device while tapped. `uuid` receives the tap's identity.
    virtual OSStatus createProcessTap(const std::string& name, const std::string& deviceUID, AudioObjectID exclude,
                                      AudioObjectID& tap, std::string& uuid) = 0;
    virtual OSStatus destroyProcessTap(AudioObjectID tap) = 0;
    virtual OSStatus createAggregateDevice(const AggregateDescription& description, AudioObjectID& device) = 0;
    virtual OSStatus destroyAggregateDevice(AudioObjectID device) = 0;
    virtual OSStatus createIOProc(AudioObjectID device, RenderBlock block, AudioDeviceIOProcID& proc) = 0;
    // After it returns the block is never called again.
    virtual OSStatus destroyIOProc(AudioObjectID device, AudioDeviceIOProcID proc) = 0;
    virtual OSStatus startDevice(AudioObjectID device, AudioDeviceIOProcID proc) = 0;
    virtual OSStatus stopDevice(AudioObjectID device, AudioDeviceIOProcID proc) = 0;

    // Taps that a process which is gone left behind (it ended without destroying them): their
    // streams go back to the device they were taken from and the taps are removed. Answers how many.
    virtual int reclaimAbandonedTaps() { return 0; }
};

}  // namespace vorn
