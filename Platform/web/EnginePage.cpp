/*
 * Drives one page of a browser engine by DevTools protocol messages and hands its pictures,
 * messages and failures to the host's delegate. The constructor starts a chain of answers that
 * makes or adopts a target, attaches a session to it, prepares that session and places the window
 * on a screen of the right scale. Work given to send() before that waits in waiting_ and then runs
 * in order. Events come back through heard(), which also serves the sessions of frames that run
 * apart from the page. Answers can arrive after the page object is destroyed, so callbacks hold a
 * weak copy of alive_ and test it before they touch a member.
 */
#include "Platform/web/EnginePage.h"

#include <algorithm>

#include "Platform/web/PageShim.h"
#include "VornCore/text/Base64.h"
#include "VornCore/web/EngineKey.h"

namespace vorn {

using nlohmann::json;

namespace {

// A missing key, a value that is not a string and an object that is really null all give an empty
// string, so callers treat empty as absent.
std::string stringAt(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

EnginePage::EnginePage(std::shared_ptr<WebEngine> engine, Settings settings, Delegate delegate)
    : engine_(std::move(engine)), settings_(std::move(settings)), delegate_(std::move(delegate)) {
    // The destructor resets alive_, which makes this weak copy expire; capturing the shared
    // pointer itself would keep it alive and defeat the test.
    std::weak_ptr<bool> alive = alive_;
    endedToken_ = engine_->whenEnded([this, alive](const std::string&) {
        if (alive.expired() || gone_) return;
        // Set before the delegate is told, so the end of the engine is reported once and a later
        // window event is not reported as a close as well.
        gone_ = true;
        if (delegate_.crashed) delegate_.crashed();
    });
    // Windows the page opens and the page's own window closing are the browser's events.
    listening_.push_back(engine_->listen("", [this, alive](const WebEngine::Event& event) {
        if (alive.expired()) return;
        const auto& m = event.message;
        if (m.method == "Target.targetCreated") {
            const json info = m.params.value("targetInfo", json::object());
            // An event without an openerId reads as an empty string, which would equal a targetId_
            // that is not set yet; the first test keeps such windows out.
            if (!targetId_.empty() && stringAt(info, "openerId") == targetId_ && stringAt(info, "type") == "page" &&
                delegate_.opened)
                delegate_.opened(stringAt(info, "targetId"), stringAt(info, "url"));
        } else if (m.method == "Target.targetDestroyed" || m.method == "Target.detachedFromTarget") {
            // The engine may send both events for one window. Setting gone_ at the first makes
            // closed() run once.
            if (!targetId_.empty() && stringAt(m.params, "targetId") == targetId_ && !gone_) {
                gone_ = true;
                if (delegate_.closed) delegate_.closed();
            }
        }
    }));
    // Window events start with this command, so the listener above has to be in place before it is
    // sent.
    engine_->send("Target.setDiscoverTargets", {{"discover", true}});
    attach();
}

// The order matters: alive_ goes first, so answers still on their way find it expired, then the
// listeners, and close() comes last, when its own window events can no longer reach this object.
EnginePage::~EnginePage() {
    alive_.reset();
    for (uint64_t token : listening_) engine_->forget(token);
    engine_->unsubscribe(endedToken_);
    close();
}

void EnginePage::close() {
    if (!targetId_.empty() && engine_->running()) engine_->send("Target.closeTarget", {{"targetId", targetId_}});
    if (!contextId_.empty() && engine_->running()) engine_->send("Target.disposeBrowserContext", {{"browserContextId", contextId_}});
    // With the ids cleared, a second close() sends nothing, and the destroyed event that follows
    // the host's own close matches no target, so it is not reported through closed().
    targetId_.clear();
    contextId_.clear();
    gone_ = true;
}

// There are three ways in: adopt the target named in the settings, create one in the default
// context, or create a context first and the target inside it. Each step starts in the answer to
// the step before it, and an error ends the chain with failed(). The lambdas are copied into the
// answers because attach() has returned by the time they run.
void EnginePage::attach() {
    std::weak_ptr<bool> alive = alive_;
    auto attachTo = [this, alive](const std::string& targetId) {
        // Known before the attach is answered, so window events already match and close() can
        // already close the target.
        targetId_ = targetId;
        engine_->send("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}}, {},
                      [this, alive](const json& result, const std::optional<std::string>& error) {
                          if (alive.expired()) return;
                          if (error) {
                              if (delegate_.failed) delegate_.failed(*error);
                              return;
                          }
                          attached(stringAt(result, "sessionId"));
                      });
    };
    // Zero differs from the scales resize() stores, which are above zero, so place() will not take
    // its shortcut and will look for a screen for the adopted window.
    if (!settings_.targetId.empty()) {
        // A window the opener's page made may be on any of the engine's screens.
        placedScale_ = 0;
        return attachTo(settings_.targetId);
    }
    auto create = [this, alive, attachTo](const std::string& context) {
        json params{{"url", "about:blank"}, {"width", width_}, {"height", height_}};
        if (!context.empty()) params["browserContextId"] = context;
        engine_->send("Target.createTarget", params, {}, [this, alive, attachTo](const json& result, const std::optional<std::string>& error) {
            if (alive.expired()) return;
            if (error) {
                if (delegate_.failed) delegate_.failed(*error);
                return;
            }
            attachTo(stringAt(result, "targetId"));
        });
    };
    if (!settings_.ownContext) return create({});
    // disposeOnDetach lets the browser drop the context when the connection ends, even if close()
    // has not run.
    engine_->send("Target.createBrowserContext", {{"disposeOnDetach", true}}, {},
                  [this, alive, create](const json& result, const std::optional<std::string>& error) {
                      if (alive.expired()) return;
                      if (error) {
                          if (delegate_.failed) delegate_.failed(*error);
                          return;
                      }
                      contextId_ = stringAt(result, "browserContextId");
                      create(contextId_);
                  });
}

// Used for the page's own session and for frame sessions. The size, the user agent and the crash
// events are asked for the page's session alone; the binding, the shim and auto-attach go to both,
// which is how frames nested in frames are reached too.
void EnginePage::prepareSession(const std::string& session, bool main, std::function<void()> ready) {
    // The engine may answer a session's commands out of order: what the page does waits until every
    // one of these has been answered, so that no load or message comes before its events are on.
    std::vector<std::pair<std::string, json>> commands{
        {"Runtime.addBinding", {{"name", binding}}},
        {"Page.enable", json::object()},
        {"Page.addScriptToEvaluateOnNewDocument", {{"source", PageShim::source(binding)}}},
        {"Runtime.enable", json::object()},
        // A file input's chooser is the host's: the engine shows none and tells.
        {"Page.setInterceptFileChooserDialog", {{"enabled", true}}},
    };
    if (main) {
        commands.push_back({"Inspector.enable", json::object()});
        if (!settings_.userAgent.empty()) commands.push_back({"Emulation.setUserAgentOverride", {{"userAgent", settings_.userAgent}}});
        commands.push_back({"Emulation.setDeviceMetricsOverride",
                            {{"width", width_}, {"height", height_}, {"deviceScaleFactor", scale_}, {"mobile", false}}});
    }
    // Frames of another origin run in pages of their own: they get the shim too before they run.
    commands.push_back({"Target.setAutoAttach", {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}});
    // A document already there (a window the opener's page made) gets the shim now.
    commands.push_back({"Runtime.evaluate", {{"expression", PageShim::source(binding)}}});
    // Counts answers, failures included, so a command the engine does not know cannot hold the
    // page back. A frame session waits for 7 answers, the page for 9, or 10 with a user agent. The
    // counter holds the full number before the first send, so an early answer cannot bring it to
    // zero too soon.
    auto left = std::make_shared<size_t>(commands.size());
    for (const auto& [method, params] : commands)
        engine_->send(method, params, session, [left, ready](const json&, const std::optional<std::string>&) {
            if (--*left == 0 && ready) ready();
        });
}

void EnginePage::attached(const std::string& sessionId) {
    sessionId_ = sessionId;
    std::weak_ptr<bool> alive = alive_;
    // Listening starts before the session is prepared: Runtime.enable reports the script contexts
    // that already exist, and heard() must record them to know where later messages come from.
    listening_.push_back(engine_->listen(sessionId, [this, alive, sessionId](const WebEngine::Event& event) {
        if (!alive.expired()) heard(event, sessionId, true);
    }));
    prepareSession(sessionId, true, [this, alive] {
        if (alive.expired()) return;
        // Drawn at its display's scale before anything shows.
        place([this, alive] {
            if (alive.expired()) return;
            // Set before the queue runs, so a job that calls send() goes straight through instead
            // of queueing again. The queue is moved out first because a job may reach these
            // members while the loop runs.
            prepared_ = true;
            if (shown_) startFrames();
            auto waiting = std::move(waiting_);
            waiting_.clear();
            for (auto& job : waiting) job();
        });
    });
}

// The condition is prepared_, not the attach alone: a job waits until the session's commands are
// answered and the window is placed.
void EnginePage::whenAttached(std::function<void()> job) {
    if (prepared_) job();
    else waiting_.push_back(std::move(job));
}

void EnginePage::send(const std::string& method, const json& params, WebEngine::Answer answer) {
    // sessionId_ is read when the job runs, not when it is queued, since it is still empty before
    // the attach. The job runs once, which is why the answer can be moved out of it.
    whenAttached([this, method, params, answer = std::move(answer)]() mutable {
        engine_->send(method, params, sessionId_, std::move(answer));
    });
}

void EnginePage::heard(const WebEngine::Event& event, const std::string& session, bool main) {
    const auto& m = event.message;
    const json& p = m.params;
    std::weak_ptr<bool> alive = alive_;
    if (m.method == "Page.screencastFrame") {
        // The number acknowledged is the screencast's own, not the id of the DevTools session. The
        // acknowledgement goes out even for a picture dropped below, because the engine holds back
        // further frames while earlier ones are unacknowledged.
        engine_->send("Page.screencastFrameAck", {{"sessionId", p.value("sessionId", 0)}}, session);
        // Frames already on their way when the page was hidden still arrive; they must not replace
        // the picture.
        if (!event.frame || !framesOn_) return;
        picture_ = event.frame;
        ++frames_;
        // Last step of the restart after a navigation: frameNavigated sets afterLoad, the load
        // event turns it into afterFrame, and the next picture, drawn after the load, lands here
        // and begins the screencast again. That picture is still delivered.
        if (restart_ == Restart::afterFrame) {
            restart_ = Restart::none;
            restartFrames();
        }
        if (delegate_.pictureChanged) delegate_.pictureChanged();
    } else if (m.method == "Page.loadEventFired") {
        if (main && restart_ == Restart::afterLoad) restart_ = Restart::afterFrame;
        if (main && delegate_.finished) delegate_.finished();
    } else if (m.method == "Page.frameNavigated") {
        const json frame = p.value("frame", json::object());
        // Frames inside the page that share its session report here as well, with a parentId;
        // without this test their address would overwrite the page's.
        if (main && !frame.contains("parentId")) {
            url_ = stringAt(frame, "url");
            // A screencast that was running across the navigation can leave the engine's display
            // compositor ticking about 60 times a second over a page that no longer changes (in about
            // two engines of three); one begun again on a frame of the new document after its load
            // does not. (Begun again before the new document has drawn, it may send no frame at all.)
            if (framesOn_) restart_ = Restart::afterLoad;
        }
    } else if (m.method == "Runtime.executionContextCreated") {
        const json context = p.value("context", json::object());
        const json aux = context.value("auxData", json::object());
        const int64_t id = context.value("id", int64_t(0));
        // The top frame's id equals the target's id, which is how its contexts are told from those
        // of inner frames. Context ids are unique within one session only, so those of frame
        // sessions are kept per session.
        if (main) contexts_[id] = {stringAt(context, "origin"), stringAt(aux, "frameId") == targetId_};
        else frameContexts_[session][id] = stringAt(context, "origin");
    } else if (m.method == "Runtime.executionContextDestroyed") {
        const int64_t id = p.value("executionContextId", int64_t(0));
        if (main) contexts_.erase(id);
        else frameContexts_[session].erase(id);
    } else if (m.method == "Runtime.executionContextsCleared") {
        // Forgetting old contexts keeps a later message from being credited with the origin of a
        // document that has left.
        if (main) contexts_.clear();
        else frameContexts_[session].clear();
    } else if (m.method == "Runtime.bindingCalled") {
        if (stringAt(p, "name") != binding) return;
        // With exceptions off, malformed text gives a discarded value instead of a throw; that,
        // and anything that is not an object, is dropped.
        auto payload = json::parse(stringAt(p, "payload"), nullptr, false);
        if (payload.is_discarded() || !payload.is_object()) return;
        const int64_t id = p.value("executionContextId", int64_t(0));
        std::string origin;
        bool mainFrame = false;
        // The origin and the main frame mark come from what the engine reported about the context,
        // not from the message, so a script cannot claim another origin. An unknown context gives
        // an empty origin and counts as not the main frame.
        if (main) {
            if (auto it = contexts_.find(id); it != contexts_.end()) origin = it->second.first, mainFrame = it->second.second;
        } else if (auto it = frameContexts_[session].find(id); it != frameContexts_[session].end()) {
            origin = it->second;
        }
        // The first key found decides and the branch returns: a message with both a title and a
        // name is taken as a title and does not reach message().
        if (payload.contains("title")) {
            if (mainFrame && payload["title"].is_string()) title_ = payload["title"].get<std::string>();
            return;
        }
        if (payload.contains("fullscreen")) {
            if (mainFrame && delegate_.fullscreen) delegate_.fullscreen(payload.value("fullscreen", false));
            return;
        }
        // A copy and the cursor come from whichever frame the user works in.
        if (auto copied = payload.find("copied"); copied != payload.end()) {
            if (copied->is_string() && !copied->get_ref<const std::string&>().empty() && delegate_.copied)
                delegate_.copied(copied->get<std::string>());
            return;
        }
        if (auto cursor = payload.find("cursor"); cursor != payload.end()) {
            if (cursor->is_string() && delegate_.cursor) delegate_.cursor(cursor->get<std::string>());
            return;
        }
        if (auto name = payload.find("name"); name != payload.end() && name->is_string() && delegate_.message)
            delegate_.message(name->get<std::string>(), payload.value("body", json()), origin, mainFrame);
    } else if (m.method == "Page.fileChooserOpened") {
        fileChooser(p, session);
    } else if (m.method == "Inspector.targetCrashed") {
        if (main && !gone_ && delegate_.crashed) delegate_.crashed();
    } else if (m.method == "Page.javascriptDialogOpening") {
        // Nobody answers a dialog of a page drawn into a tile: an alert is taken, a question declined.
        engine_->send("Page.handleJavaScriptDialog", {{"accept", stringAt(p, "type") == "alert"}}, session);
    } else if (m.method == "Target.attachedToTarget") {
        const std::string child = stringAt(p, "sessionId");
        const json info = p.value("targetInfo", json::object());
        // Frames are held at start by waitForDebuggerOnStart and go on when prepareSession() has
        // its answers. Other kinds of target, such as workers, need no shim but are held just the
        // same, so they are released at once.
        if (stringAt(info, "type") == "iframe") {
            listening_.push_back(engine_->listen(child, [this, alive, child](const WebEngine::Event& e) {
                if (!alive.expired()) heard(e, child, false);
            }));
            // The frame runs once it has the shim.
            prepareSession(child, false, [this, alive, child] {
                if (!alive.expired()) engine_->send("Runtime.runIfWaitingForDebugger", json::object(), child);
            });
        } else {
            engine_->send("Runtime.runIfWaitingForDebugger", json::object(), child);
        }
    } else if (m.method == "Fetch.requestPaused") {
        const std::string requestId = stringAt(p, "requestId");
        const json request = p.value("request", json::object());
        // A paused request stays paused until it is answered, so those that are not the page
        // itself are sent on. The address is compared again because the pattern given to
        // Fetch.enable treats * and ? as wildcards and can match more than the base address. html_
        // is kept, so a reload is served from memory too.
        if (html_ && stringAt(request, "url") == htmlURL_) {
            engine_->send("Fetch.fulfillRequest",
                          {{"requestId", requestId},
                           {"responseCode", 200},
                           {"responseHeaders", json::array({{{"name", "Content-Type"}, {"value", "text/html; charset=utf-8"}}})},
                           {"body", Base64::encode(*html_)}},
                          session);
        } else {
            engine_->send("Fetch.continueRequest", {{"requestId", requestId}}, session);
        }
    }
}

void EnginePage::allowLocalNetwork(const std::string& url, std::function<void()> then) {
    // The origin: scheme, host and port, without the path.
    const size_t host = url.find("://");
    const size_t end = host == std::string::npos ? std::string::npos : url.find_first_of("/?#", host + 3);
    json params{{"origin", url.substr(0, end)}, {"permissions", {"loopbackNetwork", "localNetwork"}}};
    if (!contextId_.empty()) params["browserContextId"] = contextId_;
    // One grant holds every permission the origin gets (a grant replaces the one before); an engine
    // older than the split into loopback and local knows the two as one.
    std::weak_ptr<bool> alive = alive_;
    // The navigation waits in then(), which runs whether the older form is granted or refused: a
    // refusal costs the permission, not the load.
    engine_->send("Browser.grantPermissions", params, {}, [this, alive, params, then](const json&, const std::optional<std::string>& error) {
        if (alive.expired()) return;
        if (!error) return then();
        json older = params;
        older["permissions"] = {"localNetworkAccess"};
        engine_->send("Browser.grantPermissions", older, {}, [alive, then](const json&, const std::optional<std::string>&) {
            if (!alive.expired()) then();
        });
    });
}

void EnginePage::navigate(const std::string& url) {
    if (settings_.localNetwork) {
        // Granted once the page's context is there, and before the page asks for anything.
        std::weak_ptr<bool> alive = alive_;
        return whenAttached([this, alive, url] {
            allowLocalNetwork(url, [this, alive, url] {
                if (!alive.expired()) go(url);
            });
        });
    }
    go(url);
}

void EnginePage::go(const std::string& url) {
    // Holds the address asked for until frameNavigated replaces it with the one that was really
    // loaded, for instance after a redirect.
    url_ = url;
    std::weak_ptr<bool> alive = alive_;
    send("Page.navigate", {{"url", url}}, [this, alive](const json& result, const std::optional<std::string>& error) {
        if (alive.expired()) return;
        // A load can fail in two ways: the command itself is refused, or it is answered normally
        // with an errorText, as when a host cannot be found.
        std::string failure = error ? *error : stringAt(result, "errorText");
        if (!failure.empty() && delegate_.failed) delegate_.failed(failure);
    });
}

void EnginePage::loadHTML(const std::string& html, const std::string& baseURL) {
    // The page is served at its base address from memory, so it has that origin.
    html_ = html;
    htmlURL_ = baseURL;
    // Interception has to be on before the navigation asks for the address; both go through the
    // same queue, which keeps that order when the page is not prepared yet.
    send("Fetch.enable", {{"patterns", json::array({{{"urlPattern", baseURL}, {"requestStage", "Request"}}})}});
    navigate(baseURL);
}

void EnginePage::reload() { send("Page.reload", {{"ignoreCache", false}}); }

void EnginePage::resize(int width, int height, double scale) {
    if (width == width_ && height == height_ && scale == scale_) return;
    // resize(0, 600, 0) is kept as 1 by 600 at scale 1, so later commands do not carry an empty
    // size or a zero scale.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    scale_ = scale > 0 ? scale : 1;
    if (!prepared_) return;
    std::weak_ptr<bool> alive = alive_;
    // The window moves to a screen of the new scale before the size is applied; when the scale has
    // not changed, place() runs the job at once.
    place([this, alive] {
        if (!alive.expired()) applySize();
    });
}

void EnginePage::applySize() {
    engine_->send("Emulation.setDeviceMetricsOverride",
                  {{"width", width_}, {"height", height_}, {"deviceScaleFactor", scale_}, {"mobile", false}}, sessionId_);
    // A screencast keeps the size it began with: it begins again at the new one.
    if (framesOn_) restartFrames();
}

void EnginePage::restartFrames() {
    engine_->send("Page.stopScreencast", json::object(), sessionId_);
    startFrames();
}

// Runs the job once the window is on a screen of the current scale, with one move at a time. If a
// move for scale 2 is under way and the scale becomes 3, the second job only queues; when the
// first move ends, placedScale_ is 2, so another move is made before either job runs.
void EnginePage::place(std::function<void()> then) {
    if (placing_) return afterPlacing_.push_back(std::move(then));
    if (scale_ == placedScale_) return then();
    // The flag and the job are stored before the screen is asked for, so it makes no difference
    // whether the answer comes at once or later.
    placing_ = true;
    afterPlacing_.push_back(std::move(then));
    const double scale = scale_;
    std::weak_ptr<bool> alive = alive_;
    auto placed = [this, alive, scale] {
        if (alive.expired()) return;
        // An engine that cannot add screens leaves the page where it is: its frames keep one pixel a
        // point, and it is not asked again.
        placedScale_ = scale;
        // Both the flag and the queue must be cleared before place() is called again below; with
        // the flag still set, that call would only queue its job and nothing would run it.
        placing_ = false;
        auto waiting = std::move(afterPlacing_);
        afterPlacing_.clear();
        // The display's scale changed again meanwhile: one more move, then what waited.
        place([waiting = std::move(waiting)] {
            for (auto& job : waiting) job();
        });
    };
    engine_->screenFor(scale, [this, alive, placed](const WebEngine::ScreenOrigin& origin) {
        if (alive.expired()) return;
        if (!origin) return placed();
        moveWindow(*origin, placed);
    });
}

// Every answer leads to done(), failed ones too: place() keeps placing_ set until then, and
// without it the jobs behind it would stay queued.
void EnginePage::moveWindow(const std::pair<int, int>& origin, std::function<void()> done) {
    std::weak_ptr<bool> alive = alive_;
    auto move = [this, alive, origin, done] {
        engine_->send("Browser.setWindowBounds",
                      {{"windowId", windowId_}, {"bounds", {{"left", origin.first}, {"top", origin.second}}}}, {},
                      [this, alive, done](const json&, const std::optional<std::string>&) {
                          if (alive.expired()) return;
                          // The page learns its screen's scale with its size given again.
                          engine_->send("Emulation.setDeviceMetricsOverride",
                                        {{"width", width_}, {"height", height_}, {"deviceScaleFactor", scale_}, {"mobile", false}},
                                        sessionId_, [alive, done](const json&, const std::optional<std::string>&) {
                                            if (!alive.expired()) done();
                                        });
                      });
    };
    // The window's id is looked up once and kept for later moves.
    if (windowId_) return move();
    engine_->send("Browser.getWindowForTarget", {{"targetId", targetId_}}, {},
                  [this, alive, move, done](const json& result, const std::optional<std::string>& error) {
                      if (alive.expired()) return;
                      windowId_ = result.value("windowId", int64_t(0));
                      if (error || !windowId_) return done();
                      move();
                  });
}

// The limits are in pixels, not points: 800 points at scale 1.5 allow 1200 pixels, and a fraction
// is cut off, so 333 at 1.25 gives 416.
void EnginePage::startFrames() {
    framesOn_ = true;
    engine_->send("Page.startScreencast",
                  {{"format", "png"},
                   {"maxWidth", static_cast<int>(width_ * scale_)},
                   {"maxHeight", static_cast<int>(height_ * scale_)},
                   {"everyNthFrame", 1}},
                  sessionId_);
}

void EnginePage::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    // Before the page is prepared the wish is only remembered; attached() starts the frames if
    // shown_ is still set by then.
    if (!prepared_) return;
    if (shown) {
        startFrames();
    } else {
        // Cleared at once, so pictures still on their way are dropped. A pending restart has lost
        // its purpose, since showing the page again begins a new screencast anyway.
        framesOn_ = false;
        restart_ = Restart::none;
        engine_->send("Page.stopScreencast", json::object(), sessionId_);
    }
}

void EnginePage::evaluate(const std::string& script,
                          std::function<void(const json& value, const std::optional<std::string>& error)> done) {
    std::weak_ptr<bool> alive = alive_;
    send("Runtime.evaluate", {{"expression", script}, {"returnByValue", true}, {"awaitPromise", true}, {"userGesture", true}},
         [alive, done = std::move(done)](const json& result, const std::optional<std::string>& error) {
             if (alive.expired() || !done) return;
             if (error) return done(json(), error);
             // A script that throws is still a successful answer to the command, so the exception
             // has to be looked for in the result. Its description is preferred, then the general
             // text, then a fixed message, so that the error is not empty.
             if (auto details = result.find("exceptionDetails"); details != result.end() && details->is_object()) {
                 std::string text = stringAt(details->value("exception", json::object()), "description");
                 if (text.empty()) text = stringAt(*details, "text");
                 return done(json(), text.empty() ? std::string("the script failed") : text);
             }
             const json value = result.value("result", json::object());
             // A result such as undefined carries no value and is handed on as null, so the caller
             // cannot tell the two apart.
             done(value.contains("value") ? value["value"] : json(), std::nullopt);
         });
}

void EnginePage::mouse(Mouse kind, double x, double y, int button, int clickCount, int modifiers) {
    static const char* names[] = {"none", "left", "right", "middle"};
    const char* type = kind == Mouse::moved ? "mouseMoved" : kind == Mouse::pressed ? "mousePressed" : "mouseReleased";
    // The buttons held down go with every event: a move with the left one held drags (a selection).
    static const int bits[] = {0, 1, 2, 4};
    const int bit = bits[std::clamp(button, 0, 3)];
    // The mask changes before the event is built. Pressing left gives 1, adding right gives 3, and
    // releasing left leaves 2, so a release no longer counts its own button. An event that is held
    // back keeps the mask of its own moment, because the parameters are built here.
    if (kind == Mouse::pressed) buttons_ |= bit;
    else if (kind == Mouse::released) buttons_ &= ~bit;
    json params{{"type", type},         {"x", x},
                {"y", y},               {"button", names[std::clamp(button, 0, 3)]},
                {"buttons", buttons_},  {"clickCount", clickCount},
                {"modifiers", modifiers}};
    input([this, params] { send("Input.dispatchMouseEvent", params); });
}

void EnginePage::wheel(double x, double y, double deltaX, double deltaY) {
    json params{{"type", "mouseWheel"}, {"x", x}, {"y", y}, {"deltaX", deltaX}, {"deltaY", deltaY}};
    input([this, params] { send("Input.dispatchMouseEvent", params); });
}

// While a paste waits for the clipboard, later keys, clicks and text are kept in order behind it;
// otherwise a letter typed just after the paste could land before the pasted text.
void EnginePage::input(std::function<void()> job) {
    if (holdingInput_) heldInput_.push_back(std::move(job));
    else job();
}

void EnginePage::sendKey(const json& params) {
    input([this, params] { send("Input.dispatchKeyEvent", params); });
}

void EnginePage::key(uint16_t macKeyCode, const std::string& characters, uint64_t modifierFlags, bool down) {
    const EngineKey key = EngineKey::from(macKeyCode, characters, modifierFlags);
    // A key that produces text is sent as keyDown, which inserts it; one without text, such as an
    // arrow, is sent as rawKeyDown.
    json params{{"type", down ? (key.text.empty() ? "rawKeyDown" : "keyDown") : "keyUp"},
                {"key", key.key},
                {"code", key.code},
                {"windowsVirtualKeyCode", key.virtualKeyCode},
                {"modifiers", key.modifiers}};
    if (down && !key.text.empty()) params["text"] = key.text, params["unmodifiedText"] = key.text;
    // Editing commands go with the press alone, so a release does not carry them out a second
    // time.
    if (!down || key.command.empty()) return sendKey(params);
    if (key.command != "paste") {
        params["commands"] = {key.command};
        return sendKey(params);
    }
    // A paste inserts the pasteboard's text, not what the engine's own clipboard holds: that text is
    // put there first, and the key (with its paste) goes once it is. Nothing to paste: the page gets
    // the key alone.
    const std::optional<std::string> text = delegate_.pasteboardText ? delegate_.pasteboardText() : std::nullopt;
    if (!text || text->empty()) return sendKey(params);
    // The paste is itself an input job, so it takes its turn behind input already held, and starts
    // holding only when it runs.
    input([this, params, text = *text] {
        holdingInput_ = true;
        std::weak_ptr<bool> alive = alive_;
        send("Runtime.evaluate", {{"expression", PageShim::writeClipboard(text)}, {"returnByValue", true}, {"userGesture", true}},
             [this, alive, params, text](const json& result, const std::optional<std::string>& error) {
                 if (alive.expired()) return;
                 json withPaste = params;
                 // The clipboard counts as written only if the script ran and returned true; an
                 // error or any other value leads to the text being typed in.
                 const bool written = !error && result.value("result", json::object()).value("value", json()) == json(true);
                 if (written) {
                     withPaste["commands"] = {"paste"};
                     send("Input.dispatchKeyEvent", withPaste);
                 } else {
                     // A document without the shim (an error page): the text is typed in.
                     send("Input.dispatchKeyEvent", withPaste);
                     send("Input.insertText", {{"text", text}});
                 }
                 holdingInput_ = false;
                 auto held = std::move(heldInput_);
                 heldInput_.clear();
                 // Held jobs go back through input() instead of being run directly: if one is
                 // another paste, it sets holdingInput_ again and the jobs after it queue behind
                 // it in their old order.
                 for (auto& job : held) input(std::move(job));
             });
    });
}

void EnginePage::fileChooser(const json& p, const std::string& session) {
    const int64_t node = p.value("backendNodeId", int64_t(0));
    if (!node || !delegate_.chooseFiles) return;
    std::weak_ptr<bool> alive = alive_;
    delegate_.chooseFiles(stringAt(p, "mode") == "selectMultiple", [this, alive, node, session](const std::vector<std::string>& paths) {
        // A cancel leaves the input as it was.
        if (alive.expired() || paths.empty() || gone_) return;
        // The node id belongs to the session that reported the chooser, which may be a frame's, so
        // the answer goes to that session and not to sessionId_.
        engine_->send("DOM.setFileInputFiles", {{"files", paths}, {"backendNodeId", node}}, session);
    });
}

void EnginePage::insertText(const std::string& text) {
    input([this, text] { send("Input.insertText", {{"text", text}}); });
}

// The effect comes back as an Inspector.targetCrashed event, which heard() reports through
// crashed().
void EnginePage::crashRenderer() { send("Page.crash", json::object()); }

}  // namespace vorn
