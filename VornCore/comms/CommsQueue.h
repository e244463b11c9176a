#pragma once
// The queue of filed banners with each application's route, the applications ever seen and the banners
// already judged. Main thread only; no locking.
#include "VornCore/comms/CommsItem.h"
#include "VornCore/comms/CommsRoute.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

class CommsQueue {
public:
    struct Decision {
        enum class Kind { file, ignore };
        Kind kind = Kind::ignore;
        bool dismiss = false;  // file: perform the banner's close action
        bool quiet = false;    // file: do not announce the filing
        static Decision file(bool dismiss, bool quiet) { return {Kind::file, dismiss, quiet}; }
        static Decision ignore() { return {}; }
        bool operator==(const Decision&) const = default;
    };

    // Filed banners, newest first.
    const std::vector<CommsItem>& items() const { return items_; }
    // The stored route of each app; an app without an entry takes pass. Written by the watcher.
    std::map<std::string, CommsRoute> routes;
    const std::set<std::string>& knownApps() const { return knownApps_; }

    CommsRoute route(const std::string& app) const;
    // Judges a banner once in the life of the queue; files it when its app routes or mutes.
    Decision offer(const CommsItem& item, bool listOpen);
    std::size_t unread() const { return items_.size(); }
    // Filed banners by app, apps in order of their newest banner, each group newest first.
    std::vector<std::pair<std::string, std::vector<CommsItem>>> grouped() const;
    void remove(const std::string& id);
    // That app's banners, or all of them.
    void clear(const std::optional<std::string>& app);
    // Banners already on screen when watching began: judged, never filed.
    void baseline(const std::vector<CommsItem>& items);
    void learn(const std::vector<std::string>& apps);

private:
    std::vector<CommsItem> items_;
    std::set<std::string> knownApps_;
    std::set<std::string> seen_;  // ids of banners already judged; only grows
};

}  // namespace vorn
