#pragma once
// Where the window manager's desk events (`focus`, `windows`) go: the control socket's subscribers
// in the running program, a recorder in tests. Events are built only when someone listens.
#include "VornCore/control/EventStream.h"

namespace vorn {

class EventPublisher {
public:
    virtual ~EventPublisher() = default;
    // True when at least one subscriber listens; callers build no event otherwise.
    virtual bool hasSubscribers() const = 0;
    // Main thread.
    virtual void publish(const EventStream::Event& event) = 0;
};

}  // namespace vorn
