/*
 * Joins the card controller to the desk. start() fills the controller's providers and callbacks
 * with lambdas, and two small adapters let the console slots and the feedback verbs drive the same
 * controller through their own interfaces. Nearly all the lambdas lock a weak pointer to the desk
 * first and give an empty value, or do nothing, once it is gone. Those that also capture `this`
 * rely on that lock, since the desk owns this object. They read `usage`, `comms` and `readings` at
 * call time, so these may be set after start().
 */
#include "Vorn/cards/DeskInfoCards.h"

#include "Platform/desk/NSWorkspace.h"
#include "Vorn/base/Log.h"
#include "Vorn/cards/InfoCards.h"
#include "Vorn/comms/CommsWatcher.h"
#include "Vorn/comms/DeskComms.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/console/DeskConsoleWindows.h"
#include "Vorn/console/MachineReadings.h"
#include "Vorn/desk/DeskServices.h"
#include "Vorn/instruments/SMCFans.h"
#include "Vorn/instruments/Thermals.h"
#include "Vorn/usage/AIUsageService.h"
#include "Vorn/usage/DeskUsage.h"
#include "Vorn/windows/AgentSideHooks.h"
#include "Vorn/windows/ConsoleSink.h"
#include "Vorn/windows/DeskCards.h"
#include "Vorn/windows/DeskCommands.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/DeskWeatherHooks.h"

namespace vorn {

namespace {

// The console slots speak desk rectangles (top-left origin); the cards, screen ones.
class InfoDeskCards final : public DeskCards {
public:
    // The height is a function rather than a number, so each conversion uses the primary display's
    // height at that moment.
    InfoDeskCards(std::shared_ptr<InfoCards> cards, std::function<double()> primaryHeight)
        : cards_(std::move(cards)), primaryHeight_(std::move(primaryHeight)) {}
    void toggleWidgets(const Rect& near) override { cards_->widgetsCard.toggle(screen(near)); }
    void toggleThermals(const Rect& near) override { cards_->thermalsCard.toggle(screen(near)); }
    void toggleAI(const Rect& near) override { cards_->aiCard.toggle(screen(near)); }
    void toggleComms(const Rect& near) override { cards_->commsCard.toggle(screen(near)); }
    void toggleWeather(const Rect& near) override { cards_->weatherCard.toggle(screen(near)); }
    // The controller says "no card" with an empty string; the interface says it with an empty
    // optional.
    std::optional<std::string> showing() const override {
        return cards_->showing().empty() ? std::nullopt : std::optional<std::string>(cards_->showing());
    }
    void close() override { cards_->close(); }
    void show(const std::string& kind, double width, const Rect& anchor) override {
        cards_->toggleInstrument(kind, width, screen(anchor));
    }

private:
    // Flips y between a top-left and a bottom-left origin: on a display 1000 high, a rectangle at
    // y 20 and 30 high lands at 1000 - 20 - 30 = 950. Its x and size stay as they are.
    Rect screen(const Rect& r) const { return Rect{r.x, primaryHeight_() - r.y - r.h, r.w, r.h}; }
    std::shared_ptr<InfoCards> cards_;
    std::function<double()> primaryHeight_;
};

// The feedback-review verb's card: the real feedback card, opened with the agent's draft.
class InfoFeedbackCards final : public FeedbackCards {
public:
    explicit InfoFeedbackCards(std::shared_ptr<InfoCards> cards) : cards_(std::move(cards)) {}
    bool feedbackOpen() const override { return cards_->showing() == "feedback"; }
    void close() override { cards_->close(); }
    // Here `near` is handed on unconverted, unlike the console slots' rectangles. Because a draft
    // is passed, the card's toggle never takes its closing branch: a feedback card already open is
    // replaced by one holding this draft.
    void presentFeedback(const Rect& near, const FeedbackDraft& draft) override {
        shown = draft;
        InfoCards::Draft d;
        // A kind that is neither feature nor comment is filed as a bug.
        d.kind = draft.kind == FeedbackDraft::Kind::feature   ? Feedback::Kind::feature
                 : draft.kind == FeedbackDraft::Kind::comment ? Feedback::Kind::comment
                                                              : Feedback::Kind::bug;
        d.title = draft.title;
        d.body = draft.body;
        d.via = draft.via;
        cards_->feedbackCard.toggle(near, d);
    }

private:
    std::shared_ptr<InfoCards> cards_;
};

}  // namespace

// May run more than once, since feedbackCard() also calls it. The controller and the two adapters
// are made only where none is set, so ones put in place earlier survive; the providers and
// callbacks are assigned anew on each run.
void DeskInfoCards::start() {
    if (!cards) cards = std::make_shared<InfoCards>();
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    InfoCards& c = *cards;
    // Tests may have put recording cards in place; the program's own are the info cards. The slots
    // are the consoles' part the desk was made with.
    std::shared_ptr<DeskCards>& slotCards = deskConsoleWindows(wm).cards;
    if (!slotCards) slotCards = std::make_shared<InfoDeskCards>(cards, [weak] {
        auto self = weak.lock();
        return self ? self->primaryHeight : 0.0;
    });
    if (!feedbackCards) feedbackCards = std::make_shared<InfoFeedbackCards>(cards);
    c.ai = [weak, this] {
        auto self = weak.lock();
        // The order of the tests matters: `usage` is a member of this object, which may be read
        // only once the lock has shown that the desk is alive.
        return self && usage && usage->service ? usage->service->snapshot() : AIUsage::Snapshot();
    };
    c.claudeLive = [weak, this] {
        auto self = weak.lock();
        return self && usage && usage->service && usage->service->settings().liveEnabled;
    };
    c.onClaudeLive = [weak](bool on) {
        if (auto self = weak.lock()) self->commands->onClaudeLive(on);
    };
    // The switched-off widgets are static state of ConsoleWindow, so no desk is needed to read
    // them.
    c.widgetsOff = [] { return ConsoleWindow::widgetsOff; };
    c.onWidgetToggle = [weak](const std::string& key, bool on) {
        if (auto self = weak.lock()) deskConsoleWindows(*self).onWidgetToggle(key, on);
    };
    // A shape or a preset picked on the layout card lays out the active display's workspace.
    c.onShape = [weak](const std::string& spec) {
        if (auto self = weak.lock()) self->commands->onShape(spec);
    };
    c.onPreset = [weak](DwindlePreset preset) {
        if (auto self = weak.lock()) self->commands->onPreset(preset);
    };
    c.feedbackContext = [weak] {
        auto self = weak.lock();
        return self ? self->commands->feedbackContext() : std::string("Vorn");
    };
    c.thermals = [weak] {
        InfoCards::Thermal t;
        if (!weak.lock()) return t;
        // The sensor readers are made on the first call that finds the desk alive and are kept for
        // all later ones; only the readings are taken anew each time.
        static const Thermals sensors;
        static const SMCFans fans;
        t.cpu = sensors.read();
        t.soc = sensors.readSoC();
        t.fans = fans.read();
        return t;
    };
    c.metrics = [weak, this] {
        auto self = weak.lock();
        if (!self || !readings) return Metrics::Sample();
        // Before the first sample there is nothing to return, so the card gets a default one.
        return readings->latest().value_or(Metrics::Sample());
    };
    c.onShowingChanged = [weak, this] {
        if (auto self = weak.lock(); self && readings) readings->readoutsMoved();
    };
    // The pair is received first, then sent; both are zero while there is no sample.
    c.net = [weak, this] {
        auto self = weak.lock();
        if (!self || !readings) return std::pair<double, double>{0, 0};
        auto sample = readings->latest();
        return sample ? std::pair<double, double>{sample->netRx, sample->netTx} : std::pair<double, double>{0, 0};
    };
    // The weather service's latest forecast; without one the weather widget opens the ZIP setup card.
    c.weather = [weak]() -> std::optional<Weather::Snapshot> {
        auto self = weak.lock();
        if (!self || !self->weather) return std::nullopt;
        return self->weather->reading();
    };
    c.onZipSaved = [weak, this](const std::string& zip) {
        if (auto self = weak.lock()) zipSaved(zip);
    };
    c.comms = [weak, this] {
        auto self = weak.lock();
        CommsWatcher* watcher = self && comms ? comms->watcher.get() : nullptr;
        return watcher ? watcher->queue.grouped() : InfoCards::CommsGroups();
    };
    // An empty `app` is passed through to the queue, which is how Clear all reaches it. The queue
    // changes before onChange runs, so whoever listens sees the shortened list. The comms card
    // rebuilds itself only after this callback returns, and so reads the new groups too.
    c.onCommsClear = [weak, this](const std::optional<std::string>& app) {
        auto self = weak.lock();
        CommsWatcher* watcher = self && comms ? comms->watcher.get() : nullptr;
        if (!watcher) return;
        watcher->queue.clear(app);
        if (watcher->onChange) watcher->onChange();
    };
    c.onCommsRemove = [weak, this](const std::string& id) {
        auto self = weak.lock();
        CommsWatcher* watcher = self && comms ? comms->watcher.get() : nullptr;
        if (!watcher) return;
        watcher->queue.remove(id);
        if (watcher->onChange) watcher->onChange();
    };
    c.onCommsOpen = [weak, this](const std::string& app) {
        if (auto self = weak.lock()) commsOpen(app);
    };
    // The labels keep the order of blockedAgents(), because the comms card sends back only a
    // position and onBlockedOpen looks it up in that same list.
    c.blocked = [weak] {
        std::vector<std::string> names;
        auto self = weak.lock();
        if (!self) return names;
        for (const auto& agent : self->agentHooks->blockedAgents()) names.push_back(agent.label());
        return names;
    };
    c.onBlockedOpen = [weak](int index) {
        auto self = weak.lock();
        if (!self) return;
        const auto agents = self->agentHooks->blockedAgents();
        // The card does not check the index itself, so the range test belongs here; an index
        // outside the list does nothing.
        if (index >= 0 && size_t(index) < agents.size()) self->agentHooks->watchAgent(agents[size_t(index)]);
    };
}

// The anchor is already in screen coordinates, so it is only repacked as a Rect, with no flip.
void DeskInfoCards::toggleLayouts(const CGRect& anchor, LayoutKind kind, int windowCount,
                                  const std::vector<DeskShape>& shapes, const std::optional<std::string>& current) {
    if (!cards) return;
    cards->layoutCard.toggle(Rect{anchor.minX(), anchor.minY(), anchor.width(), anchor.height()}, kind, windowCount, shapes,
                         current);
}

void DeskInfoCards::tick() {
    if (!cards) return;
    cards->wifiCard.tick();
    cards->cpuCard.tick();
    cards->memoryCard.tick();
}

// start() leaves feedbackCards set in every case, so the dereference holds even on the first use.
FeedbackCards& DeskInfoCards::feedbackCard() {
    if (!feedbackCards) start();
    return *feedbackCards;
}

// Saving comes first and decides the rest: after a refusal the weather service keeps its old code,
// and neither the console message nor the log line claims a change.
void DeskInfoCards::zipSaved(const std::string& code) {
    // The configuration's writer quotes and escapes the text and refuses what TOML cannot hold (a
    // pasted newline); a refused code changes nothing and says why.
    if (auto saved = AppConfig::shared().setString("weather", "zip", code); !saved) {
        Log::warn("weather: zip not saved — " + saved.error());
        return;
    }
    // Only the code was typed on the card; the units come from the configuration in force.
    if (configureWeather) configureWeather(code, AppConfig::shared().effective().weatherUnits);
    if (wm.consoleSink) wm.consoleSink->flashAll("WEATHER · " + code, 2.2);
    Log::info("weather: zip " + code + " saved from the setup card");
}

// Tries the window manager first, which can focus a window by the application's name. Only when no
// window is found does it look for a running application.
void DeskInfoCards::commsOpen(const std::string& appName) {
    if (auto id = wm.resolveWindow(appName)) return wm.focusWindow(*id, true);
    for (const auto& app : NSWorkspace::shared().runningApplications())
        if (app && app->localizedName == appName) {
            app->activate();
            return;
        }
}

}  // namespace vorn
