/*
 * Captures what the default sink plays by recording its monitor source through PulseAudio's
 * threaded client library. A caller works through a chain of ids: default sink, tap (an
 * unconnected record stream), aggregate (that stream connected to the monitor, paused), IO proc
 * (the block to call), then start. Requests are asynchronous in the library, so a method sends one
 * and waits until a callback signals the loop. The device methods take api_ first and the
 * library's lock second. The block and the stopped handler run on the library's thread with its
 * lock held, so they must not call back into those methods.
 */
#include "Platform/audio/PulseAudioSystem.h"
#include "Platform/audio/PulseConnection.h"

#include <pulse/pulseaudio.h>

#include <utility>

namespace vorn {

// One capture: its address is the user data of the stream's callbacks, so it must stay put and
// outlive them.
struct PulseAudioSystem::Aggregate {
    AudioObjectID tap = 0;
    // Borrowed: the tap holds the reference, so the aggregate has to be destroyed before its tap.
    pa_stream* stream = nullptr;
    IOBlock block;  // set and cleared with the library's lock held; read on its thread
    AudioDeviceIOProcID proc = 0;
    pa_threaded_mainloop* loop = nullptr;
    std::function<void(OSStatus)> stopped;  // set and cleared with the library's lock held
};

namespace {

constexpr uint32_t kRate = 48000;
constexpr OSStatus kNoSuchObject = PA_ERR_NOENTITY;

using pulse::Locked;
using pulse::signalLoop;

struct SinkAnswer {
    explicit SinkAnswer(pa_threaded_mainloop* l) : loop(l) {}
    pa_threaded_mainloop* loop;
    bool done = false;
    bool found = false;
    std::string name;
    std::string monitor;
};

void onRead(pa_stream* s, size_t, void* userdata) {
    auto* agg = static_cast<PulseAudioSystem::Aggregate*>(userdata);
    while (pa_stream_readable_size(s) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        // Zero bytes means nothing is buffered, and then there is no fragment to drop; a hole has
        // a size but no data.
        if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) return;
        if (data && agg->block) {
            AudioBuffer buffer{2, static_cast<uint32_t>(bytes), data};
            // The samples stay valid only until the drop below, so a block that needs them later
            // has to copy them.
            agg->block(AudioBufferList{&buffer, 1});
        }
        pa_stream_drop(s);  // holes (no data) are dropped too
    }
}

}  // namespace

PulseAudioSystem::PulseAudioSystem(std::string server) : server_(std::move(server)) {}

PulseAudioSystem::~PulseAudioSystem() {
    // Without a loop connect() never got as far as a context, so there is nothing to release.
    if (!loop_) return;
    {
        // The lock is held for this scope only: stopping the loop joins its thread, which needs
        // the lock to finish.
        Locked lock(loop_);
        for (auto& [id, agg] : aggregates_) {
            agg->block = nullptr;
            if (agg->stream) pa_stream_disconnect(agg->stream);
        }
        for (auto& [id, tap] : taps_)
            if (tap.stream) pa_stream_unref(tap.stream);
        taps_.clear();
        if (context_) pa_context_disconnect(context_);
    }
    // Joins the library's thread: no callback runs after this.
    pa_threaded_mainloop_stop(loop_);
    if (context_) pa_context_unref(context_);
    pa_threaded_mainloop_free(loop_);
}

OSStatus PulseAudioSystem::connect() {
    if (int s = pulse::startLoop(loop_)) return s;
    Locked lock(loop_);
    if (context_) {
        auto state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY) return 0;
        // A server that went away, or never answered: the next attempt starts from the beginning.
        if (PA_CONTEXT_IS_GOOD(state)) return PA_ERR_BADSTATE;
        // The old connection is dead, so its streams, sinks and aggregates go with it, and ids
        // handed out earlier are no longer found.
        for (auto& [id, tap] : taps_) pa_stream_unref(tap.stream);
        taps_.clear();
        aggregates_.clear();
        sinks_.clear();
        pa_context_unref(context_);
        context_ = nullptr;
    }
    return pulse::connectContext(loop_, context_, "Vorn", server_);
}

OSStatus PulseAudioSystem::defaultOutputDevice(AudioObjectID& device) {
    std::lock_guard api(api_);
    if (OSStatus s = connect()) return s;
    SinkAnswer answer(loop_);
    Locked lock(loop_);
    auto* serverInfo = pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* a) {
            auto* ans = static_cast<SinkAnswer*>(a);
            if (info && info->default_sink_name) ans->name = info->default_sink_name;
            ans->done = true;
            signalLoop(ans->loop);
        },
        &answer);
    if (!serverInfo) return pa_context_errno(context_);
    while (!answer.done) pa_threaded_mainloop_wait(loop_);
    pa_operation_unref(serverInfo);
    if (answer.name.empty()) return kNoSuchObject;

    // Reset before the second request, which would otherwise not be waited for.
    answer.done = false;
    auto* sinkInfo = pa_context_get_sink_info_by_name(
        context_, answer.name.c_str(),
        [](pa_context*, const pa_sink_info* info, int eol, void* a) {
            auto* ans = static_cast<SinkAnswer*>(a);
            if (info) {
                ans->found = true;
                if (info->monitor_source_name) ans->monitor = info->monitor_source_name;
            }
            // The callback runs once for the sink and once more with eol set; a negative eol
            // reports an error, so either ends the wait.
            if (eol) {
                ans->done = true;
                signalLoop(ans->loop);
            }
        },
        &answer);
    if (!sinkInfo) return pa_context_errno(context_);
    while (!answer.done) pa_threaded_mainloop_wait(loop_);
    pa_operation_unref(sinkInfo);
    if (!answer.found || answer.monitor.empty()) return kNoSuchObject;
    // The id is a handle from this object's own counter, not the server's sink index; asking again
    // gives a new id for the same sink.
    device = nextID_++;
    sinks_[device] = Sink{answer.name, answer.monitor};
    return 0;
}

OSStatus PulseAudioSystem::deviceUID(AudioObjectID device, std::string& uid) {
    std::lock_guard api(api_);
    auto it = sinks_.find(device);
    if (it == sinks_.end()) return kNoSuchObject;
    uid = it->second.name;
    return 0;
}

OSStatus PulseAudioSystem::createProcessTap(const TapDescription& description, AudioObjectID& tap) {
    std::lock_guard api(api_);
    if (OSStatus s = connect()) return s;
    Locked lock(loop_);
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, description.stereoGlobal ? uint8_t(2) : uint8_t(1)};
    pa_stream* stream = pa_stream_new(context_, description.name.c_str(), &spec, nullptr);
    // Callers read 0 as success, so a null stream without an error code still needs a nonzero
    // status.
    if (!stream) return pa_context_errno(context_) ? pa_context_errno(context_) : PA_ERR_INVALID;
    tap = nextID_++;
    // Not connected yet: the source to record from is known only once createAggregateDevice names
    // a sink.
    taps_[tap] = Tap{description.uuid, stream, false};
    return 0;
}

OSStatus PulseAudioSystem::destroyProcessTap(AudioObjectID tap) {
    std::lock_guard api(api_);
    auto it = taps_.find(tap);
    if (it == taps_.end()) return kNoSuchObject;
    if (loop_) {
        Locked lock(loop_);
        if (it->second.connected) pa_stream_disconnect(it->second.stream);
        pa_stream_unref(it->second.stream);
    }
    taps_.erase(it);
    return 0;
}

OSStatus PulseAudioSystem::createAggregateDevice(const AggregateDescription& description, AudioObjectID& device) {
    std::lock_guard api(api_);
    // Only the first subdevice and the first tap of the description are used.
    if (!loop_ || description.subdevices.empty() || description.taps.empty()) return PA_ERR_INVALID;
    const Sink* sink = nullptr;
    for (const auto& [id, s] : sinks_)
        if (s.name == description.subdevices.front()) sink = &s;
    auto tap = taps_.end();
    for (auto it = taps_.begin(); it != taps_.end(); ++it)
        if (it->second.uuid == description.taps.front().uid) tap = it;
    // A tap's stream serves one aggregate, so a tap that is already connected is refused.
    if (!sink || tap == taps_.end() || tap->second.connected) return kNoSuchObject;

    auto agg = std::make_unique<Aggregate>();
    agg->tap = tap->first;
    agg->stream = tap->second.stream;
    agg->loop = loop_;
    Locked lock(loop_);
    pa_stream_set_state_callback(
        agg->stream,
        [](pa_stream* s, void* a) {
            auto* aggregate = static_cast<Aggregate*>(a);
            signalLoop(aggregate->loop);
            // A stream that fails or ends while nobody asked: the server went away or the source was removed.
            auto state = pa_stream_get_state(s);
            if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && aggregate->stopped) {
                int code = pa_context_errno(pa_stream_get_context(s));
                // Moved out before the call, so a further state change finds no handler and the
                // end is reported once.
                auto stopped = std::move(aggregate->stopped);
                aggregate->stopped = nullptr;
                stopped(code ? code : PA_ERR_CONNECTIONTERMINATED);
            }
        },
        agg.get());
    pa_stream_set_read_callback(agg->stream, onRead, agg.get());
    // About 512 frames a fragment, the size of a Core Audio IO cycle.
    pa_buffer_attr attr{static_cast<uint32_t>(-1), static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                        static_cast<uint32_t>(-1), 512 * 2 * 4};
    // Corked, so no audio arrives until startDevice. The fragment size above is 512 * 2 * 4 = 4096
    // bytes, which at kRate is about 10.7 ms of stereo.
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    // On a refusal the callbacks must not keep the aggregate that is about to go.
    auto release = [&agg] {
        pa_stream_set_state_callback(agg->stream, nullptr, nullptr);
        pa_stream_set_read_callback(agg->stream, nullptr, nullptr);
    };
    if (pa_stream_connect_record(agg->stream, sink->monitor.c_str(), &attr, flags) < 0) {
        release();
        return pa_context_errno(context_);
    }
    tap->second.connected = true;
    // The wait gives up the lock so the library's thread can make progress. The device has no id
    // yet, so no stopped handler can be set and a failure shows only in the returned status.
    for (;;) {
        auto state = pa_stream_get_state(agg->stream);
        if (state == PA_STREAM_READY) break;
        if (!PA_STREAM_IS_GOOD(state)) {
            release();
            OSStatus code = pa_context_errno(context_);
            return code ? code : PA_ERR_CONNECTIONREFUSED;
        }
        pa_threaded_mainloop_wait(loop_);
    }
    device = nextID_++;
    // Moving the unique_ptr leaves the Aggregate at its address, which the stream's callbacks
    // hold.
    aggregates_[device] = std::move(agg);
    return 0;
}

OSStatus PulseAudioSystem::destroyAggregateDevice(AudioObjectID device) {
    std::lock_guard api(api_);
    auto it = aggregates_.find(device);
    if (it == aggregates_.end()) return kNoSuchObject;
    {
        Locked lock(loop_);
        it->second->block = nullptr;
        it->second->stopped = nullptr;
        // Detached before the disconnect and the erase, so neither the requested end nor a late
        // fragment reaches the freed aggregate.
        pa_stream_set_read_callback(it->second->stream, nullptr, nullptr);
        pa_stream_set_state_callback(it->second->stream, nullptr, nullptr);
        pa_stream_disconnect(it->second->stream);
        if (auto tap = taps_.find(it->second->tap); tap != taps_.end()) tap->second.connected = false;
    }
    aggregates_.erase(it);
    return 0;
}

OSStatus PulseAudioSystem::createIOProc(AudioObjectID device, IOBlock block, AudioDeviceIOProcID& proc) {
    std::lock_guard api(api_);
    auto it = aggregates_.find(device);
    if (it == aggregates_.end() || !block) return kNoSuchObject;
    Locked lock(loop_);
    it->second->block = std::move(block);
    // One proc per device: a second call replaces block and id, and start, stop and destroy then
    // refuse the old id.
    it->second->proc = proc = nextProc_++;
    return 0;
}

OSStatus PulseAudioSystem::destroyIOProc(AudioObjectID device, AudioDeviceIOProcID proc) {
    std::lock_guard api(api_);
    auto it = aggregates_.find(device);
    if (it == aggregates_.end() || it->second->proc != proc) return kNoSuchObject;
    // The read callback runs with this lock held: once it is released no block call is running.
    Locked lock(loop_);
    it->second->block = nullptr;
    // The old id stops matching here, so stopDevice has to come before; a stream left running has
    // its fragments dropped by onRead.
    it->second->proc = 0;
    return 0;
}

OSStatus PulseAudioSystem::cork(pa_stream* stream, bool paused) {
    // The library's callback writes into this local, so the method must not return until done is
    // set.
    struct Done {
        explicit Done(pa_threaded_mainloop* l) : loop(l) {}
        pa_threaded_mainloop* loop;
        bool done = false;
        int ok = 0;
    } done(loop_);
    Locked lock(loop_);
    auto* op = pa_stream_cork(
        stream, paused ? 1 : 0,
        [](pa_stream*, int success, void* d) {
            auto* dd = static_cast<Done*>(d);
            dd->ok = success;
            dd->done = true;
            signalLoop(dd->loop);
        },
        &done);
    if (!op) return pa_context_errno(context_);
    while (!done.done) pa_threaded_mainloop_wait(loop_);
    pa_operation_unref(op);
    // A refusal without an error code becomes PA_ERR_BADSTATE, so that it is not taken for
    // success.
    return done.ok ? 0 : pa_context_errno(context_) ? pa_context_errno(context_) : PA_ERR_BADSTATE;
}

OSStatus PulseAudioSystem::startDevice(AudioObjectID device, AudioDeviceIOProcID proc) {
    std::lock_guard api(api_);
    auto it = aggregates_.find(device);
    if (it == aggregates_.end() || it->second->proc != proc) return kNoSuchObject;
    return cork(it->second->stream, false);
}

OSStatus PulseAudioSystem::stopDevice(AudioObjectID device, AudioDeviceIOProcID proc) {
    std::lock_guard api(api_);
    auto it = aggregates_.find(device);
    if (it == aggregates_.end() || it->second->proc != proc) return kNoSuchObject;
    return cork(it->second->stream, true);
}

std::string PulseAudioSystem::errorText(OSStatus status) const {
    const char* text = pa_strerror(status);
    return text ? text : "audio error " + std::to_string(status);
}

void PulseAudioSystem::setStoppedHandler(AudioObjectID device, std::function<void(OSStatus)> handler) {
    std::lock_guard api(api_);
    auto it = aggregates_.find(device);
    if (it == aggregates_.end() || !loop_) return;
    Locked lock(loop_);
    it->second->stopped = std::move(handler);
}

}  // namespace vorn
