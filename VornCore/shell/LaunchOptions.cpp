/*
 * Turns the arguments and the VORN_DESK_BACKEND value into LaunchOptions, or stops at the first
 * error with the text to print. The variable is applied first and the arguments after it in order,
 * so the last --desk wins. Environment values are passed in by the caller rather than read here.
 */
#include "VornCore/shell/LaunchOptions.h"

namespace vorn {

namespace {

constexpr const char* kUsage = "usage: vorn [--desk simulated|x11] [--replace]";

// The match is exact, so "X11" in capitals is refused.
std::optional<DeskBackend> backendNamed(const std::string& name) {
    if (name == "simulated") return DeskBackend::simulated;
    if (name == "x11") return DeskBackend::x11;
    return std::nullopt;
}

std::string unknownDesk(const std::string& name) {
    return "vorn: unknown desk '" + name + "' (simulated or x11)";
}

}  // namespace

Result<LaunchOptions, std::string> parseLaunchOptions(const std::vector<std::string>& args,
                                                      const std::optional<std::string>& backendVariable) {
    LaunchOptions options;
    // An empty variable counts as unset. A wrong one is refused at once, even if a valid --desk
    // follows.
    if (backendVariable && !backendVariable->empty()) {
        auto named = backendNamed(*backendVariable);
        if (!named) return unexpected(unknownDesk(*backendVariable) + " in VORN_DESK_BACKEND");
        options.desk = *named;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::optional<std::string> value;
        if (arg == "--desk") {
            if (i + 1 == args.size()) return unexpected(std::string("vorn: --desk needs a value\n") + kUsage);
            // Stepping i past the value keeps it from being read as an option. Whatever follows is
            // taken as the name, so "--desk --replace" reports an unknown desk '--replace'.
            value = args[++i];
        } else if (arg.rfind("--desk=", 0) == 0) {
            // Seven is the length of "--desk=". With nothing after it the name is empty, and
            // backendNamed refuses it.
            value = arg.substr(7);
        } else if (arg == "--replace") {
            options.replace = true;
            continue;
        } else {
            return unexpected("vorn: unknown option '" + arg + "'\n" + kUsage);
        }
        auto named = backendNamed(*value);
        if (!named) return unexpected(unknownDesk(*value));
        options.desk = *named;
    }
    // Checked after the loop so that --replace may stand before --desk x11, or rely on the
    // variable for x11.
    if (options.replace && options.desk != DeskBackend::x11)
        return unexpected(std::string("vorn: --replace is for the X11 desk (--desk x11)"));
    return options;
}

std::optional<std::string> deskGreeting(DeskBackend desk, const std::optional<std::string>& display) {
    if (!display || display->empty()) return std::nullopt;
    if (desk == DeskBackend::x11)
        return "vorn: the real desk, managing the X display " + *display + " (vorn --desk simulated runs the simulated desk)";
    return "vorn: the simulated desk, whose windows show only in its driver's screenshots (vorn --desk x11 manages the X display " +
           *display + ")";
}

}  // namespace vorn
