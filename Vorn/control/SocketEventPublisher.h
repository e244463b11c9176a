#pragma once
// The window manager's desk events handed to the control socket's subscribers.
#include "Vorn/windows/EventPublisher.h"

namespace vorn {

class SocketServer;

class SocketEventPublisher : public EventPublisher {
public:
    // The server must outlive the publisher.
    explicit SocketEventPublisher(SocketServer& server) : server_(server) {}
    bool hasSubscribers() const override;
    void publish(const EventStream::Event& event) override;

private:
    SocketServer& server_;
};

}  // namespace vorn
