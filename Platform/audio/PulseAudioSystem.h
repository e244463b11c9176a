#pragma once
// The audio services on PulseAudio's client library (PipeWire's pulse server answers it too): the
// default output is the server's default sink, its UID the sink's name; the tap is a record stream
// of float32 stereo, the aggregate device that stream connected to the sink's monitor, and the IO
// proc a block called with each fragment on the library's own thread. Steps map to the meter's
// refusals: no server or sink, a refused stream, a refused connection, a refused start.
#include <map>
#include <memory>
#include <mutex>

#include "Platform/audio/AudioSystem.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace vorn {

class PulseAudioSystem final : public AudioSystem {
public:
    // `server` as PulseAudio names one ("unix:/path/native"); empty for the user's default server.
    explicit PulseAudioSystem(std::string server = "");
    ~PulseAudioSystem() override;
    PulseAudioSystem(const PulseAudioSystem&) = delete;
    PulseAudioSystem& operator=(const PulseAudioSystem&) = delete;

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

    struct Aggregate;

private:
    struct Sink {
        std::string name;
        std::string monitor;
    };
    struct Tap {
        std::string uuid;
        pa_stream* stream = nullptr;
        bool connected = false;
    };

    // Starts the library's thread and connects once; the answer of the first try is kept for errors.
    OSStatus connect();
    OSStatus cork(pa_stream* stream, bool paused);

    // The meter and the spectrum call from different threads: one call at a time.
    std::recursive_mutex api_;
    std::string server_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::map<AudioObjectID, Sink> sinks_;
    std::map<AudioObjectID, Tap> taps_;
    std::map<AudioObjectID, std::unique_ptr<Aggregate>> aggregates_;
    AudioObjectID nextID_ = 1;
    AudioDeviceIOProcID nextProc_ = 1;
};

}  // namespace vorn
