/*
 * Pauses looping animations while nothing calls for them and reports what still moves. A timer
 * calls `tick` once a second: it rests the loops of windows out of sight, then asks `shouldSettle`
 * whether the time since the last wake is long enough and, if so, pauses the loops of the visible
 * windows; `wake` resumes them. The same state serves the probes: still, which stops whole windows
 * at their root, solo, frame-rate caps and the beat lamp. Settings that alter what a walk would do
 * reset `walkedGeneration`, so that a settled tick walks again.
 */
#include "Vorn/theme/PerfStill.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/graphics/Color.h"
#include "Platform/graphics/EmitterLayer.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/LayerChanges.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/graphics/Transaction.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/View.h"
#include "Platform/ui/WindowServerLink.h"
#include "Platform/ui/Window.h"
#include "Vorn/base/Log.h"
#include "VornCore/text/TextFolding.h"

namespace vorn::PerfStill {

namespace {

constexpr char kDot[] = " \u00B7 ";

// Layers are held weakly: a window that closes takes its layers with it, and a late tick or
// resume finds nothing to do.
struct State {
    MotionLevel level = MotionLevel::medium;
    // While set, `tick` does nothing and `wake` resumes nothing.
    bool still = false;
    bool spectrumZire = false;
    bool keepSteppers = false;
    // Layers with an animation under one of these keys are paused at local time 0 instead of where
    // they stand.
    std::set<std::string> attentionKeys{"blink", "breathe"};
    std::optional<double> lastWake;
    // Set by the tick that settles and cleared by `wake`, which resumes layers only while it is
    // set.
    bool settled = false;
    // What `pauseWalk` froze; the time to go on from is kept in each layer's own `timeOffset`.
    std::vector<std::weak_ptr<Layer>> paused;
    // The last settled walk: the tree changes it saw and the windows it walked. Loops appear only
    // with a tree change or a window shown, so while neither happened the walk would find nothing.
    std::optional<uint64_t> walkedGeneration;
    // Only compared with the current list, never dereferenced, so a closed window may linger here.
    std::vector<Window*> walkedWindows;
    // The loops frozen in windows nothing shows, by window number, and the tree changes the last walk
    // of each saw.
    struct OffScreen {
        std::vector<std::weak_ptr<Layer>> frozen;
        std::optional<uint64_t> walkedGeneration;
    };
    std::map<uint32_t, OffScreen> offScreen;
    uint64_t timer = 0;
    RunLoop* loop = nullptr;  // the loop the timers run on
    // Each layer with the local time solo froze it at.
    std::vector<std::pair<std::weak_ptr<Layer>, double>> soloPaused;
    uint64_t beatTimer = 0;
    std::weak_ptr<Layer> beatLamp;
    SpectrumFlags spectrum;
};

State& state() {
    static State s;
    return s;
}

double now() { return currentMediaTime(); }

// The media time of the last wake; the first use fixes it.
double lastWake() {
    auto& s = state();
    if (!s.lastWake) s.lastWake = now();
    return *s.lastWake;
}

// An infinite repeat count passes, and so does a very large one; a blink repeated 3 times is a
// one-shot here.
bool isLoop(const Animation* a) { return a && a->repeatCount > 1000; }

// Discrete keyframes jump from value to value without frames in between.
bool isStepper(const Animation* a) {
    auto k = dynamic_cast<const KeyframeAnimation*>(a);
    return k && k->calculationMode == KeyframeAnimation::CalculationMode::discrete;
}

bool isEmitter(const Layer& l) { return dynamic_cast<const EmitterLayer*>(&l) != nullptr; }

bool hasLoop(Layer& l) {
    for (const auto& k : l.animationKeys())
        if (isLoop(l.animation(k).get())) return true;
    return false;
}

// Freezes `l` at local time `offset` (its current time unless told otherwise).
void freeze(Layer& l, double offset) {
    // At speed 0 a layer's local time stops following its parent's and equals `timeOffset`, so the
    // layer shows the frame of that moment.
    l.speed = 0;
    l.timeOffset = offset;
}

// Starts a frozen layer again so that its animations continue from local time `t`.
void resumeAt(Layer& l, double t) {
    l.speed = 1;
    l.timeOffset = 0;
    l.beginTime = 0;
    // Read after the three resets, so `localTime` gives the time with no shift of its own, and
    // subtracting t makes the layer stand at t now. With 100 read here and t at 40, `beginTime`
    // becomes 60 and local time goes on from 100 - 60 = 40.
    l.beginTime = l.localTime(now()) - t;
}

std::vector<Window*> visibleWindows() {
    std::vector<Window*> out;
    for (Window* w : Application::shared().windows())
        if (w && w->isVisible()) out.push_back(w);
    return out;
}

void weakAppend(std::vector<std::weak_ptr<Layer>>& into, Layer& l) {
    // A layer that no shared_ptr owns yields an expired pointer and is not recorded.
    auto w = l.weak_from_this();
    if (!w.expired()) into.push_back(std::move(w));
}

// Freezes the looping and emitting layers of a tree and returns how many. Layers already at speed
// 0 are passed over, so that repeated walks neither count them twice nor overwrite the time they
// stopped at.
int pauseWalk(Layer& l) {
    auto& s = state();
    std::vector<const Animation*> loops;
    bool attention = false;
    for (const auto& k : l.animationKeys()) {
        auto a = l.animation(k);
        if (isLoop(a.get())) loops.push_back(a.get());
        if (s.attentionKeys.count(k)) attention = true;
    }
    int count = 0;
    bool allSteppers = !loops.empty();
    for (auto* a : loops) allSteppers = allSteppers && isStepper(a);
    // Speed acts on the whole layer, so a single smooth loop among the steppers is enough to have
    // it paused. Emitters get no exemption.
    bool keptAsStepper = allSteppers && s.keepSteppers && !isEmitter(l);
    if (!keptAsStepper && l.speed != 0 && (!loops.empty() || isEmitter(l))) {
        double t = l.localTime(now());
        // Attention loops rest at the start of their time rather than at a chance point of the
        // cycle, and `wake` then resumes them from 0 too.
        freeze(l, attention ? 0 : t);
        weakAppend(s.paused, l);
        count = 1;
    }
    // Copies: a walk must not trip over a tree that changes under it.
    auto subs = l.sublayers();
    for (const auto& sub : subs) count += pauseWalk(*sub);
    return count;
}

// A window shows when some screen shows a real part of it: a window parked with a hidden workspace
// keeps a sliver of a point or so on screen, which shows nothing of what moves in it.
constexpr double kShownEdge = 8;

bool onScreen(const Window& w, const std::vector<NSScreen>& screens) {
    if (!w.isVisible()) return false;
    // Without a screen known nothing can be said to lie beyond one.
    if (screens.empty()) return true;
    for (const auto& screen : screens) {
        // A 1200 by 800 window with 1 point left on screen intersects in 1 by 800 and counts as
        // not shown, because both sides must reach 8.
        const CGRect shown = w.frame().intersection(screen.frame);
        if (!shown.isNull() && shown.width() >= kShownEdge && shown.height() >= kShownEdge) return true;
    }
    return false;
}

// Freezes where they stand the running loops and emitters of a tree nothing shows.
void offScreenWalk(Layer& l, std::vector<std::weak_ptr<Layer>>& frozen) {
    // Steppers and attention keys get no special treatment here, unlike in `pauseWalk`: each layer
    // is to go on exactly where it stood.
    if (l.speed != 0 && (hasLoop(l) || isEmitter(l))) {
        freeze(l, l.localTime(now()));
        // Kept apart from `paused`, so that `wake` does not start loops in windows out of sight.
        weakAppend(frozen, l);
    }
    auto subs = l.sublayers();
    for (const auto& sub : subs) offScreenWalk(*sub, frozen);
}

// Loops of windows nothing shows stand still at any level, as nobody sees them move; they go on from
// the frame they stood at once their window shows again.
void restOffScreen() {
    auto& s = state();
    // Built anew on each pass, so entries of windows that closed or show again drop out by not
    // being carried over.
    std::map<uint32_t, State::OffScreen> kept;
    bool resumed = false;
    // The screens the windows' own window server puts them on.
    const auto& link = Application::shared().windowServerLink();
    // Without a link the list is empty, and `onScreen` then takes every visible window as shown.
    const std::vector<NSScreen> screens = link ? link->screens() : std::vector<NSScreen>{};
    for (Window* w : Application::shared().windows()) {
        Layer* root = w ? rootLayer(*w) : nullptr;
        if (!root) continue;
        State::OffScreen entry;
        if (auto found = s.offScreen.find(w->windowNumber()); found != s.offScreen.end()) entry = std::move(found->second);
        if (!onScreen(*w, screens)) {
            // A new entry has no generation yet and is therefore walked at once; later passes walk
            // only after some layer tree changed.
            if (entry.walkedGeneration != LayerChanges::generation()) {
                offScreenWalk(*root, entry.frozen);
                // Read again after the walk, so that changes the walk itself may cause do not
                // bring on another one.
                entry.walkedGeneration = LayerChanges::generation();
            }
            kept.emplace(w->windowNumber(), std::move(entry));
            continue;
        }
        // The speed check leaves alone layers that something else has started in the meantime.
        for (auto& weak : entry.frozen)
            if (auto l = weak.lock(); l && l->speed == 0) resumeAt(*l, l->timeOffset);
        resumed = resumed || !entry.frozen.empty();
    }
    s.offScreen = std::move(kept);
    // What just started again is for the settle walk to judge.
    if (resumed) s.walkedGeneration.reset();
}

// Totals of `censusWalk` over the visible windows. `paused` counts loops and emitters, not layers,
// and the two maps are keyed by window name and animation key, so equal entries add up.
struct Census {
    int layers = 0;
    int paused = 0;
    int repeating = 0;
    std::map<std::string, int> running;
    std::map<std::string, int> oneShot;
};

void censusWalk(Layer& l, const std::string& name, Census& c) {
    c.layers += 1;
    bool moving = l.speed != 0;
    if (isEmitter(l)) {
        if (moving) c.running[name + kDot + "emitter"] += 1;
        else c.paused += 1;
    }
    auto keys = l.animationKeys();
    for (const auto& k : keys) {
        auto a = l.animation(k);
        if (isLoop(a.get())) {
            c.repeating += 1;
            if (moving) c.running[name + kDot + k] += 1;
            else c.paused += 1;
        } else if (moving) {
            // A morph of 0.38 seconds is listed with "0.38s" at the end of its key, so one-shots
            // of different length stay apart.
            std::string duration = a ? fmt::format("{:.2f}s", a->duration) : "?";
            c.oneShot[name + kDot + k + kDot + duration] += 1;
        }
    }
    auto subs = l.sublayers();
    for (const auto& sub : subs) censusWalk(*sub, name, c);
}

// Lets layers carrying `key` run, counting them by window name, and freezes the others that loop
// or emit. Layers that already stood still are not recorded, so the end of solo does not start
// them.
void soloWalk(Layer& l, const std::string& key, const std::string& name, std::map<std::string, int>& kept) {
    auto& s = state();
    auto keys = l.animationKeys();
    bool carries = false;
    for (const auto& k : keys) carries = carries || k == key;
    if (carries) {
        kept[name] += 1;
    } else if (l.speed != 0 && (hasLoop(l) || isEmitter(l))) {
        double t = l.localTime(now());
        freeze(l, t);
        auto w = l.weak_from_this();
        if (!w.expired()) s.soloPaused.emplace_back(std::move(w), t);
    }
    auto subs = l.sublayers();
    for (const auto& sub : subs) soloWalk(*sub, key, name, kept);
}

int capWalk(Layer& l, const FrameRateRange& range) {
    int count = 0;
    for (const auto& k : l.animationKeys()) {
        auto a = l.animation(k);
        if (!isLoop(a.get())) continue;
        // The animation on the layer is left as it is; adding the altered copy under the same key
        // replaces it.
        auto copy = a->copy();
        copy->preferredFrameRateRange = range;
        l.addAnimation(copy, k);
        count += 1;
    }
    auto subs = l.sublayers();
    for (const auto& sub : subs) count += capWalk(*sub, range);
    return count;
}

// Formats the counts for the log in name order, such as ["Desk": 1, "Rail": 2].
std::string describeCounts(const std::map<std::string, int>& counts) {
    std::string out = "[";
    bool first = true;
    for (const auto& [k, v] : counts) {
        if (!first) out += ", ";
        first = false;
        out += "\"" + k + "\": " + std::to_string(v);
    }
    return out + "]";
}

// Timer ids belong to the loop that issued them.
void cancelTimer(uint64_t& id) {
    auto& s = state();
    // An id issued by another loop is merely forgotten, since on the present main loop the same
    // number may belong to a different timer.
    if (id && s.loop == &RunLoop::main()) s.loop->cancel(id);
    id = 0;
}

void stopBeat() {
    auto& s = state();
    cancelTimer(s.beatTimer);
    if (auto lamp = s.beatLamp.lock()) lamp->removeFromSuperlayer();
    s.beatLamp.reset();
}

}  // namespace

MotionLevel level() { return state().level; }
bool still() { return state().still; }
bool spectrumZire() { return state().spectrumZire; }
bool keepSteppers() { return state().keepSteppers; }
void setKeepSteppers(bool keep) {
    state().keepSteppers = keep;
    // The tree has not changed, but which layers to pause has, so a settled tick must walk once
    // more.
    state().walkedGeneration.reset();
}
std::set<std::string>& attentionKeys() {
    // Whoever changes the keys changes what a walk does.
    state().walkedGeneration.reset();
    return state().attentionKeys;
}
bool settled() { return state().settled; }
double sinceWake() { return now() - lastWake(); }
void setSpectrumFlags(SpectrumFlags flags) { state().spectrum = std::move(flags); }

std::string windowName(const Window& window) { return window.title().empty() ? window.className() : window.title(); }

Layer* rootLayer(const Window& window) {
    const auto& content = window.contentView();
    // Callers have to expect null from a window without content.
    if (!content) return nullptr;
    // Goes one level up if it can, so that walks and `setStill` also reach what the parent view
    // holds besides the content.
    if (View* super = content->superview()) return super->layer().get();
    return content->layer().get();
}

void start(MotionLevel level) {
    auto& s = state();
    s.level = level;
    // A second call only sets the level; the timer is made once.
    if (!s.timer) {
        s.loop = &RunLoop::main();
        s.timer = s.loop->everyAligned(1.0, [] { tick(); });
    }
}

void setLevel(MotionLevel level) {
    auto& s = state();
    if (level == s.level) return;
    s.level = level;
    Log::info("motion: " + std::string(rawValue(level)));
    wake("level");
}

void wake(const std::string&) {
    auto& s = state();
    // Noted even when there is nothing to resume, because the settle delay counts from here.
    s.lastWake = now();
    if (!s.settled || s.still) return;
    s.settled = false;
    s.walkedGeneration.reset();
    auto paused = std::move(s.paused);
    s.paused.clear();
    for (auto& weak : paused) {
        auto l = weak.lock();
        // Layers that are gone, or that already run again, need nothing.
        if (!l || l->speed != 0) continue;
        resumeAt(*l, l->timeOffset);
    }
}

void tick() {
    auto& s = state();
    if (s.still) return;
    // Comes before the settle check, so that it works at any level and loops it restarts can be
    // judged by the settle walk in the same tick.
    restOffScreen();
    if (!shouldSettle(s.level, now() - lastWake())) return;
    if (Application::shared().windows().empty()) {
        s.settled = true;
        return;
    }
    auto windows = visibleWindows();
    // Skips the walk only if nothing changed in the trees and the same windows show in the same
    // order.
    if (s.settled && s.walkedGeneration == LayerChanges::generation() && windows == s.walkedWindows) return;
    int n = 0;
    for (Window* w : windows)
        if (Layer* root = rootLayer(*w)) n += pauseWalk(*root);
    s.walkedGeneration = LayerChanges::generation();
    s.walkedWindows = std::move(windows);
    // Walks made while already settled catch newly added loops, but without another log line.
    if (s.settled) return;
    s.settled = true;
    if (n >= 1)
        Log::info("motion: settled \u2014 " + std::to_string(n) + " looping layer(s) paused (" + std::string(rawValue(s.level)) +
                  ")");
}

void setStill(bool still, const std::optional<std::string>& only) {
    auto& s = state();
    // This filter word only raises the spectrum flag and leaves the windows and `still` as they
    // were.
    if (still && only && *only == "spectrum") {
        s.spectrumZire = true;
        Log::info("perf: spectrum held");
        return;
    }
    s.spectrumZire = false;
    s.walkedGeneration.reset();
    // A filtered still leaves this false, so that ticks and wakes go on for the remaining windows.
    s.still = still && !only;
    bool negated = false;
    std::vector<std::string> terms;
    if (only) {
        std::string rest = *only;
        negated = !rest.empty() && rest[0] == '!';
        if (negated) rest.erase(0, 1);
        // Cuts the filter at its commas and drops empty pieces: "!Rail,,Desk" gives a negated
        // filter with the terms "Rail" and "Desk".
        size_t from = 0;
        while (from <= rest.size()) {
            size_t comma = rest.find(',', from);
            if (comma == std::string::npos) comma = rest.size();
            if (comma > from) terms.push_back(rest.substr(from, comma - from));
            from = comma + 1;
        }
    }
    for (Window* w : Application::shared().windows()) {
        if (!w) continue;
        Layer* root = rootLayer(*w);
        if (!root) continue;
        bool freezeIt = still;
        if (still && only) {
            std::string name = windowName(*w);
            bool matched = false;
            for (const auto& t : terms) matched = matched || UnicodeText::containsIgnoringCase(name, t);
            // For "!Rail" a window named Rail matches, and true != true leaves it running; one
            // named Desk does not match, and false != true freezes it.
            freezeIt = matched != negated;
        }
        // The root's speed governs the time of the whole tree below it. Windows that should run
        // are set back to 1, so a new filter releases what an earlier one froze.
        root->speed = freezeIt ? 0 : 1;
    }
    // Has to follow the clearing of `still` above, since `wake` returns early while that is set.
    if (!still) wake("still off");
    Log::info(std::string("perf: still ") + (still ? "ON \u2014 animations frozen" : "off") + (only ? " (only " + *only + ")" : ""));
}

nlohmann::json status() {
    auto& s = state();
    auto windows = visibleWindows();
    Census c;
    for (Window* w : windows)
        if (Layer* root = rootLayer(*w)) censusWalk(*root, windowName(*w), c);
    // A hook that was not supplied reads as false.
    auto flag = [](const std::function<bool()>& f) { return f ? f() : false; };
    nlohmann::json out = nlohmann::json::object();
    out["spectrum_hearing"] = flag(s.spectrum.hearing);
    out["spectrum_on"] = flag(s.spectrum.on);
    out["spectrum_zire"] = s.spectrumZire;
    out["motion"] = std::string(rawValue(s.level));
    out["settled"] = s.settled;
    out["still"] = s.still;
    out["visible_windows"] = windows.size();
    out["layers"] = c.layers;
    out["repeating_animations"] = c.repeating;
    out["paused"] = c.paused;
    out["running_by_window_key"] = c.running;
    out["one_shot_now"] = c.oneShot;
    // Whole seconds, cut off rather than rounded: 12.9 is reported as 12.
    out["since_wake_s"] = static_cast<long long>(std::trunc(sinceWake()));
    return out;
}

nlohmann::json solo(const std::optional<std::string>& key) {
    auto& s = state();
    s.walkedGeneration.reset();
    // What an earlier solo froze starts again first, so that the new key is judged against those
    // loops too.
    auto frozen = std::move(s.soloPaused);
    s.soloPaused.clear();
    for (auto& [weak, t] : frozen)
        if (auto l = weak.lock()) resumeAt(*l, t);
    if (!key) {
        Log::info("perf: solo off");
        return {{"solo", nullptr}};
    }
    std::map<std::string, int> kept;
    for (Window* w : visibleWindows())
        if (Layer* root = rootLayer(*w)) soloWalk(*root, *key, windowName(*w), kept);
    Log::info("perf: solo " + *key + " \u2014 " + std::to_string(s.soloPaused.size()) + " layer(s) paused, kept " +
              describeCounts(kept));
    nlohmann::json out = nlohmann::json::object();
    out["solo"] = *key;
    out["paused_layers"] = s.soloPaused.size();
    out["kept_by_window"] = kept;
    return out;
}

int capLoops(std::optional<float> fps, const std::optional<std::string>& only) {
    FrameRateRange range = FrameRateRange::defaultRange();
    // Half the rate is the lower bound, but at least 1: 30 gives 15 to 30 with 30 preferred, and 1
    // gives 1 throughout instead of 0.5.
    if (fps) range = {std::max(*fps * 0.5f, 1.0f), *fps, *fps};
    int count = 0;
    for (Window* w : visibleWindows()) {
        if (only && !UnicodeText::containsIgnoringCase(windowName(*w), *only)) continue;
        if (Layer* root = rootLayer(*w)) count += capWalk(*root, range);
    }
    Log::info("perf: " + std::to_string(count) + " loop(s) capped at " +
              (fps ? std::to_string(static_cast<long long>(*fps)) + " fps" : std::string("the display rate")) +
              (only ? " (only " + *only + ")" : ""));
    return count;
}

void beat(std::optional<double> hz) {
    // Also for a new rate the old timer and lamp go first, so there is one lamp at most.
    stopBeat();
    if (!hz) return;
    auto windows = visibleWindows();
    Window* target = nullptr;
    for (Window* w : windows)
        if (w->title().find("DERODADODE") != std::string::npos) {
            target = w;
            break;
        }
    // Without a window of that title the first visible one carries the lamp.
    if (!target && !windows.empty()) target = windows.front();
    if (!target) return;
    Layer* root = rootLayer(*target);
    if (!root) return;
    auto lamp = Layer::make();
    lamp->setFrame(CGRect(24, 24, 10, 10));
    lamp->cornerRadius = 5;
    lamp->backgroundColor = Color::white();
    root->addSublayer(lamp);
    auto& s = state();
    s.beatLamp = lamp;
    s.loop = &RunLoop::main();
    std::weak_ptr<Layer> weak = lamp;
    // Each firing flips the lamp between bright and dim, so a full cycle takes two: at 10 Hz it
    // fires every 0.1 seconds and repeats every 0.2.
    s.beatTimer = RunLoop::main().every(1.0 / *hz, [weak] {
        auto l = weak.lock();
        if (!l) return;
        Transaction::Scope quiet(true);
        l->opacity = l->opacity > 0.5 ? 0.2 : 1.0;
    });
    Log::info("perf: beat lamp at " + fmt::format("{}", *hz) + " Hz in " + target->title());
}

void resetForTesting() {
    auto& s = state();
    // Timers and lamp go while the state still holds their ids; after the reset nothing could
    // cancel them.
    cancelTimer(s.timer);
    stopBeat();
    s = State{};
}

}  // namespace vorn::PerfStill
