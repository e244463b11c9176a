#include "Platform/media/MediaThread.h"

#include <gst/gst.h>
#include <pthread.h>

#include <thread>

namespace vorn {

std::shared_ptr<MediaThread> MediaThread::start() {
    std::shared_ptr<MediaThread> self(new MediaThread);
    std::thread([self] {
        pthread_setname_np(pthread_self(), "vorn.media");
        self->loop();
    }).detach();
    return self;
}

void MediaThread::run(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (finishing_) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void MediaThread::finish() {
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    wake_.notify_one();
}

void MediaThread::loop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return finishing_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

void ensureGStreamer() {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

}  // namespace vorn
