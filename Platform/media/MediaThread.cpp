#include "Platform/media/MediaThread.h"

#include <gst/gst.h>
#include <pthread.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace vorn {

namespace {

// The jobs running on every media thread of the process. A job may load a GStreamer plugin; one
// loaded while the process exits re-runs the GLib type system's start-up over libraries already
// finalised, which aborts the process. So exit first waits for the running jobs, a while at most (a
// job stuck in a system call must not keep the process from ending), and no job starts after.
struct RunningJobs {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    bool exiting = false;

    static RunningJobs& shared() {
        static RunningJobs* jobs = new RunningJobs;  // never destroyed: media threads may outlive exit's destructors
        return *jobs;
    }
    static void waitAtExit() {
        RunningJobs& jobs = shared();
        std::unique_lock lock(jobs.mutex);
        jobs.exiting = true;
        jobs.idle.wait_for(lock, std::chrono::seconds(5), [&] { return jobs.running == 0; });
    }
};

}  // namespace

std::shared_ptr<MediaThread> MediaThread::start() {
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(RunningJobs::waitAtExit); });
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
        RunningJobs& running = RunningJobs::shared();
        {
            std::lock_guard lock(running.mutex);
            if (running.exiting) return;
            ++running.running;
        }
        job();
        {
            std::lock_guard lock(running.mutex);
            --running.running;
        }
        running.idle.notify_all();
    }
}

void ensureGStreamer() {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

}  // namespace vorn
