/*
 * Finds the engine program, runs one process for a profile folder and carries messages between it
 * and the pages. `forProfile` hands out the running engine or starts another; `send` gives a
 * command an id and keeps its callback until the answer with that id arrives. The process reports
 * on its reader thread, and the constructor's callbacks move each message to the main loop, where
 * `received` and `end` touch the shared maps. Those maps need no lock because the loop's thread is
 * the one that uses them.
 */
#include "Platform/web/WebEngine.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/system/Environment.h"
#include "Platform/web/EngineProcess.h"
#include "VornCore/text/Base64.h"

namespace vorn {

namespace {

bool& engineOn() {
    static bool on = false;
    return on;
}

// Weak entries for lookup by folder; `kept()` holds the strong references, so both must be changed
// together.
std::map<std::string, std::weak_ptr<WebEngine>>& engines() {
    static std::map<std::string, std::weak_ptr<WebEngine>> all;
    return all;
}

// Engines are kept for the run (a page reloaded after a crash finds its engine again).
std::vector<std::shared_ptr<WebEngine>>& kept() {
    static std::vector<std::shared_ptr<WebEngine>> all;
    return all;
}

bool runnableFile(const std::string& path) { return ::access(path.c_str(), X_OK) == 0 && !std::filesystem::is_directory(path); }

}  // namespace

// A VORN_WEB_ENGINE value with a slash is taken as a path and does not fall back to PATH when it
// cannot be run. A bare name is looked up on PATH in place of the standard one.
std::optional<std::string> WebEngine::program() {
    if (auto chosen = Environment::value("VORN_WEB_ENGINE")) {
        if (*chosen == "none") return std::nullopt;
        if (chosen->find('/') != std::string::npos) return runnableFile(*chosen) ? chosen : std::nullopt;
    }
    const std::string name = Environment::value("VORN_WEB_ENGINE").value_or("chromium-headless-shell");
    const std::string path = Environment::value("PATH").value_or("/usr/bin:/bin");
    size_t start = 0;
    // With "/a:/b" the first turn reads "/a" (start 0, end 2), the second "/b" from 3, and the
    // missing colon ends the loop. Empty entries, as a trailing colon leaves, are skipped rather
    // than read as the current folder.
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        std::string folder = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && runnableFile(folder + "/" + name)) return folder + "/" + name;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

bool WebEngine::enabled() { return engineOn(); }

void WebEngine::setEnabled(bool on) { engineOn() = on; }

// `autoplay` and `loop` count only when a new engine is started; a running one for the folder is
// returned as it was set up.
std::shared_ptr<WebEngine> WebEngine::forProfile(const std::string& folder, bool autoplay, RunLoop& loop) {
    auto& all = engines();
    if (auto it = all.find(folder); it != all.end()) {
        auto engine = it->second.lock();
        if (engine && engine->running()) return engine;
        // An engine that ended before it ever answered cannot start here: starting it again for
        // every reload would only spin.
        if (engine && !engine->answered_) return nullptr;
    }
    auto path = program();
    if (!path) return nullptr;
    auto engine = std::make_shared<WebEngine>(*path, folder, autoplay, loop);
    // The ended engine of this folder is let go as its successor comes in, so `kept()` holds one
    // engine a folder. A page still holding the old one keeps it alive.
    std::erase_if(kept(), [&](const auto& e) { return e->folder() == folder; });
    kept().push_back(engine);
    all[folder] = engine;
    return engine;
}

void WebEngine::stopAll() {
    // The engines move to a local first, so both registries are already empty when the destructors
    // run.
    auto all = std::move(kept());
    kept().clear();
    engines().clear();
    all.clear();
}

WebEngine::WebEngine(std::string program, std::string folder, bool autoplay, RunLoop& loop)
    : folder_(std::move(folder)), loop_(loop) {
    auto poster = loop_.poster();
    // The callbacks hold the token weakly and test it on the loop, because a message may still be
    // queued there after the engine is gone.
    std::weak_ptr<bool> alive = alive_;
    // Messages are read on the engine's reader thread; a frame's picture is decoded there too.
    auto received = [this, poster, alive](std::string text) {
        auto message = EngineMessage::read(text);
        if (!message) return;
        std::shared_ptr<Image> frame;
        if (message->method == "Page.screencastFrame") {
            auto data = message->params.find("data");
            if (data != message->params.end() && data->is_string()) {
                if (auto bytes = Base64::decode(data->get_ref<const std::string&>()))
                    if (auto image = Image::decode(*bytes)) frame = std::make_shared<Image>(std::move(*image));
                // The encoded picture is dropped once it has been tried, so the loop does not
                // carry it along. If decoding fails the event still goes out, with a null `frame`.
                message->params.erase("data");
            }
        }
        poster.post([this, alive, message = std::move(*message), frame]() mutable {
            if (!alive.expired()) this->received(std::move(message), std::move(frame));
        });
    };
    auto ended = [this, poster, alive](std::string why) {
        poster.post([this, alive, why] {
            if (!alive.expired()) end(why);
        });
    };
    EngineProcess::Options options{std::move(program), folder_, autoplay};
    process_ = std::make_unique<EngineProcess>(std::move(options), std::move(received), std::move(ended));
    process_->start();
}

WebEngine::~WebEngine() {
    // The token goes before the process, so whatever is already queued on the loop finds it
    // expired and does not touch this object.
    alive_.reset();
    process_.reset();
}

int WebEngine::pid() const { return process_ ? process_->pid() : -1; }

void WebEngine::kill() {
    if (process_) process_->kill();
}

void WebEngine::send(const std::string& method, const nlohmann::json& params, const std::string& sessionId, Answer answer) {
    // After the end the failure is posted, not called here, so the caller's `answer` does not run
    // inside its own `send`.
    if (ended_) {
        if (answer) {
            std::weak_ptr<bool> alive = alive_;
            loop_.post([answer, alive] {
                if (!alive.expired()) answer(nlohmann::json::object(), std::string("the web engine has ended"));
            });
        }
        return;
    }
    const int64_t id = nextId_++;
    // Without a callback nothing is recorded for the id, and `received` drops the reply when it
    // finds no entry.
    if (answer) pending_[id] = std::move(answer);
    process_->send(EngineMessage::command(id, method, params, sessionId));
}

void WebEngine::screenFor(double scale, std::function<void(const ScreenOrigin&)> ready) {
    using nlohmann::json;
    // The engine starts with one screen of one pixel a point.
    if (scale == 1) return ready(std::pair{0, 0});
    if (auto it = screens_.find(scale); it != screens_.end()) return ready(it->second);
    auto& asked = screensAsked_[scale];
    asked.push_back(std::move(ready));
    // The first caller for a scale sends the command; later ones just join the queue and are
    // served by the same answer.
    if (asked.size() > 1) return;
    // Side by side to the right of the engine's own, each far wider than any window on it.
    constexpr int points = 16000;
    // This scale is already in `screensAsked_`, so the count is at least 1: the first added screen
    // starts at 16000 points, the next at 32000. At scale 2 a screen is 32000 pixels wide, which
    // is 16000 points.
    const int left = points * static_cast<int>(screens_.size() + screensAsked_.size());
    const json params{{"left", left},
                      {"top", 0},
                      {"width", static_cast<int>(points * scale)},
                      {"height", static_cast<int>(points * scale)},
                      {"devicePixelRatio", scale}};
    std::weak_ptr<bool> alive = alive_;
    send("Emulation.addScreen", params, {}, [this, alive, scale](const json& result, const std::optional<std::string>& error) {
        if (alive.expired()) return;
        ScreenOrigin origin;
        const json info = result.value("screenInfo", json::object());
        if (!error && info.is_object() && info.contains("left") && info.contains("top"))
            origin = std::pair{info.value("left", 0), info.value("top", 0)};
        // A failure is stored too, as an empty origin, so the engine is not asked again for that
        // scale.
        screens_[scale] = origin;
        // The queue is taken out before the jobs run, so a job that calls `screenFor` again finds
        // the stored origin and not a list being walked.
        auto waiting = std::move(screensAsked_[scale]);
        screensAsked_.erase(scale);
        for (auto& job : waiting) job(origin);
    });
}

uint64_t WebEngine::listen(const std::string& sessionId, Listener listener) {
    // Listeners and end handlers draw on one counter that starts at 1, so their tokens differ and
    // 0 is not given out.
    const uint64_t token = nextToken_++;
    listeners_[token] = {sessionId, std::move(listener)};
    return token;
}

void WebEngine::forget(uint64_t token) { listeners_.erase(token); }

uint64_t WebEngine::whenEnded(std::function<void(const std::string&)> handler) {
    const uint64_t token = nextToken_++;
    endedHandlers_[token] = std::move(handler);
    return token;
}

void WebEngine::unsubscribe(uint64_t token) { endedHandlers_.erase(token); }

void WebEngine::received(EngineMessage message, std::shared_ptr<Image> frame) {
    // Any message proves that the program can run here; `forProfile` reads this to decide whether
    // an ended engine deserves a new start.
    answered_ = true;
    if (message.id) {
        auto it = pending_.find(*message.id);
        if (it == pending_.end()) return;
        // The callback leaves the map before it runs, since it may send further commands that add
        // to `pending_`.
        Answer answer = std::move(it->second);
        pending_.erase(it);
        answer(message.params, message.error);
        return;
    }
    // Copies: a listener may forget itself or another.
    std::vector<Listener> hearing;
    // Because of the copies, a listener forgotten by an earlier one in this round still hears this
    // event.
    for (const auto& [token, entry] : listeners_)
        if (entry.first == message.sessionId) hearing.push_back(entry.second);
    const Event event{std::move(message), std::move(frame)};
    for (auto& listener : hearing) listener(event);
}

void WebEngine::end(const std::string& why) {
    if (ended_) return;
    // Set before the callbacks run: a command sent from one of them then fails through the loop
    // instead of waiting in `pending_` for an answer that cannot come.
    ended_ = true;
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [id, answer] : pending) answer(nlohmann::json::object(), why);
    // Moved out so that a handler may subscribe or unsubscribe while they run. They come after the
    // failed answers, so pages have heard of those first.
    auto handlers = std::move(endedHandlers_);
    endedHandlers_.clear();
    for (auto& [token, handler] : handlers) handler(why);
}

}  // namespace vorn
