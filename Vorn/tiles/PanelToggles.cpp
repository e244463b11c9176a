// The system's own panel tiles put on the desk and taken off: web panels of the catalogue, the
// Messages tile (kept alive hidden for its unread count), the setup console, the document viewer,
// closing whatever panel a window number belongs to, the red alert a panel may raise, and the
// Messages tile's unread notice.
#include <fmt/format.h>

#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/ui/Window.h"
#include "Vorn/ask/AskDesk.h"
#include "Vorn/ask/AskEngine.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/desk/DeskServices.h"
#include "Vorn/desk/TileWindow.h"
#include "Vorn/documents/DocumentViewer.h"
#include "Vorn/setup/SetupConsole.h"
#include "Vorn/tiles/messages/MessagesThread.h"
#include "Vorn/tiles/messages/LinkPreview.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "Vorn/desk/WebPanel.h"
#include "Vorn/ring/DeskNavigation.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/HandlesWindow.h"
#include "Vorn/theme/RailsWindow.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/AX.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/WindowManager.h"
#include "VornCore/messages/MessagesVerbs.h"
#include "VornCore/windows/UnreadText.h"

namespace vorn {

namespace {

// Gives the window manager its own panels: web panels, the Messages tile, the setup console and
// the document viewer, along with the red alert and the closing of a window by its number. Members
// such as webPanels, messages and setup hold the objects, and addNative and remove put their
// windows on the desk and take them off. Web panels and the video tile return from the saved desk
// state, the Messages tile from a user default. Callbacks hold the manager weakly, which needs the
// manager to be owned by a shared_ptr.
constexpr char kMessagesOpenKey[] = "messages.open";

}  // namespace

LinkPreview& WindowManager::links() {
    if (!linkPreview) linkPreview = std::make_shared<LinkPreview>();
    return *linkPreview;
}

// The engine is made on first use and then kept; one put in askService beforehand is used as it
// is.
AskService& WindowManager::ask() {
    if (!askService) askService = AskDesk::makeEngine(*this);
    return *askService;
}

FeedbackCards& WindowManager::feedbackCard() {
    // The pointer is dereferenced straight after, so startCards() must have filled feedbackCards
    // by the time it returns.
    if (!feedbackCards) startCards();
    return *feedbackCards;
}

std::vector<WebPanelCatalog::Entry> WindowManager::webPanelCatalog() {
    return WebPanelCatalog::fromConfig(configFile().effective().panels);
}

// The Messages tile has no entry in webPanels, so for the Google Messages name its own flag is
// asked as well.
bool WindowManager::panelIsOpen(const std::string& name) const {
    if (webPanels.count(name)) return true;
    return name == WebPanelCatalog::googleMessages && messagesOnDesk;
}

// Opens a panel that is closed and closes one that is open. Closing needs only the name, opening
// also a catalogue entry; with neither an entry nor an open panel nothing happens, and nothing is
// saved.
void WindowManager::toggleWebPanel(const std::string& name) {
    std::optional<WebPanelCatalog::Entry> entry;
    for (auto& e : webPanelCatalog())
        if (e.name == name) entry = e;
    const bool open = webPanels.count(name) > 0;
    if (!entry && !open) return;
    // With a provider set, the Messages tile takes the web panel's place. It returns without
    // persist(), since toggleMessages records the tile in its own user default.
    if (name == WebPanelCatalog::googleMessages && configFile().effective().messagesProvider && !open) {
        toggleMessages();
        return;
    }
    if (open) {
        // The local pointer holds the panel until its window is removed and ordered out; after the
        // erase below it may be the last one.
        auto panel = webPanels[name];
        panel->close();
        // The alert is lowered only when this panel raised it; with no owner the comparison is
        // false and the alert stays on.
        if (alertOwner == name) setAlert(false, std::nullopt);
        remove(panel->window->windowNumber());
        panel->window->orderOut();
        webPanels.erase(name);
        Log::info("panel " + name + " closed");
    } else {
        auto panel = WebPanel::make(*entry);
        if (!panel) return;
        // The panel is owned by the manager, so a strong pointer in its callback would make a
        // cycle and neither would ever be freed.
        std::weak_ptr<WindowManager> weak = weak_from_this();
        panel->onAlert = [weak, name](bool on) {
            if (auto self = weak.lock()) self->setAlert(on, name);
        };
        webPanels[name] = panel;
        addNative(panel->window, name);
        panel->window->makeKeyAndOrderFront();
        Log::info("panel " + name + " open");
    }
    persist();
}

void WindowManager::reopenPanels() {
    // The web panels open at the last save, then the video tile beside its neighbour of then; with
    // no saved desk, the video tile as the configuration's `[tv] on` says.
    if (savedState) {
        for (const auto& name : savedState->panels)
            if (!webPanels.count(name)) toggleWebPanel(name);
        if (savedState->video && !video) {
            // The neighbour is set before setVideoTile adds the window. If that window is not on
            // the desk now, pendingInsertNeighbour is left untouched.
            if (savedState->videoNeighbour && windows.count(*savedState->videoNeighbour))
                pendingInsertNeighbour = *savedState->videoNeighbour;
            setVideoTile(true);
        }
    } else if (configFile().effective().tvOn && !video) {
        setVideoTile(true);
    }
}

// Returns whether the messages are on the desk afterwards, in whichever form: false after closing
// or when no tile could be made, and without a provider whether the web panel is now open.
bool WindowManager::toggleMessages() {
    auto& defaults = UserDefaults::standard();
    if (messagesOnDesk) {
        if (!messages) return false;
        closeMessages();
        return false;
    }
    if (!configFile().effective().messagesProvider) {
        for (const auto& e : webPanelCatalog())
            if (e.name == WebPanelCatalog::googleMessages) {
                toggleWebPanel(e.name);
                break;
            }
        return webPanels.count(WebPanelCatalog::googleMessages) > 0;
    }
    ensureMessagesMonitor();
    if (!messages) return false;
    messagesOnDesk = true;
    defaults.setBool(kMessagesOpenKey, true);
    addNative(messages->window, "VORN\u00b7MESSAGES");
    navigation->goTo(messages->window->windowNumber(), std::nullopt);
    messages->cameOnDesk();
    Log::info("messages: on the desk");
    return true;
}

// Brings the tile in line with the configuration: the same provider keeps it, a different one
// replaces it, and none takes it away. A tile made here runs hidden until toggleMessages shows it.
void WindowManager::ensureMessagesMonitor() {
    const auto provider = configFile().effective().messagesProvider;
    bool wasOnDesk = false;
    if (messages) {
        if (provider && *provider == messages->provider) return;
        // closeMessages resets the flag and the saved default, so whether the tile was shown must
        // be read first for the last line to bring its successor back.
        wasOnDesk = messagesOnDesk;
        closeMessages();
        messages->close();
        messages.reset();
        if (unreadChanged) unreadChanged(0);
    }
    if (!provider) return;
    messages = makeMessagesTile ? makeMessagesTile(*provider) : std::make_shared<MessagesTile>(*provider);
    std::weak_ptr<WindowManager> weak = weak_from_this();
    messages->onUnreadChange = [weak](int count, const std::vector<std::string>& names) {
        if (auto self = weak.lock()) self->messagesUnread(count, names);
    };
    // Bubbles show the link card of a message's first web address once it has been fetched.
    messages->threadView->cardFor = [weak](const std::string& url) -> std::optional<URLCard::Card> {
        if (auto self = weak.lock()) return self->links().card(url);
        return std::nullopt;
    };
    // The callbacks go in before the start, so that no early unread report is missed.
    messages->start();
    // The program's word only: a line may begin with assignments that carry a token.
    Log::info("messages: monitoring (provider " + MessagesVerbs::programWord(*provider) + ")");
    // toggleMessages calls this method again, but by then the provider matches the new tile and
    // the inner call returns at once.
    if (wasOnDesk) toggleMessages();
}

void WindowManager::reopenMessages() {
    ensureMessagesMonitor();
    // The monitor runs whether or not the tile was left open; the default decides only if it is
    // shown. A tile already on the desk is skipped, as toggling would close it.
    if (messages && !messagesOnDesk && UserDefaults::standard().boolFor(kMessagesOpenKey, false)) toggleMessages();
}

// Hides the tile without ending it, so the unread count goes on. The saved default is cleared, so
// the tile stays off the desk at the next start.
void WindowManager::closeMessages() {
    if (!messagesOnDesk || !messages) return;
    UserDefaults::standard().setBool(kMessagesOpenKey, false);
    remove(messages->window->windowNumber());
    messages->window->orderOut();
    messagesOnDesk = false;
}

bool WindowManager::toggleSetup() {
    if (setupOnDesk && setup) {
        closeSetup();
        return false;
    }
    // The console and its callbacks are made once; closeSetup keeps the object, and a later
    // opening only shows and refreshes it.
    if (!setup) {
        setup = std::make_shared<SetupConsole>();
        setup->config = &configFile();
        std::weak_ptr<WindowManager> weak = weak_from_this();
        setup->onReady = [weak] {
            if (auto self = weak.lock()) self->ensureMessagesMonitor();
        };
        setup->onOpenMessages = [weak] {
            // The messagesOnDesk test makes this an "open" only, since a toggle would hide a tile
            // that is already up.
            if (auto self = weak.lock(); self && !self->messagesOnDesk) self->toggleMessages();
        };
    }
    setupOnDesk = true;
    addNative(setup->window, "VORN\u00b7SETUP");
    navigation->goTo(setup->window->windowNumber(), std::nullopt);
    setup->refresh();
    Log::info("setup: on the desk");
    return true;
}

void WindowManager::closeSetup() {
    if (!setupOnDesk || !setup) return;
    remove(setup->window->windowNumber());
    setup->window->orderOut();
    setupOnDesk = false;
}

void WindowManager::closeDocumentViewer() {
    if (!docViewer) return;
    // Holds the viewer while its window leaves the desk and its media are dropped, before the
    // member is cleared and the desk saved without it.
    auto viewer = docViewer;
    remove(viewer->window->windowNumber());
    viewer->dropMedia();
    viewer->window->orderOut();
    docViewer.reset();
    persist();
}

void WindowManager::closePanel(WindowID id) {
    auto found = windows.find(id);
    if (found == windows.end()) return;
    // A copy, not a reference: closing an own tile can take its entry out of windows while the
    // record is still in use.
    const Managed record = found->second;
    if (record.native) return closeOwnTile(record);
    // Another application's window is closed by pressing its close button through accessibility,
    // which needs both the element and the actor. The record stays in windows here, because the
    // press is only a request that the application may answer with a question.
    if (!record.element || !record.actor) return;
    Log::info("\u2715 close " + record.appName + " #" + std::to_string(id));
    AXUIElementRef element = record.element;
    record.actor->write([element] {
        // A window without a close button is left as it is.
        if (auto button = AX::element(element, "AXCloseButton")) AXUIElementPerformAction(*button, "AXPress");
    });
}

void WindowManager::setAlert(bool on, const std::optional<std::string>& owner) {
    // No change of state means no new theme and no new pulse. A second panel raising the alert
    // becomes its owner; a raise without an owner leaves the present one.
    if (on == alertOn) {
        if (!on) alertOwner.reset();
        else if (owner) alertOwner = owner;
        return;
    }
    alertOn = on;
    alertOwner = on ? owner : std::nullopt;
    // Set before retheme(), so that anything it redraws can already read the new state.
    Theme::alertActive = on;
    Log::info(fmt::format("red alert: {}{}", on ? "true" : "false", owner ? " (by " + *owner + ")" : ""));
    retheme();
    // One start for every layer of every display, so that all of them pulse in step.
    const double start = currentMediaTime() + 0.05;
    Theme::alertPulseStart = start;
    for (const auto& key : displayOrder) {
        auto d = displays.find(key);
        if (d == displays.end()) continue;
        d->second->rails().setAlertPulse(on, start);
        d->second->handles().setAlertPulse(on, start);
        d->second->console().setAlertPulse(on, start);
    }
}

void WindowManager::messagesUnread(int total, const std::vector<std::string>& names) {
    // Comes before both early returns, so the listener gets the count even when there is nothing
    // to announce or the tile is being read.
    if (unreadChanged) unreadChanged(total);
    if (names.empty()) return;
    // The user is reading the tile: nothing to announce.
    if (messagesOnDesk && messages && messages->window && messages->window->isKeyWindow()) return;
    if (consoleSink) consoleSink->flashAll(UnreadText::flash(names), 2.2);
    Log::info(fmt::format("messages: {} new conversation(s) unread", names.size()));
}

}  // namespace vorn
