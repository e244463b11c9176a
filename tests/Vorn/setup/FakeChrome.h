#pragma once
// A machine for the Messages sign-in: a folder holding a `google-chrome` that does nothing, and no
// desktop session, with the outcomes the sign-in meets as PATH and VORN_OPEN_URLS change: Chrome
// missing, nothing to show it on, or started.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace vorn::test {

struct FakeChrome {
    TempDir bin{"vorn-chrome"};
    ScopedEnv noX{"DISPLAY", std::nullopt};
    ScopedEnv noWayland{"WAYLAND_DISPLAY", std::nullopt};
    bool made = [this] {
        const std::string chrome = bin / "google-chrome";
        std::ofstream(chrome) << "#!/bin/sh\nexit 0\n";
        std::filesystem::permissions(chrome, std::filesystem::perms::owner_all);
        return true;
    }();

    struct Case {
        std::string path;
        std::optional<std::string> allow;  // VORN_OPEN_URLS
        std::string refusal;               // what the user reads; empty: Chrome was started
    };
    std::vector<Case> cases() const {
        return {
            {"/nonexistent", "1", "Chrome is not installed \u2014 install Google Chrome, then sign in again"},
            {bin.path(), "0",
             "Chrome was not opened \u2014 there is no desktop session to show it on (DISPLAY and WAYLAND_DISPLAY are unset)"},
            {bin.path(), "1", ""},
        };
    }
};

}  // namespace vorn::test
