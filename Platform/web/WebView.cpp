/*
 * Shows a page in a view by one of several routes: a custom scheme's handler, the web engine, or a
 * fetch whose text goes to a page program or a plain text page. `load` and `loadHTMLString` choose
 * the route and raise `generation_`; late answers compare the number they captured with it and
 * give up when another load has begun. Callbacks that may outlive the view also hold `alive_`
 * weakly. Drawing, input, scripts and link clicks then go to `enginePage_` when there is one, else
 * to `program_`. Element full screen moves the view itself into a cover window and back.
 */
#include "Platform/web/WebView.h"

#include <algorithm>
#include <cctype>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/files/Paths.h"
#include "Platform/net/CookieJar.h"
#include "Platform/net/URLSession.h"
#include "Platform/web/EnginePage.h"
#include "Platform/web/PageText.h"
#include "Platform/web/TextPage.h"
#include "Platform/web/URLSchemeTask.h"
#include "Platform/web/WebEngine.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Window.h"

namespace vorn {

namespace {

// Live views in order of construction, as bare pointers: the constructor adds and the destructor
// removes, so an entry is valid as long as it is listed.
std::vector<WebView*>& registry() {
    static std::vector<WebView*> views;
    return views;
}

std::map<std::string, PageProgramFactory>& programs() {
    static std::map<std::string, PageProgramFactory> factories;
    return factories;
}

}  // namespace

WebView::WebView(CGRect frame, RunLoop& loop, URLSession* session)
    : View(frame), loop_(loop), session_(session) {
    registry().push_back(this);
}

// The token expires first, so callbacks set off by the rest of the teardown, or still queued on
// the loop, leave the view alone. The tasks are stopped while the scheme handlers still exist,
// since those are told of it.
WebView::~WebView() {
    alive_.reset();
    enginePage_.reset();
    if (fullscreenWindow_) fullscreenWindow_->orderOut();
    stopTasks();
    auto& views = registry();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

std::vector<WebView*> WebView::all() { return registry(); }

// The jar is made on first use and then kept, so `dataStoreIdentifier` has to be set before that;
// a later change does not move the cookies. An empty identifier keeps them in memory.
std::shared_ptr<CookieJar> WebView::cookies() {
    if (!cookies_) {
        cookies_ = dataStoreIdentifier.empty()
                       ? CookieJar::inMemory()
                       : CookieJar::inFile(Paths::join(Paths::appSupport(), "WebsiteData/" + dataStoreIdentifier + "/cookies"));
    }
    return cookies_;
}

void WebView::shareWebsiteData(WebView& other) {
    dataStoreIdentifier = other.dataStoreIdentifier;
    // Asking through `cookies()` makes the other view create its jar if it has none yet, so both
    // hold the same one even when it lives in memory.
    cookies_ = other.cookies();
}

// The scheme has to be given in lower case: `handlerFor` lowers the address's scheme before the
// lookup, while this key is stored as it comes.
void WebView::setURLSchemeHandler(const std::string& scheme, std::shared_ptr<URLSchemeHandler> handler) {
    schemeHandlers_[scheme] = std::move(handler);
}

// The match is on the whole address, exactly as `baseURL_` holds it, so a different query or a
// trailing slash is a different page.
void WebView::registerPageProgram(const std::string& url, PageProgramFactory factory) {
    programs()[url] = std::move(factory);
}

URLSchemeHandler* WebView::handlerFor(const std::string& url) const {
    // The scheme: letters, digits, "+", "-" and "." before the first ":", compared in lower case.
    const size_t colon = url.find(':');
    // An address with no colon, or one that starts with it, has no scheme. Otherwise "Vorn:page"
    // is looked up as "vorn".
    if (colon == std::string::npos || colon == 0) return nullptr;
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return nullptr;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    auto it = schemeHandlers_.find(scheme);
    return it == schemeHandlers_.end() ? nullptr : it->second.get();
}

void WebView::stopTasks() {
    // The list is moved out first, because a handler told to stop may start another load and so
    // add to `tasks_`.
    auto tasks = std::move(tasks_);
    tasks_.clear();
    for (auto& task : tasks) {
        if (task->finished() || task->stopped()) continue;
        // The task is marked stopped before its handler hears of it, so `stopped()` is already
        // true inside the handler's `stop`.
        task->stop();
        if (URLSchemeHandler* handler = handlerFor(task->url())) handler->stop(*this, task);
    }
}

// Fetches one resource through a scheme handler and gathers it whole for `done`. Null means no
// handler takes the scheme, and `done` is then not called. A failure arrives as status 0 with an
// empty body. The handler may answer within `start`, so `done` can run before this returns.
std::shared_ptr<URLSchemeTask> WebView::loadResource(const std::string& url,
                                                     std::function<void(int status, std::string body)> done, uint64_t cap) {
    URLSchemeHandler* handler = handlerFor(url);
    if (!handler) return nullptr;
    struct Answer {
        int status = 0;
        std::string body;
        bool overCap = false;
    };
    auto answer = std::make_shared<Answer>();
    URLSchemeTask::Receiver receiver;
    receiver.response = [answer](int status, const URLSchemeTask::Headers&) { answer->status = status; };
    receiver.data = [answer, cap](const std::string& piece) {
        // A page keeps at most `cap` bytes of one resource; the rest is not held in memory.
        if (answer->body.size() + piece.size() > cap) answer->overCap = true;
        else answer->body += piece;
    };
    receiver.finish = [answer, done] { done(answer->overCap ? 413 : answer->status, std::move(answer->body)); };
    receiver.fail = [done](const std::string&) { done(0, {}); };
    auto task = std::make_shared<URLSchemeTask>(url, std::move(receiver));
    // Tasks that are done are cleared out here, so a page asking for many resources does not make
    // the list grow without end.
    std::erase_if(tasks_, [](const auto& t) { return t->finished() || t->stopped(); });
    tasks_.push_back(task);
    handler->start(*this, task);
    return task;
}

void WebView::loadThroughHandler(const std::string& url, URLSchemeHandler& handler, double timeoutSeconds) {
    // `load` has already raised the number, so this is the one of the present load. The callbacks
    // below do nothing once another load raises it again.
    const uint64_t generation = generation_;
    std::weak_ptr<bool> alive = alive_;
    // Shared by the receiver's callbacks, which run after this method has returned.
    auto status = std::make_shared<int>(0);
    auto body = std::make_shared<std::string>();
    URLSchemeTask::Receiver receiver;
    receiver.response = [status](int code, const URLSchemeTask::Headers&) { *status = code; };
    receiver.data = [body](const std::string& piece) { *body += piece; };
    receiver.finish = [this, alive, generation, status, body, url] {
        if (alive.expired() || generation != generation_) return;
        // Just 200 counts as a page here. Any other status fails the load and shows nothing, as
        // does a finish without a response, which leaves 0.
        if (*status != 200) {
            if (didFail) didFail("the page answered " + std::to_string(*status));
            return;
        }
        show(*body);
        loaded_ = true;
        // `show` leaves a program in place whatever the text was, so the pointer can be used
        // without a test.
        program_->started(*this);
        setNeedsDisplay();
        if (didFinish) didFinish();
    };
    receiver.fail = [this, alive, generation](const std::string& error) {
        if (alive.expired() || generation != generation_) return;
        if (didFail) didFail(error);
    };
    auto task = std::make_shared<URLSchemeTask>(url, std::move(receiver));
    tasks_.push_back(task);
    handler.start(*this, task);
    // A page that never finishes loading fails after the time-out.
    loop_.after(timeoutSeconds, [this, alive, generation, weakTask = std::weak_ptr<URLSchemeTask>(task)] {
        // Held weakly so that the timer does not keep a done task alive; a task that is gone needs
        // no time-out.
        auto task = weakTask.lock();
        if (alive.expired() || generation != generation_ || !task || task->finished() || task->stopped()) return;
        task->stop();
        if (URLSchemeHandler* h = handlerFor(task->url())) h->stop(*this, task);
        if (didFail) didFail("The request timed out.");
    });
}

void WebView::load(const std::string& url, double timeoutSeconds) {
    // The delegate is asked before anything changes, so a refused navigation leaves the present
    // page and its running tasks as they are.
    if (decidePolicyForNavigation && !decidePolicyForNavigation(url)) return;
    stopTasks();
    // A scheme handler comes first, even before the engine, so a scheme registered by the owner is
    // answered by the owner.
    if (URLSchemeHandler* handler = handlerFor(url)) {
        baseURL_ = url;
        html_.reset();
        timeout_ = timeoutSeconds;
        loaded_ = false;
        ++generation_;
        loadThroughHandler(url, *handler, timeoutSeconds);
        return;
    }
    // A page with a program of its own keeps it; any other goes to the engine when the desk has one.
    if (!programs().count(url) && useEngine()) {
        baseURL_ = url;
        html_.reset();
        timeout_ = timeoutSeconds;
        loaded_ = false;
        program_.reset();
        subresources_.clear();
        // Raised here too, so an answer still on its way for an earlier fetched page cannot
        // replace the engine's page.
        ++generation_;
        enginePage_->navigate(url);
        setNeedsDisplay();
        return;
    }
    baseURL_ = url;
    html_.reset();
    timeout_ = timeoutSeconds;
    loaded_ = false;
    subresources_.clear();
    // Raised and captured together: the callback below belongs to this load, and those of earlier
    // ones are now out of date.
    uint64_t generation = ++generation_;
    URLRequest request;
    request.url = url;
    request.timeoutSeconds = timeoutSeconds;
    if (!customUserAgent.empty()) request.headers["User-Agent"] = customUserAgent;
    request.cookies = cookies();
    std::weak_ptr<bool> alive = alive_;
    auto poster = loop_.poster();
    URLSession& session = session_ ? *session_ : URLSession::shared();
    session.dataTask(std::move(request), [this, alive, poster, generation](URLTaskResult result) {
        // The answer is handed to the loop, and the checks are made there, where the view's state
        // may be read.
        poster.post([this, alive, generation, result = std::move(result)] {
            if (alive.expired() || generation != generation_) return;
            // Any answer is shown whatever its status, so a 404 page's text appears; just a
            // missing answer is a failure. This differs from the handler's route, where 200 is
            // required.
            if (!result.response) {
                if (didFail) didFail(result.error ? result.error->description : std::string("no answer"));
                return;
            }
            show(result.response->body);
            loaded_ = true;
            program_->started(*this);
            if (auto* text = dynamic_cast<TextPage*>(program_.get())) loadSubresources(text->page().resources);
            setNeedsDisplay();
            if (didFinish) didFinish();
        });
    });
}

// Requests the resources a text page names and notes how each one went; the bodies are not used. A
// status of 0 means still on its way, -1 that no answer came, and anything else is the HTTP
// status.
void WebView::loadSubresources(const std::vector<std::string>& written) {
    const uint64_t generation = generation_;
    std::weak_ptr<bool> alive = alive_;
    auto poster = loop_.poster();
    URLSession& session = session_ ? *session_ : URLSession::shared();
    for (const auto& reference : written) {
        // Only web addresses load; "javascript:", "data:" and the like lead nowhere here.
        std::string url = PageText::resolve(baseURL_, reference);
        if (url.empty()) continue;
        // The callback finds its entry by place, not by pointer, since the vector may move while
        // it grows. The generation check keeps an old load's answer from landing in a new load's
        // slot.
        const size_t slot = subresources_.size();
        subresources_.push_back({url, 0});
        URLRequest request;
        request.url = url;
        request.timeoutSeconds = timeout_;
        if (!customUserAgent.empty()) request.headers["User-Agent"] = customUserAgent;
        request.cookies = cookies();
        session.dataTask(std::move(request), [this, alive, poster, generation, slot](URLTaskResult result) {
            poster.post([this, alive, generation, slot, status = result.response ? result.response->status : -1] {
                if (alive.expired() || generation != generation_ || slot >= subresources_.size()) return;
                subresources_[slot].status = status;
            });
        });
    }
}

// `baseURL_` must already be that of the new page, as it picks the factory. A factory may return
// null to decline, and the text page then takes over.
void WebView::show(const std::string& html) {
    std::unique_ptr<PageProgram> program;
    if (auto it = programs().find(baseURL_); it != programs().end()) program = it->second(baseURL_, html);
    if (!program) program = std::make_unique<TextPage>(html);
    program_ = std::move(program);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    subresources_.clear();
    baseURL_ = baseURL;
    html_ = html;
    loaded_ = false;
    uint64_t generation = ++generation_;
    // A web page's text (an http(s) base, no program of its own) runs in the engine at its base
    // address, so it has that origin.
    const bool web = baseURL.rfind("https://", 0) == 0 || baseURL.rfind("http://", 0) == 0;
    if (web && !programs().count(baseURL) && !handlerFor(baseURL) && useEngine()) {
        program_.reset();
        enginePage_->loadHTML(html, baseURL);
        setNeedsDisplay();
        return;
    }
    // The program is in place at once, so `shown()` has the text before loading is reported;
    // `loaded_` and `didFinish` wait for the next turn.
    show(html);
    std::weak_ptr<bool> alive = alive_;
    // Loading finishes on a later turn, as a real load would.
    loop_.post([this, alive, generation] {
        if (alive.expired() || generation != generation_) return;
        loaded_ = true;
        program_->started(*this);
        setNeedsDisplay();
        if (didFinish) didFinish();
    });
}

void WebView::reload() {
    // A page given as a string is not reloaded by the engine, which would fetch its base address
    // instead; `html_` is loaded again below.
    if (enginePage_ && !html_) {
        loaded_ = false;
        enginePage_->reload();
        return;
    }
    if (html_) {
        // Copied because `loadHTMLString` assigns to `html_` while it is still reading its
        // argument.
        std::string html = *html_;
        loadHTMLString(html, baseURL_);
    } else if (!baseURL_.empty()) {
        std::string url = baseURL_;
        load(url, timeout_);
    }
}

bool WebView::clickLink(size_t index) {
    // The program has the first say. An empty answer means it leaves the click to the text page's
    // own links; true or false settles it.
    if (program_)
        if (auto handled = program_->clickLink(*this, index)) return *handled;
    auto* page = dynamic_cast<TextPage*>(program_.get());
    if (!page || index >= page->page().links.size()) return false;
    const PageText::Link link = page->page().links[index];
    std::string url = PageText::resolve(baseURL_, link.href);
    if (url.empty()) return false;
    if (!link.newWindow) {
        load(url, timeout_);
        return true;
    }
    // A link for a new window needs the owner to supply a view. Without the callback, or when it
    // returns none, the click counts as not followed and this page stays.
    if (!createWebView) return false;
    auto opened = createWebView(*this, url);
    if (!opened) return false;
    opened->load(url, timeout_);
    return true;
}

void WebView::pageClosesItself() {
    // A copy: the delegate may let go of this view.
    if (auto delegate = webViewDidClose) delegate(*this);
}

void WebView::terminateContentProcess() {
    // The engine's renderer really ends; its crash report reloads the page.
    if (enginePage_) return enginePage_->crashRenderer();
    // Whatever the page was doing is gone: its program, its pending load, what it showed.
    stopTasks();
    program_.reset();
    loaded_ = false;
    // The pending load's answer is out of date from here on, so it cannot bring the ended page
    // back.
    ++generation_;
    setNeedsDisplay();
    if (auto delegate = webContentProcessDidTerminate) delegate();
}

void WebView::evaluateJavaScript(const std::string& script, std::function<void(const std::string& error)> onError) {
    // Recorded before it is known whether the script can run, so the list also holds scripts that
    // are dropped below.
    evaluated_.push_back(script);
    if (enginePage_) {
        std::weak_ptr<bool> alive = alive_;
        enginePage_->evaluate(script, [alive, onError = std::move(onError)](const nlohmann::json&, const std::optional<std::string>& error) {
            if (!alive.expired() && error && onError) onError(*error);
        });
        return;
    }
    // Before loading is done there is nothing to run the script in, and it is dropped without a
    // call to `onError`.
    if (!loaded_ || !program_) return;
    auto error = program_->evaluateChecked(*this, script);
    if (!error || !onError) return;
    std::weak_ptr<bool> alive = alive_;
    // The error is posted, so `onError` does not run inside the caller's own call; the engine's
    // route likewise checks that the view still lives.
    loop_.post([alive, onError = std::move(onError), text = *error] {
        if (!alive.expired()) onError(text);
    });
}

void WebView::addScriptMessageHandler(const std::string& name, MessageHandler handler) { handlers_[name] = std::move(handler); }

void WebView::removeAllScriptMessageHandlers() { handlers_.clear(); }

void WebView::postScriptMessage(const std::string& name, const nlohmann::json& body, const ScriptMessageOrigin& origin) {
    auto it = handlers_.find(name);
    if (it == handlers_.end()) return;  // the page has no such handler to post to
    // A copy, because the handler may remove or replace the handlers, itself included, while it
    // runs.
    auto handler = it->second;
    handler(body, origin);
}

// For scheme "https" and the rest "host:8443/a", `start` is 8 and `end` 17, which gives
// "host:8443", then port 8443 and host "host". An address without "://" yields an origin with its
// default values, and one without a port leaves `port` at its default.
ScriptMessageOrigin WebView::originOf(const std::string& url) {
    ScriptMessageOrigin origin;
    size_t scheme = url.find("://");
    if (scheme == std::string::npos) return origin;
    origin.scheme = url.substr(0, scheme);
    size_t start = scheme + 3, end = url.find_first_of("/?#", start);
    std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (size_t colon = host.rfind(':'); colon != std::string::npos && host.find(']') == std::string::npos) {
        origin.port = std::atoi(host.c_str() + colon + 1);
        host = host.substr(0, colon);
    }
    origin.host = host;
    return origin;
}

void WebView::setNotice(const std::string& text) {
    if (text == notice_) return;
    notice_ = text;
    setNeedsDisplay();
}

// A notice set by the owner wins over the missing engine's line, and the owner's own wording of
// that line wins over the standard one.
std::string WebView::notice() const {
    if (!notice_.empty()) return notice_;
    if (engineMissing_) return engineMissingText.empty() ? std::string(WebEngine::missingText) : engineMissingText;
    return {};
}

void WebView::draw(GraphicsContext& ctx, const CGRect& dirtyRect) {
    (void)dirtyRect;
    CGRect b = bounds();
    if (drawsBackground) {
        ctx.setFillColor(Color::rgb255(5, 12, 20));
        ctx.fill(b);
    }
    if (enginePage_) drawEngine(ctx, b);
    // The notice (the engine missing: the page is read as text under it) says why and what to do.
    if (const std::string line = notice(); !line.empty()) {
        drawText(ctx, AttributedString(line, TextAttributes{Font::system(12, Font::Weight::semibold), Color::rgb255(255, 190, 90)}),
                 CGRect(20, b.height() - 24, std::max(0.0, b.width() - 40), 18), TextLayout::Options{});
        // The line takes the top 24 points: in a view 200 high it is drawn at y 176, and the
        // program gets the 176 points below. An engine page has been drawn at full size before
        // this, so the line lies over it.
        b.size.height = std::max(0.0, b.height() - 24);
    }
    if (enginePage_ || !program_) return;
    // True means the program has drawn itself; otherwise its lines are set as text below.
    if (program_->draw(*this, ctx, b)) return;
    if (dynamic_cast<TextPage*>(program_.get())) {
        // A page reads from the top: the title, its text, then its links, as far as the view reaches.
        double y = b.height() - 16;
        bool first = true;
        for (const auto& line : program_->shown()) {
            // The first line is set as a title just when the page has one; otherwise it is plain
            // text or a link like the rest.
            bool title = first && !static_cast<TextPage*>(program_.get())->page().title.empty();
            bool link = line.rfind("\u2192 ", 0) == 0;
            double size = title ? 20 : 14;
            y -= size + 10;
            if (y < 0) break;
            Color colour = link ? Color::rgb255(120, 180, 255) : Color::white(title ? 0.95 : 0.8);
            drawText(ctx, AttributedString(line, TextAttributes{Font::system(size, title ? Font::Weight::semibold : Font::Weight::regular), colour}),
                     CGRect(20, y, std::max(0.0, b.width() - 40), size + 8), TextLayout::Options{});
            first = false;
        }
        return;
    }
    // The lines read from the top down in this bottom-up view.
    double y = b.height() / 2 + 4;
    for (const auto& line : program_->shown()) {
        TextLayout::Options options;
        drawText(ctx, AttributedString(line, TextAttributes{Font::system(16, Font::Weight::semibold), Color::white(0.9)}),
                 CGRect(16, y, std::max(0.0, b.width() - 32), 24), options);
        y -= 26;
    }
}

void WebView::mouseDown(const Event& event) {
    // Taking the first responder's place is what brings later keys to `keyDown`.
    if (window()) window()->makeFirstResponder(this);
    if (enginePage_) return sendMouse(event, static_cast<int>(EnginePage::Mouse::pressed), 1);
    setNeedsDisplay();
}

void WebView::keyDown(const Event& event) {
    // Escape leaves an element's full screen, as the engine does; other keys belong to the page.
    if (inElementFullscreen() && event.keyCode == 53) {
        exitElementFullscreen();
        return;
    }
    if (enginePage_) return enginePage_->key(event.keyCode, event.characters, event.modifierFlags, true);
    View::keyDown(event);
}

namespace {

// The window a page's element fills the screen with: borderless, yet it takes the keys, so the
// page goes on hearing its typing and Escape reaches the view.
class FullscreenCover : public Window {
public:
    using Window::Window;
    bool canBecomeKey() const override { return true; }
};

}  // namespace

bool WebView::requestElementFullscreen() {
    // Both a window and a superview are needed, since the way back leads to the superview. A
    // second request while the cover is up is refused, or the saved home would be overwritten by
    // the cover's.
    if (!elementFullscreenEnabled || fullscreenWindow_ || !window() || !superview()) return false;
    auto screen = window()->screen();
    if (!screen) screen = NSScreen::mainScreen();
    if (!screen) return false;
    // Holds the view while it changes parents, when the old superview may have had the last
    // reference to it.
    auto self = shared_from_this();
    homeSuperview_ = superview()->shared_from_this();
    // Saved before the cover takes the view as its content, which may change the frame.
    homeFrame_ = frame();
    auto cover = std::make_shared<FullscreenCover>(screen->frame, WindowStyle::borderless);
    cover->isReleasedWhenClosed = false;
    // Behind an element that fills the screen there is black, as in any player gone full screen.
    cover->backgroundColor = Color::black();
    cover->setLevel(WindowLevel::mainMenu + 1);
    cover->setTitle(window()->title());
    fullscreenWindow_ = cover;
    cover->setContentView(self);
    cover->makeKeyAndOrderFront();
    cover->makeFirstResponder(this);
    setNeedsDisplay();
    return true;
}

void WebView::exitElementFullscreen() {
    if (!fullscreenWindow_) return;
    // The page's element leaves full screen too (a no-op when the page left it first).
    if (enginePage_) enginePage_->evaluate("document.fullscreenElement && document.exitFullscreen()", nullptr);
    // The member is emptied before the windows change, so an exit called again meanwhile returns
    // at the first line.
    auto cover = std::move(fullscreenWindow_);
    fullscreenWindow_.reset();
    auto self = shared_from_this();
    cover->orderOut();
    // The cover lets go of the view before it goes, so the view keeps the window it returns to.
    cover->setContentView(std::make_shared<View>());
    // If the old superview has gone in the meantime, the view is not put anywhere, and `self` may
    // be its last owner here.
    if (auto home = homeSuperview_.lock()) {
        home->addSubview(self);
        // The view fills its home as that is now, because it may have been resized meanwhile; the
        // saved frame serves when the home has no width.
        setFrame(home->bounds().size.width > 0 ? home->bounds() : homeFrame_);
        // The keys go back to the window the view returned to.
        if (Window* w = home->window()) {
            w->makeKeyWindow();
            w->makeFirstResponder(this);
        }
    }
    setNeedsDisplay();
}

void WebView::scrollWheel(const Event& event) {
    if (enginePage_) {
        // A wheel turned toward the user (positive deltas) scrolls the page up; the engine counts
        // pixels down. A notched wheel's lines are three lines of the page each.
        const double perLine = event.hasPreciseScrollingDeltas ? 1 : 40;
        const CGPoint p = convertFromWindow(event.locationInWindow);
        const CGRect b = bounds();
        // The engine measures from the top left and this view from the bottom: in bounds 600 high,
        // a pointer at y 550 is 50 down the page. One notch of a plain wheel, a delta of 1,
        // becomes -40, which is 40 pixels up.
        enginePage_->wheel(p.x - b.minX(), b.maxY() - p.y, -event.scrollingDeltaX * perLine, -event.scrollingDeltaY * perLine);
        return;
    }
    if (!program_) return View::scrollWheel(event);
    // An event without a scrolling delta falls back to the plain `deltaY`, so wheels that fill in
    // just that one still scroll the program.
    program_->scroll(*this, event.scrollingDeltaY != 0 ? event.scrollingDeltaY : event.deltaY);
    setNeedsDisplay();
}

}  // namespace vorn
