#pragma once
// A TCP listener on one address and port (address reuse allowed), accepting on a thread of its own
// and handing each accepted connection's descriptor to a handler there. Cancelling closes the
// listening socket; connections already handed over are the handler's.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "VornCore/Result.h"

namespace vorn {

class TcpListener {
public:
    using Accepted = std::function<void(int fd)>;

    // Binds and listens; the error's description when that fails. Port 0 picks a free port.
    static Result<std::unique_ptr<TcpListener>, std::string> listen(const std::string& address, uint16_t port);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    uint16_t port() const { return port_; }
    // Starts accepting; `accepted` runs on the listener's thread, one connection at a time.
    void start(Accepted accepted);
    // Stops accepting and closes the listening socket; waits for the accepting thread to end.
    void cancel();

private:
    TcpListener(int fd, uint16_t port);
    void loop();

    int fd_ = -1;
    int wake_[2] = {-1, -1};
    uint16_t port_ = 0;
    Accepted accepted_;
    std::thread thread_;
};

}  // namespace vorn
