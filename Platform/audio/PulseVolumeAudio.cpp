/*
 * Puts a software volume stage between other programs and a sink. A tap loads a private null sink
 * and moves the streams playing on the held sink onto it; an aggregate records that null sink's
 * monitor, passes each block through the caller's render block and plays the result on the held
 * sink. The order is tap, aggregate, IO proc, start, and the reverse to take it down. Server
 * events arrive on the library's thread, where new streams are adopted and device changes are
 * posted to the run loop for the listener. Taps, aggregates and known formats are guarded by the
 * library's lock.
 */
#include "Platform/audio/PulseVolumeAudio.h"
#include "Platform/audio/PulseConnection.h"

#include <pulse/pulseaudio.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "Platform/core/RunLoop.h"

namespace vorn {

struct PulseVolumeAudio::SinkFacts {
    uint32_t index = 0;
    std::string name;
    std::string description;
    std::string monitor;
    bool settable = false;
};

// What was last seen of a sink, kept in formats_ by sink index so that formatSeen can tell a
// format change from a volume change.
struct PulseVolumeAudio::SinkFormat {
    uint32_t index = PA_INVALID_INDEX;
    uint32_t rate = 0;
    int sampleFormat = 0;
    uint8_t channels = 0;
    std::string channelMap;
};

// One private null sink standing in for a held sink. The indexes belong to the current server
// connection and mean nothing after a reconnect.
struct PulseVolumeAudio::Tap {
    std::string uuid;
    uint32_t module = PA_INVALID_INDEX;
    uint32_t nullSink = PA_INVALID_INDEX;
    std::string nullSinkName;
    std::string nullMonitor;
    uint32_t heldSink = PA_INVALID_INDEX;
    std::string heldName;
    uint32_t excludedClient = PA_INVALID_INDEX;
    std::set<uint32_t> moved;  // streams taken off the held sink
};

// Its address is the user data of onRecord, so it is held by unique_ptr and stays in place once
// the streams exist.
struct PulseVolumeAudio::Aggregate {
    AudioObjectID tap = 0;
    pa_stream* record = nullptr;
    pa_stream* playback = nullptr;
    RenderBlock block;  // set and cleared with the library's lock held; read on its thread
    AudioDeviceIOProcID proc = 0;
    std::vector<float> out;  // the playback buffer, sized once
};

namespace {

constexpr uint32_t kRate = 48000;
constexpr OSStatus kNoSuchObject = PA_ERR_NOENTITY;

using pulse::Locked;
using pulse::signalLoop;

PulseVolumeAudio::SinkFormat formatOf(const pa_sink_info& info) {
    PulseVolumeAudio::SinkFormat f;
    f.index = info.index;
    f.rate = info.sample_spec.rate;
    f.sampleFormat = int(info.sample_spec.format);
    f.channels = info.sample_spec.channels;
    char map[PA_CHANNEL_MAP_SNPRINT_MAX];
    f.channelMap = pa_channel_map_snprint(map, sizeof map, &info.channel_map);
    return f;
}

// The process id in a private sink's name ("vorn_soft_volume_<pid>_<n>"); nothing for other names.
std::optional<pid_t> tapOwner(const std::string& sinkName) {
    const std::string prefix = PulseVolumeAudio::tapSinkPrefix;
    if (sinkName.rfind(prefix, 0) != 0) return std::nullopt;
    const char* begin = sinkName.data() + prefix.size();
    const char* end = sinkName.data() + sinkName.size();
    pid_t pid = 0;
    // A prefix followed by 4711_3 gives 4711. 4711 with nothing after it, _3 or 0_3 give nothing:
    // the number has to be there, positive and followed by an underscore.
    auto [at, ec] = std::from_chars(begin, end, pid);
    if (ec != std::errc() || at == begin || pid <= 0 || at == end || *at != '_') return std::nullopt;
    return pid;
}

// Signal 0 delivers nothing and only tests that the process exists; EPERM means it exists under
// another user. A reused process id therefore counts as alive.
bool processAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Completion callbacks that only wake the waiter (the loop is their user data).
void contextDone(pa_context*, int, void* loop) { signalLoop(loop); }
void streamDone(pa_stream*, int, void* loop) { signalLoop(loop); }

// Waits, with the lock held, until an operation is done.
void await(pa_threaded_mainloop* loop, pa_operation* op) {
    if (!op) return;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop);
    // The loop above tests the operation and not the wake-up, since a signal wakes whoever waits
    // on this loop for whatever reason. The callback signals with the lock held, so its answer is
    // complete when the waiter runs.
    pa_operation_unref(op);
}

// The answer of one request, on the requester's stack. Both defaults mean failure, so a request
// that never ran its callback counts as refused.
struct Waiter {
    pa_threaded_mainloop* loop;
    bool ok = false;
    uint32_t index = PA_INVALID_INDEX;
};

// Each recorded block goes through the block into the playback stream.
void onRecord(pa_stream* s, size_t, void* userdata) {
    auto* agg = static_cast<PulseVolumeAudio::Aggregate*>(userdata);
    while (pa_stream_readable_size(s) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) return;
        if (data && agg->block && agg->playback) {
            size_t done = 0;
            while (done < bytes) {
                // The out buffer holds 32768 bytes, so a 40000-byte fragment goes through in two
                // calls, 32768 and then 7232 bytes.
                size_t chunk = std::min(bytes - done, agg->out.size() * sizeof(float));
                chunk -= chunk % 8;  // whole stereo frames
                // Fewer than 8 bytes left would otherwise keep this loop turning forever.
                if (chunk == 0) break;
                RenderInputBuffer in{2, uint32_t(chunk), reinterpret_cast<const float*>(static_cast<const char*>(data) + done)};
                RenderOutputBuffer out{2, uint32_t(chunk), agg->out.data()};
                // Called on the library's thread with its lock held: the block must not call
                // methods here that take the lock, and it holds up this connection's other
                // callbacks while it runs.
                agg->block(&in, 1, &out, 1);
                // Without a free callback the library copies the samples, so out can be reused for
                // the next chunk.
                pa_stream_write(agg->playback, agg->out.data(), chunk, nullptr, 0, PA_SEEK_RELATIVE);
                done += chunk;
            }
        }
        // After the block has run, because data points into the library's own buffer until this
        // call; holes are dropped too.
        pa_stream_drop(s);
    }
}

}  // namespace

PulseVolumeAudio::PulseVolumeAudio(std::string server, RunLoop& loop) : server_(std::move(server)), loop_(loop.poster()) {}

PulseVolumeAudio::~PulseVolumeAudio() {
    if (!mainloop_) return;
    {
        Locked lock(mainloop_);
        for (auto& [id, agg] : aggregates_) {
            agg->block = nullptr;
            for (pa_stream* s : {agg->record, agg->playback})
                if (s) {
                    // Cleared first, as it carries the address of an aggregate freed just below.
                    pa_stream_set_read_callback(s, nullptr, nullptr);
                    pa_stream_disconnect(s);
                    pa_stream_unref(s);
                }
        }
        aggregates_.clear();
        // A tap left behind would keep other programs' sound on the private sink.
        for (auto& [id, tap] : taps_) {
            // Streams go back before the module is unloaded; the other way round the server would
            // choose where they land. A move of a stream that has ended just fails.
            for (uint32_t input : tap->moved) await(mainloop_, pa_context_move_sink_input_by_index(context_, input, tap->heldSink, contextDone, mainloop_));
            if (tap->module != PA_INVALID_INDEX) await(mainloop_, pa_context_unload_module(context_, tap->module, contextDone, mainloop_));
        }
        taps_.clear();
        if (context_) pa_context_disconnect(context_);
    }
    // Outside the lock's scope, because this joins the library's thread, which needs the lock to
    // finish.
    pa_threaded_mainloop_stop(mainloop_);
    if (context_) pa_context_unref(context_);
    pa_threaded_mainloop_free(mainloop_);
}

OSStatus PulseVolumeAudio::connect() {
    if (int s = pulse::startLoop(mainloop_)) return s;
    Locked lock(mainloop_);
    if (context_) {
        auto state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY) return 0;
        if (PA_CONTEXT_IS_GOOD(state)) return PA_ERR_BADSTATE;
        taps_.clear();
        aggregates_.clear();
        formats_.clear();
        pa_context_unref(context_);
        context_ = nullptr;
    }
    if (int s = pulse::connectContext(mainloop_, context_, "Vorn soft volume", server_)) return s;
    pa_context_set_subscribe_callback(
        context_,
        [](pa_context*, pa_subscription_event_type_t t, uint32_t index, void* self) {
            static_cast<PulseVolumeAudio*>(self)->heard(int(t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK),
                                                        int(t & PA_SUBSCRIPTION_EVENT_TYPE_MASK), index);
        },
        this);
    // Sinks for devices and formats, the server for the default output, sink inputs for new
    // streams that a tap has to adopt.
    auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK_INPUT);
    await(mainloop_, pa_context_subscribe(context_, mask, contextDone, mainloop_));
    return 0;
}

// On the library's thread, lock held.
void PulseVolumeAudio::heard(int facility, int type, uint32_t index) {
    if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT) {
        if (type == PA_SUBSCRIPTION_EVENT_NEW) adoptNewInput(index);
        return;
    }
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
        // The event does not say what changed on the server, so the listener has to ask for the
        // default output again and may find the same one.
        post(Change::defaultOutput, 0);
        return;
    }
    if (facility != PA_SUBSCRIPTION_EVENT_SINK) return;
    if (type == PA_SUBSCRIPTION_EVENT_REMOVE) {
        // Forgotten, so a sink seen later under this index is recorded afresh and not compared
        // with the old one.
        formats_.erase(index);
        post(Change::deviceAlive, index + 1);
        return;
    }
    // No return here: the new sink's format is read below too, which records it for later
    // comparison without a further post.
    if (type == PA_SUBSCRIPTION_EVENT_NEW) post(Change::devices, 0);
    // A sink's change event says nothing of what changed (mostly its volume): its format is read
    // again and compared with the one last seen.
    auto* op = pa_context_get_sink_info_by_index(
        context_, index,
        [](pa_context*, const pa_sink_info* info, int, void* self) {
            if (info) static_cast<PulseVolumeAudio*>(self)->formatSeen(formatOf(*info));
        },
        this);
    // Only the reference is dropped. Waiting here would block the very thread that has to deliver
    // the answer.
    if (op) pa_operation_unref(op);
}

void PulseVolumeAudio::formatSeen(const SinkFormat& format) {
    auto& known = formats_[format.index];
    // The first sight of a sink is only recorded. Later, sink 0 going from 44100 to 48000 posts
    // sampleRate for device 1, and a changed volume alone posts nothing.
    if (known) {
        if (known->rate != format.rate) post(Change::sampleRate, format.index + 1);
        if (known->channels != format.channels || known->channelMap != format.channelMap ||
            known->sampleFormat != format.sampleFormat)
            post(Change::streamConfiguration, format.index + 1);
    }
    known = std::make_unique<SinkFormat>(format);
}

void PulseVolumeAudio::post(Change change, AudioObjectID device) {
    loop_.post([this, change, device] {
        Listener l;
        {
            // The listener is looked up when the posted task runs, not when the event came, so one
            // set or cleared in between counts. It is copied and called outside the mutex, which
            // lets it call setListener.
            std::lock_guard lock(listenerMutex_);
            l = listener_;
        }
        if (!l) return;
        l(change, device);
        if (change == Change::deviceAlive) l(Change::devices, 0);
    });
}

// A new stream on a held sink is taken into the tap like the ones before it.
void PulseVolumeAudio::adoptNewInput(uint32_t input) {
    if (taps_.empty()) return;
    auto* op = pa_context_get_sink_input_info(
        context_, input,
        [](pa_context* c, const pa_sink_input_info* info, int eol, void* self) {
            if (eol || !info) return;
            auto* me = static_cast<PulseVolumeAudio*>(self);
            for (auto& [id, tap] : me->taps_) {
                // An aggregate's own playback appears on the held sink as a new stream. If its
                // client is the excluded one it stays there; moved to the private sink it would be
                // recorded again and feed back.
                if (info->sink != tap->heldSink || info->client == tap->excludedClient) continue;
                tap->moved.insert(info->index);
                if (auto* mv = pa_context_move_sink_input_by_index(c, info->index, tap->nullSink, nullptr, nullptr))
                    pa_operation_unref(mv);
            }
        },
        this);
    if (op) pa_operation_unref(op);
}

void PulseVolumeAudio::setListener(Listener listener) {
    {
        std::lock_guard lock(listenerMutex_);
        listener_ = std::move(listener);
    }
    if (listener_) connect();  // subscribes to the server's change events
}

// An index wins over a name when both are given. Takes the lock and waits itself, so callers must
// not hold the lock or be on the library's thread.
std::optional<PulseVolumeAudio::SinkFacts> PulseVolumeAudio::sink(const std::string& byName, std::optional<uint32_t> byIndex) {
    if (connect()) return std::nullopt;
    struct Answer {
        pa_threaded_mainloop* loop;
        PulseVolumeAudio* self;
        std::optional<SinkFacts> facts;
    } answer{mainloop_, this, {}};
    auto cb = [](pa_context*, const pa_sink_info* info, int, void* a) {
        auto* ans = static_cast<Answer*>(a);
        if (info) {
            // Each lookup also feeds formatSeen, so the first one sets the format that later
            // events are compared with, and a difference found here is posted as well.
            ans->self->formatSeen(formatOf(*info));
            SinkFacts f;
            f.index = info->index;
            f.name = info->name ? info->name : "";
            f.description = info->description ? info->description : "";
            f.monitor = info->monitor_source_name ? info->monitor_source_name : "";
            f.settable = (info->flags & (PA_SINK_HW_VOLUME_CTRL | PA_SINK_HW_MUTE_CTRL)) != 0;
            ans->facts = f;
        }
        signalLoop(ans->loop);
    };
    Locked lock(mainloop_);
    pa_operation* op = byIndex ? pa_context_get_sink_info_by_index(context_, *byIndex, cb, &answer)
                               : pa_context_get_sink_info_by_name(context_, byName.c_str(), cb, &answer);
    await(mainloop_, op);
    return answer.facts;
}

std::optional<AudioObjectID> PulseVolumeAudio::defaultOutputDevice() {
    if (connect()) return std::nullopt;
    struct Answer {
        pa_threaded_mainloop* loop;
        std::string name;
    } answer{mainloop_, {}};
    {
        Locked lock(mainloop_);
        await(mainloop_, pa_context_get_server_info(
                             context_,
                             [](pa_context*, const pa_server_info* info, void* a) {
                                 auto* ans = static_cast<Answer*>(a);
                                 if (info && info->default_sink_name) ans->name = info->default_sink_name;
                                 signalLoop(ans->loop);
                             },
                             &answer));
    }
    if (answer.name.empty()) return std::nullopt;
    // Done after the lock's scope, because sink() locks and waits for itself.
    auto facts = sink(answer.name, std::nullopt);
    if (!facts) return std::nullopt;
    // Object ids are never 0; a sink's index may be.
    return facts->index + 1;
}

std::optional<std::string> PulseVolumeAudio::deviceUID(AudioObjectID device) {
    // 0 names no device; 0 - 1 would wrap to 4294967295, which is PA_INVALID_INDEX.
    if (device == 0) return std::nullopt;
    auto facts = sink("", device - 1);
    if (!facts || facts->name.empty()) return std::nullopt;
    return facts->name;
}

std::optional<std::string> PulseVolumeAudio::deviceName(AudioObjectID device) {
    if (device == 0) return std::nullopt;
    auto facts = sink("", device - 1);
    if (!facts || facts->description.empty()) return std::nullopt;
    return facts->description;
}

bool PulseVolumeAudio::volumeSettable(AudioObjectID device) {
    if (device == 0) return false;
    auto facts = sink("", device - 1);
    return facts && facts->settable;
}

std::optional<AudioObjectID> PulseVolumeAudio::processObject(int) {
    // The application's own streams are those of its client on the server.
    if (connect()) return std::nullopt;
    Locked lock(mainloop_);
    // The answer is the client index plus one, the form createProcessTap takes in exclude. It
    // holds for this connection only; the method's argument is not used.
    uint32_t index = pa_context_get_index(context_);
    if (index == PA_INVALID_INDEX) return std::nullopt;
    return index + 1;
}

// Pairs of stream index and client index for the streams on one sink. The caller holds the lock;
// the wait gives it up for a while, so the list is a snapshot.
std::vector<std::pair<uint32_t, uint32_t>> PulseVolumeAudio::inputsOn(uint32_t sinkIndex) {
    struct Answer {
        pa_threaded_mainloop* loop;
        uint32_t sink;
        std::vector<std::pair<uint32_t, uint32_t>> inputs;
    } answer{mainloop_, sinkIndex, {}};
    await(mainloop_, pa_context_get_sink_input_info_list(
                         context_,
                         [](pa_context*, const pa_sink_input_info* info, int eol, void* a) {
                             auto* ans = static_cast<Answer*>(a);
                             if (info && info->sink == ans->sink) ans->inputs.emplace_back(info->index, info->client);
                             if (eol) signalLoop(ans->loop);
                         },
                         &answer));
    return answer.inputs;
}

// Called with the lock held. False when the stream has ended meanwhile or was created as not
// movable.
bool PulseVolumeAudio::moveInput(uint32_t input, uint32_t sinkIndex) {
    Waiter w{mainloop_};
    await(mainloop_, pa_context_move_sink_input_by_index(
                         context_, input, sinkIndex,
                         [](pa_context*, int success, void* a) {
                             auto* ww = static_cast<Waiter*>(a);
                             ww->ok = success != 0;
                             signalLoop(ww->loop);
                         },
                         &w));
    return w.ok;
}

OSStatus PulseVolumeAudio::createProcessTap(const std::string& name, const std::string& deviceUID, AudioObjectID exclude,
                                            AudioObjectID& tapID, std::string& uuid) {
    if (OSStatus s = connect()) return s;
    auto held = sink(deviceUID, std::nullopt);
    if (!held) return kNoSuchObject;
    auto tap = std::make_unique<Tap>();
    tap->uuid = newUUIDString();
    tap->heldSink = held->index;
    tap->heldName = held->name;
    // exclude is a client index plus one: 8 names client 7, and 0 becomes PA_INVALID_INDEX, which
    // is no client's index.
    tap->excludedClient = exclude == 0 ? PA_INVALID_INDEX : exclude - 1;
    // Process id and counter make the name unique, and the process id lets reclaimAbandonedTaps
    // tell later whether the owner still runs.
    tap->nullSinkName = tapSinkPrefix + std::to_string(::getpid()) + "_" + std::to_string(nextID_);
    // The description is quoted twice: for the module's argument parser, then for the property list.
    // Sink names hold no quotes, so the held one is safe inside them.
    std::string args = "sink_name=" + tap->nullSinkName + " sink_properties='device.description=\"" + name +
                       "\" vorn.held_sink=\"" + held->name + "\"'";
    {
        Locked lock(mainloop_);
        Waiter w{mainloop_};
        await(mainloop_, pa_context_load_module(
                             context_, "module-null-sink", args.c_str(),
                             [](pa_context*, uint32_t index, void* a) {
                                 auto* ww = static_cast<Waiter*>(a);
                                 ww->index = index;
                                 signalLoop(ww->loop);
                             },
                             &w));
        if (w.index == PA_INVALID_INDEX) return pa_context_errno(context_) ? -pa_context_errno(context_) : -PA_ERR_NOTSUPPORTED;
        tap->module = w.index;
    }
    // Loading returned the module's index, not the sink's, so the sink is found by the name chosen
    // above.
    auto nullSink = sink(tap->nullSinkName, std::nullopt);
    if (!nullSink) {
        Locked lock(mainloop_);
        // Otherwise the failed attempt would leave its module loaded on the server.
        await(mainloop_, pa_context_unload_module(context_, tap->module, contextDone, mainloop_));
        return -kNoSuchObject;
    }
    tap->nullSink = nullSink->index;
    tap->nullMonitor = nullSink->monitor;
    Locked lock(mainloop_);
    for (auto [input, client] : inputsOn(tap->heldSink)) {
        if (client == tap->excludedClient) continue;
        if (moveInput(input, tap->nullSink)) tap->moved.insert(input);
    }
    uuid = tap->uuid;
    tapID = nextID_++;
    taps_[tapID] = std::move(tap);
    return 0;
}

OSStatus PulseVolumeAudio::destroyProcessTap(AudioObjectID tapID) {
    if (!mainloop_) return kNoSuchObject;
    Locked lock(mainloop_);
    auto it = taps_.find(tapID);
    if (it == taps_.end()) return kNoSuchObject;
    Tap& tap = *it->second;
    // Everything still on the private sink goes back to the held one before the sink goes.
    for (auto [input, client] : inputsOn(tap.nullSink)) moveInput(input, tap.heldSink);
    // This removes the private sink and its monitor, which an aggregate may be recording, so that
    // aggregate has to be destroyed first.
    await(mainloop_, pa_context_unload_module(context_, tap.module, contextDone, mainloop_));
    taps_.erase(it);
    return 0;
}

// Cleans up after processes that ended without destroying their taps, whose null sinks stay on the
// server and keep other programs' sound. Returns how many modules were unloaded, 0 also without a
// connection.
int PulseVolumeAudio::reclaimAbandonedTaps() {
    if (connect()) return 0;
    struct Abandoned {
        uint32_t index = PA_INVALID_INDEX;
        uint32_t module = PA_INVALID_INDEX;
        std::string held;
    };
    struct Answer {
        pa_threaded_mainloop* loop;
        std::vector<Abandoned> sinks;
        std::map<std::string, uint32_t> byName;
        std::string defaultSink;
    } answer{mainloop_, {}, {}, {}};
    Locked lock(mainloop_);
    await(mainloop_, pa_context_get_sink_info_list(
                         context_,
                         [](pa_context*, const pa_sink_info* info, int eol, void* a) {
                             auto* ans = static_cast<Answer*>(a);
                             if (info && info->name) {
                                 // The held sink is looked up by name, because its index may have
                                 // changed since the tap was made.
                                 ans->byName[info->name] = info->index;
                                 auto owner = tapOwner(info->name);
                                 // Taps of this process and of any other still running are in use
                                 // and left alone.
                                 if (owner && *owner != ::getpid() && !processAlive(*owner)) {
                                     const char* held = pa_proplist_gets(info->proplist, "vorn.held_sink");
                                     ans->sinks.push_back(Abandoned{info->index, info->owner_module, held ? held : ""});
                                 }
                             }
                             if (eol) signalLoop(ans->loop);
                         },
                         &answer));
    if (answer.sinks.empty()) return 0;
    await(mainloop_, pa_context_get_server_info(
                         context_,
                         [](pa_context*, const pa_server_info* info, void* a) {
                             auto* ans = static_cast<Answer*>(a);
                             if (info && info->default_sink_name) ans->defaultSink = info->default_sink_name;
                             signalLoop(ans->loop);
                         },
                         &answer));
    int reclaimed = 0;
    for (const Abandoned& gone : answer.sinks) {
        // The streams go back where they were taken from; without that sink, to the default one
        // unless that is itself a private sink. Unloading the sink would move them anyway, but the
        // server would pick the sink.
        auto target = answer.byName.find(gone.held);
        if (target == answer.byName.end() && !tapOwner(answer.defaultSink)) target = answer.byName.find(answer.defaultSink);
        if (target != answer.byName.end())
            for (auto [input, client] : inputsOn(gone.index)) moveInput(input, target->second);
        if (gone.module == PA_INVALID_INDEX) continue;
        Waiter w{mainloop_};
        await(mainloop_, pa_context_unload_module(
                             context_, gone.module,
                             [](pa_context*, int success, void* a) {
                                 auto* ww = static_cast<Waiter*>(a);
                                 ww->ok = success != 0;
                                 signalLoop(ww->loop);
                             },
                             &w));
        // Counts confirmed unloads only: of three abandoned sinks with one refusal the result is
        // 2.
        if (w.ok) ++reclaimed;
    }
    return reclaimed;
}

OSStatus PulseVolumeAudio::createAggregateDevice(const AggregateDescription& description, AudioObjectID& device) {
    if (!mainloop_ || description.subdevices.empty() || description.taps.empty()) return PA_ERR_INVALID;
    Locked lock(mainloop_);
    Tap* tap = nullptr;
    AudioObjectID tapID = 0;
    for (auto& [id, t] : taps_)
        if (t->uuid == description.taps.front().uid) {
            tap = t.get();
            tapID = id;
        }
    // The tap must hold the very sink named as subdevice, because the playback stream goes to the
    // sink the tap holds.
    if (!tap || tap->heldName != description.subdevices.front()) return -kNoSuchObject;
    auto agg = std::make_unique<Aggregate>();
    agg->tap = tapID;
    // 8192 floats are 4096 stereo frames, eight of the 512-frame fragments asked for below, so the
    // audio thread need not allocate; longer fragments are split by onRecord.
    agg->out.assign(8192, 0.0f);
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 2};
    agg->record = pa_stream_new(context_, "Vorn soft volume tap", &spec, nullptr);
    agg->playback = pa_stream_new(context_, "Vorn soft volume", &spec, nullptr);
    // Closes whichever streams exist and gives a negative status: 5 and -5 both become -5, and 0
    // becomes -PA_ERR_INVALID so that it cannot pass for success.
    auto fail = [&](OSStatus code) {
        for (pa_stream* s : {agg->record, agg->playback})
            if (s) {
                pa_stream_disconnect(s);
                pa_stream_unref(s);
            }
        return code ? -std::abs(code) : -PA_ERR_INVALID;
    };
    if (!agg->record || !agg->playback) return fail(pa_context_errno(context_));
    for (pa_stream* s : {agg->record, agg->playback})
        pa_stream_set_state_callback(s, [](pa_stream*, void* l) { signalLoop(l); }, mainloop_);
    pa_stream_set_read_callback(agg->record, onRecord, agg.get());
    pa_buffer_attr attr{uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1), 512 * 2 * 4};
    // Both streams start paused and stay so until startDevice.
    auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_record(agg->record, tap->nullMonitor.c_str(), &attr, flags) < 0) return fail(pa_context_errno(context_));
    // The target length is 16384 bytes, 2048 frames or about 42.7 ms at kRate. That is four
    // capture fragments, the margin for a late block before playback runs dry.
    pa_buffer_attr play{uint32_t(-1), 512 * 2 * 4 * 4, uint32_t(-1), uint32_t(-1), uint32_t(-1)};
    if (pa_stream_connect_playback(agg->playback, tap->heldName.c_str(), &play, flags, nullptr, nullptr) < 0)
        return fail(pa_context_errno(context_));
    for (pa_stream* s : {agg->record, agg->playback})
        for (;;) {
            auto state = pa_stream_get_state(s);
            if (state == PA_STREAM_READY) break;
            if (!PA_STREAM_IS_GOOD(state)) return fail(pa_context_errno(context_));
            pa_threaded_mainloop_wait(mainloop_);
        }
    // From the counter that also numbers taps. Ids of output devices are sink indexes plus one and
    // may have the same value, so the two kinds must not be mixed up.
    device = nextID_++;
    aggregates_[device] = std::move(agg);
    return 0;
}

OSStatus PulseVolumeAudio::destroyAggregateDevice(AudioObjectID device) {
    if (!mainloop_) return kNoSuchObject;
    Locked lock(mainloop_);
    auto it = aggregates_.find(device);
    if (it == aggregates_.end()) return kNoSuchObject;
    Aggregate& agg = *it->second;
    agg.block = nullptr;
    for (pa_stream* s : {agg.record, agg.playback}) {
        pa_stream_set_read_callback(s, nullptr, nullptr);
        pa_stream_set_state_callback(s, nullptr, nullptr);
        pa_stream_disconnect(s);
        pa_stream_unref(s);
    }
    aggregates_.erase(it);
    return 0;
}

OSStatus PulseVolumeAudio::createIOProc(AudioObjectID device, RenderBlock block, AudioDeviceIOProcID& proc) {
    if (!mainloop_ || !block) return kNoSuchObject;
    Locked lock(mainloop_);
    auto it = aggregates_.find(device);
    if (it == aggregates_.end()) return kNoSuchObject;
    // One proc per device: a second call replaces the block, and the earlier id is refused from
    // then on.
    it->second->block = std::move(block);
    it->second->proc = proc = nextProc_++;
    return 0;
}

OSStatus PulseVolumeAudio::destroyIOProc(AudioObjectID device, AudioDeviceIOProcID proc) {
    if (!mainloop_) return kNoSuchObject;
    // The read callback runs with this lock held: once it is released no block call is running.
    Locked lock(mainloop_);
    auto it = aggregates_.find(device);
    if (it == aggregates_.end() || it->second->proc != proc) return kNoSuchObject;
    it->second->block = nullptr;
    // stopDevice needs the id, so it has to come before this; fragments arriving without a block
    // are dropped by onRecord.
    it->second->proc = 0;
    return 0;
}

OSStatus PulseVolumeAudio::startDevice(AudioObjectID device, AudioDeviceIOProcID proc) {
    if (!mainloop_) return kNoSuchObject;
    Locked lock(mainloop_);
    auto it = aggregates_.find(device);
    if (it == aggregates_.end() || it->second->proc != proc) return kNoSuchObject;
    // Playback first, so the output runs before the first recorded fragment arrives.
    for (pa_stream* s : {it->second->playback, it->second->record}) {
        Waiter w{mainloop_};
        await(mainloop_, pa_stream_cork(
                             s, 0,
                             [](pa_stream*, int success, void* a) {
                                 auto* ww = static_cast<Waiter*>(a);
                                 ww->ok = success != 0;
                                 signalLoop(ww->loop);
                             },
                             &w));
        if (!w.ok) return -PA_ERR_BADSTATE;
    }
    return 0;
}

OSStatus PulseVolumeAudio::stopDevice(AudioObjectID device, AudioDeviceIOProcID proc) {
    if (!mainloop_) return kNoSuchObject;
    Locked lock(mainloop_);
    auto it = aggregates_.find(device);
    if (it == aggregates_.end() || it->second->proc != proc) return kNoSuchObject;
    // The reverse of startDevice: recording stops first, so no fragment is written to a paused
    // playback stream.
    for (pa_stream* s : {it->second->record, it->second->playback}) await(mainloop_, pa_stream_cork(s, 1, streamDone, mainloop_));
    return 0;
}

}  // namespace vorn
