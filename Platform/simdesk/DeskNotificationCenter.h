#pragma once
// Notification Center on the simulated desk: the banners it shows, newest first, and its full list.
// It shows a window above the Dock's level while a banner shows or the list is open, with an
// Accessibility tree of the banners under its application element; performing a banner's close
// action ("Clear All" for a stack) takes the banner away. Its state sits under the table's lock.
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/DeskModel.h"
#include "Platform/simdesk/DeskWindowTable.h"

namespace vorn {

class DeskNotificationCenter {
public:
    explicit DeskNotificationCenter(DeskWindowTable& table) : table_(table) {}

    // The application that shows the banners, as it is launched when a banner comes and it is not
    // running; whether it is running.
    static DeskApplication application();
    bool running() const;

    std::string post(DeskBanner banner);  // answers the banner's identifier
    std::vector<DeskBanner> banners() const;
    bool close(const std::string& id);
    void setListOpen(bool open);
    bool listOpen() const;

    // A custom action that closes the node's banner; false when the action is another one. Expects
    // the table's lock held.
    bool performActionLocked(const DeskNode& node, const std::string& action, DeskWindowTable::Outbox& out);

    struct Banner {
        DeskBanner banner;
        uint64_t uid;  // its node; its title and body are uid + 1 and uid + 2
    };

private:
    std::optional<pid_t> centreLocked() const;
    // Shows, updates or takes away the window after the banners changed.
    void syncWindowLocked(DeskWindowTable::Outbox& out);

    DeskWindowTable& table_;
    std::vector<Banner> banners_;  // newest first
    bool listOpen_ = false;
    uint32_t window_ = 0;  // 0: not shown
    uint64_t nextNodeUid_ = 1;
    int nextBannerNumber_ = 1;
};

}  // namespace vorn
