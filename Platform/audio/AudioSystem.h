#pragma once
// The audio services the output meter needs, in the shape of Core Audio's: the default output
// device and its UID, a process tap on everything that plays, an aggregate device that carries the
// tap, and an IO proc whose block receives the tapped float32 buffers on the device's own thread.
// Every step answers a status (0 = done, else an error code) so that a refusal names its step.
// Backends: PulseAudio (the default sink's monitor) and a scripted one for tests.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

using AudioObjectID = uint32_t;
using AudioDeviceIOProcID = uint64_t;
using OSStatus = int32_t;

// One buffer of interleaved float32 samples; the memory belongs to the caller of the IO block.
struct AudioBuffer {
    uint32_t numberChannels = 0;
    uint32_t dataByteSize = 0;
    const void* data = nullptr;
};

// A view of the buffers of one IO callback.
struct AudioBufferList {
    const AudioBuffer* buffers = nullptr;
    size_t count = 0;
};

struct TapDescription {
    std::string name;
    std::string uuid;
    bool stereoGlobal = true;  // every process, mixed down to stereo
    bool isPrivate = true;
    bool unmuted = true;       // tapped audio keeps playing
};

struct AggregateDescription {
    struct Tap {
        std::string uid;
        bool drift = true;
    };
    std::string name;
    std::string uid;
    bool isPrivate = true;
    bool stacked = false;
    bool tapAutoStart = true;
    std::vector<std::string> subdevices;  // device UIDs
    std::vector<Tap> taps;
};

class AudioSystem {
public:
    // Runs on the device's IO thread, never on the main thread.
    using IOBlock = std::function<void(const AudioBufferList&)>;

    virtual ~AudioSystem() = default;

    // The backend the application uses: PulseAudio unless one was installed.
    static std::shared_ptr<AudioSystem> shared();
    static void setShared(std::shared_ptr<AudioSystem> system);

    virtual OSStatus defaultOutputDevice(AudioObjectID& device) = 0;
    virtual OSStatus deviceUID(AudioObjectID device, std::string& uid) = 0;
    virtual OSStatus createProcessTap(const TapDescription& description, AudioObjectID& tap) = 0;
    virtual OSStatus destroyProcessTap(AudioObjectID tap) = 0;
    virtual OSStatus createAggregateDevice(const AggregateDescription& description, AudioObjectID& device) = 0;
    virtual OSStatus destroyAggregateDevice(AudioObjectID device) = 0;
    virtual OSStatus createIOProc(AudioObjectID device, IOBlock block, AudioDeviceIOProcID& proc) = 0;
    // After it returns the block is never called again.
    virtual OSStatus destroyIOProc(AudioObjectID device, AudioDeviceIOProcID proc) = 0;
    virtual OSStatus startDevice(AudioObjectID device, AudioDeviceIOProcID proc) = 0;
    virtual OSStatus stopDevice(AudioObjectID device, AudioDeviceIOProcID proc) = 0;

    // The backend's own words for a status ("Connection refused").
    virtual std::string errorText(OSStatus status) const;
    // Called (on the backend's thread) when the system ends a started device's stream on its own,
    // with the reason's status; never for a stop asked through stopDevice or a destroy.
    virtual void setStoppedHandler(AudioObjectID device, std::function<void(OSStatus)> handler);
};

// A new random UUID in its usual text form (the tap description's identity).
std::string newUUIDString();

}  // namespace vorn
