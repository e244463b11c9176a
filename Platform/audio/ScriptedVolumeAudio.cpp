/*
 * Plays the part of the volume's audio system from memory, with output devices that can be read
 * from a JSON desk file. It holds one tap, one aggregate and one IO proc at a time, each as an id
 * where 0 means none, and logs every successful create, start, stop and destroy in order. `push`
 * runs the stored render block directly and hands back what it wrote. One non-recursive mutex
 * guards the calls; the listener is called outside it, the render block inside it.
 */
#include "Platform/audio/ScriptedVolumeAudio.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace vorn {

// There are three outcomes: a filled object, an error text, or a success holding a null pointer.
// The null comes back when the text isn't a JSON object, has no audioOutputs or lists none, so
// callers must test the pointer as well as the result.
Result<std::shared_ptr<ScriptedVolumeAudio>, std::string> ScriptedVolumeAudio::fromDeskFile(const std::string& text) {
    // With exceptions turned off, bad JSON yields a discarded value, which the next line tests.
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("audioOutputs")) return std::shared_ptr<ScriptedVolumeAudio>();
    const auto& list = doc["audioOutputs"];
    if (!list.is_array()) return unexpected(std::string("desk file: audioOutputs must be a list"));
    if (list.empty()) return std::shared_ptr<ScriptedVolumeAudio>();
    auto audio = std::make_shared<ScriptedVolumeAudio>();
    for (size_t i = 0; i < list.size(); ++i) {
        std::string where = "desk file: audioOutputs[" + std::to_string(i) + "]";
        const auto& o = list[i];
        if (!o.is_object()) return unexpected(where + " must be an object");
        // A missing key and a value that isn't a string both read as empty, so a numeric name is
        // reported as a missing one.
        auto text = [&](const char* key) { return o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : ""; };
        // A missing key succeeds and leaves `out` at its default; only a value of another type
        // fails, so "mute": 1 rejects the whole file.
        auto flag = [&](const char* key, bool& out) {
            if (!o.contains(key)) return true;
            if (!o[key].is_boolean()) return false;
            out = o[key].get<bool>();
            return true;
        };
        Device d;
        // Ids follow the list position, the third entry getting 42, and are never 0, which stands
        // for no device.
        d.id = AudioObjectID(40 + i);
        d.name = text("name");
        d.uid = text("uid");
        if (d.name.empty()) return unexpected(where + " needs a name");
        // Entries that share a name and give no uid therefore share a UID as well.
        if (d.uid.empty()) d.uid = d.name;
        bool isDefault = false;
        if (!flag("volume", d.volumeSettable) || !flag("mute", d.muteSettable) || !flag("default", isDefault))
            return unexpected(where + ": volume, mute and default must be true or false");
        // While no default is chosen the current entry takes the place, and a later one marked
        // default replaces it. If several are marked, the last wins.
        if (isDefault || audio->defaultDevice == 0) audio->defaultDevice = d.id;
        audio->devices.push_back(d);
    }
    return audio;
}

void ScriptedVolumeAudio::notify(Change change, AudioObjectID device) {
    // Copied under the lock and called without it, so the listener may query this object or
    // replace itself. It runs on the caller's thread, before `notify` returns.
    Listener l;
    {
        std::lock_guard lock(mutex_);
        l = listener_;
    }
    if (l) l(change, device);
}

void ScriptedVolumeAudio::refuse(Step step, OSStatus code) {
    std::lock_guard lock(mutex_);
    refusals_.erase(std::remove_if(refusals_.begin(), refusals_.end(), [&](const auto& r) { return r.first == step; }),
                    refusals_.end());
    if (code != 0) refusals_.emplace_back(step, code);
}

// Must be called with `mutex_` held, as must `find`.
OSStatus ScriptedVolumeAudio::refusal(Step step) const {
    for (const auto& r : refusals_)
        if (r.first == step) return r.second;
    return 0;
}

// The pointer leads into `devices` and is good only until that list changes, so callers copy what
// they need before unlocking.
const ScriptedVolumeAudio::Device* ScriptedVolumeAudio::find(AudioObjectID id) const {
    for (const auto& d : devices)
        if (d.id == id) return &d;
    return nullptr;
}

std::optional<AudioObjectID> ScriptedVolumeAudio::defaultOutputDevice() {
    std::lock_guard lock(mutex_);
    // A default id that is no longer in the list counts as no default.
    if (defaultDevice == 0 || !find(defaultDevice)) return std::nullopt;
    return defaultDevice;
}

std::optional<std::string> ScriptedVolumeAudio::deviceUID(AudioObjectID device) {
    std::lock_guard lock(mutex_);
    const Device* d = find(device);
    if (!d || d->uid.empty()) return std::nullopt;
    return d->uid;
}

std::optional<std::string> ScriptedVolumeAudio::deviceName(AudioObjectID device) {
    std::lock_guard lock(mutex_);
    const Device* d = find(device);
    if (!d || d->name.empty()) return std::nullopt;
    return d->name;
}

bool ScriptedVolumeAudio::volumeSettable(AudioObjectID device) {
    std::lock_guard lock(mutex_);
    const Device* d = find(device);
    // Either control is enough.
    return d && (d->volumeSettable || d->muteSettable);
}

void ScriptedVolumeAudio::setListener(Listener listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

std::optional<AudioObjectID> ScriptedVolumeAudio::processObject(int) {
    std::lock_guard lock(mutex_);
    // The refusal's code is lost here, since the return type can only say that there is no object.
    // Otherwise every pid gets the same id.
    if (refusal(Step::processObject)) return std::nullopt;
    return 77;
}

OSStatus ScriptedVolumeAudio::createProcessTap(const std::string& name, const std::string& deviceUID,
                                               AudioObjectID exclude, AudioObjectID& tap, std::string& uuid) {
    std::lock_guard lock(mutex_);
    // Checked before anything is recorded, so `steps_` and the last-seen values show only calls
    // that succeeded.
    if (OSStatus s = refusal(Step::createProcessTap)) return s;
    steps_.push_back("tap");
    lastTapName = name;
    lastTapDevice = deviceUID;
    lastExcluded = exclude;
    tap = tap_ = next_++;
    uuid = newUUIDString();
    return 0;
}

OSStatus ScriptedVolumeAudio::destroyProcessTap(AudioObjectID tap) {
    std::lock_guard lock(mutex_);
    // The test for 0 matters once the tap is gone: `tap_` is 0 then, and a 0 passed in would match
    // it.
    if (tap == 0 || tap != tap_) return -1;
    steps_.push_back("destroy tap");
    tap_ = 0;
    return 0;
}

OSStatus ScriptedVolumeAudio::createAggregateDevice(const AggregateDescription& description, AudioObjectID& device) {
    std::lock_guard lock(mutex_);
    if (OSStatus s = refusal(Step::createAggregateDevice)) return s;
    steps_.push_back("aggregate");
    lastAggregate = description;
    device = agg_ = next_++;
    return 0;
}

OSStatus ScriptedVolumeAudio::destroyAggregateDevice(AudioObjectID device) {
    std::lock_guard lock(mutex_);
    if (device == 0 || device != agg_) return -1;
    steps_.push_back("destroy aggregate");
    agg_ = 0;
    return 0;
}

OSStatus ScriptedVolumeAudio::createIOProc(AudioObjectID device, RenderBlock block, AudioDeviceIOProcID& proc) {
    std::lock_guard lock(mutex_);
    // A wrong device answers -1 even when a refusal is scripted for this step.
    if (device != agg_) return -1;
    if (OSStatus s = refusal(Step::createIOProc)) return s;
    steps_.push_back("ioproc");
    block_ = std::move(block);
    proc = proc_ = next_++;
    return 0;
}

OSStatus ScriptedVolumeAudio::destroyIOProc(AudioObjectID device, AudioDeviceIOProcID proc) {
    std::lock_guard lock(mutex_);
    // The device must still be the live aggregate, so the IO proc has to go first. If the
    // aggregate is destroyed before it, `agg_` is 0, the old device id no longer matches, and the
    // IO proc stays counted in `liveObjects`.
    if (device != agg_ || proc != proc_ || proc == 0) return -1;
    steps_.push_back("destroy ioproc");
    block_ = nullptr;
    proc_ = 0;
    return 0;
}

OSStatus ScriptedVolumeAudio::startDevice(AudioObjectID device, AudioDeviceIOProcID proc) {
    std::lock_guard lock(mutex_);
    if (device != agg_ || proc != proc_) return -1;
    if (OSStatus s = refusal(Step::startDevice)) return s;
    steps_.push_back("start");
    started_ = true;
    return 0;
}

OSStatus ScriptedVolumeAudio::stopDevice(AudioObjectID device, AudioDeviceIOProcID proc) {
    std::lock_guard lock(mutex_);
    if (device != agg_ || proc != proc_) return -1;
    steps_.push_back("stop");
    // Only the flag changes; the block is kept for another start.
    started_ = false;
    return 0;
}

// Runs one render cycle on the caller's thread and returns the output buffers, or nothing unless
// an IO proc is set and started. The lock is held throughout, so the block must not call this
// object's locking methods.
std::optional<std::vector<std::vector<float>>> ScriptedVolumeAudio::push(const std::vector<std::vector<float>>& input,
                                                                         uint32_t inputChannels, size_t outputs,
                                                                         uint32_t outputChannels, uint32_t frames) {
    std::lock_guard lock(mutex_);
    if (!started_ || !block_) return std::nullopt;
    std::vector<RenderInputBuffer> in;
    // Four bytes per float: 1024 samples are announced as 4096 bytes.
    for (const auto& b : input) in.push_back(RenderInputBuffer{inputChannels, uint32_t(b.size() * 4), b.data()});
    // Prefilled with -9 so that samples the block leaves unwritten can be told from silence. Two
    // channels of 4 frames make 8 floats per buffer.
    std::vector<std::vector<float>> out(outputs, std::vector<float>(size_t(outputChannels) * frames, -9.0f));
    std::vector<RenderOutputBuffer> ob;
    // These point into `out`, which must not be resized before the block has run.
    for (auto& b : out) ob.push_back(RenderOutputBuffer{outputChannels, uint32_t(b.size() * 4), b.data()});
    block_(in.data(), in.size(), ob.data(), ob.size());
    return out;
}

std::vector<std::string> ScriptedVolumeAudio::steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
}

int ScriptedVolumeAudio::liveObjects() const {
    std::lock_guard lock(mutex_);
    // Ranges from 0 to 3, and is 0 once everything created has been torn down.
    return (tap_ ? 1 : 0) + (agg_ ? 1 : 0) + (proc_ ? 1 : 0);
}

}  // namespace vorn
