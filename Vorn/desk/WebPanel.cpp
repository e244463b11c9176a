/*
 * Builds a window around a web view and ties the view's callbacks back to the panel. The longer
 * `make` checks the address, creates the panel, settles the bridge host and data store, sets up
 * the view and its handlers, and loads the page last, so the first page already runs with all of
 * them in place. Handlers hold the panel weakly or carry just its name, because the panel owns the
 * view that stores them. Pop-ups are wired by the same `adopt` as the main view, so a pop-up can
 * open another, and they all share one list, which `close` empties.
 */
#include "Vorn/desk/WebPanel.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Platform/audio/AudioSystem.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/net/URLSession.h"
#include "Platform/system/Environment.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Window.h"
#include "Platform/web/WebView.h"
#include "Vorn/VornVersion.h"
#include "Vorn/desk/TermWindow.h"
#include "Vorn/desk/RoundedTileContent.h"
#include "Vorn/desk/TileWindow.h"
#include "Vorn/base/Log.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/web/PanelBridge.h"

namespace vorn {

namespace {

// Tests the shape alone: hex digits in either case with hyphens at 8, 13, 18 and 23. Version and
// variant digits are not looked at.
bool isUUID(const std::string& text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // One comparison refuses both a missing hyphen and a stray one: 36 hex digits in a row
        // fail at index 8.
        if (dash != (text[i] == '-')) return false;
        if (!dash && !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

}  // namespace

// Every call writes all three addresses, so an unset variable puts the built-in address back.
void WebPanel::useSites() {
    auto& sites = WebPanelCatalog::sites();
    sites.claude = Environment::value("VORN_CLAUDE_WEB").value_or(kClaudeWeb);
    sites.messages = Environment::value("VORN_MESSAGES_WEB").value_or(kMessagesWeb);
    sites.views = Environment::value("VORN_VIEWS_WEB").value_or(kViewsWeb);
}

// A kept value that is not shaped like a UUID is replaced and overwritten. The key follows the
// name, so a panel "mail" uses "panelStore.mail", and renaming it starts a fresh store.
std::string WebPanel::storeFor(const std::string& name, UserDefaults& defaults) {
    const std::string key = "panelStore." + name;
    if (auto kept = defaults.string(key); kept && isUUID(*kept)) return *kept;
    std::string made = newUUIDString();
    defaults.setString(key, made);
    return made;
}

// No `shared_ptr` owns the panel yet, so `weak_from_this` would be empty here. The view and its
// handlers therefore wait for `make`.
WebPanel::WebPanel(const WebPanelCatalog::Entry& entry, RunLoop& loop, URLSession& session)
    : name(entry.name), url(entry.url), loop_(loop), session_(session) {
    // No title bar: the desk tiles the window; it still becomes key and main.
    window = std::make_shared<TileWindow>(CGRect(300, 200, 1100, 800), WindowStyle::resizable);
    TermWindow::styleAsTile(*window, entry.name);
}

WebPanel::~WebPanel() { close(); }

// The destructor runs this again after an explicit call, so each step has to bear repetition. The
// panel's own window is not ordered out here.
void WebPanel::close() {
    // A page still filling the screen gives the screen back with its panel.
    if (web) web->exitElementFullscreen();
    if (web) web->removeAllScriptMessageHandlers();
    onAlert = nullptr;
    for (auto& popup : popups) popup.window->orderOut();
    popups.clear();
}

// The panel must already be owned by a `shared_ptr`. Once it is gone, a request for a new window
// gets null and a close request does nothing.
void WebPanel::adopt(WebView& view) {
    std::weak_ptr<WebPanel> weak = weak_from_this();
    view.createWebView = [weak](WebView& opener, const std::string&) -> std::shared_ptr<WebView> {
        auto self = weak.lock();
        return self ? self->openPopup(opener) : nullptr;
    };
    view.webViewDidClose = [weak](WebView& closing) {
        if (auto self = weak.lock()) self->closed(closing);
    };
}

// Loads nothing itself: the returned view is handed back to the opener's request. The entry in
// `popups` keeps the window and view alive.
std::shared_ptr<WebView> WebPanel::openPopup(WebView& opener) {
    const CGRect frame(0, 0, 560, 720);
    auto popup = std::make_shared<Window>(frame, WindowStyle::titled | WindowStyle::closable | WindowStyle::resizable);
    popup->setTitle(name + " \u2014 sign in");
    // The `shared_ptr` owns the window, so closing it must not release it as well.
    popup->isReleasedWhenClosed = false;
    auto view = std::make_shared<WebView>(frame, loop_, &session_);
    view->shareWebsiteData(opener);
    view->customUserAgent = userAgent;
    adopt(*view);
    popup->setContentView(view);
    // Centres the window on the visible frame: a midpoint of (720, 450) gives the origin (440,
    // 90). With no main screen it stays at (0, 0).
    if (auto screen = NSScreen::mainScreen())
        popup->setFrameOrigin(CGPoint{screen->visibleFrame.midX() - frame.width() / 2, screen->visibleFrame.midY() - frame.height() / 2});
    popup->setLevel(WindowLevel::floating);
    popup->makeKeyAndOrderFront();
    Application::shared().activate(true);
    popups.push_back({popup, view});
    Log::info("panel " + name + ": popup opened");
    return view;
}

void WebPanel::closed(WebView& view) {
    auto it = std::find_if(popups.begin(), popups.end(), [&](const Popup& p) { return p.web.get() == &view; });
    if (it == popups.end()) return;  // only a pop-up's page may close its window
    // Copied before the erase, since the list may hold the last references to the window and view.
    Popup gone = *it;
    popups.erase(it);
    gone.window->orderOut();
    Log::info("panel " + name + ": popup closed");
    // The view is still inside its own call: it goes on a later turn.
    loop_.post([gone] {});
}

std::shared_ptr<WebPanel> WebPanel::make(const WebPanelCatalog::Entry& entry) {
    return make(entry, RunLoop::main(), URLSession::shared(), UserDefaults::standard());
}

std::shared_ptr<WebPanel> WebPanel::make(const WebPanelCatalog::Entry& entry, RunLoop& loop, URLSession& session,
                                         UserDefaults& defaults) {
    // Refused before `storeFor` runs, so a bad entry leaves no UUID in the defaults.
    if (!URLSession::isRequestableURL(entry.url)) {
        Log::warn("panel " + entry.name + ": " + entry.url + " is no web address \u2014 not opened");
        return nullptr;
    }
    std::shared_ptr<WebPanel> panel(new WebPanel(entry, loop, session));
    // Lowercased here and again for each message's origin, so letter case cannot decide the host
    // comparison. An empty `bridgeHost` also means that no handler is installed below.
    if (entry.bridge) panel->bridgeHost = UnicodeText::lower(WebView::originOf(entry.url).host);
    panel->storeIdentifier = storeFor(entry.name, defaults);
    panel->web = std::make_shared<WebView>(CGRect(0, 0, 1100, 800), loop, &session);
    panel->web->elementFullscreenEnabled = true;
    if (entry.autoplayMedia) panel->web->mediaTypesRequiringUserActionForPlayback = WebView::MediaTypes::none;
    panel->web->customUserAgent = userAgent;
    panel->web->dataStoreIdentifier = panel->storeIdentifier;
    panel->web->inspectable = true;
    panel->web->drawsBackground = false;
    // The page's transparent areas show the rounded face in the palette's ground, read once here.
    panel->window->setContentView(RoundedTileContent::make(panel->window->frame(), panel->web));
    // A strong reference in a handler would form a cycle, panel to view to handler to panel, and
    // the destructor would never run.
    std::weak_ptr<WebPanel> weak = panel;
    const std::string name = entry.name;
    if (panel->bridgeHost) {
        panel->web->addScriptMessageHandler("vorn", [weak, name](const nlohmann::json& body, const ScriptMessageOrigin& from) {
            auto self = weak.lock();
            if (!self) return;
            PanelBridge::Origin origin{from.scheme, UnicodeText::lower(from.host), from.port, from.mainFrame};
            auto verdict = PanelBridge::judge(body, origin, *self->bridgeHost);
            if (auto line = PanelBridge::logLine(verdict, name, origin)) Log::warn(*line);
            // Only an alert verdict reaches `onAlert`; any other verdict ends with the log line,
            // if it has one.
            if (verdict.kind == PanelBridge::Verdict::Kind::alert && self->onAlert) self->onAlert(verdict.on);
        });
    }
    panel->web->didFinish = [name] { Log::info("panel " + name + " loaded"); };
    panel->web->didFail = [name](const std::string& description) { Log::warn("panel " + name + ": " + description); };
    panel->web->webContentProcessDidTerminate = [weak, name] {
        auto self = weak.lock();
        if (!self) return;
        Log::warn("panel " + name + ": web process terminated \u2014 reloading");
        self->web->reload();
    };
    panel->adopt(*panel->web);
    panel->web->load(entry.url, 60);
    return panel;
}

}  // namespace vorn
