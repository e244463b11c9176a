#pragma once
// A run-loop source: the way an Accessibility observer or an event tap gets its callbacks onto the
// run loop it was added to (the main loop, or a thread's own loop). A source added to no loop
// delivers nothing. A loop must outlive the time its sources are added to it.
#include <memory>
#include <mutex>

#include "Platform/core/RunLoop.h"

namespace vorn {

class RunLoopSource {
public:
    // Posts `job` to the loop the source is added to; false (and nothing runs) when there is none.
    bool deliver(Job job);
    RunLoop* loop() const;

private:
    friend void CFRunLoopAddSource(RunLoop& loop, const std::shared_ptr<RunLoopSource>& source);
    friend void CFRunLoopRemoveSource(RunLoop& loop, const std::shared_ptr<RunLoopSource>& source);
    mutable std::mutex mutex_;
    RunLoop* loop_ = nullptr;
};

using CFRunLoopSourceRef = std::shared_ptr<RunLoopSource>;

// A source sits on one loop at a time; adding it elsewhere moves it.
void CFRunLoopAddSource(RunLoop& loop, const CFRunLoopSourceRef& source);
void CFRunLoopRemoveSource(RunLoop& loop, const CFRunLoopSourceRef& source);

}  // namespace vorn
