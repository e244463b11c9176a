#pragma once
// The `perf` verb of the control socket (`vorn perf …`): reports and steers the animation governor
// (motion level, still switch, steppers) and its probes (census, solo, frame-rate caps, beat lamp),
// and switches window snapping. Main thread only.
#include <functional>
#include <string>
#include <vector>

namespace vorn {

class AppConfig;

class PerfCommand {
public:
    // The socket's envelope: ok with code 0 and the data, or not ok with code 2 and the usage text.
    struct Reply {
        bool ok = true;
        int code = 0;
        std::string data;  // compact JSON text of the reply's data
    };
    // The window-snapping switch: turns it on or off and answers what it changed, one line each.
    using SnapSwitch = std::function<std::vector<std::string>(bool on)>;

    explicit PerfCommand(AppConfig& config, SnapSwitch snap = storedSnapSwitch());

    Reply run(const std::vector<std::string>& args) const;

    // Until the socket's own switch exists: stores the "snap.windows" user default, changes nothing.
    static SnapSwitch storedSnapSwitch();

private:
    AppConfig& config_;
    SnapSwitch snap_;
};

}  // namespace vorn
