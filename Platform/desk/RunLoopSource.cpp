/*
 * Ties a source to at most one loop through a pointer guarded by the source's own mutex, so
 * delivering, adding and removing may happen on different threads.
 */
#include "Platform/desk/RunLoopSource.h"

namespace vorn {

bool RunLoopSource::deliver(Job job) {
    std::lock_guard lock(mutex_);
    if (!loop_) return false;
    // Posted under the lock, so once a removal returns this source queues nothing more there.
    loop_->post(std::move(job));
    return true;
}

RunLoop* RunLoopSource::loop() const {
    std::lock_guard lock(mutex_);
    return loop_;
}

void CFRunLoopAddSource(RunLoop& loop, const CFRunLoopSourceRef& source) {
    if (!source) return;
    std::lock_guard lock(source->mutex_);
    source->loop_ = &loop;
}

void CFRunLoopRemoveSource(RunLoop& loop, const CFRunLoopSourceRef& source) {
    if (!source) return;
    std::lock_guard lock(source->mutex_);
    // A source since moved to another loop stays on it.
    if (source->loop_ == &loop) source->loop_ = nullptr;
}

}  // namespace vorn
