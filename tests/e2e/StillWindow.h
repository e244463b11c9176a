#pragma once
// A window of a running vorn's desk taken once it stands still: a tile still sliding into its slot
// when a click meant for one of its fields lands would take the click elsewhere.
#include <chrono>
#include <functional>
#include <thread>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/e2e/RunningVorn.h"

namespace vorn::test {

// Polls the desk driver's window list for the window whose title begins with `title` and hands
// its frame to `act` once that frame has held for 0.4 s (scaled, as a slide's steps come further
// apart on a loaded machine); true as soon as `act` is, false after `seconds` (scaled).
inline bool whenStill(RunningVorn& vorn, const std::string& title, const std::function<bool(const nlohmann::json&)>& act,
                      double seconds = 20) {
    nlohmann::json lastFrame;
    auto since = std::chrono::steady_clock::now();
    const auto end = since + std::chrono::duration<double>(seconds * timeScale());
    const auto hold = std::chrono::duration<double>(0.4 * timeScale());
    while (std::chrono::steady_clock::now() < end) {
        nlohmann::json state = vorn.ask({{"cmd", "state"}});
        for (const auto& w : state.value("windows", nlohmann::json::array())) {
            if (w.value("title", "").rfind(title, 0) != 0 || !w.contains("frame")) continue;
            if (w["frame"] != lastFrame) {
                lastFrame = w["frame"];
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since >= hold && act(lastFrame)) {
                return true;
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace vorn::test
