#pragma once
// The window manager's desk events handed to the control socket's subscribers.
#include <memory>

#include "Vorn/windows/EventPublisher.h"

namespace vorn {

class SocketServer;

class SocketEventPublisher : public EventPublisher {
public:
    explicit SocketEventPublisher(std::shared_ptr<SocketServer> server) : server_(std::move(server)) {}
    bool hasSubscribers() const override;
    void publish(const EventStream::Event& event) override;

private:
    const std::shared_ptr<SocketServer> server_;
};

}  // namespace vorn
