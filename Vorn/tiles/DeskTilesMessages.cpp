// The Messages tile (kept alive hidden for its unread count, so that the consoles can announce new
// conversations) and the setup console, put on the desk and taken off.
#include <fmt/format.h>

#include "Platform/files/UserDefaults.h"
#include "Platform/ui/Window.h"
#include "Vorn/base/Log.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/ring/DeskNavigation.h"
#include "Vorn/setup/SetupConsole.h"
#include "Vorn/tiles/DeskTiles.h"
#include "Vorn/tiles/messages/LinkPreview.h"
#include "Vorn/tiles/messages/MessagesThread.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "Vorn/windows/ConsoleSink.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/messages/MessagesVerbs.h"
#include "VornCore/windows/UnreadText.h"

namespace vorn {

namespace {

// Runs the Messages tile and the setup console, whose objects outlive their time on the desk:
// messages and setup hold them, while messagesOnDesk and setupOnDesk say whether they are shown.
// ensureMessagesMonitor matches the Messages tile to the configured provider, and toggleMessages
// calls it before showing anything. Unread news comes from the tile through messagesUnread to the
// unreadChanged listener and the consoles. The setup console leads back here when a provider is
// ready or the user asks for the messages.
constexpr char kDeskTilesMessagesOpenKey[] = "messages.open";

}  // namespace

bool DeskTiles::toggleMessages() {
    auto& defaults = UserDefaults::standard();
    if (messagesOnDesk) {
        if (!messages) return false;
        closeMessages();
        return false;
    }
    // Without a provider the Google Messages web panel stands in. toggleWebPanel sends the name
    // back here only when a provider is set, so the two do not call each other in a loop.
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
    defaults.setBool(kDeskTilesMessagesOpenKey, true);
    wm.addNative(messages->window, "VORN\u00b7MESSAGES");
    wm.navigation->goTo(messages->window->windowNumber(), std::nullopt);
    messages->cameOnDesk();
    Log::info("messages: on the desk");
    return true;
}

void DeskTiles::ensureMessagesMonitor() {
    const auto provider = configFile().effective().messagesProvider;
    bool wasOnDesk = false;
    if (messages) {
        // An unchanged provider keeps the running tile, so this can be called on every reload or
        // toggle without losing its state.
        if (provider && *provider == messages->provider) return;
        // Noted before closeMessages, which clears both messagesOnDesk and the saved
        // "messages.open".
        wasOnDesk = messagesOnDesk;
        closeMessages();
        messages->close();
        messages.reset();
        // The old tile will report no more, so its last count is cleared from the listener.
        if (unreadChanged) unreadChanged(0);
    }
    if (!provider) return;
    messages = makeMessagesTile ? makeMessagesTile(*provider) : std::make_shared<MessagesTile>(*provider);
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    messages->onUnreadChange = [weak](int count, const std::vector<std::string>& names) {
        if (auto self = weak.lock(); self && self->deskTiles) self->deskTiles->messagesUnread(count, names);
    };
    // Bubbles show the link card of a message's first web address once it has been fetched.
    messages->threadView->cardFor = [weak](const std::string& url) -> std::optional<URLCard::Card> {
        if (auto self = weak.lock(); self && self->deskTiles) return self->deskTiles->links().card(url);
        return std::nullopt;
    };
    // Started only once both callbacks are set, so that its first report is not lost.
    messages->start();
    // The program's word only: a line may begin with assignments that carry a token.
    Log::info("messages: monitoring (provider " + MessagesVerbs::programWord(*provider) + ")");
    // For example, with the tile shown and the provider changed from "a" to "b", the old tile is
    // closed, the new one started, and this call shows it and sets "messages.open" again. With the
    // provider removed, the method has already returned and the key stays false.
    if (wasOnDesk) toggleMessages();
}

void DeskTiles::reopenMessages() {
    ensureMessagesMonitor();
    if (messages && !messagesOnDesk && UserDefaults::standard().boolFor(kDeskTilesMessagesOpenKey, false))
        toggleMessages();
}

// Takes the window off the desk but keeps the tile, which goes on reporting unread messages.
void DeskTiles::closeMessages() {
    if (!messagesOnDesk || !messages) return;
    UserDefaults::standard().setBool(kDeskTilesMessagesOpenKey, false);
    wm.remove(messages->window->windowNumber());
    messages->window->orderOut();
    messagesOnDesk = false;
}

void DeskTiles::messagesUnread(int total, const std::vector<std::string>& names) {
    // The total is passed on even when no conversation is new, so that a falling count also
    // reaches the listener.
    if (unreadChanged) unreadChanged(total);
    if (names.empty()) return;
    // The user is reading the tile: nothing to announce.
    if (messagesOnDesk && messages && messages->window && messages->window->isKeyWindow()) return;
    if (wm.consoleSink) wm.consoleSink->flashAll(UnreadText::flash(names), 2.2);
    Log::info(fmt::format("messages: {} new conversation(s) unread", names.size()));
}

bool DeskTiles::toggleSetup() {
    if (setupOnDesk && setup) {
        closeSetup();
        return false;
    }
    // Made once and kept after closing; later openings reuse it, and refresh() below brings it up
    // to date.
    if (!setup) {
        setup = std::make_shared<SetupConsole>();
        setup->config = &configFile();
        std::weak_ptr<DeskCore> weak = wm.weakCore();
        setup->onReady = [weak] {
            if (auto self = weak.lock(); self && self->deskTiles) self->deskTiles->ensureMessagesMonitor();
        };
        setup->onOpenMessages = [weak] {
            // toggleMessages would close a tile that is already shown, hence the test.
            if (auto self = weak.lock(); self && self->deskTiles && !self->deskTiles->messagesOnDesk)
                self->deskTiles->toggleMessages();
        };
    }
    setupOnDesk = true;
    wm.addNative(setup->window, "VORN\u00b7SETUP");
    wm.navigation->goTo(setup->window->windowNumber(), std::nullopt);
    setup->refresh();
    Log::info("setup: on the desk");
    return true;
}

void DeskTiles::closeSetup() {
    if (!setupOnDesk || !setup) return;
    wm.remove(setup->window->windowNumber());
    setup->window->orderOut();
    setupOnDesk = false;
}

}  // namespace vorn
