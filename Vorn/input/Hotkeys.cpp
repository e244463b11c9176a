/*
 * Puts configured key chords in force and routes their presses back to a handler. apply makes a
 * plan of the bindings, registerChord claims each planned chord under its action's raw value, and
 * fire turns that number back into the action. chords_ receives a chord once the system has
 * accepted it, so the labels and leader entries built from it leave out refused ones.
 */
#include "Vorn/input/Hotkeys.h"

#include "Vorn/base/Log.h"
#include "VornCore/text/RawValue.h"

namespace vorn::Hotkeys {

namespace {
constexpr FourCharCode kSignature = fourCharCode("VORN");
Registry* gShared = nullptr;
}  // namespace

Registry* shared() { return gShared; }

std::string displayLabel(Action action) {
    Registry* registry = shared();
    std::optional<Chord> chord;
    std::optional<std::uint32_t> hyper;
    if (registry) {
        hyper = registry->hyperMods();
        if (auto it = registry->chords().find(action); it != registry->chords().end()) chord = it->second;
    }
    return Hotkeys::displayLabel(action, chord, hyper);
}

Registry::Registry(Handler handler, const std::map<std::string, std::string>& bindings) : handler_(std::move(handler)) {
    // The event handler gets this object's address as user data, so the registry must stay where
    // it was built. It is installed before apply claims the first chord.
    EventTypeSpec spec{kEventClassKeyboard, kEventHotKeyPressed};
    InstallEventHandler(GetApplicationEventTarget(), &Registry::fire, 1, &spec, this, &eventHandler_);
    gShared = this;
    apply(bindings);
}

Registry::~Registry() {
    unregisterAll();
    if (eventHandler_) RemoveEventHandler(eventHandler_);
    // A newer registry may have taken the shared place meanwhile and must keep it.
    if (gShared == this) gShared = nullptr;
}

OSStatus Registry::fire(EventHandlerCallRef, EventRef event, void* userData) {
    auto* registry = static_cast<Registry*>(userData);
    if (!registry) return noErr;
    EventHotKeyID id;
    if (GetEventParameter(event, kEventParamDirectObject, typeEventHotKeyID, nullptr, sizeof id, nullptr, &id) != noErr)
        return noErr;
    if (id.signature != kSignature) return noErr;
    if (auto action = fromRaw<Action>(id.id); action && registry->handler_) registry->handler_(*action);
    return noErr;
}

void Registry::apply(const std::map<std::string, std::string>& bindings) {
    BindingPlan plan = planBindings(bindings, hyperMods_);
    hyperMods_ = plan.hyperMods;
    // The old chords are released before the new ones are claimed, so a chord found in both sets
    // does not meet its own earlier registration.
    unregisterAll();
    for (auto& step : plan.steps) {
        if (step.action) registerChord(step.chord, *step.action);
        else Log::warn(step.warning);
    }
    Log::info(registeredSummary(chords_.size(), hyperMods_));
}

void Registry::registerChord(const Chord& chord, Action action) {
    EventHotKeyRef ref = nullptr;
    OSStatus status = RegisterEventHotKey(chord.key, chord.carbonMods, {kSignature, rawValue(action)},
                                          GetApplicationEventTarget(), 0, &ref);
    if (status != noErr) {
        Log::warn(registrationFailure(action, chord, status));
        return;
    }
    refs_.push_back(ref);
    chords_[action] = chord;
}

void Registry::unregisterAll() {
    for (auto ref : refs_) UnregisterEventHotKey(ref);
    refs_.clear();
    chords_.clear();
}

}  // namespace vorn::Hotkeys
