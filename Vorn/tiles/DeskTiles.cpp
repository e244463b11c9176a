// The own tiles as a part of the desk: the web panels of the catalogue put on the desk and taken off,
// the document viewer closed, the red alert a panel may raise, the services the verbs reach, and what
// the window manager asks of the tiles at start, on a reload, from a console row and for the desk
// state.
#include "Vorn/tiles/DeskTiles.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/graphics/MediaTime.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/Window.h"
#include "Vorn/ask/AskDesk.h"
#include "Vorn/ask/AskEngine.h"
#include "Vorn/base/Log.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/desk/TileWindow.h"
#include "Vorn/desk/VideoTile.h"
#include "Vorn/desk/WebPanel.h"
#include "Vorn/documents/DocumentViewer.h"
#include "Vorn/setup/SetupConsole.h"
#include "Vorn/theme/RailsWindow.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/tiles/messages/LinkPreview.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/HandlesWindow.h"

namespace vorn {

// Opens and closes the desk's web panels, closes the document viewer, runs the red alert, and
// answers the desk when it starts, reloads or saves its state. A web panel lives both in webPanels
// and in the desk's window list, so opening or closing one changes both and then persists. Google
// Messages is a special case: with a messages provider configured, its web panel gives way to the
// Messages tile. Callbacks go through a weak DeskCore and its deskTiles pointer, so one that fires
// after the desk is gone does nothing.
DeskTiles::DeskTiles(DeskCore& wm) : wm(wm) {
    // Whatever was copied before the start is never taken as a video request.
    tvClipSeen = Pasteboard::general().changeCount();
}

DeskTiles::~DeskTiles() = default;

AppConfig& DeskTiles::configFile() { return wm.configFile(); }

LinkPreview& DeskTiles::links() {
    if (!linkPreview) linkPreview = std::make_shared<LinkPreview>();
    return *linkPreview;
}

AskService& DeskTiles::ask() {
    if (!askService) {
        auto engine = AskDesk::makeEngine(wm);
        // The assistant's "play …" goes to this part's video tile.
        std::weak_ptr<DeskCore> weak = wm.weakCore();
        // Set only when the engine came without a play of its own. nullopt means there was no desk
        // to ask, while a refusal by tvPlay still comes back as a pair.
        if (!engine->play)
            engine->play = [weak](const std::optional<std::string>& text) -> std::optional<std::pair<bool, nlohmann::json>> {
                auto self = weak.lock();
                if (!self || !self->deskTiles) return std::nullopt;
                CommandResult c = self->deskTiles->tvPlay(text);
                // With exceptions off, data that is not valid JSON gives a discarded value instead
                // of throwing into the engine.
                return std::make_pair(c.ok, nlohmann::json::parse(c.data, nullptr, false));
            };
        askService = engine;
    }
    return *askService;
}

std::vector<WebPanelCatalog::Entry> DeskTiles::webPanelCatalog() {
    return WebPanelCatalog::fromConfig(configFile().effective().panels);
}

// Google Messages may be up as a web panel or as the Messages tile, and its name counts as open in
// both forms.
bool DeskTiles::panelIsOpen(const std::string& name) const {
    if (webPanels.count(name)) return true;
    return name == WebPanelCatalog::googleMessages && messagesOnDesk;
}

void DeskTiles::toggleWebPanel(const std::string& name) {
    std::optional<WebPanelCatalog::Entry> entry;
    for (auto& e : webPanelCatalog())
        if (e.name == name) entry = e;
    const bool open = webPanels.count(name) > 0;
    // An open panel that has since left the catalogue can still be closed; a name neither listed
    // nor open is ignored.
    if (!entry && !open) return;
    // The !open test lets a Google Messages web panel opened before a provider was configured be
    // closed here, instead of bringing up the Messages tile beside it.
    if (name == WebPanelCatalog::googleMessages && configFile().effective().messagesProvider && !open) {
        toggleMessages();
        return;
    }
    if (open) {
        // This copy of the pointer keeps the panel alive through the steps below, past its removal
        // from the map.
        auto panel = webPanels[name];
        panel->close();
        // A closed panel can no longer lower the alert it raised, so the alert goes with it; one
        // owned by another panel or by nobody stays.
        if (alertOwner == name) setAlert(false, std::nullopt);
        wm.remove(panel->window->windowNumber());
        panel->window->orderOut();
        webPanels.erase(name);
        Log::info("panel " + name + " closed");
    } else {
        auto panel = WebPanel::make(*entry);
        if (!panel) return;
        std::weak_ptr<DeskCore> weak = wm.weakCore();
        panel->onAlert = [weak, name](bool on) {
            if (auto self = weak.lock(); self && self->deskTiles) self->deskTiles->setAlert(on, name);
        };
        webPanels[name] = panel;
        wm.addNative(panel->window, name);
        panel->window->makeKeyAndOrderFront();
        Log::info("panel " + name + " open");
    }
    wm.persist();
}

void DeskTiles::reopenPanels() {
    const auto& savedState = wm.persistence->savedState;
    if (savedState) {
        // toggleWebPanel would close a panel that is already up, so open ones are passed over.
        for (const auto& name : savedState->panels)
            if (!webPanels.count(name)) toggleWebPanel(name);
        if (savedState->video && !video) {
            // Must come before setVideoTile, which adds the window. A neighbour that is not on the
            // desk this time is left out.
            if (savedState->videoNeighbour && wm.windows.count(*savedState->videoNeighbour))
                wm.pendingInsertNeighbour = *savedState->videoNeighbour;
            setVideoTile(true);
        }
    } else if (configFile().effective().tvOn && !video) {
        setVideoTile(true);
    }
}

// The web panels come first: a saved Google Messages panel may now bring up the Messages tile, and
// reopenMessages then sees messagesOnDesk and does not toggle it off again.
void DeskTiles::reopen() {
    reopenPanels();
    reopenMessages();
}

void DeskTiles::configChanged() { ensureMessagesMonitor(); }

// Panel names come out in the map's sorted order. The Messages tile is not listed, as its own
// "messages.open" default remembers it.
DeskOwnTiles::State DeskTiles::deskState() {
    State tiles;
    tiles.video = video != nullptr;
    if (video) tiles.videoWindow = video->window->windowNumber();
    for (const auto& [name, panel] : webPanels) tiles.panels.push_back(name);
    return tiles;
}

// Returns whether the title belongs to one of these tiles, not whether closing or saving went
// well; false leaves the window to the caller.
bool DeskTiles::close(const std::string& title) {
    if (title == "VORN\u00b7TV") {
        setVideoTile(!video);
        if (auto saved = configFile().set("tv", "on", video ? "true" : "false"); !saved) {
            Log::warn("tv: not saved to vorn.toml \u2014 " + saved.error());
            return true;
        }
        wm.persist();
    } else if (title == "VORN\u00b7DOC") {
        closeDocumentViewer();
    } else if (title == "VORN\u00b7MESSAGES") {
        closeMessages();
    } else if (title == "VORN\u00b7SETUP") {
        closeSetup();
    } else if (webPanels.count(title)) {
        toggleWebPanel(title);
    } else {
        return false;
    }
    return true;
}

void DeskTiles::closeDocumentViewer() {
    if (!docViewer) return;
    auto viewer = docViewer;
    wm.remove(viewer->window->windowNumber());
    viewer->dropMedia();
    viewer->window->orderOut();
    docViewer.reset();
    wm.persist();
}

void DeskTiles::setAlert(bool on, const std::optional<std::string>& owner) {
    // A repeated "on" does not restart the pulse. It only passes ownership to a named owner, and
    // one without an owner keeps the present one.
    if (on == alertOn) {
        if (!on) alertOwner.reset();
        else if (owner) alertOwner = owner;
        return;
    }
    alertOn = on;
    alertOwner = on ? owner : std::nullopt;
    Theme::alertActive = on;
    Log::info(fmt::format("red alert: {}{}", on ? "true" : "false", owner ? " (by " + *owner + ")" : ""));
    wm.consoleWindows->retheme();
    // One start for every layer of every display, so that all of them pulse in step.
    const double start = currentMediaTime() + 0.05;
    Theme::alertPulseStart = start;
    for (const auto& key : wm.displayOrder) {
        auto d = wm.displays.find(key);
        if (d == wm.displays.end()) continue;
        d->second->rails().setAlertPulse(on, start);
        d->second->handles().setAlertPulse(on, start);
        d->second->console().setAlertPulse(on, start);
    }
}

}  // namespace vorn
