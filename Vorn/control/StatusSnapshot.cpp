#include "Vorn/control/StatusSnapshot.h"

namespace vorn {

std::shared_ptr<const std::string> StatusSnapshot::asked() {
    asked_.store(true);
    // The wait is read first: a reply published for it was in place before the loop began to wait,
    // and one published later holds for a later wait, never for an earlier one.
    const uint64_t wait = main_.waiting();
    if (wait == 0) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    return wait_ == wait ? line_ : nullptr;
}

bool StatusSnapshot::wanted(double now) {
    if (asked_.exchange(false)) lastAsked_ = now;
    return now - lastAsked_ <= interest;
}

void StatusSnapshot::publish(uint64_t wait, std::string line) {
    std::lock_guard<std::mutex> lock(mutex_);
    wait_ = wait;
    // An unchanged reply keeps its copy (readers may hold it still).
    if (!line_ || *line_ != line) line_ = std::make_shared<const std::string>(std::move(line));
}

}  // namespace vorn
