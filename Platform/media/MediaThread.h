#pragma once
// The thread one media pipeline is driven on: its state changes, seeks, queries and teardown run
// there one after another, so the run loop never waits on GStreamer, and a file that hangs its
// reader holds up its own pipeline only. Jobs report back by posting.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "Platform/core/RunLoop.h"

namespace vorn {

class MediaThread {
public:
    // The thread runs until finish() and what was queued before it; it is never joined, so a job
    // stuck in a system call keeps nobody waiting. The process's exit waits a few seconds at most
    // for the jobs running then, and starts no other.
    static std::shared_ptr<MediaThread> start();
    MediaThread(const MediaThread&) = delete;
    MediaThread& operator=(const MediaThread&) = delete;

    // Any thread; jobs run in the order given.
    void run(Job job);
    // Ends the thread after the jobs queued so far.
    void finish();

private:
    MediaThread() = default;
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool finishing_ = false;
};

// Initialises GStreamer once for the process (any thread).
void ensureGStreamer();

}  // namespace vorn
