#pragma once
// The desktop picture of every display, cycled through the pictures of one folder by the hot key or
// on a repeating timer (5 s or more). The position survives restarts under "wallpaperIndex". Main
// thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class NSScreen;
class RunLoop;
class UserDefaults;

class Wallpaper {
public:
    Wallpaper(RunLoop& loop, UserDefaults& defaults);
    ~Wallpaper();
    Wallpaper(const Wallpaper&) = delete;
    Wallpaper& operator=(const Wallpaper&) = delete;

    // The folder ("~" expanded) and the interval; every call restarts the rotation's countdown. It
    // does not change the picture by itself.
    void configure(const std::string& dir, std::optional<double> intervalSeconds);
    // The next picture on every display; "NO IMAGES" to `onCycle` when the folder has none.
    void cycle();
    void rescan();
    // A display connected after a picture was set takes that picture too (a refusing one keeps its
    // own); before this run's first cycle, the picture of the folder the other displays show.
    void dress(const NSScreen& screen);

    std::vector<std::string> images;  // paths, in display order
    std::string dirPath;
    std::optional<std::string> current;  // the picture last set on the displays
    std::function<void(const std::string& name)> onCycle;
    bool timed() const { return timer_ != 0; }

    static constexpr double shortestInterval = 5;

private:
    RunLoop& loop_;
    UserDefaults& defaults_;
    uint64_t timer_ = 0;
    std::shared_ptr<Wallpaper*> self_;
};

}  // namespace vorn
