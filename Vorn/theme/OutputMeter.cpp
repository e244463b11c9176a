/*
 * Turns the sound of the default output into a level for VoiceLevel. `tapStart` builds a chain of
 * process tap, private aggregate device and IO proc, and `tapStop` takes it down in reverse; the
 * opt-in, the look and `wanted` decide which of the two is called from here. Buffers reach the
 * Consumer on the IO thread, which measures and smooths them and posts the result to the run loop,
 * so that VoiceLevel is set on the loop. Starts and stops reach the consoles through `notify`.
 */
#include "Vorn/theme/OutputMeter.h"

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/theme/VoiceLevel.h"

namespace vorn {

namespace {
constexpr char kOptIn[] = "dash.outputMeter";
constexpr char kOptInOff[] =
    "off \u2014 enable from VORN \u2192 SETUP \u00B7 Desk extras, or `vorn skin meter on`; the box follows the mic only until then";
constexpr char kLookOff[] = "chrome is off (PLAIN or CASSETTE)";
}  // namespace

OutputMeter& OutputMeter::shared() {
    // Never destroyed: the audio thread must not outlive a meter that static destruction took.
    static std::shared_ptr<OutputMeter>* instance = new std::shared_ptr<OutputMeter>(make(AudioSystem::shared(), RunLoop::main()));
    return **instance;
}

std::shared_ptr<OutputMeter> OutputMeter::make(std::shared_ptr<AudioSystem> audio, RunLoop& loop) {
    std::shared_ptr<OutputMeter> meter(new OutputMeter(std::move(audio), loop));
    // Comes after construction, because `weak_from_this` is empty until a shared_ptr owns the
    // meter.
    meter->observeLooks();
    return meter;
}

OutputMeter::OutputMeter(std::shared_ptr<AudioSystem> audio, RunLoop& loop)
    : audio_(std::move(audio)), loop_(loop), consumer_(std::make_shared<Consumer>(Consumer{loop, loop.sharedClock(), {}})) {}

OutputMeter::~OutputMeter() {
    // Destroying the IO proc waits for a callback in progress: none runs after this.
    onChange = nullptr;
    // Cleared before `tapStop`, whose `notify` would otherwise call out of a half-destroyed
    // object.
    subscribers_.clear();
    tapStop();
}

void OutputMeter::observeLooks() {
    std::weak_ptr<OutputMeter> weak = weak_from_this();
    looks_ = NotificationCenter::defaultCenter().observe(Theme::plainDidChange, [weak](const Notification&) {
        auto self = weak.lock();
        if (!self) return;
        // Such a look stops the tap at once; leaving it starts the tap again only if a console
        // still wants it, and `tapStart` checks the opt-in anew.
        if (Theme::plain || Theme::cassette) self->tapStop();
        else if (self->wanted) self->tapStart();
    });
}

bool OutputMeter::enabled() const { return UserDefaults::standard().boolFor(kOptIn, false); }

void OutputMeter::setEnabled(bool on) {
    UserDefaults::standard().setBool(kOptIn, on);
    if (!on) tapStop();
    else if (wanted) tapStart();
    // Told even if nothing started or stopped, as the opt-in itself changed; a real start or stop
    // has already notified once by then.
    notify();
}

// Only records the reason: a refused start does not notify, so callers read it from `lastError`.
void OutputMeter::refuse(std::string why, bool warn) {
    lastError_ = std::move(why);
    if (warn) Log::warn("dash meter: " + lastError_);
}

// Does nothing while running. Once the tap exists, each failure leaves through `tapStop`, which
// takes down just the parts made so far.
void OutputMeter::tapStart() {
    if (running_) return;
    if (!enabled()) return refuse(kOptInOff, false);
    if (Theme::plain || Theme::cassette) return refuse(kLookOff, false);
    AudioObjectID device = 0;
    if (audio_->defaultOutputDevice(device) != 0) return refuse("no default output", false);
    std::string uid;
    if (audio_->deviceUID(device, uid) != 0 || uid.empty()) return refuse("no output UID", false);

    TapDescription tap;
    tap.name = "Vorn DASH voice meter";
    tap.uuid = newUUIDString();
    tap.stereoGlobal = true;
    tap.isPrivate = true;
    tap.unmuted = true;
    if (OSStatus s = audio_->createProcessTap(tap, tap_); s != 0) {
        // An id of 0 means "none" to `tapStop`, so a failed create must not leave another value
        // here.
        tap_ = 0;
        return refuse("tap refused (" + std::to_string(s) + ") \u2014 System Audio Recording grant?", true);
    }

    AggregateDescription agg;
    agg.name = "Vorn DASH meter";
    agg.uid = "com.telvane.vorn.dash-meter";
    agg.isPrivate = true;
    agg.stacked = false;
    agg.tapAutoStart = true;
    agg.subdevices = {uid};
    agg.taps = {{tap.uuid, true}};
    if (OSStatus s = audio_->createAggregateDevice(agg, agg_); s != 0) {
        agg_ = 0;
        refuse("aggregate refused (" + std::to_string(s) + ")", true);
        return tapStop();
    }

    // The block holds the measuring state weakly: once the meter is gone it does nothing.
    std::weak_ptr<Consumer> weak = consumer_;
    AudioDeviceIOProcID proc = 0;
    OSStatus made = audio_->createIOProc(agg_, [weak](const AudioBufferList& buffers) {
        if (auto consumer = weak.lock()) consumer->consume(buffers);
    }, proc);
    // Stored before the device is started, so that `tapStop` finds the proc to destroy when
    // starting fails.
    if (made == 0) proc_ = proc;
    if (made != 0 || audio_->startDevice(agg_, proc) != 0) {
        refuse("io proc refused", true);
        return tapStop();
    }
    running_ = true;
    lastError_.clear();
    Log::info("dash meter: following system output (" + uid + ")");
    notify();
}

// Takes the chain down from its user end: the proc runs on the aggregate, and the aggregate refers
// to the tap. Each part is checked and reset by itself, so a half-built chain or a second call is
// fine.
void OutputMeter::tapStop() {
    if (proc_) {
        audio_->stopDevice(agg_, *proc_);
        audio_->destroyIOProc(agg_, *proc_);
        proc_.reset();
    }
    if (agg_ != 0) {
        audio_->destroyAggregateDevice(agg_);
        agg_ = 0;
    }
    if (tap_ != 0) {
        audio_->destroyProcessTap(tap_);
        tap_ = 0;
    }
    // Cleaning up after a failed start skips this, since no level was shown and no listener heard
    // of a start.
    if (running_) {
        running_ = false;
        // Posted once the proc is gone, so that the 0 queues behind the levels the IO thread
        // posted before.
        loop_.post([] { VoiceLevel::set(0, VoiceLevel::Source::output); });
        notify();
    }
}

void OutputMeter::notify() {
    if (onChange) onChange();
    // A subscriber may unsubscribe while it is told: call a copy.
    auto live = subscribers_;
    for (auto& sub : live)
        if (!sub.owner.expired() && sub.changed) sub.changed();
}

void OutputMeter::subscribe(const std::shared_ptr<const void>& owner, std::function<void()> changed) {
    // Subscribing again under the same owner replaces the callback instead of adding a second one.
    unsubscribe(owner.get());
    subscribers_.push_back(Subscriber{owner.get(), owner, std::move(changed)});
    // Records the wish alone; nothing runs until `tapStart`, `setEnabled` or a look change acts on
    // it.
    wanted = true;
}

void OutputMeter::unsubscribe(const void* owner) {
    std::erase_if(subscribers_, [owner](const Subscriber& s) { return s.key == owner || s.owner.expired(); });
    wanted = !subscribers_.empty();
}

size_t OutputMeter::subscribers() {
    std::erase_if(subscribers_, [](const Subscriber& s) { return s.owner.expired(); });
    return subscribers_.size();
}

void OutputMeter::consume(const AudioBufferList& buffers) { consumer_->consume(buffers); }

// Adds up all buffers that carry data into one sum and count, giving one level per callback. The
// smoother then decides whether this callback publishes; if it returns nothing, nothing is posted
// to the loop.
void OutputMeter::Consumer::consume(const AudioBufferList& buffers) {
    float sum = 0;
    uint32_t count = 0;
    for (size_t i = 0; i < buffers.count; ++i)
        if (buffers.buffers[i].data) VoiceMeter::accumulate(buffers.buffers[i].data, buffers.buffers[i].dataByteSize, sum, count);
    auto level = VoiceMeter::level(sum, count);
    if (!level) return;
    if (auto publish = smoother.step(*level, clock->now())) {
        double v = *publish;
        loop.post([v] { VoiceLevel::set(v, VoiceLevel::Source::output); });
    }
}

}  // namespace vorn
