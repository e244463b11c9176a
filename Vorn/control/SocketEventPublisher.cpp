/*
 * Hands desk events straight to the socket server, which keeps and counts the subscribers.
 */
#include "Vorn/control/SocketEventPublisher.h"

#include "Vorn/control/SocketServer.h"

namespace vorn {

bool SocketEventPublisher::hasSubscribers() const { return server_->subscriberCount() > 0; }

void SocketEventPublisher::publish(const EventStream::Event& event) { server_->publish(event); }

}  // namespace vorn
