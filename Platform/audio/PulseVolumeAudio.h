#pragma once
// The software volume's audio services on PulseAudio's client library (PipeWire's pulse server
// answers it too). Devices are sinks: the id is the sink's index, the UID its name, the name its
// description, and the volume settable when the sink has a hardware volume or mute control. The
// server's change events are the listeners. The tap is a private null sink "Vorn soft volume" to
// which every other client's stream on the held sink is moved (new ones too), so they are heard only
// through the path; the aggregate device is a record stream on that sink's monitor and a playback
// stream to the held sink; the IO proc is the block that gets each recorded block as input and the
// playback buffer as output. Destroying the tap moves the streams back and unloads the sink. The
// private sink is named after the process and carries the held sink's name, so that one left by a
// process that died is found and undone by the next (`reclaimAbandonedTaps`). A sink whose sample
// rate, sample format or channel layout changes is reported as a format change.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "Platform/audio/VolumeAudioSystem.h"
#include "Platform/core/RunLoop.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace vorn {

class PulseVolumeAudio final : public VolumeAudioSystem {
public:
    // `server` as PulseAudio names one ("unix:/path/native"); empty for the user's default server.
    // Change notices are posted to `loop`.
    explicit PulseVolumeAudio(std::string server, RunLoop& loop);
    ~PulseVolumeAudio() override;
    PulseVolumeAudio(const PulseVolumeAudio&) = delete;
    PulseVolumeAudio& operator=(const PulseVolumeAudio&) = delete;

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
    int reclaimAbandonedTaps() override;

    // The prefix of every private sink's name; the process id and a number follow.
    static constexpr const char* tapSinkPrefix = "vorn_soft_volume_";

    struct SinkFacts;
    struct SinkFormat;
    struct Tap;
    struct Aggregate;

private:
    OSStatus connect();
    std::optional<SinkFacts> sink(const std::string& byName, std::optional<uint32_t> byIndex);
    // With the library's lock held: moves a stream and waits for the answer.
    bool moveInput(uint32_t input, uint32_t sink);
    std::vector<std::pair<uint32_t, uint32_t>> inputsOn(uint32_t sink);  // (input, client)
    void heard(int facility, int type, uint32_t index);
    void adoptNewInput(uint32_t input);
    // On the library's thread: remembers a sink's format, reporting a change from the one known.
    void formatSeen(const SinkFormat& format);
    void post(Change change, AudioObjectID device);

    std::string server_;
    // Notices go to the loop while it lives; one that is gone drops them.
    RunLoop::Poster loop_;
    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    std::mutex listenerMutex_;
    Listener listener_;
    std::map<AudioObjectID, std::unique_ptr<Tap>> taps_;
    std::map<AudioObjectID, std::unique_ptr<Aggregate>> aggregates_;
    std::map<uint32_t, std::unique_ptr<SinkFormat>> formats_;  // by sink index; on the library's thread
    AudioObjectID nextID_ = 1;
    AudioDeviceIOProcID nextProc_ = 1;
};

}  // namespace vorn
