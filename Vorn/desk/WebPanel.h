#pragma once
// One open web panel of the catalogue: its window, whose web view loads the entry's page with the
// panel's user agent and its own website data store (the UUID kept under "panelStore.<name>"), the
// load reports in the log, sign-in pop-ups the page opens (sharing its session) and closes, a reload
// whenever the page's content process ends, and, for a panel with the bridge, the page's requests to
// raise or clear the red alert (only from the main frame of an https page on the entry's host and
// default port).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/config/WebPanelCatalog.h"

namespace vorn {

class RunLoop;
class URLSession;
class UserDefaults;
class WebView;
class Window;

class WebPanel : public std::enable_shared_from_this<WebPanel> {
public:
    // None for an entry whose address is no http(s) address (such a page cannot be loaded).
    static std::shared_ptr<WebPanel> make(const WebPanelCatalog::Entry& entry);
    static std::shared_ptr<WebPanel> make(const WebPanelCatalog::Entry& entry, RunLoop& loop, URLSession& session,
                                          UserDefaults& defaults);
    ~WebPanel();

    const std::string name;
    const std::string url;
    std::shared_ptr<Window> window;
    std::shared_ptr<WebView> web;
    std::optional<std::string> bridgeHost;
    std::string storeIdentifier;
    // The open sign-in windows the page asked for, oldest first.
    struct Popup {
        std::shared_ptr<Window> window;
        std::shared_ptr<WebView> web;
    };
    std::vector<Popup> popups;
    // The page asks for (true) or clears (false) the red alert.
    std::function<void(bool)> onAlert;
    // Drops the page's handlers: a closed panel hears nothing more.
    void close();

    // Points the catalogue at the build's sites, or at `VORN_CLAUDE_WEB`, `VORN_MESSAGES_WEB` and
    // `VORN_VIEWS_WEB` when set. Called once at start-up, before the configuration is read.
    static void useSites();

    // The persistent store's UUID of a panel name, made and kept on first use.
    static std::string storeFor(const std::string& name, UserDefaults& defaults);
    static constexpr const char* userAgent =
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/26.0 "
        "Safari/605.1.15";

private:
    WebPanel(const WebPanelCatalog::Entry& entry, RunLoop& loop, URLSession& session);
    // The panel answers the view's requests for new windows and to close its window.
    void adopt(WebView& view);
    std::shared_ptr<WebView> openPopup(WebView& opener);
    void closed(WebView& view);
    RunLoop& loop_;
    URLSession& session_;
};

}  // namespace vorn
