// The desk driver's socket: a line server on the main loop that answers every request line.
#include "Platform/desk/DeskDriver.h"

#include "Platform/files/Paths.h"
#include "Platform/log/SystemLog.h"

namespace vorn {

namespace {
// A request line may be up to 1 << 20, or 1,048,576, long, and mode 0600 keeps the socket to its
// owner. The reply for longer lines carries its own newline, because clients read answers line by
// line.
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
                                             // Only peers with the owner's uid stay connected;
                                             // others are closed on arrival.
                                             if (peer.uid == owner_) return;
                                             // Only the first refusal is logged, so a peer that
                                             // keeps reconnecting does not fill the log.
                                             if (!refusedPeerLogged_) {
                                                 refusedPeerLogged_ = true;
                                                 SystemLog::problem("desk driver: refused a peer of uid " +
                                                                    std::to_string(peer.uid) + " (pid " +
                                                                    std::to_string(peer.pid) + ")");
                                             }
                                             server_.close(client);
                                         },
                                         [this](LineServer::ClientId client, std::string line) {
                                             // A peer that stops reading its answers is dropped by the server.
                                             server_.sendLine(client, handle(line));
                                         },
                                         nullptr, nullptr},
              driverLimits()) {}

// The handlers hold `this`, so the server is stopped before the driver's members go away.
DeskDriver::~DeskDriver() { stop(); }

// Starting again first stops the earlier server, so the driver has one socket at a time. The
// parent directory is made before listening because the socket file needs it.
Result<void, std::string> DeskDriver::start(const std::string& socketPath) {
    stop();
    Paths::makeDirectories(Paths::parent(socketPath), 0700);
    auto listening = server_.listen(socketPath);
    if (!listening) return unexpected("desk driver: " + listening.error());
    return {};
}

void DeskDriver::stop() { server_.stop(); }

}  // namespace vorn
