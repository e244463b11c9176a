#pragma once
// The desk's weather and wallpaper as a part of the desk, owned by the shell: made at start from the
// configuration and reconfigured on every reload. Each reading goes to every console's bar, each
// picture change is flashed on the consoles, and a display connected later is dressed with the
// picture in force. It installs the window manager's `DeskWeatherHooks` (the latest reading, a new
// display's dressing) and holds the manager weakly; the shell hands the setup card's ZIP code to
// `configure`. Main thread only.
#include <memory>
#include <string>

namespace vorn {

class RunLoop;
class Wallpaper;
class DeskCore;
struct VornConfig;
namespace Weather {
class Service;
}

class DeskWeather {
public:
    DeskWeather(RunLoop& loop, const std::shared_ptr<DeskCore>& wm);
    DeskWeather(const DeskWeather&) = delete;
    DeskWeather& operator=(const DeskWeather&) = delete;

    // Makes the weather service and the wallpaper (unless tests put theirs in first), connects them
    // to the consoles and the manager's hooks, and configures both.
    void start(const VornConfig& config);
    void apply(const VornConfig& config);
    // The weather service reconfigured for a code and units; nothing before start.
    void configure(const std::string& zip, const std::string& units);
    // The wallpaper's next picture (the hot key); nothing before start.
    void cycleWallpaper();

    std::shared_ptr<Weather::Service> weather;
    std::shared_ptr<Wallpaper> wallpaper;

private:
    RunLoop& loop_;
    std::weak_ptr<DeskCore> wm_;
};

}  // namespace vorn
