#pragma once
// A web view in the manner of WKWebView, for pages the application composes itself: a page loaded
// from text is answered by a page program chosen by what the page holds (the video player's page by
// the player program), loading finishes on the next turn of the run loop, scripts are evaluated
// fire-and-forget by the program, and the page posts script messages to handlers registered by name.
// The view draws what the program shows. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/ui/View.h"

namespace vorn {

class RunLoop;
class URLSession;
class WebView;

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
    // What the page shows, as lines of text.
    virtual std::vector<std::string> shown() const = 0;
    // A driver's request to the page ("fail" with a code, "end", "state"); the answer's fields.
    virtual nlohmann::json drive(WebView& view, const nlohmann::json& request) = 0;
};

class WebView : public View {
public:
    WebView(CGRect frame, RunLoop& loop, URLSession* session = nullptr);
    ~WebView() override;

    std::string customUserAgent;
    bool inspectable = false;
    bool drawsBackground = true;
    // The persistent website data store's identity (empty: a non-persistent store).
    std::string dataStoreIdentifier;

    // Navigation reports.
    std::function<void()> didFinish;
    std::function<void(const std::string& description)> didFail;

    // Loads an http(s) page through the URL session with the view's user agent (60 s time-out); a
    // transport failure reaches didFail, any answer (an error page too) is shown.
    void load(const std::string& url, double timeoutSeconds = 60);
    // Loads a page from text; the base address is the page's origin.
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    const std::string& baseURL() const { return baseURL_; }
    bool loaded() const { return loaded_; }
    // Runs a script in the page; nothing is answered. Before a page is loaded it is dropped.
    void evaluateJavaScript(const std::string& script);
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

    PageProgram* program() const { return program_.get(); }
    RunLoop& loop() { return loop_; }
    // The web views alive now, oldest first (for the desk driver).
    static std::vector<WebView*> all();

    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;

private:
    void show(const std::string& html);
    RunLoop& loop_;
    URLSession* session_;
    std::string baseURL_;
    bool loaded_ = false;
    uint64_t generation_ = 0;
    std::vector<std::string> evaluated_;
    std::map<std::string, MessageHandler> handlers_;
    std::unique_ptr<PageProgram> program_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vorn
