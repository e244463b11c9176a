#pragma once
// Input on the simulated desk after the devices took it: the window server's routing of an injected
// event on its own event thread — event taps first, then hot keys, then the window server's own
// answer (DeskWindowTable::routeToApplications), then this application's own-event sink or its
// foreign-event sink on the main loop — and what waits on the main loop for the routing to be done.
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/core/SerialQueue.h"
#include "Platform/desk/CGEvent.h"
#include "Platform/desk/DeskEvent.h"

namespace vorn {

class Desk;
class DeskHotKeys;
struct DeskWindowTable;
struct EventTap;

class DeskInput {
public:
    DeskInput(DeskWindowTable& table, DeskHotKeys& hotKeys) : table_(table), hotKeys_(hotKeys) {}
    // Finishes routing what was posted before anything it uses goes.
    ~DeskInput();

    void addTap(const std::shared_ptr<EventTap>& tap, bool head);
    void setOwnSink(std::function<void(const DeskEvent&)> sink);
    void setForeignSink(std::function<void(const DeskEvent&)> sink);

    // Injects an event as the hardware would: the devices' state changes at once, routing happens on
    // the window server's event thread.
    void post(const CGEventRef& event);
    // Secure input: every active tap is disabled and told with kCGEventTapDisabledByUserInput.
    void disableTapsForUserInput();
    // Blocks until every event posted so far went through the taps and hot keys.
    void waitRouted();
    // Main loop only: runs `then` once every event posted so far reached its sink (or nobody).
    void whenDelivered(std::function<void()> then);

private:
    void route(CGEventRef event);
    bool runTaps(CGEventRef& event);
    void deliverToSinks(const CGEventRef& event, bool toSelf);
    void runAfterDelivery();

    DeskWindowTable& table_;
    DeskHotKeys& hotKeys_;
    std::mutex tapsMutex_;
    std::vector<std::weak_ptr<EventTap>> taps_;  // in the order events reach them
    std::mutex sinksMutex_;
    std::function<void(const DeskEvent&)> ownSink_;
    std::function<void(const DeskEvent&)> foreignSink_;
    std::mutex queueMutex_;
    std::unique_ptr<SerialQueue> queue_;
    // Posted events not yet through the taps and handed to their sink on the main loop (or dropped),
    // and what waits on the main loop for them to be.
    std::atomic<int> onTheirWay_{0};
    std::deque<std::function<void()>> afterDelivery_;  // main loop only
};

}  // namespace vorn
