#pragma once
// What the end-to-end tests of web panels read from a running Vorn: its start, the driver's list of
// web views (each view's title, frames, engine), and a window's frame on the desk by its title.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/files/Paths.h"
#include "support/TestSupport.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn::test {

inline bool vornStarted(RunningVorn& vorn) {
    return eventually([&] { return Paths::exists(vorn.socket()) && vorn.log().find("started ") != std::string::npos; }, 30);
}

inline nlohmann::json webViews(RunningVorn& vorn) {
    return vorn.ask({{"cmd", "web"}, {"do", "list"}}).value("views", nlohmann::json::array());
}

inline nlohmann::json webView(RunningVorn& vorn, size_t index) {
    nlohmann::json all = webViews(vorn);
    return index < all.size() ? all[index] : nlohmann::json();
}

inline bool webViewTitled(RunningVorn& vorn, size_t index, const std::string& title, double seconds = 20) {
    return eventually([&] { return webView(vorn, index).value("title", "") == title; }, seconds);
}

inline std::optional<nlohmann::json> windowFrame(RunningVorn& vorn, const std::string& title) {
    for (const auto& w : vorn.ask({{"cmd", "state"}}).value("windows", nlohmann::json::array()))
        if (w.value("title", "") == title) return w["frame"];
    return std::nullopt;
}

}  // namespace vorn::test
