#pragma once
// The client of a web engine process (see EngineProcess): commands with ids whose answers come back
// to their callbacks, events routed to the page session they belong to (or to the browser's own
// listeners), and the pictures of screencast frames decoded on the reader thread before they reach
// the main loop. One engine serves one profile folder for the run; a persistent website data store
// is a profile folder, so stores share nothing. The desk never waits for the engine: commands sent
// before it is up wait in its pipe. When the process ends, every pending answer fails and every
// listener hears `ended`; the next use starts a new process. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/graphics/Image.h"
#include "VornCore/web/EngineMessage.h"

namespace vorn {

class EngineProcess;
class RunLoop;

class WebEngine : public std::enable_shared_from_this<WebEngine> {
public:
    // The engine program: $VORN_WEB_ENGINE when set (a path or a name on PATH; "none" hides the engine), else
    // Chromium's headless shell found on PATH. None when there is none to run.
    static std::optional<std::string> program();
    // Whether web views use the engine (the desk turns it on; views otherwise read pages as text).
    static bool enabled();
    static void setEnabled(bool on);
    // What a user reads when the engine is missing.
    static constexpr const char* missingText =
        "The web engine is not installed \u2014 showing the page's text only. Install it with: sudo apt-get install chromium-headless-shell";

    // The engine of a profile folder, started on first use (none when there is no program). An engine
    // that ended is started again, unless it ended without ever answering (it cannot start here).
    static std::shared_ptr<WebEngine> forProfile(const std::string& folder, bool autoplay, RunLoop& loop);
    // Every engine's process stopped (the desk going, tests).
    static void stopAll();

    WebEngine(std::string program, std::string folder, bool autoplay, RunLoop& loop);
    ~WebEngine();

    using Answer = std::function<void(const nlohmann::json& result, const std::optional<std::string>& error)>;
    // Sends a command (to a page's session when `sessionId` is given); `answer` runs on the loop.
    void send(const std::string& method, const nlohmann::json& params, const std::string& sessionId = {}, Answer answer = nullptr);

    // An event; `frame` holds a screencast frame's decoded picture.
    struct Event {
        EngineMessage message;
        std::shared_ptr<Image> frame;
    };
    using Listener = std::function<void(const Event&)>;
    // Events of a session ("" for the browser's own); the answer is the token for forgetting it.
    uint64_t listen(const std::string& sessionId, Listener listener);
    void forget(uint64_t token);
    // Runs when the process ends (each subscriber once); the answer is the token for unsubscribing.
    uint64_t whenEnded(std::function<void(const std::string& why)> handler);
    void unsubscribe(uint64_t token);

    // Where a page's window goes to be drawn at `scale` pixels a point: the origin, in the engine's
    // screen points, of a screen of that scale (the engine's own for one pixel a point, one added on
    // first use for any other). A page drawn on a screen of fewer pixels than its own scale factor
    // gets frames of its points, and one on a screen of more gets them scaled down, blurred: each page
    // goes to the screen of its display's scale. None when the engine cannot add screens.
    using ScreenOrigin = std::optional<std::pair<int, int>>;
    void screenFor(double scale, std::function<void(const ScreenOrigin&)> ready);

    bool running() const { return !ended_; }
    const std::string& folder() const { return folder_; }
    // The process's id (-1 before it started).
    int pid() const;
    // Ends the process now, as a crash would.
    void kill();

private:
    void received(EngineMessage message, std::shared_ptr<Image> frame);
    void end(const std::string& why);
    std::string folder_;
    RunLoop& loop_;
    std::unique_ptr<EngineProcess> process_;
    int64_t nextId_ = 1;
    std::map<int64_t, Answer> pending_;
    std::map<uint64_t, std::pair<std::string, Listener>> listeners_;
    std::map<uint64_t, std::function<void(const std::string&)>> endedHandlers_;
    // Screens by their scale, and those asked for whose answer has not come yet.
    std::map<double, ScreenOrigin> screens_;
    std::map<double, std::vector<std::function<void(const ScreenOrigin&)>>> screensAsked_;
    uint64_t nextToken_ = 1;
    bool ended_ = false;
    bool answered_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vorn
