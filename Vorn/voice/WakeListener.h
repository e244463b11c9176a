#pragma once
// The wake word: while "voice.wake" is on, keeps the voice tool running in wake mode listening for
// "computer", and passes the wake, the command after it and a wake time-out to its owner. It never
// holds the microphone when it may not: it stops while the machine or its screens sleep, while the
// screen is locked and while a push-to-talk capture runs; a tool that exits by itself is started
// again after 2, 4 … 60 s (75, the microphone taken by another capture: always 2 s). Every event
// line is kept in the side log "wake.jsonl". One listener for the application; main thread only.
#include <functional>
#include <memory>
#include <string>

#include "Platform/notifications/NotificationCenter.h"

namespace vorn {

class RunningProcess;

class WakeListener : public std::enable_shared_from_this<WakeListener> {
public:
    static WakeListener& shared();

    std::function<void()> onWake;
    std::function<void(const std::string&)> onCommand;
    std::function<void()> onTimeout;
    std::string context;

    void refresh();
    // Another capture needs the microphone: counts one pause, stops the tool and waits (at most 1 s)
    // for it to let go.
    void pause();
    // One pause is over; the listener refreshes itself 0.5 s later.
    void resume();

    bool running() const { return running_; }
    int pauses() const { return pauses_; }
    bool asleep() const { return asleep_; }
    double retry() const { return retry_; }

    // Stops the tool and forgets callbacks, state and observations (tests; the next shared() is new).
    static void resetForTesting();

private:
    WakeListener() = default;
    void observe();
    void start();
    void stop(const std::string& reason);
    void consume(const std::string& line);
    void ended(int32_t status);
    void log(const std::string& line);
    void later(double seconds, void (WakeListener::*step)());

    std::shared_ptr<RunningProcess> proc_;
    int pauses_ = 0;
    bool asleep_ = false;
    bool stopping_ = false;
    double retry_ = 2;
    bool running_ = false;
    bool observing_ = false;
    std::vector<NotificationCenter::Observation> observations_;
};

}  // namespace vorn
