#include "Vorn/desk/WebPanel.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Platform/audio/AudioSystem.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/net/URLSession.h"
#include "Platform/ui/Window.h"
#include "Platform/web/WebView.h"
#include "Vorn/desk/OwnTileWindow.h"
#include "Vorn/shell/Log.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/web/PanelBridge.h"

namespace vorn {

namespace {

bool isUUID(const std::string& text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (text[i] == '-')) return false;
        if (!dash && !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

}  // namespace

std::string WebPanel::storeFor(const std::string& name, UserDefaults& defaults) {
    const std::string key = "panelStore." + name;
    if (auto kept = defaults.string(key); kept && isUUID(*kept)) return *kept;
    std::string made = newUUIDString();
    defaults.setString(key, made);
    return made;
}

WebPanel::WebPanel(const WebPanelCatalog::Entry& entry)
    : name(entry.name), url(entry.url), window(makeOwnTileWindow(entry.name)) {}

WebPanel::~WebPanel() { close(); }

void WebPanel::close() {
    if (web) web->removeAllScriptMessageHandlers();
    onAlert = nullptr;
}

std::shared_ptr<WebPanel> WebPanel::make(const WebPanelCatalog::Entry& entry) {
    return make(entry, RunLoop::main(), URLSession::shared(), UserDefaults::standard());
}

std::shared_ptr<WebPanel> WebPanel::make(const WebPanelCatalog::Entry& entry, RunLoop& loop, URLSession& session,
                                         UserDefaults& defaults) {
    if (!URLSession::isRequestableURL(entry.url)) {
        Log::warn("panel " + entry.name + ": " + entry.url + " is no web address \u2014 not opened");
        return nullptr;
    }
    std::shared_ptr<WebPanel> panel(new WebPanel(entry));
    if (entry.bridge) panel->bridgeHost = UnicodeText::lower(WebView::originOf(entry.url).host);
    panel->storeIdentifier = storeFor(entry.name, defaults);
    panel->window->setContentSize(CGSize{1100, 800});
    panel->web = std::make_shared<WebView>(CGRect(0, 0, 1100, 800), loop, &session);
    panel->web->customUserAgent = userAgent;
    panel->web->dataStoreIdentifier = panel->storeIdentifier;
    panel->web->inspectable = true;
    panel->web->drawsBackground = false;
    panel->window->setContentView(panel->web);
    std::weak_ptr<WebPanel> weak = panel;
    const std::string name = entry.name;
    if (panel->bridgeHost) {
        panel->web->addScriptMessageHandler("vorn", [weak, name](const nlohmann::json& body, const ScriptMessageOrigin& from) {
            auto self = weak.lock();
            if (!self) return;
            PanelBridge::Origin origin{from.scheme, UnicodeText::lower(from.host), from.port, from.mainFrame};
            auto verdict = PanelBridge::judge(body, origin, *self->bridgeHost);
            if (auto line = PanelBridge::logLine(verdict, name, origin)) Log::warn(*line);
            if (verdict.kind == PanelBridge::Verdict::Kind::alert && self->onAlert) self->onAlert(verdict.on);
        });
    }
    panel->web->didFinish = [name] { Log::info("panel " + name + " loaded"); };
    panel->web->didFail = [name](const std::string& description) { Log::warn("panel " + name + ": " + description); };
    panel->web->load(entry.url, 60);
    return panel;
}

}  // namespace vorn
