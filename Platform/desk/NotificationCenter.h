#pragma once
// A notification centre of the simulated desk (the workspace centre, the default centre and the
// distributed centre). Observers are blocks for one notification name; every delivery runs on the
// main run loop. An observer removed before a posted notification is delivered does not get it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/core/RunLoop.h"

namespace vorn {

struct NSRunningApplication;

struct Notification {
    std::string name;
    // The application of a workspace notification (userInfo[NSWorkspaceApplicationKey]); absent otherwise.
    std::shared_ptr<const NSRunningApplication> application;
};

class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;

    explicit NotificationCenter(RunLoop& main);
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Any thread. Returns a token for removeObserver; 0 is never a token.
    uint64_t addObserver(const std::string& name, Block block);
    void removeObserver(uint64_t token);
    // Any thread: delivered later on the main loop, in the order posted.
    void post(Notification note);

private:
    struct Shared {
        std::mutex mutex;
        std::map<uint64_t, std::pair<std::string, std::shared_ptr<Block>>> observers;
        uint64_t next = 1;
    };
    RunLoop& main_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace vorn
