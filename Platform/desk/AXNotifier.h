#pragma once
// Delivers Accessibility notes to the observers that registered for them: a note about a window
// reaches registrations on that window and on its application's element; a destroyed window drops the
// registrations on it. Each callback runs on the loop its observer's source was added to. Shared by
// every window system, so both post the same way.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vorn {

struct AXObserver;

class AXNotifier {
public:
    struct Note {
        pid_t pid;
        uint32_t window;  // 0: the application element itself
        std::string name;
    };

    void add(const std::shared_ptr<AXObserver>& observer);
    // Call without holding any lock a callback might take.
    void post(const Note& note);

private:
    std::mutex mutex_;
    std::vector<std::weak_ptr<AXObserver>> observers_;
};

}  // namespace vorn
