#pragma once
// The simulated applications as Accessibility meets them: every message waits for the application's
// latency on the desk's clock and gives up at the messaging time-out (a hung one never answers), and
// the applications and the trees inside their windows are read and written as values.
#include <atomic>
#include <optional>
#include <string>

#include "Platform/desk/WindowBackend.h"

namespace vorn {

class DeskNotificationCenter;
struct DeskNode;
struct DeskWindowTable;

class DeskAccessibility {
public:
    DeskAccessibility(DeskWindowTable& table, DeskNotificationCenter& notifications)
        : table_(table), notifications_(notifications) {}

    // A message to the application, given up after `timeout` seconds of the desk's clock.
    AXError message(pid_t pid, double timeout);
    // Messages now waiting for a slow or hung application (tests advance the clock then).
    int waiting() const { return waiting_.load(); }

    std::optional<ClientNode> node(uint32_t window, const ClientNodePath& node) const;
    bool performNodeAction(uint32_t window, const ClientNodePath& node, const std::string& action);
    std::optional<ClientApplication> application(pid_t pid) const;
    // As the application's own switch: no activation moves, only the workspace hears of it.
    bool setHidden(pid_t pid, bool hidden);
    bool setEnhancedUserInterface(pid_t pid, bool on);

private:
    // The node below one of the other applications' windows; null when it is gone. Expects the
    // table's lock held.
    DeskNode* nodeLocked(uint32_t window, const ClientNodePath& node) const;
    // Waits `seconds` of the desk's clock, as a message to a slow application does.
    void waitOnClock(double seconds);

    DeskWindowTable& table_;
    DeskNotificationCenter& notifications_;
    std::atomic<int> waiting_{0};
};

}  // namespace vorn
