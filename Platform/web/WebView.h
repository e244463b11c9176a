#pragma once
// A web view in the manner of WKWebView: a page, fetched over http(s) with the view's user agent and
// its data store's cookies or loaded from text, runs in the web engine when the desk has one, else is
// answered by a page program (one registered for its address, or one reading its title, text and links),
// loading finishes on a later turn of the run loop, scripts are evaluated fire-and-forget by the
// program, and the page posts script messages to handlers registered by name. Links opening a new
// window and pages closing themselves go to the UI delegate; a content process that ends, to the
// navigation delegate. The view draws what the program shows. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/ui/View.h"

namespace vorn {

class CookieJar;
class EnginePage;
class GraphicsContext;
class RunLoop;
class URLSchemeHandler;
class URLSchemeTask;
class URLSession;
class WebView;
class Window;

// Where a script message came from.
struct ScriptMessageOrigin {
    std::string scheme;
    std::string host;
    int port = 0;
    bool mainFrame = true;
};

// The program that stands for a loaded page's scripts.
class PageProgram {
public:
    virtual ~PageProgram() = default;
    virtual void started(WebView& view) = 0;
    // A script evaluated in the page.
    virtual void evaluate(WebView& view, const std::string& script) = 0;
    // The same, answering the evaluation's error (an unknown function, a malformed call).
    virtual std::optional<std::string> evaluateChecked(WebView& view, const std::string& script) {
        evaluate(view, script);
        return std::nullopt;
    }
    // What the page shows, as lines of text.
    virtual std::vector<std::string> shown() const = 0;
    // A driver's request to the page ("fail" with a code, "end", "state"); the answer's fields.
    virtual nlohmann::json drive(WebView& view, const nlohmann::json& request) = 0;
    // A program that paints the page itself answers true (the view then draws nothing of its own).
    virtual bool draw(WebView&, GraphicsContext&, const CGRect&) { return false; }
    // The page's link number `index` clicked, for programs that handle their own links.
    virtual std::optional<bool> clickLink(WebView&, size_t) { return std::nullopt; }
    // The page scrolled by a wheel.
    virtual void scroll(WebView&, double) {}
};

// Makes the program of a page loaded from `url` with the text `html`.
using PageProgramFactory = std::function<std::unique_ptr<PageProgram>(const std::string& url, const std::string& html)>;

class WebView : public View {
public:
    WebView(CGRect frame, RunLoop& loop, URLSession* session = nullptr);
    ~WebView() override;

    std::string customUserAgent;
    bool inspectable = false;
    bool drawsBackground = true;
    // The persistent website data store's identity (empty: a non-persistent store). Its cookies are
    // kept in "WebsiteData/<identifier>/cookies" of the application-support folder; a non-persistent
    // store keeps them in memory for the view's life.
    std::string dataStoreIdentifier;
    // Which media wait for the user's gesture (a click into the page) before they play; the engine's
    // own default holds back all of them. Once the user has clicked into a page, it may play.
    enum class MediaTypes { none, audio, video, all };
    MediaTypes mediaTypesRequiringUserActionForPlayback = MediaTypes::all;
    bool mediaPlaysWithoutUserAction() const { return mediaTypesRequiringUserActionForPlayback == MediaTypes::none; }
    // Whether the page may reach addresses of this machine and its network, which the engine refuses
    // to pages of public origins (a page whose own parts are served on this machine).
    bool localNetworkAccess = false;
    // Whether an element of the page may take the whole screen (a video's full-screen button).
    bool elementFullscreenEnabled = false;
    // The page asks for its element to fill the screen: the view moves into a borderless window over
    // the whole screen it is on, and back into its own place when the page (or Escape) leaves full
    // screen. False when full screen is not enabled, the view is in no window, or it is already.
    // The full-screen window holds the view: its owner leaves full screen before letting it go.
    bool requestElementFullscreen();
    void exitElementFullscreen();
    bool inElementFullscreen() const { return fullscreenWindow_ != nullptr; }
    Window* fullscreenWindow() const { return fullscreenWindow_.get(); }
    // The view's data store, made at its first use from `dataStoreIdentifier`.
    std::shared_ptr<CookieJar> cookies();
    // Uses another view's data store (a pop-up shares its opener's session).
    void shareWebsiteData(WebView& other);

    // Navigation reports.
    std::function<void()> didFinish;
    std::function<void(const std::string& description)> didFail;
    // The page's content process ended: the view shows nothing until the page is loaded again.
    std::function<void()> webContentProcessDidTerminate;

    // UI delegate: the page opens `url` in a new window. The answer is the new window's view (made
    // with `shareWebsiteData(opener)`), which then loads it; none leaves the page as it is.
    std::function<std::shared_ptr<WebView>(WebView& opener, const std::string& url)> createWebView;
    // UI delegate: the page asked to close its own window.
    std::function<void(WebView& view)> webViewDidClose;

    // Custom schemes: a page or resource whose address has the scheme loads through its handler.
    void setURLSchemeHandler(const std::string& scheme, std::shared_ptr<URLSchemeHandler> handler);
    // Navigation delegate: false cancels a navigation before it starts.
    std::function<bool(const std::string& url)> decidePolicyForNavigation;
    // The program standing in for the scripts of the page at `url` (any view, any load of it).
    static void registerPageProgram(const std::string& url, PageProgramFactory factory);
    // A page's own request for a resource (an image, a script) through a custom scheme handler: the
    // answer comes to `receiver`. None when no handler serves the address's scheme. The request is
    // stopped when the view navigates away or goes.
    std::shared_ptr<URLSchemeTask> loadResource(const std::string& url, std::function<void(int status, std::string body)> done,
                                                uint64_t cap = 64ull << 20);

    // Loads an http(s) page through the URL session with the view's user agent (60 s time-out); a
    // transport failure reaches didFail, any answer (an error page too) is shown.
    void load(const std::string& url, double timeoutSeconds = 60);
    // What an http(s) page shown as text loads besides itself (pictures, scripts, style sheets,
    // frames), fetched as a browser would, with the view's user agent and data store, so they may
    // read and set its cookies: each address and its answer's status (0 while in flight, -1 when it
    // failed). A page answered by its own program (the player, the viewer) loads nothing more.
    struct Subresource {
        std::string url;
        int status = 0;
    };
    const std::vector<Subresource>& subresources() const { return subresources_; }
    // Loads a page from text; the base address is the page's origin.
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    // Loads the page again (the same address, or the same text).
    void reload();
    const std::string& baseURL() const { return baseURL_; }
    bool loaded() const { return loaded_; }
    // Runs a script in the page; nothing is answered but an error, on a later turn. Before a page is
    // loaded it is dropped.
    void evaluateJavaScript(const std::string& script, std::function<void(const std::string& error)> onError = nullptr);
    const std::vector<std::string>& evaluated() const { return evaluated_; }

    using MessageHandler = std::function<void(const nlohmann::json& body, const ScriptMessageOrigin& origin)>;
    void addScriptMessageHandler(const std::string& name, MessageHandler handler);
    void removeAllScriptMessageHandlers();
    bool hasScriptMessageHandler(const std::string& name) const { return handlers_.count(name) > 0; }
    // A message posted by the page (the page program, or a driver standing in for a frame).
    void postScriptMessage(const std::string& name, const nlohmann::json& body, const ScriptMessageOrigin& origin);
    // The page's own origin as a main-frame origin.
    ScriptMessageOrigin pageOrigin() const { return originOf(baseURL_); }
    // The origin of an address ("https://host:port/…"), as a main-frame origin.
    static ScriptMessageOrigin originOf(const std::string& url);

    // The page's link number `index` clicked: followed in this view, or through `createWebView` for a
    // link that opens a new window. False when the page has no such link or it leads nowhere.
    bool clickLink(size_t index);
    // The page runs window.close().
    void pageClosesItself();
    // The content process ends (a crash, or the system reclaiming it).
    void terminateContentProcess();

    // Pages in the web engine: a desk that turned the engine on loads http(s) pages there (pages with a
    // program of their own or a custom scheme stay with it). Without the engine installed, the page is
    // read as text under a line saying so.
    EnginePage* enginePage() const { return enginePage_.get(); }
    bool engineMissing() const { return engineMissing_; }
    // What the view says instead of the generic line when the engine is missing (a view whose page
    // cannot be read as text says what its owner cannot do).
    std::string engineMissingText;
    // A line the view's owner shows over the page: what the page cannot do here.
    void setNotice(const std::string& text);
    // The line shown over the page now (the owner's notice, else the missing engine's), or "".
    std::string notice() const;
    // Runs a script in the engine's page and answers its value (JSON) or its error on a later turn.
    void evaluateJavaScriptForResult(const std::string& script,
                                     std::function<void(const nlohmann::json& value, const std::optional<std::string>& error)> done);
    // Takes over a window that `opener`'s page opened in the engine.
    void adoptEngineWindow(WebView& opener, const std::string& targetId, const std::string& url);

    PageProgram* program() const { return program_.get(); }
    RunLoop& loop() { return loop_; }
    // The web views alive now, oldest first (for the desk driver).
    static std::vector<WebView*> all();

    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;
    void scrollWheel(const Event& event) override;
    void mouseDown(const Event& event) override;
    void mouseUp(const Event& event) override;
    void mouseDragged(const Event& event) override;
    void rightMouseDown(const Event& event) override;
    void rightMouseUp(const Event& event) override;
    void keyDown(const Event& event) override;
    void keyUp(const Event& event) override;
    void mouseMoved(const Event& event) override;
    void mouseExited(const Event& event) override;
    void resetCursorRects() override;
    void viewDidMoveToWindow() override;
    bool acceptsFirstResponder() const override { return true; }

private:
    void show(const std::string& html);
    std::string notice_;
    // The engine's page of this view, made on first use; false when the engine is not there.
    bool useEngine();
    void makeEnginePage(std::shared_ptr<class WebEngine> engine, const std::string& targetId);
    void drawEngine(GraphicsContext& ctx, const CGRect& bounds);
    void sendMouse(const Event& event, int kind, int button);
    // Frames are asked for while the view is on screen.
    void updateShown();
    // More of the view than a parked window's sliver lies on a display.
    bool onScreen() const;
    // The page's file chooser: the platform's open panel for files.
    void chooseFiles(bool multiple, std::function<void(const std::vector<std::string>&)> answer);
    // The kit's cursor the page shows under the pointer.
    std::string pageCursor_ = "arrow";
    bool pointerInside_ = false;
    std::unique_ptr<EnginePage> enginePage_;
    bool engineMissing_ = false;
    void loadThroughHandler(const std::string& url, URLSchemeHandler& handler, double timeoutSeconds);
    URLSchemeHandler* handlerFor(const std::string& url) const;
    // Stops every request still in flight (a new navigation, a crash, the view going).
    void stopTasks();
    void loadSubresources(const std::vector<std::string>& written);
    std::vector<Subresource> subresources_;
    std::map<std::string, std::shared_ptr<URLSchemeHandler>> schemeHandlers_;
    std::vector<std::shared_ptr<URLSchemeTask>> tasks_;
    RunLoop& loop_;
    URLSession* session_;
    std::string baseURL_;
    std::optional<std::string> html_;  // the text of a page loaded from text
    double timeout_ = 60;
    std::shared_ptr<CookieJar> cookies_;
    bool loaded_ = false;
    uint64_t generation_ = 0;
    std::vector<std::string> evaluated_;
    std::map<std::string, MessageHandler> handlers_;
    std::unique_ptr<PageProgram> program_;
    // Full screen: the window the view fills meanwhile, and where it came from.
    std::shared_ptr<Window> fullscreenWindow_;
    std::weak_ptr<View> homeSuperview_;
    std::weak_ptr<Window> homeWindow_;
    CGRect homeFrame_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vorn
