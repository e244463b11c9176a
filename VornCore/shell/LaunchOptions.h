#pragma once
// The program's command line: which window system it runs on. `vorn` keeps the embedded simulated
// desk; `vorn --desk x11` (or VORN_DESK_BACKEND=x11) manages the X display named by DISPLAY, and
// `--replace` asks a window manager already there to step aside. The option wins over the variable.
#include <optional>
#include <string>
#include <vector>

#include "VornCore/Result.h"

namespace vorn {

enum class DeskBackend { simulated, x11 };

struct LaunchOptions {
    DeskBackend desk = DeskBackend::simulated;
    bool replace = false;
};

// The arguments after the program's name; a refusal is the line to print before exiting with 2.
Result<LaunchOptions, std::string> parseLaunchOptions(const std::vector<std::string>& args,
                                                      const std::optional<std::string>& backendVariable);

// With an X display there (DISPLAY set), the program's first line: which desk runs, and how to run
// the other. None without a display: then only the simulated desk can run.
std::optional<std::string> deskGreeting(DeskBackend desk, const std::optional<std::string>& display);

}  // namespace vorn
