// The desk driver's socket: a line server on the main loop that answers every request line.
#include "Platform/simdesk/DeskDriver.h"

#include "Platform/simdesk/Desk.h"

#include "Platform/files/Paths.h"
#include "Platform/log/SystemLog.h"

namespace vorn {

namespace {
LineServer::Limits driverLimits() {
    LineServer::Limits limits;
    limits.maxLine = 1 << 20;
    limits.mode = 0600;
    limits.tooLongReply = "{\"error\":\"request line too long\",\"ok\":false}\n";
    return limits;
}
}  // namespace

DeskDriver::DeskDriver(std::shared_ptr<Desk> desk, RunLoop& loop, std::string shotDir)
    : desk_(std::move(desk)),
      loop_(loop),
      shotDir_(std::move(shotDir)),
      server_(loop, LineServer::Handlers{[this](LineServer::ClientId client, const PeerCredentials& peer) {
                                             if (peer.uid == owner_) return;
                                             if (!refusedPeerLogged_) {
                                                 refusedPeerLogged_ = true;
                                                 SystemLog::problem("desk driver: refused a peer of uid " +
                                                                    std::to_string(peer.uid) + " (pid " +
                                                                    std::to_string(peer.pid) + ")");
                                             }
                                             server_.close(client);
                                         },
                                         [this](LineServer::ClientId client, std::string line) { answer(client, std::move(line)); },
                                         nullptr, nullptr},
              driverLimits()) {}

DeskDriver::~DeskDriver() {
    alive_.reset();
    stop();
}

void DeskDriver::answer(LineServer::ClientId client, std::string line) {
    // Each request is taken up by a job of the loop of its own, after the jobs posted before it: what a
    // request left to do once it was answered (a menu choice) is done before the next request, even
    // one that came in with the same read, is looked at.
    loop_.post([this, alive = std::weak_ptr<int>(alive_), client, line = std::move(line)]() mutable {
        if (alive.expired()) return;
        // A peer that stops reading its answers is dropped by the server.
        if (!desk_ || &desk_->mainLoop() != &loop_) {
            server_.sendLine(client, handle(line));
            return;
        }
        // The input a request posted reaches the application before the next request is answered: a
        // click and the `menu` or `texts` asked right after it see what the click did, as a person
        // sees the menu their click opened before they read it.
        desk_->whenEventsDelivered([this, alive, client, line = std::move(line)] {
            if (alive.expired()) return;
            server_.sendLine(client, handle(line));
        });
    });
}

Result<void, std::string> DeskDriver::start(const std::string& socketPath) {
    stop();
    Paths::makeDirectories(Paths::parent(socketPath), 0700);
    auto listening = server_.listen(socketPath);
    if (!listening) return unexpected("desk driver: " + listening.error());
    return {};
}

void DeskDriver::stop() { server_.stop(); }

}  // namespace vorn
