/*
 * Keeps a pretend set of audio objects in memory: taps and aggregates as lists of live ids, plus a
 * single IO proc slot. Callers build up from tap to aggregate to IO proc to start, after which
 * pushed buffers travel through `deliver` into the stored block on a short-lived thread. Objects
 * draw their ids from one counter, and a single non-recursive mutex guards the lists, the slot,
 * the running flag and the scripted refusals. Some private helpers expect that mutex to be held
 * already while others take it themselves, so check which before calling one.
 */
#include "Platform/audio/ScriptedAudioSystem.h"

#include <algorithm>
#include <thread>

namespace vorn {

namespace {
constexpr OSStatus kBadObject = 560947818;  // '!obj'
}

void ScriptedAudioSystem::refuse(Step step, OSStatus code) {
    std::lock_guard lock(mutex_);
    // The old entry goes first, so a step has at most one code and the latest call wins; a code of
    // 0 only removes.
    refusals_.erase(std::remove_if(refusals_.begin(), refusals_.end(), [step](auto& r) { return r.first == step; }),
                    refusals_.end());
    if (code != 0) refusals_.emplace_back(step, code);
}

// Reads `refusals_` without locking, so the caller must hold `mutex_`.
OSStatus ScriptedAudioSystem::refusal(Step step) const {
    for (const auto& [s, code] : refusals_)
        if (s == step) return code;
    return 0;
}

OSStatus ScriptedAudioSystem::defaultOutputDevice(AudioObjectID& device) {
    std::lock_guard lock(mutex_);
    if (OSStatus s = refusal(Step::defaultOutputDevice)) return s;
    // The one device there is; `deviceUID` accepts this id and answers kBadObject for others.
    device = 42;
    return 0;
}

OSStatus ScriptedAudioSystem::deviceUID(AudioObjectID device, std::string& out) {
    std::lock_guard lock(mutex_);
    if (OSStatus s = refusal(Step::deviceUID)) return s;
    if (device != 42) return kBadObject;
    out = uid;
    return 0;
}

// A refused step uses up no id and leaves `live` and `id` untouched. Ids start at 100 and are
// shared between kinds, so a tap, an aggregate and an IO proc made in that order get 100, 101 and
// 102.
OSStatus ScriptedAudioSystem::create(Step step, std::vector<AudioObjectID>& live, AudioObjectID& id) {
    if (OSStatus s = refusal(step)) return s;
    id = next_++;
    live.push_back(id);
    return 0;
}

// Unlike `create`, this takes the lock itself, so it must be called without it. Destroying the
// same id twice answers kBadObject the second time.
OSStatus ScriptedAudioSystem::destroy(std::vector<AudioObjectID>& live, AudioObjectID id) {
    std::lock_guard lock(mutex_);
    auto it = std::find(live.begin(), live.end(), id);
    if (it == live.end()) return kBadObject;
    live.erase(it);
    return 0;
}

OSStatus ScriptedAudioSystem::createProcessTap(const TapDescription& description, AudioObjectID& tap) {
    std::lock_guard lock(mutex_);
    // Recorded before the refusal is looked up, so a refused attempt shows up here too.
    lastTap = description;
    return create(Step::createProcessTap, taps_, tap);
}

OSStatus ScriptedAudioSystem::destroyProcessTap(AudioObjectID tap) { return destroy(taps_, tap); }

OSStatus ScriptedAudioSystem::createAggregateDevice(const AggregateDescription& description, AudioObjectID& device) {
    std::lock_guard lock(mutex_);
    lastAggregate = description;
    return create(Step::createAggregateDevice, aggregates_, device);
}

OSStatus ScriptedAudioSystem::destroyAggregateDevice(AudioObjectID device) {
    {
        // The inner scope releases the lock before `destroy` takes it again; holding it across
        // that call would deadlock.
        std::lock_guard lock(mutex_);
        stopped_.erase(device);
    }
    return destroy(aggregates_, device);
}

std::string ScriptedAudioSystem::errorText(OSStatus status) const {
    return "scripted refusal " + std::to_string(status);
}

void ScriptedAudioSystem::setStoppedHandler(AudioObjectID device, std::function<void(OSStatus)> handler) {
    std::lock_guard lock(mutex_);
    // The aggregate must exist already: a handler for an unknown id is dropped silently. A second
    // handler for the same device replaces the first.
    if (std::find(aggregates_.begin(), aggregates_.end(), device) != aggregates_.end()) stopped_[device] = std::move(handler);
}

// Answers false when nothing is running, so a second call in a row does nothing. Handlers are used
// once and must be set again for a later stop to be heard.
bool ScriptedAudioSystem::stopFromSystem(OSStatus code) {
    std::vector<std::function<void(OSStatus)>> handlers;
    {
        std::lock_guard lock(mutex_);
        if (!started_) return false;
        started_ = false;
        // Moved out under the lock but called after it is released, so that a handler can call
        // back into this object, for example to destroy the IO proc.
        for (auto& [device, handler] : stopped_)
            if (handler) handlers.push_back(std::move(handler));
        stopped_.clear();
    }
    std::thread io([&] {
        for (auto& h : handlers) h(code);
    });
    io.join();
    return true;
}

OSStatus ScriptedAudioSystem::createIOProc(AudioObjectID device, IOBlock block, AudioDeviceIOProcID& proc) {
    std::lock_guard lock(mutex_);
    if (OSStatus s = refusal(Step::createIOProc)) return s;
    if (std::find(aggregates_.begin(), aggregates_.end(), device) == aggregates_.end()) return kBadObject;
    // There is one slot: a second IO proc replaces the first, whose id is then rejected.
    block_ = std::move(block);
    proc = proc_ = next_++;
    return 0;
}

OSStatus ScriptedAudioSystem::destroyIOProc(AudioObjectID, AudioDeviceIOProcID proc) {
    std::lock_guard lock(mutex_);  // waits for a callback in progress
    // `proc_` is 0 when no IO proc exists, so comparing ids alone would accept a 0 from the
    // caller.
    if (proc != proc_ || proc == 0) return kBadObject;
    block_ = nullptr;
    proc_ = 0;
    started_ = false;
    return 0;
}

OSStatus ScriptedAudioSystem::startDevice(AudioObjectID, AudioDeviceIOProcID proc) {
    std::lock_guard lock(mutex_);
    if (OSStatus s = refusal(Step::startDevice)) return s;
    if (proc != proc_ || proc == 0) return kBadObject;
    started_ = true;
    return 0;
}

OSStatus ScriptedAudioSystem::stopDevice(AudioObjectID, AudioDeviceIOProcID proc) {
    std::lock_guard lock(mutex_);
    if (proc != proc_ || proc == 0) return kBadObject;
    // The block stays in place, so the same IO proc can be started again.
    started_ = false;
    return 0;
}

bool ScriptedAudioSystem::deliver(const std::vector<AudioBuffer>& buffers) {
    bool delivered = false;
    // The block runs with the lock held, which is what makes `destroyIOProc` wait for it; a block
    // that calls a locking method of this object would deadlock. `delivered` is read only after
    // the join, so it needs no protection of its own.
    std::thread io([&] {
        std::lock_guard lock(mutex_);
        if (!started_ || !block_) return;
        block_(AudioBufferList{buffers.data(), buffers.size()});
        delivered = true;
    });
    io.join();
    return delivered;
}

bool ScriptedAudioSystem::push(const std::vector<std::vector<float>>& samples) {
    std::vector<AudioBuffer> buffers;
    for (const auto& s : samples)
        buffers.push_back(AudioBuffer{2, static_cast<uint32_t>(s.size() * sizeof(float)), s.empty() ? nullptr : s.data()});
    return deliver(buffers);
}

bool ScriptedAudioSystem::pushBytes(const std::vector<std::vector<unsigned char>>& bytes) {
    std::vector<AudioBuffer> buffers;
    // The size is passed on without rounding to whole samples: 7 bytes arrive as 7.
    for (const auto& b : bytes) buffers.push_back(AudioBuffer{2, static_cast<uint32_t>(b.size()), b.empty() ? nullptr : b.data()});
    return deliver(buffers);
}

int ScriptedAudioSystem::liveTaps() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(taps_.size());
}
int ScriptedAudioSystem::liveAggregates() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(aggregates_.size());
}
int ScriptedAudioSystem::liveProcs() const {
    std::lock_guard lock(mutex_);
    return proc_ ? 1 : 0;
}
bool ScriptedAudioSystem::running() const {
    std::lock_guard lock(mutex_);
    return started_;
}

}  // namespace vorn
