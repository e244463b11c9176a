/*
 * Runs queued jobs one after another on a thread started by the constructor. async() appends under
 * the mutex and wakes loop(), which takes a job out and runs it unlocked, so a job may itself
 * queue more. The destructor sets stopping_ and joins.
 */
#include "Platform/core/SerialQueue.h"

#include <pthread.h>

namespace vorn {

SerialQueue::SerialQueue(std::string label, RunLoop& results) : label_(std::move(label)), results_(results) {
    thread_ = std::thread([this] { loop(); });
    // Thread names are limited to 15 bytes; the tail of the label is the telling part.
    std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
    pthread_setname_np(thread_.native_handle(), name.c_str());
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SerialQueue::async(Job job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialQueue::waitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void SerialQueue::loop() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping and nothing left
            // Taking the job and setting busy_ happen under one lock; otherwise waitIdle() could
            // see an empty queue while the job had yet to run.
            job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
        }
        // An empty job is skipped but still counts as done.
        if (job) job();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            busy_ = false;
        }
        idle_.notify_all();
    }
}

}  // namespace vorn
