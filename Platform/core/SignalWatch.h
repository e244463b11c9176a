#pragma once
// Delivers process signals (SIGINT, SIGTERM, ...) as ordinary callbacks on a run loop, through a
// signalfd. The signals are blocked for normal delivery while watched.
#include <functional>
#include <vector>

#include "Platform/core/RunLoop.h"

namespace vorn {

class SignalWatch {
public:
    SignalWatch(std::vector<int> signals, std::function<void(int signal)> handler, RunLoop& loop = RunLoop::main());
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

private:
    RunLoop& loop_;
    int fd_ = -1;
    uint64_t watch_ = 0;
    std::vector<int> signals_;
    std::function<void(int)> handler_;
};

}  // namespace vorn
