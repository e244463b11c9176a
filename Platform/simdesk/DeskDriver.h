#pragma once
// The desk driver: a small command channel of the platform through which an end-to-end test or a
// person drives the simulated desk while the program runs. It listens on a unix socket (beside the
// control socket); every request is one JSON object on one line, every answer one JSON line:
// {"ok": true, ...} or {"ok": false, "error": "..."}. A connection may carry many requests.
//
// Commands ("cmd"): state, open, close, frame, minimize, fullscreen, focus, tab, select-tab, sheets,
// title, script, corner-radius, launch, quit, activate, hide, unhide, behaviour, mouse, click, drag, key, flags, scroll, gesture,
// display (add, remove, resize, move), sleep, wake, lock, unlock, screensaver, trust, space, expose,
// secure-input, screenshot; and the commands other parts of the platform add (DriverCommands).
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/DriverCommands.h"
#include "Platform/net/LineServer.h"
#include "VornCore/Result.h"

namespace vorn {

class Desk;

class DeskDriver : public DriverCommands {
public:
    // `shotDir` is where screenshots go when a request names no folder. Without a desk (a real
    // display's window system) only the commands added with addCommand are served; the others answer
    // that they are simulator-only.
    DeskDriver(std::shared_ptr<Desk> desk, RunLoop& loop, std::string shotDir);
    ~DeskDriver();  // closes the socket and removes its file
    DeskDriver(const DeskDriver&) = delete;
    DeskDriver& operator=(const DeskDriver&) = delete;

    Result<void, std::string> start(const std::string& socketPath);
    void stop();
    // The one user whose programs may drive the desk (on a real display the driver posts real input):
    // a peer of another uid is closed unanswered. This process's own uid unless set.
    void setOwner(uid_t owner) { owner_ = owner; }
    const std::string& socketPath() const { return server_.path(); }

    // Answers one request line (without its line feed).
    std::string handle(const std::string& line);

private:
    // Answers a request once the input posted before it has been delivered.
    void answer(LineServer::ClientId client, std::string line);

    std::shared_ptr<Desk> desk_;
    RunLoop& loop_;
    std::string shotDir_;
    uid_t owner_ = ::getuid();
    bool refusedPeerLogged_ = false;
    LineServer server_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // gone with the driver: answers it deferred are dropped
};

}  // namespace vorn
