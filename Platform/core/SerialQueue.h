#pragma once
// A serial work queue on its own thread (the stand-in for a labelled serial dispatch queue). Jobs run
// one at a time in the order given; results go back to the main loop as posted jobs.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Platform/core/RunLoop.h"

namespace vorn {

class SerialQueue {
public:
    explicit SerialQueue(std::string label, RunLoop& results = RunLoop::main());
    // Runs the jobs already queued, then ends the thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }

    void async(Job job);

    // Runs `work` on the queue and hands its result to `done` on the result loop.
    template <class T>
    void async(std::function<T()> work, std::function<void(T)> done) {
        // A loop that went while the work ran drops the result instead of being touched.
        async([work = std::move(work), done = std::move(done), poster = results_.poster()]() mutable {
            auto value = std::make_shared<T>(work());
            poster.post([done = std::move(done), value]() mutable { done(std::move(*value)); });
        });
    }

    // Blocks the caller until every job queued so far has run (tests and shutdown).
    void waitIdle();
    bool isQueueThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void loop();

    std::string label_;
    RunLoop& results_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace vorn
