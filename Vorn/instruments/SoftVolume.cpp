/*
 * Gives the default output a volume in software when the device has none that can be set: its
 * sound is tapped, scaled by a gain and played on through an aggregate device. The run loop's side
 * decides what is held and keeps level, mute and key tap, while builds and teardowns of the path
 * go through one serial queue. The two sides meet in the gain cells, which the render callback
 * shares. Every change of output ends in `reevaluate`, and every change of level or mute ends in
 * `engage`. Callbacks that may outlive the controller reach it through a weak `alive_` and give up
 * once that is cleared.
 */
#include "Vorn/instruments/SoftVolume.h"

#include <unistd.h>

#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/core/SerialQueue.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/desk/SystemDefinedEvent.h"
#include "Platform/desk/TCCPreflight.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/instruments/VolumeHUD.h"
#include "Vorn/base/Log.h"

namespace vorn {

namespace {

constexpr const char* kService = "kTCCServiceAudioCapture";
// Stored as the negative, so a machine with no such key counts as enabled.
constexpr const char* kDisabled = "softVolume.disabled";
// Set after the first path that builds, and kept across runs: it lets `reevaluate` start a path
// with no key pressed.
constexpr const char* kEngaged = "softVolume.engaged";
constexpr const char* kName = "Vorn soft volume";
constexpr const char* kAggregateUID = "com.telvane.vorn.soft-volume";
constexpr const char* kNoProcessObject = "Vorn has no Core Audio process object \u2014 cannot leave itself out of the tap";
constexpr const char* kDenied =
    "Vorn may not record system audio \u2014 allow it in Privacy & Security \u203A Screen & System Audio Recording";
constexpr const char* kNotAllowed = "System Audio Recording not allowed \u2014 volume stays fixed";

// Level and mute are kept per device UID, so each output gets its own back when it is held again.
std::string levelKey(const std::string& uid) { return "softVolume.level." + uid; }
std::string mutedKey(const std::string& uid) { return "softVolume.muted." + uid; }

}  // namespace

std::string SoftVolume::rawValue(Grant g) {
    switch (g) {
        case Grant::allowed: return "allowed";
        case Grant::denied: return "denied";
        case Grant::unknown: break;
    }
    return "unknown";
}

SoftVolume::Services SoftVolume::Services::standard() {
    Services s;
    s.audio = VolumeAudioSystem::shared();
    s.loop = &RunLoop::main();
    s.defaults = nullptr;  // the standard defaults as they are at each use
    s.consent.preflight = [] { return TCCPreflight::accessPreflight(kService); };
    s.consent.request = [](std::function<void(bool)> done) { return TCCPreflight::accessRequest(kService, std::move(done)); };
    s.overlay = [](float level, bool muted, const std::optional<std::string>& error) {
        VolumeHUD::show(level, muted, error);
    };
    // Used to find the process's own audio object, which the tap must leave out.
    s.pid = int(::getpid());
    return s;
}

namespace {
SoftVolume* gShared = nullptr;
}

SoftVolume& SoftVolume::shared() {
    // Lives as long as the process: the IO callback and the key tap hold it without owning it. It
    // belongs to one main loop: a process that installs another (each test does) gets a controller
    // of its own, and the old one is cut off from what would call it, never freed.
    RunLoop& loop = RunLoop::main();
    // The ones cut off stay listed, in a list that is never destroyed either, so that they are still
    // reachable at exit rather than lost.
    static auto* cutOff = new std::vector<SoftVolume*>;
    // The address alone doesn't settle it, as a new loop may sit where a destroyed one was, so the
    // old loop is also asked whether it still lives.
    if (gShared && (gShared->services_.loop != &loop || !gShared->loopAlive_.loopAlive())) {
        gShared->abandon();
        cutOff->push_back(gShared);
        gShared = nullptr;
    }
    if (!gShared) gShared = new SoftVolume(Services::standard());
    return *gShared;
}

// Clearing `*alive_` comes first: timers, listeners and build completions still under way then
// find null and return. The object stays allocated, since the key tap holds a raw pointer to it.
void SoftVolume::abandon() {
    *alive_ = nullptr;
    if (wakeObserver_) NSWorkspace::shared().notificationCenter().removeObserver(wakeObserver_);
    wakeObserver_ = 0;
    if (services_.audio) services_.audio->setListener(nullptr);
    // `removeKeys` takes the source off the loop, so it may run only while that loop exists.
    if (loopAlive_.loopAlive()) {
        removeKeys();
    } else if (keyTap_) {
        // The key source went with its loop; the tap itself must stop calling in.
        CGEventTapEnable(keyTap_, false);
        CFMachPortInvalidate(keyTap_);
    }
}

UserDefaults& SoftVolume::defaults() const { return services_.defaults ? *services_.defaults : UserDefaults::standard(); }

// Waits for the queued teardown, so the tap and the aggregate device have been given back by the
// time this returns. Does nothing when no controller was ever made.
void SoftVolume::shutdown() {
    if (!gShared) return;
    gShared->removeKeys();
    gShared->stopAudio();
    gShared->waitForAudioQueue();
}

SoftVolume::SoftVolume(Services services)
    : services_(std::move(services)),
      loopAlive_(services_.loop->poster()),
      cells_(std::make_shared<GainCells>()),
      alive_(std::make_shared<SoftVolume*>(this)) {
    // One queue for both builds and teardowns keeps them in the order they were asked for, so a
    // stop followed by a start can't overlap.
    audioQ_ = std::make_unique<SerialQueue>("vorn.soft-volume", *services_.loop);
    std::weak_ptr<SoftVolume*> weak = alive_;
    if (services_.audio)
        services_.audio->setListener([weak](VolumeAudioSystem::Change change, AudioObjectID device) {
            auto self = weak.lock();
            if (!self || !*self || !(*self)->loopAlive_.loopAlive()) return;
            SoftVolume& sv = **self;
            // A new default output or device list calls for a full evaluation, which is debounced.
            // Any other change counts only for the held device, and `watched_` is 0 while none is
            // held.
            if (change == VolumeAudioSystem::Change::defaultOutput || change == VolumeAudioSystem::Change::devices)
                sv.soon();
            else if (device != 0 && device == sv.watched_)
                sv.deviceChanged();
        });
    // The machine waking: the path is rebuilt from a fresh evaluation.
    wakeObserver_ = NSWorkspace::shared().notificationCenter().addObserver("NSWorkspaceDidWakeNotification", [weak](auto&&...) {
        auto self = weak.lock();
        // A controller whose loop is gone (one a test left) has nothing to rebuild on.
        if (!self || !*self || !(*self)->loopAlive_.loopAlive()) return;
        (*self)->stopAudio();
        (*self)->soon();
    });
}

SoftVolume::~SoftVolume() {
    *alive_ = nullptr;
    if (wakeObserver_) NSWorkspace::shared().notificationCenter().removeObserver(wakeObserver_);
    if (services_.audio) services_.audio->setListener(nullptr);
    // A timer id of 0 means none is scheduled; each timer's action resets its own id before doing
    // its work.
    for (uint64_t t : {pending_, refresh_, deferred_})
        if (t) services_.loop->cancel(t);
    removeKeys();
    running_ = false;
    // The job uses `this` directly, which holds because the queue is ended on the next line,
    // before any member is destroyed.
    audioQ_->async([this] { teardown(); });
    audioQ_.reset();  // runs the teardown, then ends the thread
}

void SoftVolume::waitForAudioQueue() { audioQ_->waitIdle(); }

// Each call replaces the pending one, so a burst of device changes leads to one evaluation,
// `debounceSeconds` after the last of them.
void SoftVolume::soon() {
    if (pending_) services_.loop->cancel(pending_);
    std::weak_ptr<SoftVolume*> weak = alive_;
    pending_ = services_.loop->after(SoftVolumeRules::debounceSeconds, [weak] {
        if (auto self = weak.lock(); self && *self) {
            (*self)->pending_ = 0;
            (*self)->reevaluate();
        }
    });
}

// Empty when there is no audio system, no default device or no UID, because settings are stored by
// UID. A missing name is no obstacle: the UID stands in for it.
std::optional<SoftVolume::Output> SoftVolume::defaultOutput() {
    if (!services_.audio) return std::nullopt;
    auto id = services_.audio->defaultOutputDevice();
    if (!id || *id == 0) return std::nullopt;
    auto uid = services_.audio->deviceUID(*id);
    if (!uid) return std::nullopt;
    auto name = services_.audio->deviceName(*id);
    return Output{*id, *uid, name.value_or(*uid)};
}

bool SoftVolume::hasVolume(AudioObjectID device) { return services_.audio && services_.audio->volumeSettable(device); }

bool SoftVolume::enabled() const { return !defaults().boolFor(kDisabled, false); }

// Switching off goes through the same evaluation as a device change: no candidate is left, so the
// path stops and the volume keys are released.
void SoftVolume::setEnabled(bool on) {
    defaults().setBool(kDisabled, !on);
    reevaluate();
}

void SoftVolume::reevaluate() {
    // A run that ended without its teardown (killed, crashed) left its tap holding other programs'
    // sound; the first evaluation gives it back before reading the default output.
    if (!evaluatedOnce_ && services_.audio)
        if (int reclaimed = services_.audio->reclaimAbandonedTaps(); reclaimed > 0)
            Log::info("soft volume: gave back the sound of " + std::to_string(reclaimed) +
                      " tap(s) an earlier run left behind");
    auto output = defaultOutput();
    // The default output is held only if the feature is enabled and the device has no volume of
    // its own to set.
    std::optional<Output> candidate = output;
    if (!enabled() || !output || hasVolume(output->id)) candidate.reset();
    // Both UID and id must match. A device that returns under the same UID with a new id counts as
    // changed, since the old path was built for the old id.
    bool same = (!fixedOutput_ && !candidate) ||
                (fixedOutput_ && candidate && fixedOutput_->uid == candidate->uid && fixedOutput_->id == candidate->id);
    if (!same) {
        // Stopped before `fixedOutput_` changes, so the path to the former device is already on
        // its way out when the new one is taken up.
        stopAudio();
        fixedOutput_ = candidate;
        // The format listeners follow the held device (the backend reports every device's changes;
        // only the watched one's count).
        watched_ = candidate ? candidate->id : 0;
        if (candidate) {
            // Takes effect only if a path is running when the delay ends; `runRebuild` returns at
            // once otherwise. The first evaluation skips it, as there was no earlier path.
            if (evaluatedOnce_) rebuildSoon(candidate->name + " came back", SoftVolumeRules::cameBackDelay);
            // A missing or non-finite stored level becomes 1.0, so a device seen for the first
            // time plays at full level.
            auto stored = defaults().number(levelKey(candidate->uid));
            level_ = stored && std::isfinite(*stored) ? SoftVolumeRules::quantise(float(*stored)) : 1.0f;
            muted_ = defaults().boolFor(mutedKey(candidate->uid), false);
            Log::info(SoftVolumeRules::holdingLine(candidate->name, level_, muted_));
        } else if (output) {
            Log::info(SoftVolumeRules::standingDownLine(output->name));
        }
    }
    evaluatedOnce_ = true;
    // The keys are intercepted only while a device is held; otherwise they go to the system
    // untouched. Both calls can be repeated without effect.
    if (fixedOutput_) installKeys();
    else removeKeys();
    cells_->target.store(SoftVolumeRules::gain(level_, muted_), std::memory_order_relaxed);
    // At full level and unmuted there is nothing to scale, so no path is made. With a stored level
    // of 0.5 and the engaged flag set, sound is scaled right after launch; with 1.0 the path waits
    // for the first key press or `set`.
    if (fixedOutput_ && !running_ && defaults().boolFor(kEngaged, false) && (level_ < 1 || muted_))
        startAudio();
}

// Building a path can itself disturb the device's format. Changes reported within
// `formatQuietSeconds` of the last finished build are ignored, or a rebuild could set off the next
// one without end.
void SoftVolume::deviceChanged() {
    if (services_.loop->now() - builtAt_ > SoftVolumeRules::formatQuietSeconds)
        rebuildSoon("its audio format changed", SoftVolumeRules::formatRebuildDelay);
}

// One timer serves all reasons: a later request replaces the earlier one, along with its reason
// and delay.
void SoftVolume::rebuildSoon(const std::string& reason, double after) {
    if (refresh_) services_.loop->cancel(refresh_);
    std::weak_ptr<SoftVolume*> weak = alive_;
    refresh_ = services_.loop->after(after, [weak, reason] {
        if (auto self = weak.lock(); self && *self) {
            (*self)->refresh_ = 0;
            (*self)->runRebuild(reason);
        }
    });
}

void SoftVolume::runRebuild(const std::string& reason) {
    // The path may have been stopped while the timer waited, and a rebuild must not start one that
    // nobody asked for.
    if (!running_) return;
    double now = services_.loop->now();
    auto decision = rebuilds_.request(now);
    if (!decision.run) {
        Log::warn("soft volume: 3 rebuilds this minute \u2014 holding (" + reason + ")");
        // A refused rebuild would leave the path on the old format for good: one more attempt is
        // made when the window has room again (still at most three a minute).
        if (deferred_) services_.loop->cancel(deferred_);
        std::weak_ptr<SoftVolume*> weak = alive_;
        // With `retryAt` at 130.0 and the clock at 127.5 the attempt comes 2.5 seconds later; a
        // time already past gives 0 rather than a negative delay. The attempt asks for room again
        // like any other request.
        deferred_ = services_.loop->after(std::max(0.0, *decision.retryAt - now), [weak, reason] {
            if (auto self = weak.lock(); self && *self) {
                (*self)->deferred_ = 0;
                (*self)->runRebuild(reason);
            }
        });
        return;
    }
    Log::info("soft volume: rebuilding the path (" + reason + ")");
    // The order matters: `stopAudio` clears `running_` at once, without which `startAudio` would
    // return at its first check. The queue then runs the teardown before the new build.
    stopAudio();
    startAudio();
}

// `running_` falls immediately, while the path itself goes a little later on the audio queue.
// Callers that need it gone must also call `waitForAudioQueue`.
void SoftVolume::stopAudio() {
    running_ = false;
    audioQ_->async([this] { teardown(); });
}

void SoftVolume::startAudio() {
    // `starting_` covers the time spent waiting for consent or for the build, so repeated key
    // presses don't ask twice or queue a second path.
    if (!fixedOutput_ || running_ || starting_) return;
    auto own = services_.audio ? services_.audio->processObject(services_.pid) : std::nullopt;
    if (!own || *own == 0) {
        lastError_ = kNoProcessObject;
        Log::warn(std::string("soft volume: ") + kNoProcessObject);
        return;
    }
    auto preflight = services_.consent.preflight ? services_.consent.preflight() : std::nullopt;
    std::weak_ptr<SoftVolume*> weak = alive_;
    auto completion = [weak](bool granted) {
        if (auto self = weak.lock(); self && *self) (*self)->grantAnswered(granted);
    };
    // 0 means allowed and 1 denied; no answer or any other number means the user has yet to be
    // asked. The start then ends here, and `grantAnswered` begins it afresh if access is given.
    if (!preflight || (*preflight != 0 && *preflight != 1)) {
        starting_ = true;
        requestGrant(completion);
        return;
    }
    if (*preflight == 1) {
        lastError_ = kDenied;
        Log::warn(std::string("soft volume: ") + kDenied);
        return;
    }
    starting_ = true;
    // Copies for the queue: `fixedOutput_` belongs to the loop's side and may change while the
    // build runs.
    Output device = *fixedOutput_;
    AudioObjectID exclude = *own;
    audioQ_->async<std::optional<std::string>>(
        [this, device, exclude] { return build(device, exclude); },
        [weak, device](std::optional<std::string> error) {
            auto self = weak.lock();
            if (!self || !*self) return;
            SoftVolume& sv = **self;
            sv.starting_ = false;
            if (error) {
                sv.lastError_ = *error;
                Log::warn("soft volume: " + *error);
                sv.showOverlay(*error);
            } else if (sv.fixedOutput_ && sv.fixedOutput_->uid == device.uid) {
                sv.running_ = true;
                sv.lastError_.clear();
                sv.builtAt_ = sv.services_.loop->now();
                sv.defaults().setBool(kEngaged, true);
                Log::info("soft volume: scaling " + device.name + " in software");
            } else {
                sv.stopAudio();
            }
        });
}

void SoftVolume::grantAnswered(bool granted) {
    // Must be cleared before `startAudio`, which returns at once while it is set.
    starting_ = false;
    if (granted) {
        startAudio();
        return;
    }
    lastError_ = kNotAllowed;
    showOverlay(lastError_);
}

// The completion is posted to the loop whether the answer arrives or the request can't be made, so
// it never runs inside this call. A request that can't be made counts as a refusal.
void SoftVolume::requestGrant(std::function<void(bool)> completion) {
    auto poster = services_.loop->poster();
    auto onMain = [poster, completion](bool granted) { poster.post([completion, granted] { completion(granted); }); };
    if (services_.consent.request && services_.consent.request(onMain)) return;
    services_.loop->post([completion] { completion(false); });
}

void SoftVolume::engage() {
    // The render callback shares these cells, so a running path takes up the new gain without
    // being rebuilt.
    cells_->target.store(SoftVolumeRules::gain(level_, muted_), std::memory_order_relaxed);
    if (running_) {
        showOverlay(std::nullopt);
        return;
    }
    startAudio();
    // Shows failures that `startAudio` found before returning, such as a denied permission. While
    // a start is under way the level is shown, and a later failure brings up the overlay from the
    // completion.
    if (!running_ && !starting_ && !lastError_.empty()) showOverlay(lastError_);
    else showOverlay(std::nullopt);
}

void SoftVolume::showOverlay(const std::optional<std::string>& error) {
    if (services_.overlay) services_.overlay(level_, muted_, error);
}

// Returns false when no device is held, and changes nothing then. Level and mute are stored before
// `engage`, so the choice survives even if the path can't be started.
bool SoftVolume::set(float x, bool unmute) {
    if (!fixedOutput_) return false;
    level_ = SoftVolumeRules::quantise(x);
    if (unmute) muted_ = false;
    defaults().setNumber(levelKey(fixedOutput_->uid), double(level_));
    defaults().setBool(mutedKey(fixedOutput_->uid), muted_);
    engage();
    return true;
}

bool SoftVolume::toggleMute() {
    if (!fixedOutput_) return false;
    // The level is left alone, so unmuting returns to the loudness from before.
    muted_ = !muted_;
    defaults().setBool(mutedKey(fixedOutput_->uid), muted_);
    engage();
    return true;
}

bool SoftVolume::nudge(float step) {
    if (!fixedOutput_) return false;
    set(level_ + step, true);
    return true;
}

// ---- The volume keys.

void SoftVolume::installKeys() {
    if (keyTap_) return;
    // This kind of tap can swallow events, which keeps the system from acting on a key handled
    // here. It is given a raw `this`, so it must be removed or disabled before the controller
    // goes.
    keyTap_ = CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault,
                               CGEventMaskBit(kCGEventSystemDefined), &SoftVolume::keyTapped, this);
    // After a refusal `keyTap_` stays empty, so the next evaluation tries again.
    if (!keyTap_) {
        Log::warn("soft volume: volume-key tap refused \u2014 Accessibility?");
        return;
    }
    keySource_ = CFMachPortCreateRunLoopSource(keyTap_);
    CFRunLoopAddSource(*services_.loop, keySource_);
    CGEventTapEnable(keyTap_, true);
}

void SoftVolume::removeKeys() {
    if (keyTap_) {
        CGEventTapEnable(keyTap_, false);
        CFMachPortInvalidate(keyTap_);
    }
    if (keySource_) CFRunLoopRemoveSource(*services_.loop, keySource_);
    keyTap_.reset();
    keySource_.reset();
}

CGEventRef SoftVolume::keyTapped(CGEventTapProxy, CGEventType type, const CGEventRef& event, void* self) {
    auto* sv = static_cast<SoftVolume*>(self);
    // The system switches off a tap that answers too slowly. Unless it is switched on again here,
    // the volume keys would stop reaching the controller while the device is still held.
    if (type == kCGEventTapDisabledByTimeout || type == kCGEventTapDisabledByUserInput) {
        if (sv->keyTap_) CGEventTapEnable(sv->keyTap_, true);
        return event;
    }
    // Returning null drops the event; returning it passes it on to other programs.
    return sv->handleKey(event) ? nullptr : event;
}

bool SoftVolume::handleKey(const CGEventRef& event) {
    if (!fixedOutput_ || !event) return false;
    auto press = SoftVolumeRules::volumeKey(int(CGEventGetType(event)), int(NSEventSubtype(event)), NSEventData1(event));
    if (!press) return false;
    // The release of a volume key is swallowed too, so no other program sees a release without its
    // press.
    if (!press->down) return true;
    CGEventFlags flags = CGEventGetFlags(event);
    // Option and Shift must both be down for the fine step; either one alone gives the normal
    // step.
    bool fine = (flags & kCGEventFlagMaskAlternate) && (flags & kCGEventFlagMaskShift);
    float step = SoftVolumeRules::keyStep(fine);
    switch (press->key) {
        case SoftVolumeRules::Key::soundUp: set(level_ + step, true); break;
        case SoftVolumeRules::Key::soundDown: set(level_ - step, true); break;
        case SoftVolumeRules::Key::mute:
            muted_ = !muted_;
            defaults().setBool(mutedKey(fixedOutput_->uid), muted_);
            engage();
            break;
    }
    return true;
}

// ---- The status.

SoftVolume::Grant SoftVolume::grant() const {
    // Asks anew each time, so a permission changed in the settings can show in the next status.
    // The numbers are read as in `startAudio`.
    auto answer = services_.consent.preflight ? services_.consent.preflight() : std::nullopt;
    if (!answer) return Grant::unknown;
    if (*answer == 0) return Grant::allowed;
    if (*answer == 1) return Grant::denied;
    return Grant::unknown;
}

nlohmann::json SoftVolume::statusWith(std::optional<float> peak) const {
    nlohmann::json s;
    s["enabled"] = enabled();
    s["holding"] = fixedOutput_ ? nlohmann::json(fixedOutput_->name) : nlohmann::json(nullptr);
    s["running"] = running_;
    s["level"] = double(level_);
    s["percent"] = SoftVolumeRules::percent(level_);
    s["muted"] = muted_;
    s["engaged"] = defaults().boolFor(kEngaged, false);
    s["error"] = lastError_;
    // The gain asked for, which is set even when no path is running to apply it.
    s["gain"] = double(cells_->target.load(std::memory_order_relaxed));
    s["grant"] = rawValue(grant());
    // Null unless the path runs, so that a peak of 0 means silence and not a missing path.
    s["tap_peak_since_last_read"] = running_ && peak ? nlohmann::json(double(*peak)) : nlohmann::json(nullptr);
    return s;
}

// Reading resets the peak to 0 in the same atomic step, so each status covers the time since the
// one before and no value written in between is lost.
nlohmann::json SoftVolume::status() { return statusWith(cells_->peak.exchange(0.0f, std::memory_order_relaxed)); }

// Leaves the peak in place, so looking here doesn't shorten the period that `status` reports.
nlohmann::json SoftVolume::statusPeek() const { return statusWith(cells_->peak.load(std::memory_order_relaxed)); }

// ---- The path, on the audio queue.

std::optional<std::string> SoftVolume::build(const Output& device, AudioObjectID exclude) {
    // Gives back nothing on success and the reason on failure. The tap comes first because the
    // aggregate device lists it by the UUID it gets here.
    VolumeAudioSystem& audio = *services_.audio;
    std::string uuid;
    AudioObjectID tap = 0;
    if (OSStatus s = audio.createProcessTap(kName, device.uid, exclude, tap, uuid))
        return "tap refused (" + std::to_string(s) +
               ") \u2014 allow Vorn under Privacy & Security \u203A Screen & System Audio Recording";
    // Each handle is recorded as soon as it exists, so that `teardown` can undo a build that fails
    // halfway.
    tap_ = tap;
    AggregateDescription d;
    d.name = kName;
    d.uid = kAggregateUID;
    d.isPrivate = true;
    d.stacked = false;
    d.tapAutoStart = true;
    // The real device is the aggregate's output, and the tap supplies the sound to be scaled.
    d.subdevices = {device.uid};
    d.taps = {AggregateDescription::Tap{uuid, true}};
    AudioObjectID agg = 0;
    if (OSStatus s = audio.createAggregateDevice(d, agg)) {
        teardown();
        return "aggregate refused (" + std::to_string(s) + ")";
    }
    agg_ = agg;
    // The callback owns a share of the cells and never touches the controller, so the memory it
    // uses lasts as long as the callback does.
    std::shared_ptr<GainCells> cells = cells_;
    AudioDeviceIOProcID proc = 0;
    OSStatus made = audio.createIOProc(
        agg_,
        [cells](const RenderInputBuffer* in, size_t inCount, RenderOutputBuffer* out, size_t outCount) {
            render(in, inCount, out, outCount, *cells);
        },
        proc);
    // Recorded even if the start below fails, or `teardown` would not know that there is a
    // callback to destroy.
    if (made == 0) proc_ = proc;
    if (made == 0 && audio.startDevice(agg_, proc) == 0) return std::nullopt;
    teardown();
    return std::string("io proc refused");
}

// Undoes `build` in reverse, since the callback depends on the aggregate and the aggregate on the
// tap. Each handle is cleared once released, so this can follow a partial build, or run twice,
// without releasing anything again.
void SoftVolume::teardown() {
    VolumeAudioSystem* audio = services_.audio.get();
    if (!audio) return;
    if (proc_) {
        audio->stopDevice(agg_, *proc_);
        audio->destroyIOProc(agg_, *proc_);
        proc_.reset();
    }
    if (agg_) {
        audio->destroyAggregateDevice(agg_);
        agg_ = 0;
    }
    if (tap_) {
        audio->destroyProcessTap(tap_);
        tap_ = 0;
    }
}

}  // namespace vorn
