#pragma once
// The stage a desk benchmark plays on: a manual clock and the main run loop on it, the in-memory
// window server, and a private HOME under /tmp so that nothing the program writes touches the
// user's files.
#include <stdlib.h>

#include <memory>
#include <string>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/LocalWindowServer.h"

namespace vorn::bench {

struct DeskStage {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000.0);
    RunLoop loop{clock};
    std::string home;
    // `name` goes into the private HOME's folder name ("/tmp/vorn-bench-<name>-XXXXXX").
    explicit DeskStage(const std::string& name) {
        std::string pattern = "/tmp/vorn-bench-" + name + "-XXXXXX";
        if (::mkdtemp(pattern.data())) {
            home = pattern;
            ::setenv("HOME", home.c_str(), 1);
        }
        RunLoop::setMain(&loop);
        Application::shared().setWindowServer(std::make_shared<LocalWindowServer>());
    }
};

}  // namespace vorn::bench
